#pragma once
// Time and waiting. Every wait of the system goes through here, so that the
// tests can run on a virtual clock: time stands still while any registered
// thread can run and jumps to the earliest deadline once all of them wait.
//
// Threads started by the platform (Thread::spawn, queue workers) register
// themselves; a test's own thread registers with ClockThreadScope (the shared
// test main does this). A wait on outside work (a child's pipe, the X server)
// is not a clock wait: the thread counts as running meanwhile. So is a thread
// blocked on a plain mutex or in a bare std::thread::join: join platform
// threads with Thread::join, and never sleep while holding a lock that
// another registered thread needs.
//
// Waiters due at the same instant wake one at a time, in the order in which
// their threads were registered, each once the others wait again: the same
// test takes the same path on every run.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

using Seconds = double;

class Clock {
public:
    // Monotonic time in seconds (virtual: starts at 0 when installed).
    static Seconds now();
    // Wall-clock time as Unix seconds (virtual: a fixed epoch plus now()).
    static double wallNow();
    // Switch the process to the virtual clock. Call before any thread starts.
    static void installVirtual(double wallEpochUnixSeconds = 1767225600.0 /* 2026-01-01 */);
    static void installReal();
    static bool isVirtual();

    // Virtual clock only: how many registered threads are running (not waiting).
    static int runningThreads();
};

// Registers the calling thread with the clock for the lifetime of the scope.
class ClockThreadScope {
public:
    ClockThreadScope();
    ~ClockThreadScope();
    ClockThreadScope(const ClockThreadScope&) = delete;
    ClockThreadScope& operator=(const ClockThreadScope&) = delete;
};

// Brackets a wait on real outside work: on the virtual clock the thread keeps
// counting as running while inside it. (A plain blocking read is already
// treated so; use this only around platform waits that must not let time jump.)
class OutsideWork {
public:
    OutsideWork();
    ~OutsideWork();
};

// A condition variable whose waits go through the clock. Use it with
// std::unique_lock<std::mutex>. On the virtual clock a notified waiter counts
// as running from the moment it is notified, so time never jumps past work
// that is about to happen.
class ConditionVariable {
public:
    ConditionVariable();
    ~ConditionVariable();
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void wait(std::unique_lock<std::mutex>& lock);
    template <typename Pred>
    void wait(std::unique_lock<std::mutex>& lock, Pred pred) {
        while (!pred()) wait(lock);
    }
    // Waits until notified or until Clock::now() >= deadline. Returns false on timeout.
    bool waitUntil(std::unique_lock<std::mutex>& lock, Seconds deadline);
    template <typename Pred>
    bool waitUntil(std::unique_lock<std::mutex>& lock, Seconds deadline, Pred pred) {
        while (!pred()) {
            if (!waitUntil(lock, deadline)) return pred();
        }
        return true;
    }
    void notifyOne();
    void notifyAll();

    struct Impl;

private:
    Impl* impl_;
};

// Sleeps the calling thread (virtual: until the clock reaches now()+seconds).
void sleepFor(Seconds seconds);

// Threads of the platform: registered with the clock while they run.
class Thread {
public:
    // Starts a joinable thread that runs fn, registered with the clock. The
    // registration is made before spawn returns, so the virtual clock never
    // jumps between the spawn and the thread's first step.
    static std::thread spawn(std::string name, std::function<void()> fn);
    // Joins a thread made by spawn through the clock: the caller waits like a
    // sleeper until the thread's function has returned. Use it instead of a
    // bare t.join(), which keeps the caller counted as running and so stops
    // virtual time while the thread waits for it to move. Accepts any
    // joinable thread (others are joined plainly).
    static void join(std::thread& t);
    static bool isMainThread();
    // Marks the calling thread as the main thread (app main or test main).
    static void setMainThread();
    static std::string currentName();
};

}  // namespace platform
