// Run loops: timers and sources fire on their own loop's thread and only
// while that loop runs; posted work runs in order.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/CaseName.h"

namespace {

using platform::Clock;
using platform::RunLoop;
using platform::RunLoopSource;
using platform::Seconds;
using platform::Thread;
using platform::Timer;

// Drives run loops from their own thread and from others, and checks when, where and how often
// timers, sources and posted blocks run. A test sets up work, then lets time pass either with
// sleepFor, where the sleeping thread's loop does not run, or with a run call, which fires what
// has come due. Times are compared exactly, so the tests count on a clock that moves just by these
// waits. The main loop is shared between tests, so TearDown runs it until no work is left and then
// expects no deadline: a timer left pending there fails the test.
class RunLoopTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Nothing of one test may stay on the shared main loop.
        while (RunLoop::main().runOnce()) {
        }
        EXPECT_FALSE(RunLoop::main().nextDeadline().has_value());
    }
};

TEST_F(RunLoopTest, TimerFiresOnlyWhileItsOwnLoopRuns) {
    std::mutex m;
    // Filled under the mutex from the timer callbacks, and read without it at the end, once both
    // threads are joined.
    std::vector<std::pair<std::thread::id, Seconds>> fires;
    Seconds start = Clock::now();
    std::thread::id workerId;

    std::thread worker = Thread::spawn("timer-owner", [&] {
        auto timer = Timer::scheduled(1, false, [&](Timer&) {
            std::lock_guard<std::mutex> lock(m);
            fires.push_back({std::this_thread::get_id(), Clock::now() - start});
        });
        platform::sleepFor(5);  // the loop does not run: no fire
        {
            std::lock_guard<std::mutex> lock(m);
            EXPECT_TRUE(fires.empty());
        }
        // The timer was due at 1 and the clock stands at 5, so it fires as soon as this run
        // starts; a one-shot timer is invalid afterwards.
        RunLoop::current().runFor(0.5);
        EXPECT_FALSE(timer->isValid());
    });
    // Read before the join, because a joined std::thread has no id left.
    workerId = worker.get_id();
    // A thread whose loop never runs: its timer never fires.
    std::thread idle = Thread::spawn("timer-idle", [&] {
        Timer::scheduled(2, false, [&](Timer&) {
            std::lock_guard<std::mutex> lock(m);
            fires.push_back({std::this_thread::get_id(), -1});
        });
    });
    RunLoop::main().runFor(10);  // the main loop runs meanwhile: none fire here
    Thread::join(worker);
    Thread::join(idle);

    ASSERT_EQ(fires.size(), 1u);
    EXPECT_EQ(fires[0].first, workerId);
    EXPECT_DOUBLE_EQ(fires[0].second, 5.0);  // late, as soon as the loop ran
}

struct InvalidationCase {
    const char* name;
    bool fromOtherThread;
    Seconds invalidateAfter;  // seconds after scheduling
};

class RunLoopInvalidationTest : public RunLoopTest, public ::testing::WithParamInterface<InvalidationCase> {};

// On one thread the timer is invalidated at 2, after its due time of 1 but before the loop runs.
// From the other thread, 0.5 lands while the main loop waits for the timer; with 2.0 the main
// thread sleeps until 3, so the timer is both overdue and invalid when the loop starts.
TEST_P(RunLoopInvalidationTest, InvalidatedTimerNeverFires) {
    const InvalidationCase& c = GetParam();
    int fired = 0;
    auto timer = Timer::scheduled(1, false, [&](Timer&) { ++fired; });
    if (c.fromOtherThread) {
        std::thread t = Thread::spawn("invalidator", [&] {
            platform::sleepFor(c.invalidateAfter);
            timer->invalidate();
        });
        // Block this thread past the due time when the case wants a late
        // fire; else the loop is waiting for the timer meanwhile.
        if (c.invalidateAfter > 1) platform::sleepFor(c.invalidateAfter + 1);
        RunLoop::main().runFor(3);
        Thread::join(t);
    } else {
        platform::sleepFor(c.invalidateAfter);
        timer->invalidate();
        RunLoop::main().runFor(3);
    }
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(timer->isValid());
}

INSTANTIATE_TEST_SUITE_P(Timers, RunLoopInvalidationTest,
                         ::testing::Values(InvalidationCase{"BeforeItIsDueFromAnotherThread", true, 0.5},
                                           InvalidationCase{"AfterItWasDueBeforeTheLoopRan", false, 2.0},
                                           InvalidationCase{"AfterItWasDueFromAnotherThread", true, 2.0}),
                         qytest::CaseName());

