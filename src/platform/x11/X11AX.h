#pragma once
// Accessibility on X11: an application element per process, a window
// element per managed client window, a close-button element per closable
// window, the system-wide element; their attributes read from the event
// monitor's records of the window manager's hints (no request to the
// server) and written to them; observers fed by the event monitor. A
// window's "AXTitle" is the name of the file it shows where one is known
// (X11Documents), as a document window's title reads elsewhere, and its
// "AXDocument" that file's URL.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ax/AX.h"
#include "platform/x11/X11Connection.h"

namespace platform::x11 {

using ax::AXUIElementRef;

class X11Element final : public ElementObject {
public:
    enum class Kind { SystemWide, Application, Window, CloseButton };
    X11Element(Kind kind, pid_t pid, xcb_window_t window) : kind_(kind), pid_(pid), window_(window) {}
    Kind kind() const { return kind_; }
    pid_t pid() const { return pid_; }
    xcb_window_t window() const { return window_; }
    bool isEqualTo(const ElementObject& other) const override;
    std::size_t hashValue() const override;
    std::string description() const override;

private:
    Kind kind_;
    pid_t pid_;
    xcb_window_t window_;
};

AXUIElementRef makeApplicationElement(pid_t pid);
AXUIElementRef makeWindowElement(pid_t pid, xcb_window_t window);

class X11AXBackend final : public ax::AXBackend {
public:
    explicit X11AXBackend(Connection* connection);
    ~X11AXBackend() override;

    AXUIElementRef createApplication(pid_t pid) override;
    AXUIElementRef createSystemWide() override;
    ax::AXErrorCode copyAttributeNames(const AXUIElementRef& e, std::vector<std::string>* names) override;
    ax::AXErrorCode copyAttributeValue(const AXUIElementRef& e, const std::string& attribute, Value* value) override;
    ax::AXErrorCode getAttributeValueCount(const AXUIElementRef& e, const std::string& attribute,
                                           int64_t* count) override;
    ax::AXErrorCode copyAttributeValues(const AXUIElementRef& e, const std::string& attribute, int64_t index,
                                        int64_t maxValues, Value::Array* values) override;
    ax::AXErrorCode copyMultipleAttributeValues(const AXUIElementRef& e, const std::vector<std::string>& attributes,
                                                bool stopOnError, Value::Array* values) override;
    ax::AXErrorCode isAttributeSettable(const AXUIElementRef& e, const std::string& attribute,
                                        bool* settable) override;
    ax::AXErrorCode setAttributeValue(const AXUIElementRef& e, const std::string& attribute,
                                      const Value& value) override;
    ax::AXErrorCode copyParameterizedAttributeNames(const AXUIElementRef& e, std::vector<std::string>* names) override;
    ax::AXErrorCode copyParameterizedAttributeValue(const AXUIElementRef& e, const std::string& attribute,
                                                    const Value& parameter, Value* value) override;
    ax::AXErrorCode copyActionNames(const AXUIElementRef& e, std::vector<std::string>* names) override;
    ax::AXErrorCode copyActionDescription(const AXUIElementRef& e, const std::string& action,
                                          std::string* description) override;
    ax::AXErrorCode performAction(const AXUIElementRef& e, const std::string& action) override;
    ax::AXErrorCode getPid(const AXUIElementRef& e, pid_t* pid) override;
    ax::AXErrorCode copyElementAtPosition(const AXUIElementRef& app, float x, float y,
                                          AXUIElementRef* out) override;
    ax::AXErrorCode setMessagingTimeout(const AXUIElementRef& e, float timeout) override;
    bool isProcessTrusted(bool prompt) override;
    std::string untrustedReason() override;
    ax::AXErrorCode observerCreate(pid_t pid, ax::AXObserverCallback cb, ax::AXObserverInfoCallback infoCb,
                                   ax::AXObserverRef* observer) override;
    ax::AXErrorCode observerAddNotification(const ax::AXObserverRef& o, const AXUIElementRef& e,
                                            const std::string& notification, void* refcon) override;
    ax::AXErrorCode observerRemoveNotification(const ax::AXObserverRef& o, const AXUIElementRef& e,
                                               const std::string& notification) override;

    // The notifications observers may register.
    static const std::vector<std::string>& supportedNotifications();

    struct Registration {
        std::weak_ptr<ax::Observer> observer;
        const ax::Observer* key = nullptr;
        AXUIElementRef element;
        std::string notification;
        void* refcon = nullptr;
    };

private:
    // Whether the element still stands for something; the window snapshot
    // of a window or close button (kAll) in *snapshot.
    ax::AXErrorCode check(const X11Element& e, WindowSnapshot* snapshot);
    bool managerPresent(std::string* reason);
    void onEvent(const struct DesktopEvent& event);
    void post(pid_t pid, const AXUIElementRef& target, const std::string& notification,
              const AXUIElementRef& delivered);

    Connection* c_;
    int listenerToken_ = 0;
    // What the monitor's listener reaches this backend through: cleared (under
    // its lock, so after any event being handled) before the backend goes.
    struct Listening {
        std::mutex m;
        X11AXBackend* backend = nullptr;
    };
    std::shared_ptr<Listening> listening_;
    std::mutex mutex_;
    std::vector<Registration> registrations_;
};

}  // namespace platform::x11
