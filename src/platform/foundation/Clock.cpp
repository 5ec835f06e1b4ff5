#include "platform/foundation/Clock.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <tuple>

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// About 30,000 years: later deadlines are taken as none.
constexpr Seconds kNoDeadlineBeyond = 1e12;

// One blocked thread on the virtual clock. Lives on the waiting thread's
// stack; every field is guarded by the clock mutex.
struct Waiter {
    std::condition_variable cv;
    ConditionVariable::Impl* owner = nullptr;
    bool woken = false;
    bool timedOut = false;
    bool counted = false;  // took itself out of the running count
    bool hasDeadline = false;
    Seconds deadline = 0;
    int threadIndex = INT_MAX;
    uint64_t seq = 0;
};

// Due waiters wake one at a time in this order, so that threads due at the
// same instant always take their turns the same way.
struct WaiterOrder {
    bool operator()(const Waiter* a, const Waiter* b) const {
        return std::tie(a->deadline, a->threadIndex, a->seq) < std::tie(b->deadline, b->threadIndex, b->seq);
    }
};

struct ClockState {
    std::mutex m;
    std::atomic<bool> isVirtual{false};
    std::atomic<Seconds> now{0};
    std::atomic<double> wallEpoch{0};
    int running = 0;     // registered threads not waiting through the clock
    int registered = 0;  // registered threads
    int nextThreadIndex = 1;
    uint64_t nextSeq = 0;
    std::set<Waiter*, WaiterOrder> timed;
    bool mainWaiting = false;
    bool reportedStall = false;
    const SteadyClock::time_point realBase = SteadyClock::now();
};

ClockState& clockState() {
    static auto* state = new ClockState();  // lives as long as the process
    return *state;
}

thread_local int tRegistered = 0;  // nesting depth of registrations
thread_local int tIndex = -1;      // stable order among threads (main: 0)
thread_local int tOutside = 0;     // nesting depth of OutsideWork
thread_local std::string tName;

std::atomic<std::thread::id> gMainThread{std::thread::id()};

int assignIndexLocked(ClockState& c) {
    if (tIndex < 0) tIndex = c.nextThreadIndex++;
    return tIndex;
}

void advanceLocked(ClockState& c);

void registerLocked(ClockState& c) {
    ++c.registered;
    ++c.running;
}

void unregisterLocked(ClockState& c) {
    --c.registered;
    --c.running;
    advanceLocked(c);
}

}  // namespace

struct ConditionVariable::Impl {
    std::condition_variable real;
    std::deque<Waiter*> waiters;  // guarded by the clock mutex
};

