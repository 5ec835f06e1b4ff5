#pragma once
// The platform's accessibility interface: elements, attributes, actions,
// AXValue, observers with run-loop sources, the trust check. One call, one
// function, with the platform's result codes. Every call is safe from any
// thread. A backend (simulated or X11) answers them (AXBackend below).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

namespace platform::ax {

using AXErrorCode = int32_t;
constexpr AXErrorCode kAXErrorSuccess = 0;
constexpr AXErrorCode kAXErrorFailure = -25200;
constexpr AXErrorCode kAXErrorIllegalArgument = -25201;
constexpr AXErrorCode kAXErrorInvalidUIElement = -25202;
constexpr AXErrorCode kAXErrorInvalidUIElementObserver = -25203;
constexpr AXErrorCode kAXErrorCannotComplete = -25204;
constexpr AXErrorCode kAXErrorAttributeUnsupported = -25205;
constexpr AXErrorCode kAXErrorActionUnsupported = -25206;
constexpr AXErrorCode kAXErrorNotificationUnsupported = -25207;
constexpr AXErrorCode kAXErrorNotImplemented = -25208;
constexpr AXErrorCode kAXErrorNotificationAlreadyRegistered = -25209;
constexpr AXErrorCode kAXErrorNotificationNotRegistered = -25210;
constexpr AXErrorCode kAXErrorAPIDisabled = -25211;
constexpr AXErrorCode kAXErrorNoValue = -25212;
constexpr AXErrorCode kAXErrorParameterizedAttributeUnsupported = -25213;
constexpr AXErrorCode kAXErrorNotEnoughPrecision = -25214;

// Key of the trust check's options dictionary.
constexpr const char* kAXTrustedCheckOptionPrompt = "AXTrustedCheckOptionPrompt";

using AXUIElementRef = ElementRef;

// An accessibility observer of one process.
class Observer;
using AXObserverRef = std::shared_ptr<Observer>;
using AXObserverCallback =
    std::function<void(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification,
                       void* refcon)>;
using AXObserverInfoCallback =
    std::function<void(const AXObserverRef& observer, const AXUIElementRef& element, const std::string& notification,
                       const Value::Dictionary& info, void* refcon)>;

// Elements
AXUIElementRef createApplication(pid_t pid);
AXUIElementRef createSystemWide();
AXErrorCode copyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names);
AXErrorCode copyAttributeValue(const AXUIElementRef& element, const std::string& attribute, Value* value);
AXErrorCode getAttributeValueCount(const AXUIElementRef& element, const std::string& attribute, int64_t* count);
AXErrorCode copyAttributeValues(const AXUIElementRef& element, const std::string& attribute, int64_t index,
                                int64_t maxValues, Value::Array* values);
// Each entry is the value or an AXValue holding the error code of its read;
// with stopOnError the first error ends the read and is returned.
AXErrorCode copyMultipleAttributeValues(const AXUIElementRef& element, const std::vector<std::string>& attributes,
                                        bool stopOnError, Value::Array* values);
AXErrorCode isAttributeSettable(const AXUIElementRef& element, const std::string& attribute, bool* settable);
AXErrorCode setAttributeValue(const AXUIElementRef& element, const std::string& attribute, const Value& value);
AXErrorCode copyParameterizedAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names);
AXErrorCode copyParameterizedAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                            const Value& parameter, Value* value);
AXErrorCode copyActionNames(const AXUIElementRef& element, std::vector<std::string>* names);
AXErrorCode copyActionDescription(const AXUIElementRef& element, const std::string& action, std::string* description);
AXErrorCode performAction(const AXUIElementRef& element, const std::string& action);
AXErrorCode getPid(const AXUIElementRef& element, pid_t* pid);
AXErrorCode copyElementAtPosition(const AXUIElementRef& application, float x, float y, AXUIElementRef* element);
AXErrorCode setMessagingTimeout(const AXUIElementRef& element, float timeoutInSeconds);

// Trust
bool isProcessTrusted();
// options: { kAXTrustedCheckOptionPrompt: Boolean }; the prompt asks the user.
bool isProcessTrustedWithOptions(const Value::Dictionary& options);
// Why the process is not trusted, as the desktop says it ("" when it is, or
// when the desktop gives no reason).
std::string untrustedReason();

