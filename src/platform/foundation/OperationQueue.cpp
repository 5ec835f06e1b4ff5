/*
 * Runs operations on worker threads or, for the main queue, on the main run loop, once their
 * dependencies have finished. Operations announce state changes by key, before and after; the
 * queue observes each one it holds, schedules again on a readiness notice and drops the entry on a
 * finish notice. schedule() claims an entry, dispatchLocked() hands it on, and runOperation()
 * starts it. A state flag must be set before its "did" notice goes out, since observers read the
 * flag. Observers, completion blocks and operation bodies are called with no lock of this code
 * held, so they may call back in.
 */
#include "platform/foundation/OperationQueue.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform {

namespace {

// Compared by text in didChangeValue and in the observers below: a finish or readiness notice
// under any other key wakes no waiter and moves no queue.
const std::string kIsReady = "isReady";
const std::string kIsExecuting = "isExecuting";
const std::string kIsFinished = "isFinished";
const std::string kIsCancelled = "isCancelled";

// Worker threads of a queue without a limit of its own.
constexpr int kMaxWorkers = 64;

// Set only while a queue's operation is being started on this thread; null elsewhere.
thread_local OperationQueue* tCurrentQueue = nullptr;

// Restores the earlier value instead of null, because starts can nest: an operation on the main
// queue may run the loop, which starts another one inside it.
struct CurrentQueueScope {
    OperationQueue* saved;
    explicit CurrentQueueScope(OperationQueue* q) : saved(tCurrentQueue) { tCurrentQueue = q; }
    ~CurrentQueueScope() { tCurrentQueue = saved; }
};

// Held through shared pointers by the observer map and by the copies that notices iterate, so a
// removal can still stop a call from a copy taken earlier.
struct KeyObserverEntry {
    Operation::KeyObserver fn;
    std::atomic<bool> removed{false};
};

}  // namespace

// Two mutexes with separate jobs: m guards the operation's data, finishMutex only the counter that
// waiters sleep on. The two state flags are atomic so that they can be read without either.
struct Operation::Impl {
    std::mutex m;
    std::atomic<bool> executing{false};
    std::atomic<bool> finished{false};
    bool started = false;   // guarded by m
    bool enqueued = false;  // guarded by m
    struct Dependency {
        std::shared_ptr<Operation> op;
        int token;
    };
    std::vector<Dependency> dependencies;  // guarded by m
    std::function<void()> completion;      // guarded by m
    bool completionDone = false;           // guarded by m
    std::string name;                      // guarded by m
    std::map<int, std::shared_ptr<KeyObserverEntry>> observers;  // guarded by m
    int nextToken = 1;

    std::mutex finishMutex;
    ConditionVariable finishCv;
    uint64_t finishGeneration = 0;  // guarded by finishMutex
};

// ---- Operation -------------------------------------------------------------

Operation::Operation() : impl_(std::make_unique<Impl>()) {}

// Dependencies may outlive this operation, and their observers can hold a plain pointer to it, so
// they have to go first.
Operation::~Operation() {
    for (auto& d : impl_->dependencies) d.op->removeKeyObserver(d.token);
}

// Runs the operation at most once, on the calling thread; a second call returns at once. When
// cancelled beforehand it skips main() but still announces the finish, without which waiters,
// dependents and the queue would wait on. Once main() is running, cancel() merely sets a flag that
// main() has to look at itself.
void Operation::start() {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        if (impl_->started) return;
        impl_->started = true;
    }
    if (isFinished()) return;
    if (isCancelled()) {
        willChangeValue(kIsFinished);
        impl_->finished.store(true);
        didChangeValue(kIsFinished);
        return;
    }
    willChangeValue(kIsExecuting);
    impl_->executing.store(true);
    didChangeValue(kIsExecuting);

    main();

    // Both "will" notices precede both stores, and both "did" notices follow them, so an observer
    // told of either key sees the operation as no longer executing and finished.
    willChangeValue(kIsExecuting);
    willChangeValue(kIsFinished);
    impl_->executing.store(false);
    impl_->finished.store(true);
    didChangeValue(kIsExecuting);
    didChangeValue(kIsFinished);
}