// Both are due in the same pass; the first one's callback ends the second.
TEST_F(RunLoopTest, TimerInvalidatedByAnEarlierFireInTheSamePassDoesNothing) {
    std::vector<std::string> fired;
    // Declared ahead of the first timer, whose callback captures it by reference. It is assigned
    // before the loop runs, so the callback does not find it null.
    std::shared_ptr<Timer> timeout;
    auto done = Timer::scheduled(1, false, [&](Timer&) {
        fired.push_back("done");
        timeout->invalidate();
    });
    timeout = Timer::scheduled(1.5, false, [&](Timer&) { fired.push_back("timeout"); });
    platform::sleepFor(2);  // both are due when the loop next runs
    RunLoop::main().runOnce();
    RunLoop::main().runFor(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"done"}));
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsScheduleAndSkipsMissedFires) {
    Seconds start = Clock::now();
    std::vector<Seconds> fires;
    auto timer = Timer::scheduled(1, true, [&](Timer&) { fires.push_back(Clock::now() - start); });
    RunLoop::main().runUntil(start + 3.5);
    EXPECT_EQ(fires, (std::vector<Seconds>{1, 2, 3}));

    platform::sleepFor(3);  // 4, 5 and 6 are missed while the loop does not run
    // At 6.5 the three missed fires become one, and the next date returns to the grid of whole
    // seconds, 7.0, instead of 6.5 + 1.
    EXPECT_TRUE(RunLoop::main().runOnce());
    EXPECT_EQ(fires.back(), 6.5);
    EXPECT_EQ(fires.size(), 4u);
    EXPECT_DOUBLE_EQ(timer->fireDate() - start, 7.0);

    timer->fire();  // fired by hand: the schedule stays
    EXPECT_EQ(fires.size(), 5u);
    EXPECT_DOUBLE_EQ(timer->fireDate() - start, 7.0);

    // The callback may end its own timer.
    int more = 0;
    // Scheduled at 6.5, it fires at 7.5 and 8.5 and then ends itself. Otherwise it would go on at
    // 9.5 and 10.5 within the five seconds run below.
    auto selfEnding = Timer::scheduled(1, true, [&](Timer& t) {
        if (++more == 2) t.invalidate();
    });
    timer->invalidate();
    RunLoop::main().runFor(5);
    EXPECT_EQ(more, 2);
    EXPECT_FALSE(selfEnding->isValid());
}

TEST_F(RunLoopTest, PostedWorkRunsInOrderOnTheLoopThread) {
    std::vector<int> order;
    // Neither vector needs a lock: the poster only queues blocks, and the blocks run on the main
    // thread.
    std::vector<std::thread::id> threads;
    Seconds start = Clock::now();
    std::thread poster = Thread::spawn("poster", [&] {
        platform::sleepFor(1);  // the main loop is idle by then and must wake
        for (int i = 0; i < 5; ++i) {
            RunLoop::main().perform([&, i] {
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    });
    // The 10 seconds are just a limit. The elapsed time must be 1.0, the moment of the posts,
    // which shows that they woke the waiting loop.
    bool done = RunLoop::main().runUntil([&] { return order.size() == 5; }, 10);
    Thread::join(poster);
    ASSERT_TRUE(done);
    EXPECT_DOUBLE_EQ(Clock::now() - start, 1.0);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());

    // Work posted from inside work runs after what was already queued, in
    // the next pass.
    order.clear();
    RunLoop::main().perform([&] {
        order.push_back(0);
        RunLoop::main().perform([&] { order.push_back(2); });
    });
    RunLoop::main().perform([&] { order.push_back(1); });
    EXPECT_TRUE(RunLoop::main().runOnce());
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_TRUE(RunLoop::main().runOnce());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(RunLoop::main().runOnce());
}

TEST_F(RunLoopTest, StopEndsRunAndATimeoutEndsRunUntil) {
    Seconds start = Clock::now();
    auto stopper = Timer::scheduled(2, false, [](Timer&) { RunLoop::current().stop(); });
    RunLoop::main().run();
    EXPECT_DOUBLE_EQ(Clock::now() - start, 2.0);

    start = Clock::now();
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 4));
    EXPECT_DOUBLE_EQ(Clock::now() - start, 4.0);

    // A stop that comes before the loop runs is not lost.
    std::thread t = Thread::spawn("stopper", [] { RunLoop::main().stop(); });
    Thread::join(t);
    start = Clock::now();
    // Returns at once because of the earlier stop, so the clock must not have moved.
    RunLoop::main().run();
    EXPECT_DOUBLE_EQ(Clock::now(), start);
}

