// Operation queues: order, limits, dependencies, cancellation, asynchronous
// operations, completion blocks and the main queue.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "support/CaseName.h"

namespace {

using platform::BlockOperation;
using platform::Clock;
using platform::Operation;
using platform::OperationQueue;
using platform::Seconds;
using platform::Thread;

// Records what operations do, from any thread.
struct Journal {
    // Guards all the fields below. mostRunning is read without it in the limit test, but only
    // after every operation has finished.
    std::mutex m;
    std::vector<std::string> entries;
    int running = 0;
    int mostRunning = 0;

    void add(const std::string& e) {
        std::lock_guard<std::mutex> lock(m);
        entries.push_back(e);
    }
    // Returns a copy made under the lock, so the caller can compare it while operations still add
    // entries.
    std::vector<std::string> list() {
        std::lock_guard<std::mutex> lock(m);
        return entries;
    }
    // Runs work counted as one of the operations running at once.
    template <typename F>
    void counted(F work) {
        {
            // The lock covers only the count and is released before work runs. Held any longer, it
            // would let one operation through at a time and mostRunning would never exceed 1.
            std::lock_guard<std::mutex> lock(m);
            mostRunning = std::max(mostRunning, ++running);
        }
        work();
        std::lock_guard<std::mutex> lock(m);
        --running;
    }
};

// The expected duration is the number of rounds needed: nine operations at three a time take three
// rounds, so 3 s; one at a time takes 9 s, and all at once 1 s.
struct LimitCase {
    const char* name;
    int limit;
    int expectedMostRunning;
    Seconds expectedDuration;  // nine operations of 1 s each
};

class OperationQueueLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(OperationQueueLimit, LimitsHowManyRunAtOnceAndKeepsOrderWhenSerial) {
    const LimitCase& c = GetParam();
    OperationQueue queue("limited");
    queue.setMaxConcurrentOperationCount(c.limit);
    Journal journal;
    Seconds start = Clock::now();
    for (int i = 0; i < 9; ++i) {
        queue.addOperation([&journal, i] {
            // The sleep happens inside the counted part, so operations that overlap in time are
            // seen to overlap.
            journal.counted([] { platform::sleepFor(1); });
            journal.add(std::to_string(i));
        });
    }
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(queue.operationCount(), 0u);
    EXPECT_EQ(journal.mostRunning, c.expectedMostRunning);
    // An exact match needs Clock and sleepFor to share a time that advances by just the amount
    // slept; on a wall clock the sum would run over.
    EXPECT_DOUBLE_EQ(Clock::now() - start, c.expectedDuration);
    // Operations of equal length that run side by side may end in any order, so the order is
    // checked for the serial queue only.
    if (c.limit == 1) {
        EXPECT_EQ(journal.list(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8"}));
    }
}

INSTANTIATE_TEST_SUITE_P(Limits, OperationQueueLimit,
                         ::testing::Values(LimitCase{"Serial", 1, 1, 9},
                                           LimitCase{"Three", 3, 3, 3},
                                           LimitCase{
                                               "Default", OperationQueue::defaultMaxConcurrentOperationCount, 9, 1}),
                         qytest::CaseName());

TEST(OperationQueue, DependenciesHoldOperationsBackAcrossQueues) {
    OperationQueue queue("work");
    OperationQueue other("other");
    Journal journal;
    // The name is recorded after the sleep, so the journal shows the order in which the steps end,
    // not the order in which they start.
    auto step = [&journal](std::string name, Seconds seconds) {
        return BlockOperation::create([&journal, name, seconds] {
            platform::sleepFor(seconds);
            journal.add(name);
        });
    };
    // A diamond: a before b and c, d after both; d also waits for x on another queue.
    auto a = step("a", 1), b = step("b", 3), c = step("c", 1), d = step("d", 1), x = step("x", 6);
    // Counted from the start: a runs from 0 to 1, c from 1 to 2, b from 1 to 4, x from 0 to 6 and
    // d from 6 to 7. That gives the expected order a, c, b, x, d.
    b->addDependency(a);
    c->addDependency(a);
    d->addDependency(b);
    d->addDependency(c);
    d->addDependency(x);
    EXPECT_EQ(d->dependencies().size(), 3u);
    EXPECT_FALSE(d->isReady());
    Seconds start = Clock::now();
    // This call has to return while the work is still pending, because d waits for x, which is
    // added only on the next line.
    queue.addOperations({d, c, b, a}, false);  // added in the wrong order on purpose
    other.addOperation(x);
    d->waitUntilFinished();
    EXPECT_DOUBLE_EQ(Clock::now() - start, 7.0);  // x ends at 6, d takes 1
    EXPECT_EQ(journal.list(), (std::vector<std::string>{"a", "c", "b", "x", "d"}));

    // A removed dependency no longer holds an operation back.
    auto blocker = step("never", 1);
    auto freed = step("freed", 1);
    // blocker is not put on any queue and so never finishes; freed could wait for it without end.
    freed->addDependency(blocker);
    queue.addOperation(freed);
    // Five seconds are far more than the one freed needs, so only the dependency can be holding it
    // back.
    platform::sleepFor(5);
    EXPECT_FALSE(freed->isFinished());
    // Taking away the last open dependency has to make the queue look at the operation again,
    // since nothing else happens afterwards to wake it.
    freed->removeDependency(blocker);
    freed->waitUntilFinished();
    EXPECT_EQ(journal.list().back(), "freed");
}

TEST(OperationQueue, CancelledBeforeStartStartsAndFinishesAtOnce) {
    OperationQueue queue("cancelled");
    // Nothing may start before the cancel, so the queue is held first. Cancelling has to come
    // before the queue is released again, or some blocks could run.
    queue.setSuspended(true);
    Journal journal;
    auto never = BlockOperation::create([] {});  // a dependency that never finishes
    std::vector<std::shared_ptr<BlockOperation>> ops;
    std::atomic<int> completions{0};
    std::atomic<int> executingNotices{0};
    for (int i = 0; i < 3; ++i) {
        auto op = BlockOperation::create([&journal, i] { journal.add("ran " + std::to_string(i)); });
        // The last operation has a dependency that will not be met. Cancelling must free it from
        // waiting, otherwise waitUntilAllOperationsAreFinished below would not return.
        if (i == 2) op->addDependency(never);
        op->setCompletionBlock([&] { ++completions; });
        op->addKeyObserver([&](Operation& o, const std::string& key, bool isPrior) {
            // Counts only notices sent after a change that show the operation as executing, which
            // a cancelled one must not become.
            if (key == "isExecuting" && !isPrior && o.isExecuting()) ++executingNotices;
        });
        queue.addOperation(op);
        ops.push_back(op);
    }
    EXPECT_TRUE(queue.isSuspended());
    queue.cancelAllOperations();
    queue.setSuspended(false);
    queue.waitUntilAllOperationsAreFinished();
    for (auto& op : ops) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
        EXPECT_FALSE(op->isExecuting());
    }
    EXPECT_TRUE(journal.list().empty());
    EXPECT_EQ(executingNotices.load(), 0);
    // Completion blocks run for cancelled operations too, and they have run by the time the wait
    // on the queue returns.
    EXPECT_EQ(completions.load(), 3);
}

TEST(OperationQueue, CancellingARunningOperationLetsItRunOn) {
    OperationQueue queue("running");
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> reachedEnd{false};
    // Declared before the block is made because the block reads it. It is captured by reference,
    // so the operation does not keep itself alive through its own block.
    std::shared_ptr<BlockOperation> op;
    op = BlockOperation::create([&] {
        platform::sleepFor(2);
        // Runs at 2 s, after the cancel at 1 s. Cancelling only sets a flag; the block would have
        // to check it to stop early.
        sawCancel = op->isCancelled();
        reachedEnd = true;
    });
    queue.addOperation(op);
    platform::sleepFor(1);
    EXPECT_TRUE(op->isExecuting());
    queue.cancelAllOperations();
    op->waitUntilFinished();
    EXPECT_TRUE(reachedEnd.load());
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(op->isFinished());
}

// An operation that keeps running after start() returns and ends from a
// thread of its own by writing its state.
class AsyncOperation : public Operation {
public:
    // The journal is held by reference and must outlive the operation and its thread.
    explicit AsyncOperation(Seconds duration, Journal& journal) : duration_(duration), journal_(journal) {}
    ~AsyncOperation() override {
        // Not joinable means start() was never called. Otherwise the thread must be joined or
        // detached here, since destroying a joinable std::thread ends the program, and a thread
        // cannot join itself.
        if (!worker_.joinable()) return;
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();  // the last owner let go on the operation's own thread
        else
            Thread::join(worker_);
    }
    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return executing_.load(); }
    bool isFinished() const override { return finished_.load(); }