bool Operation::isReady() const {
    // A cancelled operation is ready at once, so that its queue can start it
    // and let it finish.
    if (isCancelled()) return true;
    // Copied so that the dependencies are asked without this operation's lock. With no
    // dependencies the answer is true.
    std::vector<std::shared_ptr<Operation>> deps;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        for (auto& d : impl_->dependencies) deps.push_back(d.op);
    }
    return std::all_of(deps.begin(), deps.end(), [](auto& d) { return d->isFinished(); });
}

bool Operation::isExecuting() const { return impl_->executing.load(); }
bool Operation::isFinished() const { return impl_->finished.load(); }

void Operation::cancel() {
    if (cancelled_.load()) return;
    willChangeValue(kIsCancelled);
    // Readiness is announced too because isReady() turns true on cancelling, whatever the
    // dependencies; this notice is what makes the queue look at the operation again.
    willChangeValue(kIsReady);
    cancelled_.store(true);
    didChangeValue(kIsCancelled);
    didChangeValue(kIsReady);
}

// Null, the operation itself and a dependency already present are ignored. A dependency that has
// finished already may be added and holds nothing back, since isReady() asks for its state and not
// for a notice.
void Operation::addDependency(const std::shared_ptr<Operation>& op) {
    if (!op || op.get() == this) return;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        for (auto& d : impl_->dependencies)
            if (d.op == op) return;
    }
    // Tell this operation's observers when its readiness may have changed.
    // An operation that no shared pointer owns removes the observer in its
    // destructor, so the plain pointer is safe then.
    std::weak_ptr<Operation> weakSelf = weak_from_this();
    bool shared = !weakSelf.expired();
    Operation* self = this;
    // Observing comes before the list entry, so no later finish is missed. Should the dependency
    // finish between the two steps, the readiness notice at the end covers it.
    int token = op->addKeyObserver([weakSelf, shared, self](Operation&, const std::string& key, bool isPrior) {
        if (isPrior || key != kIsFinished) return;
        std::shared_ptr<Operation> strong = weakSelf.lock();
        Operation* target = shared ? strong.get() : self;
        if (!target) return;
        target->willChangeValue(kIsReady);
        target->didChangeValue(kIsReady);
    });
    willChangeValue(kIsReady);
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->dependencies.push_back({op, token});
    }
    didChangeValue(kIsReady);
}

void Operation::removeDependency(const std::shared_ptr<Operation>& op) {
    int token = 0;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        auto it = std::find_if(impl_->dependencies.begin(), impl_->dependencies.end(),
                               [&](auto& d) { return d.op == op; });
        if (it == impl_->dependencies.end()) return;
        token = it->token;
        impl_->dependencies.erase(it);
    }
    // Done after this operation's lock is released, as it takes the other operation's lock. The
    // notice that follows lets a queue start the operation if this was the last thing it waited
    // for.
    op->removeKeyObserver(token);
    willChangeValue(kIsReady);
    didChangeValue(kIsReady);
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    std::vector<std::shared_ptr<Operation>> out;
    for (auto& d : impl_->dependencies) out.push_back(d.op);
    return out;
}

void Operation::setCompletionBlock(std::function<void()> block) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->completion = std::move(block);
}

// The counter is read before the flag, which closes the gap between check and sleep. If it reads 4
// and the operation finishes right after the check, the counter is 5 by the time of the wait or
// changes during it, and the wait ends. A caller that finds the flag already set returns at once,
// even if the completion block is still running.
void Operation::waitUntilFinished() {
    for (;;) {
        uint64_t generation;
        {
            std::lock_guard<std::mutex> lock(impl_->finishMutex);
            generation = impl_->finishGeneration;
        }
        if (isFinished()) return;
        std::unique_lock<std::mutex> lock(impl_->finishMutex);
        impl_->finishCv.wait(lock, [&] { return impl_->finishGeneration != generation; });
    }
}