namespace {

void forgetLocked(ClockState& c, Waiter* w) {
    auto& list = w->owner->waiters;
    auto it = std::find(list.begin(), list.end(), w);
    if (it != list.end()) list.erase(it);
    if (w->hasDeadline) c.timed.erase(w);
    if (w->threadIndex == 0) c.mainWaiting = false;
}

void wakeLocked(ClockState& c, Waiter* w, bool timedOut) {
    forgetLocked(c, w);
    w->woken = true;
    w->timedOut = timedOut;
    // A woken thread counts as running from now on, so time cannot jump
    // past what it is about to do.
    if (w->counted) ++c.running;
    w->cv.notify_one();
}

// When no registered thread runs, move time to the earliest deadline and wake
// the waiter that is due first.
void advanceLocked(ClockState& c) {
    if (!c.isVirtual.load()) return;
    while (c.running <= 0) {
        if (c.timed.empty()) {
            if (c.mainWaiting && !c.reportedStall) {
                c.reportedStall = true;
                std::fprintf(stderr,
                             "virtual clock: every registered thread waits and no deadline is pending; "
                             "only an unregistered thread can wake them now\n");
            }
            return;
        }
        Waiter* w = *c.timed.begin();
        if (w->deadline > c.now.load()) c.now.store(w->deadline);
        wakeLocked(c, w, true);
    }
}

// Returns false when the wait ended because the deadline passed.
bool waitThroughClock(ConditionVariable::Impl* impl, std::unique_lock<std::mutex>& lock, bool hasDeadline,
                      Seconds deadline) {
    ClockState& c = clockState();
    // A deadline beyond any real wait (or not a number) means no deadline.
    if (hasDeadline && !(deadline < kNoDeadlineBeyond)) hasDeadline = false;
    if (!c.isVirtual.load()) {
        if (!hasDeadline) {
            impl->real.wait(lock);
            return true;
        }
        auto when = c.realBase + std::chrono::duration_cast<SteadyClock::duration>(
                                     std::chrono::duration<double>(std::max(deadline, 0.0)));
        return impl->real.wait_until(lock, when) == std::cv_status::no_timeout;
    }

    std::unique_lock<std::mutex> guard(c.m);
    if (hasDeadline && deadline <= c.now.load()) return false;
    Waiter w;
    w.owner = impl;
    w.counted = tRegistered > 0 && tOutside == 0;
    w.hasDeadline = hasDeadline;
    w.deadline = deadline;
    w.threadIndex = tIndex >= 0 ? tIndex : INT_MAX;
    w.seq = c.nextSeq++;
    impl->waiters.push_back(&w);
    if (hasDeadline) c.timed.insert(&w);
    if (w.threadIndex == 0) c.mainWaiting = true;
    if (w.counted) --c.running;
    lock.unlock();
    advanceLocked(c);
    if (tOutside > 0 && hasDeadline) {
        // Waiting on outside work keeps time still, so the limit is real time.
        auto realLimit = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                                  std::chrono::duration<double>(deadline - c.now.load()));
        while (!w.woken) {
            if (w.cv.wait_until(guard, realLimit) == std::cv_status::timeout && !w.woken) {
                forgetLocked(c, &w);
                w.woken = true;
                w.timedOut = true;
                if (w.counted) ++c.running;
            }
        }
    } else {
        while (!w.woken) w.cv.wait(guard);
    }
    bool notified = !w.timedOut;
    guard.unlock();
    lock.lock();
    return notified;
}

}  // namespace

// ---- Clock -----------------------------------------------------------------

Seconds Clock::now() {
    ClockState& c = clockState();
    if (c.isVirtual.load()) return c.now.load();
    return std::chrono::duration<double>(SteadyClock::now() - c.realBase).count();
}

double Clock::wallNow() {
    ClockState& c = clockState();
    if (c.isVirtual.load()) return c.wallEpoch.load() + c.now.load();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Clock::installVirtual(double wallEpochUnixSeconds) {
    ClockState& c = clockState();
    std::lock_guard<std::mutex> guard(c.m);
    c.wallEpoch.store(wallEpochUnixSeconds);
    c.now.store(0);
    c.reportedStall = false;
    c.isVirtual.store(true);
}

void Clock::installReal() {
    ClockState& c = clockState();
    std::lock_guard<std::mutex> guard(c.m);
    c.isVirtual.store(false);
    // Whoever still waits on the virtual clock goes back to its loop and
    // waits again on the real one.
    while (!c.timed.empty()) wakeLocked(c, *c.timed.begin(), true);
}

bool Clock::isVirtual() { return clockState().isVirtual.load(); }

int Clock::runningThreads() {
    ClockState& c = clockState();
    std::lock_guard<std::mutex> guard(c.m);
    return c.running;
}

// ---- Registration ----------------------------------------------------------

ClockThreadScope::ClockThreadScope() {
    if (tRegistered++ > 0) return;
    ClockState& c = clockState();
    std::lock_guard<std::mutex> guard(c.m);
    assignIndexLocked(c);
    registerLocked(c);
}

ClockThreadScope::~ClockThreadScope() {
    if (--tRegistered > 0) return;
    ClockState& c = clockState();
    std::lock_guard<std::mutex> guard(c.m);
    unregisterLocked(c);
}

OutsideWork::OutsideWork() { ++tOutside; }
OutsideWork::~OutsideWork() { --tOutside; }

// ---- ConditionVariable -----------------------------------------------------

ConditionVariable::ConditionVariable() : impl_(new Impl()) {}
ConditionVariable::~ConditionVariable() { delete impl_; }

void ConditionVariable::wait(std::unique_lock<std::mutex>& lock) { waitThroughClock(impl_, lock, false, 0); }

bool ConditionVariable::waitUntil(std::unique_lock<std::mutex>& lock, Seconds deadline) {
    return waitThroughClock(impl_, lock, true, deadline);
}

void ConditionVariable::notifyOne() {
    ClockState& c = clockState();
    {
        std::lock_guard<std::mutex> guard(c.m);
        if (!impl_->waiters.empty()) wakeLocked(c, impl_->waiters.front(), false);
    }
    impl_->real.notify_one();
}

void ConditionVariable::notifyAll() {
    ClockState& c = clockState();
    {
        std::lock_guard<std::mutex> guard(c.m);
        while (!impl_->waiters.empty()) wakeLocked(c, impl_->waiters.front(), false);
    }
    impl_->real.notify_all();
}

// ---- Sleeping --------------------------------------------------------------

void sleepFor(Seconds seconds) {
    if (!(seconds > 0)) return;
    if (!Clock::isVirtual()) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return;
    }
    ConditionVariable cv;
    std::mutex m;
    std::unique_lock<std::mutex> lock(m);
    Seconds deadline = Clock::now() + seconds;
    while (Clock::isVirtual() && Clock::now() < deadline) cv.waitUntil(lock, deadline);
}