// Records how often and on which thread it is performed. The fields are plain because perform runs
// on the loop's thread, the same one that reads them in these tests.
class CountingSource : public RunLoopSource {
public:
    void perform() override {
        ++performed;
        thread = std::this_thread::get_id();
    }
    int performed = 0;
    std::thread::id thread;
};

TEST_F(RunLoopTest, SourcesPerformOnTheirLoopAndSignalsCoalesce) {
    auto source = std::make_shared<CountingSource>();
    EXPECT_FALSE(source->isAttached());
    RunLoop::main().addSource(source);
    EXPECT_TRUE(source->isAttached());
    EXPECT_TRUE(RunLoop::main().containsSource(source));

    std::thread t = Thread::spawn("signaller", [&] {
        for (int i = 0; i < 3; ++i) source->signal();
    });
    Thread::join(t);
    // Still 0 after three signals, so signal leaves the work to the loop; the single pass that
    // follows performs once for all three.
    EXPECT_EQ(source->performed, 0);  // the loop has not run yet
    RunLoop::main().runOnce();
    EXPECT_EQ(source->performed, 1);
    EXPECT_EQ(source->thread, std::this_thread::get_id());

    std::thread later = Thread::spawn("signaller", [&] {
        platform::sleepFor(2);
        source->signal();
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return source->performed == 2; }, 10));
    Thread::join(later);

    RunLoop::main().removeSource(source);
    EXPECT_FALSE(source->isAttached());
    // Signalling a detached source has no effect: the count stays at 2 through another second of
    // running.
    source->signal();
    RunLoop::main().runFor(1);
    EXPECT_EQ(source->performed, 2);
}

TEST_F(RunLoopTest, WakeUpHandlerHearsPostsSignalsAndTimers) {
    // Atomic since the post below comes from another thread, and the count has to have moved by
    // the time that thread is joined, with the main loop not running.
    std::atomic<int> wakes{0};
    RunLoop::main().setWakeUpHandler([&] { ++wakes; });
    auto source = std::make_shared<CountingSource>();
    RunLoop::main().addSource(source);
    // A baseline, so that a wake-up caused by adding the source does not upset the counts below.
    int before = wakes.load();

    std::thread t = Thread::spawn("poster", [&] { RunLoop::main().perform([] {}); });
    Thread::join(t);
    EXPECT_EQ(wakes.load(), before + 1);
    EXPECT_TRUE(RunLoop::main().hasPendingWork());
    source->signal();
    EXPECT_EQ(wakes.load(), before + 2);
    auto timer = Timer::scheduled(3, false, [](Timer&) {});
    EXPECT_EQ(wakes.load(), before + 3);
    ASSERT_TRUE(RunLoop::main().nextDeadline().has_value());
    EXPECT_DOUBLE_EQ(*RunLoop::main().nextDeadline(), timer->fireDate());

    // The handler captures the local counter by reference and the main loop outlives the test, so
    // it has to go before TearDown runs the loop again.
    RunLoop::main().setWakeUpHandler(nullptr);
    RunLoop::main().removeSource(source);
    timer->invalidate();
    EXPECT_FALSE(RunLoop::main().nextDeadline().has_value());
}

TEST_F(RunLoopTest, EveryThreadHasItsOwnLoop) {
    EXPECT_EQ(&RunLoop::current(), &RunLoop::main());
    EXPECT_TRUE(RunLoop::main().isCurrent());
    // Only compared after the join, not dereferenced, as its thread has ended by then.
    RunLoop* workerLoop = nullptr;
    bool mainIsCurrentThere = true;
    bool ownIsCurrent = false;
    std::thread t = Thread::spawn("loop-owner", [&] {
        workerLoop = &RunLoop::current();
        ownIsCurrent = workerLoop->isCurrent() && &RunLoop::current() == workerLoop;
        mainIsCurrentThere = RunLoop::main().isCurrent();
    });
    Thread::join(t);
    EXPECT_NE(workerLoop, &RunLoop::main());
    EXPECT_TRUE(ownIsCurrent);
    EXPECT_FALSE(mainIsCurrentThere);
}

}  // namespace