std::string Operation::name() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->name;
}

void Operation::setName(std::string name) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->name = std::move(name);
}

int Operation::addKeyObserver(KeyObserver observer) {
    auto entry = std::make_shared<KeyObserverEntry>();
    entry->fn = std::move(observer);
    std::lock_guard<std::mutex> lock(impl_->m);
    int token = impl_->nextToken++;
    impl_->observers[token] = std::move(entry);
    return token;
}

void Operation::removeKeyObserver(int token) {
    std::shared_ptr<KeyObserverEntry> entry;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        auto it = impl_->observers.find(token);
        if (it == impl_->observers.end()) return;
        entry = std::move(it->second);
        impl_->observers.erase(it);
    }
    // Reaches copies of the map that a notice is iterating. A call that has already begun is not
    // waited for.
    entry->removed.store(true);
}

namespace {

// Takes its own copy of the map, so observers may add or remove others meanwhile. The map is
// ordered by token, so they are called in the order they were added.
void notifyKeyObservers(Operation& op, std::map<int, std::shared_ptr<KeyObserverEntry>> observers,
                        const std::string& key, bool isPrior) {
    for (auto& [token, entry] : observers)
        if (!entry->removed.load()) entry->fn(op, key, isPrior);
}

}  // namespace

void Operation::willChangeValue(const std::string& key) {
    auto keepAlive = weak_from_this().lock();
    std::map<int, std::shared_ptr<KeyObserverEntry>> observers;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        observers = impl_->observers;
    }
    notifyKeyObservers(*this, std::move(observers), key, true);
}

void Operation::didChangeValue(const std::string& key) {
    // The queue may let go of the operation while it is told; stay alive
    // until the notice is over.
    auto keepAlive = weak_from_this().lock();
    // On a finish the order is completion block, sleeping waiters, observers. The queue drops its
    // entry as an observer, so the operation still counts as in the queue while its completion
    // block runs.
    if (key == kIsFinished && isFinished()) {
        std::function<void()> completion;
        {
            std::lock_guard<std::mutex> lock(impl_->m);
            // Taken out under the lock and marked done, so a repeated finish notice cannot run the
            // block twice.
            if (!impl_->completionDone) {
                impl_->completionDone = true;
                completion = std::move(impl_->completion);
                impl_->completion = nullptr;
            }
        }
        if (completion) completion();
        std::lock_guard<std::mutex> lock(impl_->finishMutex);
        ++impl_->finishGeneration;
        impl_->finishCv.notifyAll();
    }
    std::map<int, std::shared_ptr<KeyObserverEntry>> observers;
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        observers = impl_->observers;
    }
    notifyKeyObservers(*this, std::move(observers), key, false);
}

// ---- BlockOperation --------------------------------------------------------

std::shared_ptr<BlockOperation> BlockOperation::create(std::function<void()> block) {
    auto op = std::make_shared<BlockOperation>();
    if (block) op->addExecutionBlock(std::move(block));
    return op;
}

void BlockOperation::addExecutionBlock(std::function<void()> block) {
    std::lock_guard<std::mutex> lock(m_);
    blocks_.push_back(std::move(block));
}

// The blocks run one after another on this thread, in the order added. One added while they run is
// not in the copy and does not run.
void BlockOperation::main() {
    std::vector<std::function<void()>> blocks;
    {
        std::lock_guard<std::mutex> lock(m_);
        blocks = blocks_;
    }
    for (auto& b : blocks)
        if (b) b();
}

// ---- OperationQueue --------------------------------------------------------