// Observers
AXErrorCode observerCreate(pid_t pid, AXObserverCallback callback, AXObserverRef* observer);
AXErrorCode observerCreateWithInfoCallback(pid_t pid, AXObserverInfoCallback callback, AXObserverRef* observer);
AXErrorCode observerAddNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                    const std::string& notification, void* refcon);
AXErrorCode observerRemoveNotification(const AXObserverRef& observer, const AXUIElementRef& element,
                                       const std::string& notification);
// The observer's source: add it to a run loop to receive callbacks there.
std::shared_ptr<RunLoopSource> observerGetRunLoopSource(const AXObserverRef& observer);

// Base of a backend's observer. The backend queues notices with deliver()
// (from any thread); they reach the callback on the thread whose run loop
// holds source(), while that loop runs. Notices queued while the source is on
// no loop are kept until it is added to one; none reach a destroyed observer.
class Observer : public std::enable_shared_from_this<Observer> {
public:
    Observer(pid_t pid, AXObserverCallback callback, AXObserverInfoCallback infoCallback);
    virtual ~Observer();
    pid_t pid() const { return pid_; }
    std::shared_ptr<RunLoopSource> source();
    void deliver(const AXUIElementRef& element, const std::string& notification, Value::Dictionary info,
                 void* refcon);
    struct Impl;

private:
    pid_t pid_;
    std::shared_ptr<Impl> impl_;
};

// What a backend implements. The free functions above forward to the
// installed backend (platform/Platform.h).
class AXBackend {
public:
    virtual ~AXBackend() = default;
    virtual AXUIElementRef createApplication(pid_t pid) = 0;
    virtual AXUIElementRef createSystemWide() = 0;
    virtual AXErrorCode copyAttributeNames(const AXUIElementRef& e, std::vector<std::string>* names) = 0;
    virtual AXErrorCode copyAttributeValue(const AXUIElementRef& e, const std::string& attribute, Value* value) = 0;
    virtual AXErrorCode getAttributeValueCount(const AXUIElementRef& e, const std::string& attribute,
                                               int64_t* count) = 0;
    virtual AXErrorCode copyAttributeValues(const AXUIElementRef& e, const std::string& attribute, int64_t index,
                                            int64_t maxValues, Value::Array* values) = 0;
    virtual AXErrorCode copyMultipleAttributeValues(const AXUIElementRef& e, const std::vector<std::string>& attributes,
                                                    bool stopOnError, Value::Array* values) = 0;
    virtual AXErrorCode isAttributeSettable(const AXUIElementRef& e, const std::string& attribute, bool* settable) = 0;
    virtual AXErrorCode setAttributeValue(const AXUIElementRef& e, const std::string& attribute,
                                          const Value& value) = 0;
    virtual AXErrorCode copyParameterizedAttributeNames(const AXUIElementRef& e, std::vector<std::string>* names) = 0;
    virtual AXErrorCode copyParameterizedAttributeValue(const AXUIElementRef& e, const std::string& attribute,
                                                        const Value& parameter, Value* value) = 0;
    virtual AXErrorCode copyActionNames(const AXUIElementRef& e, std::vector<std::string>* names) = 0;
    virtual AXErrorCode copyActionDescription(const AXUIElementRef& e, const std::string& action,
                                              std::string* description) = 0;
    virtual AXErrorCode performAction(const AXUIElementRef& e, const std::string& action) = 0;
    virtual AXErrorCode getPid(const AXUIElementRef& e, pid_t* pid) = 0;
    virtual AXErrorCode copyElementAtPosition(const AXUIElementRef& app, float x, float y, AXUIElementRef* out) = 0;
    virtual AXErrorCode setMessagingTimeout(const AXUIElementRef& e, float timeout) = 0;
    virtual bool isProcessTrusted(bool prompt) = 0;
    virtual std::string untrustedReason() { return ""; }
    // Creates the backend's observer (a subclass of Observer, or Observer itself).
    virtual AXErrorCode observerCreate(pid_t pid, AXObserverCallback cb, AXObserverInfoCallback infoCb,
                                       AXObserverRef* observer) = 0;
    virtual AXErrorCode observerAddNotification(const AXObserverRef& o, const AXUIElementRef& e,
                                                const std::string& notification, void* refcon) = 0;
    virtual AXErrorCode observerRemoveNotification(const AXObserverRef& o, const AXUIElementRef& e,
                                                   const std::string& notification) = 0;
};

}  // namespace platform::ax
