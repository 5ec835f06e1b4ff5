#pragma once
// Watches the workspace's list of running applications and tells its handler
// about launches and terminations.
//
// Without a bundle-identifier filter every launch is reported at once with
// the launched applications, and every termination without a list. With a
// filter, launched applications of those identifiers (and those already
// running when the handler is set) each get a launch probe instead: once a
// second the probe checks whether the application answers accessibility
// requests, and the application is reported in the tick it first does; a
// probe with more than `maximumTimerAttempts` failures is dropped without a
// report. Terminations are still reported without a list.
//
// Change notices arrive on the main thread. The probe timer goes on the run
// loop of the thread that starts it (the one that sets the handler, or the
// main thread when a change notice adds the first probe); ticks, and the
// reports they make, run there while that loop runs.
//
// Observers are shared objects (create() gives a shared_ptr). Dropping the
// last reference stops the probe timer and the observation at once: neither
// the timer nor a change notice keeps the observer alive or reaches it
// afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/workspace/Workspace.h"

class QYWorkspaceObserver : public std::enable_shared_from_this<QYWorkspaceObserver> {
public:
    using ApplicationList = std::vector<platform::RunningApplicationRef>;
    // The observer and the launched applications, or no list for a termination.
    using ObservationHandler =
        std::function<void(const std::shared_ptr<QYWorkspaceObserver>& observer, const std::optional<ApplicationList>& applications)>;

    // A probe with more failed probes than this is dropped at the next tick.
    static constexpr int maximumTimerAttempts = 60;
    static constexpr double probeInterval = 1.0;

    // One launch probe.
    class MainWindowLaunchObserver {
    public:
        explicit MainWindowLaunchObserver(platform::RunningApplicationRef app) : application(std::move(app)) {}
        platform::RunningApplicationRef application;
        int timerAttempts = 0;  // failed probes so far
        bool launched = false;
    };

    // A change notice of the running list, as key-value observation gives it:
    // the new value (the inserted applications) or the indexes of a removal.
    struct KeyValueChange {
        std::optional<ApplicationList> newValue;
        std::optional<std::vector<std::size_t>> indexes;
    };

    // Starts observing the workspace at once; no filter.
    static std::shared_ptr<QYWorkspaceObserver> create();
    // The same, with the filter set to the argument (none: no filter).
    static std::shared_ptr<QYWorkspaceObserver> create(std::optional<std::vector<std::string>> observableBundleIds);

    virtual ~QYWorkspaceObserver();
    QYWorkspaceObserver(const QYWorkspaceObserver&) = delete;
    QYWorkspaceObserver& operator=(const QYWorkspaceObserver&) = delete;

    std::optional<std::vector<std::string>> bundleIdentifiers() const;
    void setBundleIdentifiers(std::optional<std::vector<std::string>> bundleIdentifiers);

    ObservationHandler observationHandler() const;
    // Stores the handler (or none), probes the filtered running applications
    // and runs one tick at once, so the new handler may be called with the
    // applications that already answer before this returns.
    void setObservationHandler(ObservationHandler handler);

    virtual void observeAlreadyRunningApplications();
    // Adds probes (skipping applications without a bundle identifier and
    // identifiers already probed) and starts the timer when none runs.
    void addApplicationsForWindowObserve(const ApplicationList& applications);
    // One tick of the probes (the timer's action).
    void tryStart();
    // One probe: does the application of that identifier answer
    // accessibility requests? True also when none runs any more.
    bool checkWindowCreated(const std::string& bundleId);

    // Handles a change notice; one whose context is not observationContext()
    // is not this observer's and is ignored.
    virtual void observeValue(const std::string& keyPath, const void* object, const KeyValueChange& change,
                              const void* context);
    const void* observationContext() const { return &kvoContext_; }

    // For inspection: a copy of the pending probes, in order, and the timer.
    std::vector<MainWindowLaunchObserver> checkingWindows() const;
    std::shared_ptr<platform::Timer> timer() const;

    struct Passkey {
    private:
        Passkey() = default;
        friend class QYWorkspaceObserver;
    };
    explicit QYWorkspaceObserver(Passkey);

private:
    void startObservingWorkspace();
    void report(const std::optional<ApplicationList>& applications);
    bool filterContains(const platform::RunningApplicationRef& application) const;

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<MainWindowLaunchObserver>> checkingWindows_;
    uint8_t kvoContext_ = 1;
    std::optional<std::vector<std::string>> bundleIdentifiers_;
    ObservationHandler observationHandler_;
    std::shared_ptr<platform::Timer> timer_;
    int workspaceToken_ = 0;
    bool observingWorkspace_ = false;
};