struct OperationQueue::Impl : std::enable_shared_from_this<OperationQueue::Impl> {
    // Only its address is used, as the value that current() returns during an operation.
    OperationQueue* owner = nullptr;
    bool isMain = false;

    mutable std::mutex m;
    ConditionVariable workAvailable;  // workers wait here
    ConditionVariable changed;        // an operation left the queue
    std::string name;
    int maxConcurrent = defaultMaxConcurrentOperationCount;
    bool suspended = false;
    bool closing = false;  // the queue is going away: start nothing new

    // An entry stays from addOperation until the finish notice, so running operations are listed
    // as well.
    struct Entry {
        std::shared_ptr<Operation> op;
        int token = 0;
        bool claimed = false;  // handed to a worker (or the main loop)
    };
    std::vector<Entry> entries;  // in order of addition
    int active = 0;              // claimed and not finished

    std::deque<std::shared_ptr<Operation>> toRun;
    std::vector<std::thread> workers;
    std::vector<std::thread::id> workerIds;
    // Workers that are out of the lock running an operation; workerCount minus this is the number
    // free to take more.
    int busyWorkers = 0;
    bool shutdown = false;
    int workerCount = 0;

    // A negative limit means none. A limit of 0 is always reached, so nothing starts until it is
    // changed.
    bool atLimitLocked() const { return maxConcurrent >= 0 && active >= maxConcurrent; }

    void schedule();
    void dispatchLocked(const std::shared_ptr<Operation>& op, std::vector<std::shared_ptr<Operation>>& forMain);
    void workerLoop();
    void operationFinished(Operation& op);
    void runOperation(const std::shared_ptr<Operation>& op) {
        CurrentQueueScope scope(owner);
        op->start();
    }
};

// Claims ready operations one at a time until none is ready or the limit is reached. The first
// ready entry in order of addition wins: with A waiting for a dependency and B ready, B starts
// first. The lock is dropped while readiness is asked, so everything is checked again before the
// claim.
void OperationQueue::Impl::schedule() {
    for (;;) {
        std::vector<std::shared_ptr<Operation>> candidates;
        {
            std::lock_guard<std::mutex> lock(m);
            if (suspended || closing || atLimitLocked()) return;
            for (auto& e : entries)
                if (!e.claimed) candidates.push_back(e.op);
        }
        // Readiness is asked without the queue's lock: an operation's own
        // reads may take its locks.
        std::shared_ptr<Operation> pick;
        for (auto& c : candidates) {
            if (c->isReady()) {
                pick = c;
                break;
            }
        }
        if (!pick) return;
        std::vector<std::shared_ptr<Operation>> forMain;
        {
            std::lock_guard<std::mutex> lock(m);
            if (suspended || closing || atLimitLocked()) return;
            auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.op == pick; });
            if (it == entries.end() || it->claimed) continue;  // someone else was quicker
            it->claimed = true;
            ++active;
            dispatchLocked(pick, forMain);
        }
        if (!forMain.empty()) {
            std::weak_ptr<Impl> weak = weak_from_this();
            for (auto& op : forMain) {
                // The loop gets a weak pointer, so a pending call does not keep the queue's state
                // alive.
                RunLoop::main().perform([weak, op] {
                    if (auto impl = weak.lock()) impl->runOperation(op);
                });
            }
        }
    }
}

