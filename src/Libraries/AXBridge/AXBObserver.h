#pragma once
// One accessibility observer for one process. Notifications are registered
// per element; each platform notice becomes one call of the stored callback
// with the observer, the element (a new plain UIElement) and the
// notification. The run-loop source goes on the creating thread's run loop
// when the observer is made, so callbacks arrive on that thread while its
// loop runs.
//
// Observers are shared objects (create() gives a shared_ptr). A callback
// never reaches an observer that has been destroyed, and an observer
// destroyed on the thread that made it takes its source off that thread's
// run loop.

#include <functional>
#include <memory>
#include <mutex>
#include <sys/types.h>
#include <thread>

#include "Libraries/AXBridge/AXError.h"
#include "Libraries/AXBridge/Constants.h"
#include "Libraries/AXBridge/UIElement.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Value.h"

class AXBApplication;

class AXBObserver : public std::enable_shared_from_this<AXBObserver> {
public:
    using Callback = std::function<void(AXBObserver& observer, const UIElementRef& element, AXNotification notification)>;
    using CallbackWithInfo = std::function<void(AXBObserver& observer, const UIElementRef& element,
                                                AXNotification notification, const platform::Value::Dictionary& info)>;

    // The plain form; throws AXError with the platform's code when the
    // platform refuses the observer (no source is then left on any loop).
    static std::shared_ptr<AXBObserver> create(pid_t pid, Callback callback);
    // The form that also hands over the notice's information dictionary
    // (empty, never absent, when the notice has none).
    static std::shared_ptr<AXBObserver> createWithInfo(pid_t pid, CallbackWithInfo callback);

    ~AXBObserver();
    AXBObserver(const AXBObserver&) = delete;
    AXBObserver& operator=(const AXBObserver&) = delete;

    // Adds / removes the source on the calling thread's run loop. Registered
    // notifications stay registered either way.
    void start();
    void stop();

    // kAXErrorNotificationAlreadyRegistered counts as success; every other
    // non-zero code is thrown.
    void addNotification(AXNotification notification, const UIElement& element);
    // kAXErrorNotificationNotRegistered counts as success.
    void removeNotification(AXNotification notification, const UIElement& element);

    // The application element of the process, made on first read and kept;
    // none for a negative pid.
    std::shared_ptr<AXBApplication> application();

    pid_t pid() const { return pid_; }
    const platform::ax::AXObserverRef& axObserver() const { return axObserver_; }

    struct Passkey {
    private:
        Passkey() = default;
        friend class AXBObserver;
    };
    AXBObserver(Passkey, pid_t pid);

private:
    void deliver(const platform::ax::AXUIElementRef& element, const std::string& notification,
                 const platform::Value::Dictionary* info);

    const pid_t pid_;
    platform::ax::AXObserverRef axObserver_;
    Callback callback_;
    CallbackWithInfo callbackWithInfo_;
    std::mutex applicationMutex_;
    std::shared_ptr<AXBApplication> application_;
    const std::thread::id creatingThread_;
    const bool createdOnMainThread_;
};
