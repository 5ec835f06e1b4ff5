#include "Libraries/AXBridge/AXBObserver.h"

#include "Libraries/AXBridge/AXBApplication.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

namespace ax = platform::ax;

namespace {

// The platform observer just made, or the error of making it.
ax::AXObserverRef madeOrThrow(ax::AXErrorCode code, ax::AXObserverRef platformObserver) {
    if (code != ax::kAXErrorSuccess) throw AXError(code);
    if (!platformObserver) throw AXError(AXError::Failure);
    return platformObserver;
}

}  // namespace

AXBObserver::AXBObserver(Passkey, pid_t pid)
    : pid_(pid), creatingThread_(std::this_thread::get_id()), createdOnMainThread_(platform::Thread::isMainThread()) {}

std::shared_ptr<AXBObserver> AXBObserver::create(pid_t pid, Callback callback) {
    auto observer = std::make_shared<AXBObserver>(Passkey{}, pid);
    std::weak_ptr<AXBObserver> weak = observer;
    // The platform hands notices to a function that holds the observer only
    // weakly, so that nothing is delivered to an observer that is gone.
    ax::AXObserverCallback internalCallback = [weak](const ax::AXObserverRef&, const ax::AXUIElementRef& element,
                                                     const std::string& notification, void*) {
        if (auto self = weak.lock()) self->deliver(element, notification, nullptr);
    };
    ax::AXObserverRef platformObserver;
    ax::AXErrorCode code = ax::observerCreate(pid, std::move(internalCallback), &platformObserver);
    observer->axObserver_ = madeOrThrow(code, std::move(platformObserver));
    observer->callback_ = std::move(callback);
    observer->start();
    return observer;
}

std::shared_ptr<AXBObserver> AXBObserver::createWithInfo(pid_t pid, CallbackWithInfo callback) {
    auto observer = std::make_shared<AXBObserver>(Passkey{}, pid);
    std::weak_ptr<AXBObserver> weak = observer;
    ax::AXObserverInfoCallback internalInfoCallback =
        [weak](const ax::AXObserverRef&, const ax::AXUIElementRef& element, const std::string& notification,
               const platform::Value::Dictionary& info, void*) {
            if (auto self = weak.lock()) self->deliver(element, notification, &info);
        };
    ax::AXObserverRef platformObserver;
    ax::AXErrorCode code = ax::observerCreateWithInfoCallback(pid, std::move(internalInfoCallback), &platformObserver);
    observer->axObserver_ = madeOrThrow(code, std::move(platformObserver));
    observer->callbackWithInfo_ = std::move(callback);
    observer->start();
    return observer;
}

AXBObserver::~AXBObserver() {
    // Owners take the source off before they let go; the observer also does
    // so itself, so that no source outlives it: at once on the thread that
    // made it, or by the main run loop when it was made there.
    if (!axObserver_) return;
    auto source = ax::observerGetRunLoopSource(axObserver_);
    if (!source) return;
    if (std::this_thread::get_id() == creatingThread_) {
        platform::RunLoop::current().removeSource(source);
    } else if (createdOnMainThread_) {
        platform::RunLoop::main().perform([source] { platform::RunLoop::main().removeSource(source); });
    }
}

void AXBObserver::start() {
    if (auto source = ax::observerGetRunLoopSource(axObserver_)) platform::RunLoop::current().addSource(source);
}

void AXBObserver::stop() {
    if (auto source = ax::observerGetRunLoopSource(axObserver_)) platform::RunLoop::current().removeSource(source);
}

void AXBObserver::addNotification(AXNotification notification, const UIElement& element) {
    ax::AXErrorCode code = ax::observerAddNotification(axObserver_, element.element(), rawValue(notification), this);
    if (code == ax::kAXErrorSuccess || code == ax::kAXErrorNotificationAlreadyRegistered) return;
    throw AXError(code);
}

void AXBObserver::removeNotification(AXNotification notification, const UIElement& element) {
    ax::AXErrorCode code = ax::observerRemoveNotification(axObserver_, element.element(), rawValue(notification));
    if (code == ax::kAXErrorSuccess || code == ax::kAXErrorNotificationNotRegistered) return;
    throw AXError(code);
}

std::shared_ptr<AXBApplication> AXBObserver::application() {
    std::lock_guard<std::mutex> lock(applicationMutex_);
    if (!application_ && pid_ >= 0) application_ = std::make_shared<AXBApplication>(ax::createApplication(pid_));
    return application_;
}

void AXBObserver::deliver(const ax::AXUIElementRef& element, const std::string& notification,
                          const platform::Value::Dictionary* info) {
    auto name = fromRaw<AXNotification>(notification);
    if (!name) return;
    UIElementRef wrapped = UIElement::create(element);
    if (callbackWithInfo_) {
        static const platform::Value::Dictionary empty;
        callbackWithInfo_(*this, wrapped, *name, info ? *info : empty);
    } else if (callback_) {
        callback_(*this, wrapped, *name);
    }
}