void OperationQueue::Impl::dispatchLocked(const std::shared_ptr<Operation>& op,
                                          std::vector<std::shared_ptr<Operation>>& forMain) {
    if (isMain) {
        forMain.push_back(op);
        return;
    }
    // A thread is added only when more operations wait than workers are free. With 2 workers, 1 of
    // them busy, a first waiting operation (1 against 1) adds none, a second (2 against 1) adds
    // one if the cap allows. The cap is the limit but at most 64: 3 gives 3, 200 gives 64, no
    // limit gives 64. Beyond it, claimed operations wait in toRun.
    toRun.push_back(op);
    int freeWorkers = workerCount - busyWorkers;
    int cap = maxConcurrent > 0 ? std::min(maxConcurrent, kMaxWorkers) : kMaxWorkers;
    if (static_cast<int>(toRun.size()) > freeWorkers && workerCount < cap) {
        ++workerCount;
        // The worker shares ownership of this state, which therefore outlives the queue object
        // until the thread leaves its loop.
        std::shared_ptr<Impl> self = shared_from_this();
        std::string threadName = name.empty() ? "queue" : name;
        workers.push_back(Thread::spawn(threadName, [self] { self->workerLoop(); }));
        workerIds.push_back(workers.back().get_id());
    }
    workAvailable.notifyAll();
}

// The lock is held except while an operation runs. Shutdown is looked at only when toRun is empty,
// so what was handed over still runs.
void OperationQueue::Impl::workerLoop() {
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
        if (!toRun.empty()) {
            auto op = std::move(toRun.front());
            toRun.pop_front();
            ++busyWorkers;
            lock.unlock();
            runOperation(op);
            // Let go before locking: if this is the last reference, the operation's destructor
            // runs and must not do so under the queue's lock.
            op.reset();
            lock.lock();
            --busyWorkers;
            continue;
        }
        if (shutdown) return;
        workAvailable.wait(lock);
    }
}

// Called from the finish notice. The entry is moved out under the lock, but the observer is
// removed after it, since that takes the operation's lock. An operation started by hand may finish
// unclaimed and then never counted as active. The last call fills the place that became free.
void OperationQueue::Impl::operationFinished(Operation& op) {
    std::shared_ptr<Operation> released;
    int token = 0;
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = std::find_if(entries.begin(), entries.end(), [&](auto& e) { return e.op.get() == &op; });
        if (it == entries.end()) return;
        released = std::move(it->op);
        token = it->token;
        if (it->claimed) --active;
        entries.erase(it);
        changed.notifyAll();
    }
    released->removeKeyObserver(token);
    released.reset();
    schedule();
}

OperationQueue::OperationQueue(std::string name) : impl_(std::make_shared<Impl>()) {
    impl_->owner = this;
    impl_->name = std::move(name);
}

OperationQueue::OperationQueue(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) { impl_->owner = this; }

// Waits for claimed operations to finish; unclaimed ones are dropped without being run. Closing is
// set first, so that no finish notice can start another one and prolong the wait.
OperationQueue::~OperationQueue() {
    std::vector<Impl::Entry> dropped;
    std::vector<std::thread> workers;
    {
        std::unique_lock<std::mutex> lock(impl_->m);
        impl_->closing = true;
        impl_->changed.wait(lock, [&] { return impl_->active == 0; });
        dropped.swap(impl_->entries);
        impl_->shutdown = true;
        impl_->workAvailable.notifyAll();
        workers.swap(impl_->workers);
    }
    // Threads are joined without the lock because a worker needs it to see the shutdown and
    // return.
    for (auto& e : dropped) e.op->removeKeyObserver(e.token);
    for (auto& t : workers) {
        if (t.get_id() == std::this_thread::get_id())
            t.detach();  // the queue is destroyed by one of its own operations
        else
            Thread::join(t);
    }
}

OperationQueue& OperationQueue::main() {
    static OperationQueue* queue = [] {
        auto impl = std::make_unique<Impl>();
        impl->isMain = true;
        // One at a time: the next operation is given to the loop only after the one before has
        // finished.
        impl->maxConcurrent = 1;
        impl->name = "main";
        return new OperationQueue(std::move(impl));  // lives as long as the process
    }();
    return *queue;
}

OperationQueue* OperationQueue::current() { return tCurrentQueue; }

// Raising the limit starts waiting operations at once; lowering it interrupts none. With 4 active
// and a new limit of 2, nothing starts until only 1 is left.
void OperationQueue::setMaxConcurrentOperationCount(int count) {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        if (impl_->isMain) return;  // the main queue is serial
        impl_->maxConcurrent = count;
    }
    impl_->schedule();
}

