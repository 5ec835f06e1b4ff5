#pragma once
// Run loops belong to threads. Sources and timers attach to the run loop of
// the thread that creates them (or to the loop they are added to) and fire
// only while that loop runs. Posted work (perform) runs in order.
//
// The main run loop is driven by the Qt event loop when the program runs
// (see QtMainLoop.h) and by the test's own thread in tests.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Clock.h"

namespace platform {

class RunLoop;

// A source of events (an accessibility observer's notices, for example).
// Whoever produces events calls signal() from any thread; the loop it is
// attached to calls perform() on its own thread while it runs.
class RunLoopSource : public std::enable_shared_from_this<RunLoopSource> {
public:
    virtual ~RunLoopSource();
    // Marks the source as ready and wakes the loops it is attached to.
    void signal();
    // True while attached to at least one loop.
    bool isAttached() const;
    // Runs on the loop's thread for each signal (signals coalesce).
    virtual void perform() = 0;

    RunLoopSource();

    struct State;

private:
    friend class RunLoop;
    friend struct LoopAccess;
    std::shared_ptr<State> state_;
};

// A one-shot or repeating timer. Invalidate from any thread; a fire that was
// already due when invalidate() ran does nothing.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;
    // Creates a timer and schedules it on the current thread's run loop (default mode).
    static std::shared_ptr<Timer> scheduled(Seconds interval, bool repeats, Callback cb);
    // Creates a timer not yet scheduled; add it with RunLoop::addTimer.
    static std::shared_ptr<Timer> make(Seconds interval, bool repeats, Callback cb);

    void invalidate();
    bool isValid() const;
    Seconds interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    Seconds fireDate() const;
    void fire();  // fires now (a repeating timer keeps its schedule)

    Timer(Seconds interval, bool repeats, Callback cb);
    ~Timer();

    struct State;

private:
    friend class RunLoop;
    friend struct LoopAccess;
    Seconds interval_;
    bool repeats_;
    Callback cb_;
    std::shared_ptr<State> state_;
};

class RunLoop {
public:
    // The calling thread's run loop (made on first use).
    static RunLoop& current();
    static RunLoop& main();

    void addSource(const std::shared_ptr<RunLoopSource>& source);
    void removeSource(const std::shared_ptr<RunLoopSource>& source);
    bool containsSource(const std::shared_ptr<RunLoopSource>& source) const;
    void addTimer(const std::shared_ptr<Timer>& timer);

    // Queues work to run on this loop's thread, in order (from any thread).
    void perform(std::function<void()> work);

    // Runs the loop on its own thread until stop() or until the deadline.
    // Returns when the deadline passes, stop() is called, or (runOnce) after
    // one pass that handled something.
    void run();
    void runUntil(Seconds deadline);
    void runFor(Seconds seconds) { runUntil(Clock::now() + seconds); }
    // Runs until pred() is true or the timeout passes; returns pred().
    bool runUntil(const std::function<bool()>& pred, Seconds timeout);
    // Handles what is due now without waiting; returns whether anything ran.
    bool runOnce();
    // Ends the innermost run of this loop (from any thread). A stop that
    // comes while the loop is not running ends its next run at once.
    void stop();

    // The earliest deadline of a valid timer, if any (for the Qt adapter).
    std::optional<Seconds> nextDeadline() const;
    bool hasPendingWork() const;
    // Called whenever work is posted, a source is signalled or a timer is
    // added (from any thread). The Qt adapter uses it to wake its loop.
    void setWakeUpHandler(std::function<void()> handler);

    bool isCurrent() const;
    ~RunLoop();

    struct Impl;
    explicit RunLoop(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
