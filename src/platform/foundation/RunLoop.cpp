/*
 * Runs posted functions, signalled sources and due timers on the thread that calls a run method,
 * and sleeps when nothing is ready. State sits in a LoopCore: the loop owns it, while timers and
 * sources hold weak pointers to it, so other threads can add work or cancel timers. Calls that
 * bring new work change the state, notify the condition variable and then call the wake-up
 * handler. The run methods repeat the same cycle: take a stop request, make one pass, check the
 * deadline, and wait only if the pass ran nothing. A loop's mutex is never held together with the
 * mutex of a timer or source, and callbacks run with neither held.
 */
#include "platform/foundation/RunLoop.h"

#include "platform/foundation/ClockInternal.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

namespace platform {

namespace {

// Works as a deadline without special cases: no clock reading reaches it, and std::min against a
// timer's date picks the timer. Only waitForWork tests for it, to choose an untimed wait.
constexpr Seconds kForever = std::numeric_limits<Seconds>::infinity();
// The shortest period a repeating timer may have.
constexpr Seconds kMinimumRepeat = 0.0001;

}  // namespace

// The state of one loop, shared with the timers and sources attached to it so
// that they can reach it from any thread (and find it gone after its thread ended).
struct LoopCore {
    // Guards the fields below except `owner`, which is set before the loop is handed out and then
    // read without a lock.
    std::mutex m;
    ConditionVariable cv;
    std::deque<std::function<void()>> posted;
    // Strong references: a scheduled timer stays alive until it fires for the last time, is
    // invalidated or the loop ends. The weak pointers in the other direction avoid a reference
    // cycle.
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<RunLoopSource>> sources;
    std::function<void()> wakeUp;
    bool stopRequested = false;
    std::thread::id owner;
    // Grows by one with each added timer, so that timers with equal fire dates run in the order
    // they were added.
    uint64_t nextTimerSeq = 0;
};

struct RunLoop::Impl {
    std::shared_ptr<LoopCore> core = std::make_shared<LoopCore>();
};

struct Timer::State {
    std::mutex m;
    std::weak_ptr<LoopCore> loop;  // guarded by m
    // Not reset anywhere, so a timer that has been added once cannot be added again, not even
    // after its loop has ended.
    bool scheduled = false;        // guarded by m
    uint64_t seq = 0;              // guarded by the loop's mutex
    std::atomic<bool> valid{true};
    std::atomic<Seconds> fireDate{0};
};

struct RunLoopSource::State {
    std::mutex m;
    std::vector<std::weak_ptr<LoopCore>> loops;  // guarded by m
    std::atomic<bool> signalled{false};
};

namespace {

// Copies the handler under the lock and calls it after unlocking, so that a handler which calls
// back into the loop does not deadlock on `m`.
void wakeLoop(LoopCore& core) {
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(core.m);
        core.cv.notifyAll();
        handler = core.wakeUp;
    }
    if (handler) handler();
}

}  // namespace

// ---- RunLoopSource ---------------------------------------------------------

RunLoopSource::RunLoopSource() : state_(std::make_shared<State>()) {}
RunLoopSource::~RunLoopSource() = default;

// The flag is set before any loop is woken, so a woken loop finds it. Signals that arrive before a
// pass takes the flag merge into one perform(). With no loop attached the flag stays set, and
// addSource looks at it later.
void RunLoopSource::signal() {
    state_->signalled.store(true);
    std::vector<std::shared_ptr<LoopCore>> loops;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        for (auto& weak : state_->loops)
            if (auto core = weak.lock()) loops.push_back(core);
    }
    for (auto& core : loops) wakeLoop(*core);
}

bool RunLoopSource::isAttached() const {
    std::lock_guard<std::mutex> lock(state_->m);
    return std::any_of(state_->loops.begin(), state_->loops.end(), [](auto& w) { return !w.expired(); });
}

// ---- Timer -----------------------------------------------------------------

Timer::Timer(Seconds interval, bool repeats, Callback cb)
    : interval_(repeats ? std::max(interval, kMinimumRepeat) : std::max(interval, 0.0)),
      repeats_(repeats),
      cb_(std::move(cb)),
      state_(std::make_shared<State>()) {
    // The first date counts from construction, not from addTimer: a timer made at 100 with
    // interval 5 and added at 103 is due at 105.
    state_->fireDate.store(Clock::now() + interval_);
}

Timer::~Timer() = default;

std::shared_ptr<Timer> Timer::make(Seconds interval, bool repeats, Callback cb) {
    return std::make_shared<Timer>(interval, repeats, std::move(cb));
}

