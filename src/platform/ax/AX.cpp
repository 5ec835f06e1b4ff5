// The accessibility calls, forwarded to the installed backend, and the base
// of every backend's observer: notices queued from any thread, handed to the
// callback on the thread whose run loop holds the observer's source.

#include "platform/ax/AX.h"

#include <deque>
#include <mutex>

#include "platform/Platform.h"

namespace platform::ax {

namespace {
AXBackend& axBackend() { return *platform::backend().ax; }
}  // namespace

AXUIElementRef createApplication(pid_t pid) { return axBackend().createApplication(pid); }
AXUIElementRef createSystemWide() { return axBackend().createSystemWide(); }

AXErrorCode copyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    return axBackend().copyAttributeNames(element, names);
}
AXErrorCode copyAttributeValue(const AXUIElementRef& element, const std::string& attribute, Value* value) {
    return axBackend().copyAttributeValue(element, attribute, value);
}
AXErrorCode getAttributeValueCount(const AXUIElementRef& element, const std::string& attribute, int64_t* count) {
    return axBackend().getAttributeValueCount(element, attribute, count);
}
AXErrorCode copyAttributeValues(const AXUIElementRef& element, const std::string& attribute, int64_t index,
                                int64_t maxValues, Value::Array* values) {
    return axBackend().copyAttributeValues(element, attribute, index, maxValues, values);
}
AXErrorCode copyMultipleAttributeValues(const AXUIElementRef& element, const std::vector<std::string>& attributes,
                                        bool stopOnError, Value::Array* values) {
    return axBackend().copyMultipleAttributeValues(element, attributes, stopOnError, values);
}
AXErrorCode isAttributeSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable) {
    return axBackend().isAttributeSettable(element, attribute, settable);
}
AXErrorCode setAttributeValue(const AXUIElementRef& element, const std::string& attribute, const Value& value) {
    return axBackend().setAttributeValue(element, attribute, value);
}
AXErrorCode copyParameterizedAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    return axBackend().copyParameterizedAttributeNames(element, names);
}
AXErrorCode copyParameterizedAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                            const Value& parameter, Value* value) {
    return axBackend().copyParameterizedAttributeValue(element, attribute, parameter, value);
}
AXErrorCode copyActionNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    return axBackend().copyActionNames(element, names);
}
AXErrorCode copyActionDescription(const AXUIElementRef& element, const std::string& action,
                                  std::string* description) {
    return axBackend().copyActionDescription(element, action, description);
}
AXErrorCode performAction(const AXUIElementRef& element, const std::string& action) {
    return axBackend().performAction(element, action);
}
AXErrorCode getPid(const AXUIElementRef& element, pid_t* pid) { return axBackend().getPid(element, pid); }
AXErrorCode copyElementAtPosition(const AXUIElementRef& application, float x, float y, AXUIElementRef* element) {
    return axBackend().copyElementAtPosition(application, x, y, element);
}
AXErrorCode setMessagingTimeout(const AXUIElementRef& element, float timeoutInSeconds) {
    return axBackend().setMessagingTimeout(element, timeoutInSeconds);
}

bool isProcessTrusted() { return axBackend().isProcessTrusted(false); }

std::string untrustedReason() { return axBackend().untrustedReason(); }

bool isProcessTrustedWithOptions(const Value::Dictionary& options) {
    bool prompt = false;
    auto it = options.find(kAXTrustedCheckOptionPrompt);
    if (it != options.end()) prompt = it->second.numberAsBool().value_or(false);
    return axBackend().isProcessTrusted(prompt);
}

AXErrorCode observerCreate(pid_t pid, AXObserverCallback callback, AXObserverRef* observer) {
    return axBackend().observerCreate(pid, std::move(callback), AXObserverInfoCallback(), observer);
}
AXErrorCode observerCreateWithInfoCallback(pid_t pid, AXObserverInfoCallback callback, AXObserverRef* observer) {
    return axBackend().observerCreate(pid, AXObserverCallback(), std::move(callback), observer);
}
AXErrorCode observerAddNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                    const std::string& notification, void* refcon) {
    if (!observer) return kAXErrorInvalidUIElementObserver;
    return axBackend().observerAddNotification(observer, element, notification, refcon);
}
AXErrorCode observerRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                       const std::string& notification) {
    if (!observer) return kAXErrorInvalidUIElementObserver;
    return axBackend().observerRemoveNotification(observer, element, notification);
}
std::shared_ptr<RunLoopSource> observerGetRunLoopSource(const AXObserverRef& observer) {
    return observer ? observer->source() : nullptr;
}

// ---------------------------------------------------------------------------
// Observer

namespace {

struct Notice {
    AXUIElementRef element;
    std::string notification;
    Value::Dictionary info;
    void* refcon = nullptr;
};

}  // namespace

struct Observer::Impl {
    std::mutex mutex;
    std::deque<Notice> pending;
    AXObserverCallback callback;
    AXObserverInfoCallback infoCallback;
    std::weak_ptr<Observer> owner;
    std::shared_ptr<RunLoopSource> source;

    // Hands the queued notices to the callback; runs on the loop's thread.
    void drain();
};

namespace {

// Holds the observer only weakly: a source that outlives its observer (still
// on a loop, or kept by someone) delivers nothing.
class ObserverSource final : public RunLoopSource {
public:
    explicit ObserverSource(std::weak_ptr<Observer::Impl> impl) : impl_(std::move(impl)) {}
    void perform() override {
        if (auto impl = impl_.lock()) impl->drain();
    }

private:
    std::weak_ptr<Observer::Impl> impl_;
};

}  // namespace

void Observer::Impl::drain() {
    for (;;) {
        std::shared_ptr<Observer> self;
        Notice notice;
        AXObserverCallback cb;
        AXObserverInfoCallback infoCb;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (pending.empty()) return;
            self = owner.lock();
            if (!self) {
                pending.clear();
                return;
            }
            notice = std::move(pending.front());
            pending.pop_front();
            cb = callback;
            infoCb = infoCallback;
        }
        if (infoCb) {
            infoCb(self, notice.element, notice.notification, notice.info, notice.refcon);
        } else if (cb) {
            cb(self, notice.element, notice.notification, notice.refcon);
        }
    }
}

Observer::Observer(pid_t pid, AXObserverCallback callback, AXObserverInfoCallback infoCallback)
    : pid_(pid), impl_(std::make_shared<Impl>()) {
    impl_->callback = std::move(callback);
    impl_->infoCallback = std::move(infoCallback);
    impl_->source = std::make_shared<ObserverSource>(impl_);
}

Observer::~Observer() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->pending.clear();
    impl_->owner.reset();
}

std::shared_ptr<RunLoopSource> Observer::source() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->owner.expired()) impl_->owner = weak_from_this();
    return impl_->source;
}

void Observer::deliver(const AXUIElementRef& element, const std::string& notification, Value::Dictionary info,
                       void* refcon) {
    std::shared_ptr<RunLoopSource> src;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        if (impl_->owner.expired()) impl_->owner = weak_from_this();
        if (impl_->owner.expired()) return;  // not owned by a shared_ptr: nobody to hand it to
        impl_->pending.push_back(Notice{element, notification, std::move(info), refcon});
        src = impl_->source;
    }
    src->signal();
}

}  // namespace platform::ax