    // Only marks the operation as executing and spawns the thread. When it returns, isFinished()
    // is still false, and the queue must go by that and not by the return.
    void start() override {
        willChangeValue("isExecuting");
        executing_ = true;
        didChangeValue("isExecuting");
        journal_.add("async started");
        // A weak reference, so that the thread does not keep the operation alive itself. With a
        // strong one the journal could not show whether the queue still owns it.
        std::weak_ptr<Operation> weak = weak_from_this();
        worker_ = Thread::spawn("async-op", [this, weak] {
            platform::sleepFor(duration_);
            auto self = weak.lock();  // the queue still owns the operation here
            journal_.add(self ? "async ending" : "async gone");
            // Both will notices come before either write and both did notices after them, so an
            // observer told of one change already sees the other.
            willChangeValue("isExecuting");
            willChangeValue("isFinished");
            executing_ = false;
            finished_ = true;
            didChangeValue("isExecuting");
            didChangeValue("isFinished");
            didChangeValue("isFinished");  // a repeated notice must not run the completion again
        });
    }
private:
    Seconds duration_;
    Journal& journal_;
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::thread worker_;
};

TEST(OperationQueue, AsynchronousOperationHoldsItsSlotUntilItWritesItsState) {
    Journal journal;
    std::atomic<int> completions{0};
    std::weak_ptr<AsyncOperation> weakAsync;
    Seconds start = Clock::now();
    // Stays at -1 if the follower never runs, which no real time could equal.
    Seconds followerRanAt = -1;
    {
        OperationQueue queue("serial");
        queue.setMaxConcurrentOperationCount(1);
        {
            auto async = std::make_shared<AsyncOperation>(4, journal);
            async->setCompletionBlock([&] {
                ++completions;
                journal.add("completion");
            });
            weakAsync = async;
            queue.addOperation(async);
        }  // only the queue holds it now
        // Takes no time itself. With a limit of 1 it can run only once the asynchronous operation
        // gives up its slot, so the time it records, 4.0, shows when that happened.
        queue.addOperation([&] {
            followerRanAt = Clock::now() - start;
            journal.add("follower");
        });
        platform::sleepFor(1);
        auto running = weakAsync.lock();
        ASSERT_TRUE(running);
        EXPECT_TRUE(running->isExecuting());
        EXPECT_FALSE(running->isFinished());
        // One operation running and one waiting; both count until they have finished.
        EXPECT_EQ(queue.operationCount(), 2u);
        // Gives up the test's own reference, so that the queue alone owns the operation again when
        // it ends.
        running.reset();
        queue.waitUntilAllOperationsAreFinished();
    }
    EXPECT_DOUBLE_EQ(followerRanAt, 4.0);
    EXPECT_EQ(completions.load(), 1);
    // The completion block comes before the follower, so the slot is passed on only after it has
    // run.
    EXPECT_EQ(journal.list(),
              (std::vector<std::string>{"async started", "async ending", "completion", "follower"}));
}

TEST(OperationQueue, CompletionRunsOnceAfterTheOperationFinished) {
    OperationQueue queue("completion");
    std::atomic<int> completions{0};
    std::atomic<bool> finishedWhenCompleted{false};
    auto op = BlockOperation::create([] { platform::sleepFor(1); });
    op->setCompletionBlock([&] {
        ++completions;
        finishedWhenCompleted = op->isFinished();
    });
    queue.addOperation(op);
    // Returns when the operation is finished, which need not mean that the completion block has
    // run. The count is therefore read only after the wait on the queue below.
    op->waitUntilFinished();
    op->start();  // a second start does nothing
    queue.addOperation(op);  // nor does adding a finished operation again
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(completions.load(), 1);
    EXPECT_TRUE(finishedWhenCompleted.load());
}

TEST(OperationQueue, StateNoticesComeInWillDidPairs) {
    auto op = BlockOperation::create([] {});
    std::mutex m;
    std::vector<std::string> notices;
    op->addKeyObserver([&](Operation& o, const std::string& key, bool isPrior) {
        // Notices come on the thread that runs the operation, so the list needs a lock.
        std::lock_guard<std::mutex> lock(m);
        notices.push_back((isPrior ? "will " : "did ") + key);
        // The marker is added under the same lock as its notice and records the state the observer
        // could see at that moment.
        if (!isPrior && key == "isExecuting" && o.isExecuting()) notices.push_back("executing");
        if (!isPrior && key == "isFinished" && o.isFinished()) notices.push_back("finished");
    });
    OperationQueue queue("notices");
    queue.addOperation(op);
    queue.waitUntilAllOperationsAreFinished();
    std::lock_guard<std::mutex> lock(m);
    // Every did follows its will; executing shows before finished.
    for (const std::string key : {"isExecuting", "isFinished"}) {
        // Counts the will notices still without their did. It must be above zero whenever a did
        // arrives and zero at the end: will, did, will, did gives 1, 0, 1, 0.
        int open = 0;
        for (auto& n : notices) {
            if (n == "will " + key) ++open;
            if (n == "did " + key) {
                EXPECT_GT(open, 0) << key;
                --open;
            }
        }
        EXPECT_EQ(open, 0) << key;
    }
    auto executing = std::find(notices.begin(), notices.end(), "executing");
    auto finished = std::find(notices.begin(), notices.end(), "finished");
    ASSERT_NE(executing, notices.end());
    ASSERT_NE(finished, notices.end());
    EXPECT_LT(executing, finished);
}

TEST(OperationQueue, MainQueueRunsItsWorkInOrderOnTheMainLoop) {
    auto& mainQueue = OperationQueue::main();
    EXPECT_EQ(mainQueue.maxConcurrentOperationCount(), 1);
    // No lock on these three vectors: the blocks run on the main thread, which is also the one
    // that reads them.
    std::vector<int> order;
    std::vector<bool> onMain;
    std::vector<bool> currentIsMain;
    std::thread producer = Thread::spawn("producer", [&] {
        for (int i = 0; i < 5; ++i) {
            mainQueue.addOperation([&, i] {
                order.push_back(i);
                onMain.push_back(Thread::isMainThread());
                currentIsMain.push_back(OperationQueue::current() == &mainQueue);
            });
        }
    });
    // After the join all five operations have been added, so an empty list means they are waiting,
    // not that they are yet to come.
    Thread::join(producer);
    EXPECT_TRUE(order.empty());  // nothing runs until the main loop does
    // The operations can run only on the main thread, which is busy in this call, so the wait has
    // to run the main loop itself. A wait that merely blocked would not end.
    mainQueue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(onMain, std::vector<bool>(5, true));
    EXPECT_EQ(currentIsMain, std::vector<bool>(5, true));
}

TEST(OperationQueue, CurrentQueueIsKnownInsideItsOperations) {
    OperationQueue queue("current");
    OperationQueue* seen = nullptr;
    queue.addOperation([&] { seen = OperationQueue::current(); });
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(seen, &queue);
    // Outside an operation there is no current queue, even on the thread that has just waited for
    // one.
    EXPECT_EQ(OperationQueue::current(), nullptr);
    EXPECT_EQ(queue.name(), "current");
}

}  // namespace