std::shared_ptr<Timer> Timer::scheduled(Seconds interval, bool repeats, Callback cb) {
    auto timer = make(interval, repeats, std::move(cb));
    RunLoop::current().addTimer(timer);
    return timer;
}

void Timer::invalidate() {
    // The exchange lets only one caller go on to the removal; later or concurrent calls return
    // here.
    if (!state_->valid.exchange(false)) return;
    std::shared_ptr<State> state = state_;  // `this` may go away below
    std::shared_ptr<LoopCore> core;
    {
        std::lock_guard<std::mutex> lock(state->m);
        core = state->loop.lock();
    }
    if (!core) return;
    // Declared outside the locked block so that the loop's reference is dropped after unlocking.
    // It may be the last one, and destroying the timer also destroys its callback and whatever
    // that captured.
    std::shared_ptr<Timer> released;
    {
        std::lock_guard<std::mutex> lock(core->m);
        auto it = std::find_if(core->timers.begin(), core->timers.end(),
                               [&](const std::shared_ptr<Timer>& t) { return t->state_ == state; });
        if (it != core->timers.end()) {
            released = std::move(*it);
            core->timers.erase(it);
        }
        core->cv.notifyAll();  // the loop may have been waiting for this timer
    }
}

bool Timer::isValid() const { return state_->valid.load(); }

Seconds Timer::fireDate() const { return state_->fireDate.load(); }

void Timer::fire() {
    if (!isValid()) return;
    // Keeps the timer alive if its callback drops the last outside reference; invalidate() below
    // still needs it. The fire date is left alone, so a repeating timer keeps its schedule after a
    // manual fire.
    auto keep = weak_from_this().lock();
    if (cb_) cb_(*this);
    if (!repeats_) invalidate();
}

// ---- RunLoop ---------------------------------------------------------------

RunLoop::RunLoop(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Posted work that has not run is dropped. Timers become invalid, and each source forgets this
// loop but stays attached to others.
RunLoop::~RunLoop() {
    auto& core = *impl_->core;
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<std::shared_ptr<RunLoopSource>> sources;
    {
        std::lock_guard<std::mutex> lock(core.m);
        timers.swap(core.timers);
        sources.swap(core.sources);
        core.posted.clear();
    }
    for (auto& t : timers) t->state_->valid.store(false);
    for (auto& s : sources) {
        std::lock_guard<std::mutex> lock(s->state_->m);
        auto& loops = s->state_->loops;
        loops.erase(std::remove_if(loops.begin(), loops.end(),
                                   [&](auto& w) { auto c = w.lock(); return !c || c == impl_->core; }),
                    loops.end());
    }
}

RunLoop& RunLoop::main() {
    // The static initializer runs once even when several threads call at the same time. The main
    // thread's id must be recorded before `owner` is read from it.
    static RunLoop* loop = [] {
        if (clock_internal::mainThreadId() == std::thread::id()) Thread::setMainThread();
        auto impl = std::make_unique<Impl>();
        impl->core->owner = clock_internal::mainThreadId();
        return new RunLoop(std::move(impl));  // lives as long as the process
    }();
    return *loop;
}

RunLoop& RunLoop::current() {
    if (Thread::isMainThread()) return main();
    // Created on a thread's first call and destroyed when that thread ends, which runs the
    // destructor above.
    thread_local std::unique_ptr<RunLoop> loop;
    if (!loop) {
        auto impl = std::make_unique<Impl>();
        impl->core->owner = std::this_thread::get_id();
        loop.reset(new RunLoop(std::move(impl)));
    }
    return *loop;
}

bool RunLoop::isCurrent() const { return impl_->core->owner == std::this_thread::get_id(); }

// A source may be attached to several loops, but only once to each; a repeated add does nothing.
void RunLoop::addSource(const std::shared_ptr<RunLoopSource>& source) {
    if (!source) return;
    auto& core = impl_->core;
    {
        std::lock_guard<std::mutex> lock(core->m);
        if (std::find(core->sources.begin(), core->sources.end(), source) != core->sources.end()) return;
        core->sources.push_back(source);
    }
    {
        std::lock_guard<std::mutex> lock(source->state_->m);
        source->state_->loops.push_back(core);
    }
    // A signal sent before the source was attached woke nobody here, so the loop is woken now.
    if (source->state_->signalled.load()) wakeLoop(*core);
}

// Undoes both halves of addSource: the loop's reference to the source and the source's weak
// pointer to the loop. Pointers to loops that have ended are swept out as well.
void RunLoop::removeSource(const std::shared_ptr<RunLoopSource>& source) {
    if (!source) return;
    auto& core = impl_->core;
    {
        std::lock_guard<std::mutex> lock(core->m);
        auto it = std::find(core->sources.begin(), core->sources.end(), source);
        if (it == core->sources.end()) return;
        core->sources.erase(it);
    }
    std::lock_guard<std::mutex> lock(source->state_->m);
    auto& loops = source->state_->loops;
    loops.erase(std::remove_if(loops.begin(), loops.end(),
                               [&](auto& w) { auto c = w.lock(); return !c || c == core; }),
                loops.end());
}

bool RunLoop::containsSource(const std::shared_ptr<RunLoopSource>& source) const {
    auto& core = *impl_->core;
    std::lock_guard<std::mutex> lock(core.m);
    return std::find(core.sources.begin(), core.sources.end(), source) != core.sources.end();
}

void RunLoop::addTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer || !timer->isValid()) return;
    auto& core = impl_->core;
    {
        std::lock_guard<std::mutex> lock(timer->state_->m);
        if (timer->state_->scheduled) return;  // a timer belongs to one loop
        timer->state_->scheduled = true;
        timer->state_->loop = core;
    }
    {
        std::lock_guard<std::mutex> lock(core->m);
        timer->state_->seq = core->nextTimerSeq++;
        core->timers.push_back(timer);
    }
    if (!timer->isValid()) {  // invalidated meanwhile from another thread
        // The other thread's invalidate() may have searched the list before the timer was in it.
        // Setting the flag back to true lets the call below get past its early return and remove
        // the timer.
        timer->state_->valid.store(true);
        timer->invalidate();
        return;
    }
    wakeLoop(*core);
}