// ---- Threads ---------------------------------------------------------------

namespace {

struct ThreadEnd {
    std::mutex m;
    ConditionVariable cv;
    bool done = false;
};

std::mutex gThreadEndsMutex;
std::map<std::thread::id, std::shared_ptr<ThreadEnd>>& threadEnds() {
    static auto* ends = new std::map<std::thread::id, std::shared_ptr<ThreadEnd>>();
    return *ends;
}

}  // namespace

std::thread Thread::spawn(std::string name, std::function<void()> fn) {
    ClockState& c = clockState();
    int index;
    {
        std::lock_guard<std::mutex> guard(c.m);
        index = c.nextThreadIndex++;
        registerLocked(c);
    }
    auto end = std::make_shared<ThreadEnd>();
    // The thread waits for its entry in the table, so a join that starts at
    // once still finds it.
    std::unique_lock<std::mutex> tableLock(gThreadEndsMutex);
    std::thread t;
    try {
        t = std::thread([name = std::move(name), fn = std::move(fn), index, end]() mutable {
            { std::lock_guard<std::mutex> waitForTable(gThreadEndsMutex); }
            tRegistered = 1;
            tIndex = index;
            tName = name;
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            struct Finish {
                std::shared_ptr<ThreadEnd> end;
                ~Finish() {
                    {
                        // Wake a joiner before leaving the running count.
                        std::lock_guard<std::mutex> lock(end->m);
                        end->done = true;
                        end->cv.notifyAll();
                    }
                    ClockState& c = clockState();
                    {
                        std::lock_guard<std::mutex> guard(c.m);
                        tRegistered = 0;
                        unregisterLocked(c);
                    }
                    std::lock_guard<std::mutex> table(gThreadEndsMutex);
                    threadEnds().erase(std::this_thread::get_id());
                }
            } finish{end};
            fn();
        });
    } catch (...) {
        tableLock.unlock();
        std::lock_guard<std::mutex> guard(c.m);
        unregisterLocked(c);
        throw;
    }
    threadEnds()[t.get_id()] = end;
    return t;
}

void Thread::join(std::thread& t) {
    if (!t.joinable()) return;
    std::shared_ptr<ThreadEnd> end;
    {
        std::lock_guard<std::mutex> table(gThreadEndsMutex);
        auto it = threadEnds().find(t.get_id());
        if (it != threadEnds().end()) end = it->second;
    }
    if (end) {
        std::unique_lock<std::mutex> lock(end->m);
        end->cv.wait(lock, [&] { return end->done; });
    }
    t.join();
}

bool Thread::isMainThread() { return gMainThread.load() == std::this_thread::get_id(); }

void Thread::setMainThread() {
    gMainThread.store(std::this_thread::get_id());
    tIndex = 0;
    if (tName.empty()) tName = "main";
}

std::string Thread::currentName() { return tName; }

}  // namespace platform

namespace platform::clock_internal {
std::thread::id mainThreadId() { return gMainThread.load(); }
}  // namespace platform::clock_internal