int OperationQueue::maxConcurrentOperationCount() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->maxConcurrent;
}

// Worker threads take the name when they are created, so those already running keep the earlier
// one.
void OperationQueue::setName(std::string name) {
    std::lock_guard<std::mutex> lock(impl_->m);
    impl_->name = std::move(name);
}

std::string OperationQueue::name() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->name;
}

// A null operation, or one already queued or started, is ignored without notice. The mark is set
// under the operation's own lock, so of two queues adding it at the same time only one succeeds.
void OperationQueue::addOperation(const std::shared_ptr<Operation>& op) {
    if (!op) return;
    {
        std::lock_guard<std::mutex> lock(op->impl_->m);
        if (op->impl_->enqueued || op->impl_->started) return;  // an operation runs once, in one queue
        op->impl_->enqueued = true;
    }
    if (op->isFinished() || op->isExecuting()) return;
    std::weak_ptr<Impl> weak = impl_;
    {
        // The observer goes on under the queue's lock, so that a finish
        // notice cannot come before the entry exists.
        std::lock_guard<std::mutex> lock(impl_->m);
        // Holds the queue's state weakly, so that an operation someone keeps does not keep the
        // state of a queue that is gone.
        int token = op->addKeyObserver([weak](Operation& o, const std::string& key, bool isPrior) {
            if (isPrior) return;
            auto impl = weak.lock();
            if (!impl) return;
            if (key == kIsFinished) {
                if (o.isFinished()) impl->operationFinished(o);
            } else if (key == kIsReady) {
                impl->schedule();
            }
        });
        impl_->entries.push_back({op, token, false});
    }
    // An operation that is ready from the beginning sends no readiness notice, so it has to be
    // scheduled here.
    impl_->schedule();
}

void OperationQueue::addOperation(std::function<void()> block) { addOperation(BlockOperation::create(std::move(block))); }

// Waits for these operations only, not for others in the queue; null pointers are passed over.
void OperationQueue::addOperations(const std::vector<std::shared_ptr<Operation>>& ops, bool waitUntilFinished) {
    for (auto& op : ops) addOperation(op);
    if (waitUntilFinished)
        for (auto& op : ops)
            if (op) op->waitUntilFinished();
}

// Works on a copy, because cancelling sends notices that come back into schedule(), which takes
// the queue's lock. Cancelled operations that have not started leave the queue only once they are
// started and finish without running main().
void OperationQueue::cancelAllOperations() {
    for (auto& op : operations()) op->cancel();
}

// Operations added during the wait prolong it. Not for use inside one of this queue's own
// operations, whose entry stays until it has finished.
void OperationQueue::waitUntilAllOperationsAreFinished() {
    if (impl_->isMain && Thread::isMainThread()) {
        // The main queue's work runs on this very thread: run the loop meanwhile.
        RunLoop::main().runUntil([this] { return operationCount() == 0; },
                                 std::numeric_limits<Seconds>::infinity());
        return;
    }
    std::unique_lock<std::mutex> lock(impl_->m);
    impl_->changed.wait(lock, [&] { return impl_->entries.empty(); });
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    std::vector<std::shared_ptr<Operation>> out;
    for (auto& e : impl_->entries) out.push_back(e.op);
    return out;
}

std::size_t OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->entries.size();
}

// Suspending holds back only what is unclaimed; operations already handed over run on. Resuming
// schedules at once, as no notice may come to do it.
void OperationQueue::setSuspended(bool suspended) {
    {
        std::lock_guard<std::mutex> lock(impl_->m);
        impl_->suspended = suspended;
    }
    if (!suspended) impl_->schedule();
}

bool OperationQueue::isSuspended() const {
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->suspended;
}

}  // namespace platform