void RunLoop::perform(std::function<void()> work) {
    if (!work) return;
    auto& core = *impl_->core;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(core.m);
        core.posted.push_back(std::move(work));
        core.cv.notifyAll();
        handler = core.wakeUp;
    }
    if (handler) handler();
}

// The request stays set until a run method consumes it, so a stop before run() makes that run
// return at once. With nested runs, the innermost one takes it.
void RunLoop::stop() {
    auto& core = *impl_->core;
    std::function<void()> handler;
    {
        std::lock_guard<std::mutex> lock(core.m);
        core.stopRequested = true;
        core.cv.notifyAll();
        handler = core.wakeUp;
    }
    if (handler) handler();
}

void RunLoop::setWakeUpHandler(std::function<void()> handler) {
    auto& core = *impl_->core;
    std::lock_guard<std::mutex> lock(core.m);
    // Other threads copy the handler before calling it, so the old one may still be called once
    // after this returns.
    core.wakeUp = std::move(handler);
}

// The steps shared by the run methods and queries. Functions ending in Locked expect the caller to
// hold core.m.
struct LoopAccess {

// Empty when no valid timer is left, which callers treat as no time limit from timers.
static std::optional<Seconds> earliestLocked(const LoopCore& core) {
    std::optional<Seconds> best;
    for (auto& t : core.timers) {
        if (!t->isValid()) continue;
        Seconds when = t->fireDate();
        if (!best || when < *best) best = when;
    }
    return best;
}

static bool hasWorkLocked(const LoopCore& core, Seconds now) {
    if (!core.posted.empty()) return true;
    for (auto& s : core.sources)
        if (s->state_->signalled.load()) return true;
    auto next = LoopAccess::earliestLocked(core);
    return next && *next <= now;
}


// One pass: posted work, signalled sources, due timers. Returns whether
// anything ran.
static bool runPass(const std::shared_ptr<LoopCore>& corePtr) {
    LoopCore& core = *corePtr;
    bool handled = false;

    // Posted work, in order; what is posted meanwhile waits for the next pass.
    std::size_t budget;
    {
        std::lock_guard<std::mutex> lock(core.m);
        budget = core.posted.size();
    }
    while (budget-- > 0) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(core.m);
            // A posted function may itself run the loop and drain the queue, leaving fewer entries
            // than were counted.
            if (core.posted.empty()) break;
            work = std::move(core.posted.front());
            core.posted.pop_front();
        }
        work();
        handled = true;
    }

    std::vector<std::shared_ptr<RunLoopSource>> sources;
    {
        std::lock_guard<std::mutex> lock(core.m);
        // Works on a copy, so perform() can add or remove sources without disturbing the
        // iteration.
        sources = core.sources;
    }
    for (auto& s : sources) {
        // Cleared before perform(), so a signal raised during it counts for the next pass. If
        // several loops share the source, the first to get here takes the signal.
        if (s->state_->signalled.exchange(false)) {
            s->perform();
            handled = true;
        }
    }

    // Read after the work above, so timers that came due or were added meanwhile are included in
    // this pass.
    Seconds now = Clock::now();
    std::vector<std::shared_ptr<Timer>> due;
    {
        std::lock_guard<std::mutex> lock(core.m);
        for (auto& t : core.timers)
            if (t->isValid() && t->fireDate() <= now) due.push_back(t);
        std::sort(due.begin(), due.end(), [](auto& a, auto& b) {
            return std::make_tuple(a->fireDate(), a->state_->seq) < std::make_tuple(b->fireDate(), b->state_->seq);
        });
    }
    for (auto& t : due) {
        if (!t->isValid()) continue;  // invalidated by an earlier callback or another thread
        if (t->repeats()) {
            // Missed fires are skipped: the next one is the first after now.
            Seconds fireDate = t->fireDate();
            // With date 10.0, interval 0.5 and now 11.2, floor(2.4) + 1 gives 3 steps and a next
            // date of 11.5. The constructor's minimum for repeating timers keeps the divisor above
            // zero. The new date is stored before the callback, so a nested run does not fire the
            // same date again.
            Seconds steps = std::floor((now - fireDate) / t->interval()) + 1;
            t->state_->fireDate.store(fireDate + steps * t->interval());
        } else {
            // A one-shot timer leaves the list before its callback for the same reason; `due`
            // keeps it alive until the pass ends.
            std::lock_guard<std::mutex> lock(core.m);
            auto it = std::find(core.timers.begin(), core.timers.end(), t);
            if (it != core.timers.end()) core.timers.erase(it);
        }
        if (t->cb_) t->cb_(*t);
        // The timer stays valid during its own callback. A plain store is enough here, as it is
        // already out of the list.
        if (!t->repeats()) t->state_->valid.store(false);
        handled = true;
    }
    return handled;
}

