// The virtual clock: time stands still while a registered thread runs and
// jumps to the earliest deadline once all of them wait.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace {

using platform::Clock;
using platform::ConditionVariable;
using platform::Seconds;
using platform::Thread;

TEST(Clock, SleepMovesVirtualTimeExactly) {
    ASSERT_TRUE(Clock::isVirtual());
    Seconds start = Clock::now();
    double wallStart = Clock::wallNow();
    platform::sleepFor(60);
    EXPECT_DOUBLE_EQ(Clock::now() - start, 60.0);
    EXPECT_DOUBLE_EQ(Clock::wallNow() - wallStart, 60.0);
    platform::sleepFor(0);
    platform::sleepFor(-1);
    EXPECT_DOUBLE_EQ(Clock::now() - start, 60.0);
}

TEST(Clock, TimedWaitEndsAtItsDeadlineOrAtTheNotice) {
    std::mutex m;
    ConditionVariable cv;
    bool flag = false;

    {  // nobody notifies: the wait times out exactly at the deadline
        Seconds start = Clock::now();
        std::unique_lock<std::mutex> lock(m);
        EXPECT_FALSE(cv.waitUntil(lock, start + 7, [&] { return flag; }));
        EXPECT_DOUBLE_EQ(Clock::now() - start, 7.0);
        EXPECT_TRUE(lock.owns_lock());
    }
    {  // a sleeper notifies after 3 s: time stops there, not at the 10 s limit
        Seconds start = Clock::now();
        std::thread t = Thread::spawn("notifier", [&] {
            platform::sleepFor(3);
            std::lock_guard<std::mutex> lock(m);
            flag = true;
            cv.notifyAll();
        });
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(cv.waitUntil(lock, start + 10, [&] { return flag; }));
        EXPECT_DOUBLE_EQ(Clock::now() - start, 3.0);
        lock.unlock();
        Thread::join(t);
        EXPECT_DOUBLE_EQ(Clock::now() - start, 3.0);
    }
}

// A notified thread counts as running at once, so the notifier's own sleep
// cannot carry time past what the woken thread does next.
TEST(Clock, NotifiedWaiterRunsBeforeTimeMovesOn) {
    for (int round = 0; round < 20; ++round) {
        std::mutex m;
        ConditionVariable cv;
        bool go = false;
        Seconds wokeAt = -1;
        std::thread t = Thread::spawn("waiter", [&] {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return go; });
            wokeAt = Clock::now();
        });
        platform::sleepFor(1);  // the waiter is surely waiting by now
        Seconds notifiedAt = Clock::now();
        {
            std::lock_guard<std::mutex> lock(m);
            go = true;
        }
        cv.notifyOne();
        platform::sleepFor(5);
        Thread::join(t);
        EXPECT_DOUBLE_EQ(wokeAt, notifiedAt) << "round " << round;
    }
}

// Threads due at the same instant take their turns in the order they were
// started, every time.
TEST(Clock, SimultaneousWakeUpsKeepTheirOrder) {
    for (int round = 0; round < 10; ++round) {
        std::mutex m;
        std::vector<int> order;
        std::vector<std::thread> threads;
        Seconds due = Clock::now() + 1;
        for (int i = 0; i < 4; ++i) {
            threads.push_back(Thread::spawn("sleeper", [&, i] {
                platform::sleepFor(due - Clock::now());
                std::lock_guard<std::mutex> lock(m);
                order.push_back(i);
            }));
        }
        for (auto& t : threads) Thread::join(t);
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3})) << "round " << round;
    }
}

TEST(Clock, SpawnedThreadsAreRegisteredAndNamed) {
    EXPECT_TRUE(Thread::isMainThread());
    int before = Clock::runningThreads();
    std::mutex m;
    ConditionVariable cv;
    bool release = false;
    std::string name;
    bool workerIsMain = true;
    std::thread t;
    {
        // The worker blocks on the mutex until this scope ends, yet it is
        // counted from the moment spawn returns.
        std::lock_guard<std::mutex> hold(m);
        t = Thread::spawn("clock-worker", [&] {
            std::unique_lock<std::mutex> lock(m);
            name = Thread::currentName();
            workerIsMain = Thread::isMainThread();
            cv.wait(lock, [&] { return release; });
        });
        EXPECT_EQ(Clock::runningThreads(), before + 1);
    }
    platform::sleepFor(1);  // the worker now waits: only this thread runs
    EXPECT_EQ(Clock::runningThreads(), before);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notifyAll();
    Thread::join(t);
    EXPECT_EQ(name, "clock-worker");
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(Clock::runningThreads(), before);
}

