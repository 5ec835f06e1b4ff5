#pragma once
// Watches one running application through the accessibility interface and
// tells its handler, after a pause, that the application's windows may have
// changed. Four notifications trigger a report: "AXApplicationHidden",
// "AXApplicationActivated", "AXUIElementDestroyed", "AXWindowCreated".
// Reports are debounced: each trigger cancels the check still waiting and
// queues a new one that waits one second, on the observer's own operation
// queue; the handler is called on a thread of that queue.
//
// Made on a thread whose run loop runs (the main thread in this system): the
// accessibility observer's source and the registration retry timer go on
// that thread's run loop. Nothing reaches a windows observer that has been
// destroyed: the accessibility callback, the retry timer and the queued
// checks all refer to it without owning it.

#include <functional>
#include <memory>
#include <mutex>

#include "Libraries/AXBridge/AXBApplication.h"
#include "Libraries/AXBridge/AXBObserver.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/workspace/Workspace.h"

class QYApplicationWindowsObserver : public std::enable_shared_from_this<QYApplicationWindowsObserver> {
public:
    using ObservationHandler = std::function<void(const std::shared_ptr<QYApplicationWindowsObserver>& observer)>;

    // How often a failed registration is retried, and how far apart.
    static constexpr int maximumRegistrationRetries = 5;
    static constexpr double registrationRetryInterval = 1.0;
    // The pause between the last trigger and its report.
    static constexpr double windowCheckDelay = 1.0;

    // Makes the windows observer and starts observing at once.
    static std::shared_ptr<QYApplicationWindowsObserver> create(platform::RunningApplicationRef runningApplication,
                                                                ObservationHandler observationHandler);
    virtual ~QYApplicationWindowsObserver();
    QYApplicationWindowsObserver(const QYApplicationWindowsObserver&) = delete;
    QYApplicationWindowsObserver& operator=(const QYApplicationWindowsObserver&) = delete;

    // Writing it after creation does not change what is observed.
    platform::RunningApplicationRef runningApplication() const;
    void setRunningApplication(platform::RunningApplicationRef application);
    ObservationHandler observationHandler() const;
    void setObservationHandler(ObservationHandler handler);

    virtual void startObserving();
    virtual void registerObservers();
    // Takes the accessibility observer's source off the calling thread's run
    // loop. A check already queued, or a pending retry, can still report once.
    virtual void stopObserving();
    virtual void scheduleWindowCheck();

    // For inspection.
    std::shared_ptr<AXBObserver> observer() const;
    AXBApplicationRef application() const;
    int tries() const;

    struct Passkey {
    private:
        Passkey() = default;
        friend class QYApplicationWindowsObserver;
    };
    QYApplicationWindowsObserver(Passkey, platform::RunningApplicationRef runningApplication,
                                 ObservationHandler observationHandler);

private:
    mutable std::mutex mutex_;
    platform::RunningApplicationRef runningApplication_;
    ObservationHandler observationHandler_;
    std::shared_ptr<AXBObserver> observer_;
    AXBApplicationRef application_;
    int tries_ = 0;
    std::shared_ptr<platform::Timer> retryTimer_;
    std::unique_ptr<platform::OperationQueue> operationQueue_;
};