static void waitForWork(LoopCore& core, Seconds deadline) {
    std::unique_lock<std::mutex> lock(core.m);
    Seconds now = Clock::now();
    // Checked under the same mutex that wakers take to notify, so work added since the last pass
    // is either seen here or wakes the wait. The wait may also end early for no reason; the
    // callers simply loop and check again.
    if (core.stopRequested || LoopAccess::hasWorkLocked(core, now)) return;
    Seconds until = deadline;
    if (auto next = LoopAccess::earliestLocked(core)) until = std::min(until, *next);
    if (until == kForever)
        core.cv.wait(lock);
    else
        core.cv.waitUntil(lock, until);
}

static bool consumeStop(LoopCore& core) {
    std::lock_guard<std::mutex> lock(core.m);
    bool stop = core.stopRequested;
    core.stopRequested = false;
    return stop;
}

};

// For a deadline of 50 and timers due at 12 and 20 this gives 12, the moment waitForWork would
// sleep until.
std::optional<Seconds> RunLoop::nextDeadline() const {
    auto& core = *impl_->core;
    std::lock_guard<std::mutex> lock(core.m);
    return LoopAccess::earliestLocked(core);
}

// A pending stop request does not count as work.
bool RunLoop::hasPendingWork() const {
    auto& core = *impl_->core;
    std::lock_guard<std::mutex> lock(core.m);
    return LoopAccess::hasWorkLocked(core, Clock::now());
}

void RunLoop::run() { runUntil(kForever); }

void RunLoop::runUntil(Seconds deadline) {
    auto core = impl_->core;
    for (;;) {
        if (LoopAccess::consumeStop(*core)) return;
        bool handled = LoopAccess::runPass(core);
        // Tested after the pass, so even a deadline already past gets one pass. After a pass that
        // ran something the loop goes round again without sleeping, since callbacks may have added
        // more.
        if (Clock::now() >= deadline) return;
        if (!handled) LoopAccess::waitForWork(*core, deadline);
    }
}

// The predicate is tested only between passes, so a thread that changes its outcome must also wake
// the loop, for example through perform() or signal(). With a timeout of 0 one pass still runs
// before false is returned.
bool RunLoop::runUntil(const std::function<bool()>& pred, Seconds timeout) {
    auto core = impl_->core;
    Seconds deadline = Clock::now() + timeout;
    for (;;) {
        if (pred()) return true;
        if (LoopAccess::consumeStop(*core)) return pred();
        bool handled = LoopAccess::runPass(core);
        if (pred()) return true;
        if (Clock::now() >= deadline) return false;
        if (!handled) LoopAccess::waitForWork(*core, deadline);
    }
}

// Neither waits nor consumes a stop request, which stays for the next run.
bool RunLoop::runOnce() { return LoopAccess::runPass(impl_->core); }

}  // namespace platform