// A wait on outside work keeps the thread counted as running: time does not
// jump while it waits, though everybody else sleeps.
TEST(Clock, OutsideWorkHoldsTimeStill) {
    std::mutex m;
    ConditionVariable cv, helperCv;
    bool mainWaits = false, done = false;
    Seconds start = Clock::now();
    Seconds seenByHelper = -1, sleeperWoke = -1;
    std::thread sleeper = Thread::spawn("sleeper", [&] {
        platform::sleepFor(5);
        sleeperWoke = Clock::now();
    });
    platform::sleepFor(0.5);  // the sleeper now waits for its deadline
    // An unregistered thread stands for the outside world. It gets the lock
    // only once the main thread sits in its wait.
    std::thread outside([&] {
        std::unique_lock<std::mutex> lock(m);
        helperCv.wait(lock, [&] { return mainWaits; });
        seenByHelper = Clock::now();
        done = true;
        cv.notifyAll();
    });
    {
        platform::OutsideWork outsideWork;
        std::unique_lock<std::mutex> lock(m);
        mainWaits = true;
        helperCv.notifyAll();
        cv.wait(lock, [&] { return done; });
    }
    outside.join();
    Thread::join(sleeper);
    EXPECT_DOUBLE_EQ(seenByHelper - start, 0.5);
    EXPECT_DOUBLE_EQ(sleeperWoke - start, 5.0);
}

// A 60 s one-shot timer, a 1 s repeating timer and two sleeping workers
// interleave the same way on every run, and in a moment of real time.
struct Event {
    std::string who;
    Seconds at;
};

std::vector<Event> runInterleaving() {
    std::mutex m;
    std::vector<Event> log;
    Seconds start = Clock::now();
    auto record = [&](const std::string& who) {
        std::lock_guard<std::mutex> lock(m);
        log.push_back({who, Clock::now() - start});
    };
    auto worker = [&](std::string who, Seconds first, Seconds step, int count) {
        return Thread::spawn(who, [=] {
            platform::sleepFor(first);
            record(who);
            for (int i = 1; i < count; ++i) {
                platform::sleepFor(step);
                record(who);
            }
        });
    };
    auto& loop = platform::RunLoop::current();
    auto limit = platform::Timer::scheduled(60, false, [&](platform::Timer&) {
        record("limit");
        loop.stop();
    });
    auto tick = platform::Timer::scheduled(1, true, [&](platform::Timer&) { record("tick"); });
    std::thread a = worker("a", 0.5, 1.0, 60);
    std::thread b = worker("b", 0.25, 2.0, 30);
    loop.run();
    tick->invalidate();
    Thread::join(a);
    Thread::join(b);
    EXPECT_FALSE(limit->isValid());
    EXPECT_DOUBLE_EQ(Clock::now() - start, 59.5 + 0.5);
    return log;
}

TEST(Clock, TimersAndSleepersInterleaveTheSameWayEveryRun) {
    auto realStart = std::chrono::steady_clock::now();
    std::vector<Event> first = runInterleaving();
    std::chrono::duration<double> realElapsed = std::chrono::steady_clock::now() - realStart;
    EXPECT_LT(realElapsed.count(), 1.0) << "60 s of virtual time must take well under a second of real time";

    // What each party should have seen, merged by time.
    std::vector<Event> expected;
    for (int k = 1; k <= 60; ++k) expected.push_back({"tick", double(k)});
    for (int k = 0; k < 60; ++k) expected.push_back({"a", 0.5 + k});
    for (int k = 0; k < 30; ++k) expected.push_back({"b", 0.25 + 2.0 * k});
    expected.push_back({"limit", 60});
    std::stable_sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.at < y.at; });

    ASSERT_EQ(first.size(), expected.size());
    // At 60 s both timers are due; only their relative order is not fixed here.
    for (std::size_t i = 0; i + 2 < first.size(); ++i) {
        EXPECT_EQ(first[i].who, expected[i].who) << "event " << i;
        EXPECT_NEAR(first[i].at, expected[i].at, 1e-9) << "event " << i;
    }
    for (std::size_t i = first.size() - 2; i < first.size(); ++i) EXPECT_NEAR(first[i].at, 60.0, 1e-9);

    for (int run = 0; run < 3; ++run) {
        std::vector<Event> again = runInterleaving();
        ASSERT_EQ(again.size(), first.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(again[i].who, first[i].who) << "run " << run << " event " << i;
            EXPECT_NEAR(again[i].at, first[i].at, 1e-9) << "run " << run << " event " << i;
        }
    }
}

}  // namespace
