/*
 * Answers accessibility calls about applications, windows and close buttons on an X11 desktop. No
 * element tree is kept: an element is a kind, a pid and a window id, and reads fetch the present
 * state from the event monitor and the desktop helpers. Calls that use an element's state first
 * run check(), which tells whether it still stands for something; writes then turn the helper's
 * outcome into an error code. In the other direction, the monitor's events enter through
 * onEvent(), and post() matches them against the registrations that mutex_ guards.
 */
#include "platform/x11/X11AX.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>

#include "platform/Platform.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Documents.h"
#include "platform/x11/X11Events.h"
#include "platform/ax/AXNames.h"

namespace action = platform::ax::action;
namespace attribute = platform::ax::attribute;
namespace notification = platform::ax::notification;
namespace role = platform::ax::role;
namespace subrole = platform::ax::subrole;

namespace platform::x11 {

using namespace platform::ax;

namespace {

// Null for an empty reference as well as for an element of some other class, because dynamic_cast
// passes a null pointer through. The calls below turn that into kAXErrorIllegalArgument.
const X11Element* asX11(const AXUIElementRef& e) { return dynamic_cast<const X11Element*>(e.get()); }

// Also the gate for reads: copyAttributeValue refuses a name that is not here, and its last
// application branch takes whatever listed name is left to be kHidden. A name added here without a
// branch of its own there would be answered with the hidden flag.
const std::vector<std::string>& applicationAttributes() {
    static const std::vector<std::string> names{
        attribute::kRole,          attribute::kRoleDescription, attribute::kTitle,
        attribute::kChildren,      attribute::kWindows,         attribute::kMainWindow,
        attribute::kFocusedWindow, attribute::kFrontmost,       attribute::kHidden};
    return names;
}
// Being listed makes an attribute readable; settable() decides which of these can be written. The
// leftover name in the window branch of copyAttributeValue is kCloseButton.
const std::vector<std::string>& windowAttributes() {
    static const std::vector<std::string> names{
        attribute::kRole,    attribute::kRoleDescription, attribute::kSubrole,
        attribute::kTitle,   attribute::kParent,          attribute::kPosition,
        attribute::kSize,    attribute::kMinimized,       attribute::kFullScreen,
        attribute::kMain,    attribute::kFocused,         attribute::kCloseButton,
        attribute::kDocument};
    return names;
}
const std::vector<std::string>& closeButtonAttributes() {
    static const std::vector<std::string> names{attribute::kRole,   attribute::kRoleDescription, attribute::kSubrole,
                                                attribute::kParent, attribute::kWindow,          attribute::kEnabled};
    return names;
}
const std::vector<std::string>& systemWideAttributes() {
    static const std::vector<std::string> names{attribute::kRole, attribute::kRoleDescription,
                                                attribute::kFocusedApplication};
    return names;
}

const std::vector<std::string>& namesOf(X11Element::Kind kind) {
    switch (kind) {
        case X11Element::Kind::SystemWide: return systemWideAttributes();
        case X11Element::Kind::Application: return applicationAttributes();
        case X11Element::Kind::Window: return windowAttributes();
        case X11Element::Kind::CloseButton: return closeButtonAttributes();
    }
    // Reached just for a value outside the enumerators; the switch covers each of them.
    return systemWideAttributes();
}

bool listed(X11Element::Kind kind, const std::string& attribute) {
    const auto& names = namesOf(kind);
    return std::find(names.begin(), names.end(), attribute) != names.end();
}

// Each name accepted here needs its own branch in setAttributeValue. Without one, a Boolean write
// would fall through with ok still true and report a success that changed nothing.
bool settable(X11Element::Kind kind, const std::string& attribute) {
    if (kind == X11Element::Kind::Window)
        return attribute == attribute::kPosition || attribute == attribute::kSize ||
               attribute == attribute::kMinimized || attribute == attribute::kFullScreen ||
               attribute == attribute::kMain || attribute == attribute::kFocused;
    if (kind == X11Element::Kind::Application)
        return attribute == attribute::kFrontmost || attribute == attribute::kHidden;
    return false;
}

std::string subroleOf(WindowType type) {
    switch (type) {
        case WindowType::Normal: return subrole::kStandardWindow;
        case WindowType::Dialog: return subrole::kDialog;
        case WindowType::Utility:
        case WindowType::Toolbar: return subrole::kFloatingWindow;
        default: return subrole::kUnknown;
    }
}

// Prefers the workspace's localized name and falls back to the kernel's short command name, which
// Linux cuts to 15 bytes for an ordinary process. If the process has gone, the file cannot be
// opened and the result is an empty string.
std::string processName(pid_t pid) {
    if (platform::hasBackend() && platform::backend().workspace) {
        if (auto app = platform::backend().workspace->runningApplication(pid))
            if (auto name = app->localizedName()) return *name;
    }
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// A write's outcome as the platform's code: a write the manager did not
// carry out is an error, not a success.
AXErrorCode codeOf(WriteResult r) {
    switch (r) {
        case WriteResult::Done: return kAXErrorSuccess;
        case WriteResult::Gone: return kAXErrorInvalidUIElement;
        case WriteResult::Refused: return kAXErrorCannotComplete;
    }
    return kAXErrorFailure;
}

AXUIElementRef closeButtonElement(pid_t pid, xcb_window_t window) {
    return std::make_shared<X11Element>(X11Element::Kind::CloseButton, pid, window);
}

}  // namespace

// Elements are made afresh for nearly each answer, so object identity says nothing and the fields
// decide. Windows and close buttons compare by window id alone: two elements for window 0x1a00003
// are equal even when they were made with different pids, but a window never equals its own close
// button.
bool X11Element::isEqualTo(const ElementObject& other) const {
    auto* o = dynamic_cast<const X11Element*>(&other);
    if (!o || o->kind_ != kind_) return false;
    switch (kind_) {
        case Kind::SystemWide: return true;
        case Kind::Application: return o->pid_ == pid_;
        case Kind::Window:
        case Kind::CloseButton: return o->window_ == window_;
    }
    return false;
}

// Mixes in just the fields that isEqualTo compares, so equal elements hash alike; adding the pid
// for windows would break that. The odd multiplier gives each kind a different base, which keeps a
// window and its close button apart although they share an id.
std::size_t X11Element::hashValue() const {
    std::size_t base = static_cast<std::size_t>(kind_) * 0x9e3779b97f4a7c15ull;
    if (kind_ == Kind::Application) return base ^ static_cast<std::size_t>(pid_);
    if (kind_ == Kind::SystemWide) return base;
    return base ^ window_;
}

std::string X11Element::description() const {
    // The longest text is the close button's: 38 characters up to the hex digits, at most 8
    // digits, 5 for " pid ", at most 11 for the number and 1 for the bracket. That is 63 and a
    // terminator, well within 96.
    char buf[96];
    switch (kind_) {
        case Kind::SystemWide: return "<AXUIElement system-wide>";
        case Kind::Application: std::snprintf(buf, sizeof buf, "<AXUIElement application pid %d>", pid_); break;
        case Kind::Window:
            std::snprintf(buf, sizeof buf, "<AXUIElement window 0x%x pid %d>", static_cast<unsigned>(window_), pid_);
            break;
        case Kind::CloseButton:
            std::snprintf(buf, sizeof buf, "<AXUIElement close button of window 0x%x pid %d>",
                          static_cast<unsigned>(window_), pid_);
            break;
    }
    return buf;
}

// Nothing is looked up here, so an element can be made for a process that has already exited;
// check() finds that out when the element is used.
AXUIElementRef makeApplicationElement(pid_t pid) {
    return std::make_shared<X11Element>(X11Element::Kind::Application, pid, 0);
}
AXUIElementRef makeWindowElement(pid_t pid, xcb_window_t window) {
    return std::make_shared<X11Element>(X11Element::Kind::Window, pid, window);
}

// The listener captures the shared Listening record and not this object, so a late call from the
// monitor still finds valid memory after the backend has gone. The back pointer is set before
// addListener, since events may arrive as soon as the listener is in. Without a monitor no
// listener is added.
X11AXBackend::X11AXBackend(Connection* connection) : c_(connection), listening_(std::make_shared<Listening>()) {
    listening_->backend = this;
    if (auto* monitor = EventMonitor::shared())
        listenerToken_ = monitor->addListener([listening = listening_](const DesktopEvent& e) {
            // The monitor may still be calling a listener it has just dropped.
            std::lock_guard<std::mutex> lock(listening->m);
            // onEvent runs with the record's mutex held, which makes the destructor wait for it.
            // Code reached from here must therefore not destroy the backend on this thread: a
            // std::mutex cannot be locked twice by its holder.
            if (listening->backend) listening->backend->onEvent(e);
        });
}

X11AXBackend::~X11AXBackend() {
    {
        // Taking the lock waits for an event in progress, and the null pointer turns later ones
        // into no-ops. The scope ends before removeListener so that a listener call waiting for
        // this mutex can finish, whatever removeListener itself waits for.
        std::lock_guard<std::mutex> lock(listening_->m);
        listening_->backend = nullptr;
    }
    if (listenerToken_)
        if (auto* monitor = EventMonitor::shared()) monitor->removeListener(listenerToken_);
}

AXUIElementRef X11AXBackend::createApplication(pid_t pid) { return makeApplicationElement(pid); }

AXUIElementRef X11AXBackend::createSystemWide() {
    return std::make_shared<X11Element>(X11Element::Kind::SystemWide, 0, 0);
}

// Tells whether the element still stands for something. The snapshot is filled just when a window
// or close button passes; in the other cases it stays as the caller made it, so it must not be
// read for an application or the system-wide element.
AXErrorCode X11AXBackend::check(const X11Element& e, WindowSnapshot* snapshot) {
    switch (e.kind()) {
        case X11Element::Kind::SystemWide: return kAXErrorSuccess;
        case X11Element::Kind::Application:
            return e.pid() > 0 && processAlive(e.pid()) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
        case X11Element::Kind::Window:
        case X11Element::Kind::CloseButton: {
            // A window element is one of the managed clients the monitor
            // follows. One it does not know yet may have come a moment ago:
            // the client list is read again before it is called invalid.
            EventMonitor* monitor = EventMonitor::shared();
            if (!monitor) return kAXErrorInvalidUIElement;
            std::optional<WindowSnapshot> s = monitor->window(e.window());
            if (!s) {
                monitor->sync();
                s = monitor->window(e.window());
            }
            if (!s) return kAXErrorInvalidUIElement;
            // A button lasts no longer than its window's ability to close. If the window stops
            // being closable, a button element handed out earlier becomes invalid although the
            // window is still there.
            if (e.kind() == X11Element::Kind::CloseButton && !s->closable) return kAXErrorInvalidUIElement;
            if (snapshot) *snapshot = *s;
            return kAXErrorSuccess;
        }
    }
    return kAXErrorInvalidUIElement;
}

AXErrorCode X11AXBackend::copyAttributeNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    const X11Element* e = asX11(element);
    if (!e || !names) return kAXErrorIllegalArgument;
    // kAXErrorSuccess is zero, so this test holds for errors alone. The same form is used
    // throughout.
    if (AXErrorCode code = check(*e, nullptr)) return code;
    *names = namesOf(e->kind());
    return kAXErrorSuccess;
}

// The tests run in a fixed order: arguments, then whether the element is alive, then the name. A
// window that has gone is thus reported as invalid even when the attribute is unknown too. *value
// is written just when the call succeeds; the kAXErrorNoValue returns leave it as it was.
AXErrorCode X11AXBackend::copyAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                             Value* value) {
    const X11Element* e = asX11(element);
    if (!e || !value) return kAXErrorIllegalArgument;
    WindowSnapshot s;
    if (AXErrorCode code = check(*e, &s)) return code;
    if (!listed(e->kind(), attribute)) return kAXErrorAttributeUnsupported;
    const pid_t pid = e->pid();
    switch (e->kind()) {
        case X11Element::Kind::SystemWide: {
            if (attribute == attribute::kRole) *value = role::kSystemWide;
            else if (attribute == attribute::kRoleDescription) *value = "system wide";
            else {  // AXFocusedApplication
                const pid_t active = activeProcess(c_);
                // With no process to name, the answer is that there is no value, not an element
                // for pid 0 that would fail check() at its first use.
                if (active <= 0) return kAXErrorNoValue;
                *value = Value(makeApplicationElement(active));
            }
            return kAXErrorSuccess;
        }
        case X11Element::Kind::Application: {
            if (attribute == attribute::kRole) {
                *value = role::kApplication;
            } else if (attribute == attribute::kRoleDescription) {
                *value = "application";
            } else if (attribute == attribute::kTitle) {
                *value = processName(pid);
            } else if (attribute == attribute::kWindows || attribute == attribute::kChildren) {
                // Windows and children are the same list here. An application without windows
                // gives an empty array and success, not kAXErrorNoValue.
                Value::Array list;
                for (const auto& w : applicationWindows(c_, pid, 0)) list.emplace_back(makeWindowElement(pid, w.id));
                *value = std::move(list);
            } else if (attribute == attribute::kMainWindow) {
                xcb_window_t main = mainWindowOf(c_, pid);
                if (!main) return kAXErrorNoValue;
                *value = Value(makeWindowElement(pid, main));
            } else if (attribute == attribute::kFocusedWindow) {
                const xcb_window_t active = activeWindow(c_);
                // The active window counts as this application's focused one just when its process
                // matches. With pid 400 active, asking pid 300 gives no value even if 300 has
                // windows open.
                if (!active || activeProcess(c_) != pid) return kAXErrorNoValue;
                *value = Value(makeWindowElement(pid, active));
            } else if (attribute == attribute::kFrontmost) {
                *value = activeWindow(c_) != 0 && activeProcess(c_) == pid;
            } else {  // AXHidden
                *value = applicationHidden(c_, pid);
            }
            return kAXErrorSuccess;
        }
        // The snapshot's pid is preferred to the one the element was made with, which serves when
        // the snapshot has none. An element made with pid 0 whose snapshot says 812 names
        // application 812 as its parent; a snapshot without a pid leaves an element made with 812
        // at the same answer.
        case X11Element::Kind::Window: {
            if (attribute == attribute::kRole) *value = role::kWindow;
            else if (attribute == attribute::kRoleDescription)
                *value = s.type == WindowType::Dialog ? "dialog" : "window";
            else if (attribute == attribute::kSubrole) *value = subroleOf(s.type);
            else if (attribute == attribute::kTitle) *value = documents::windowTitle(s.pid > 0 ? s.pid : pid, s.title);
            else if (attribute == attribute::kDocument) {
                // The file the window shows, as a file URL.
                auto document = documents::documentOfWindow(s.pid > 0 ? s.pid : pid, s.title);
                // Each window lists kDocument, so a window with no known file is told apart by the
                // missing value and not by an unsupported attribute.
                if (!document) return kAXErrorNoValue;
                *value = entries::fileURL(*document);
            } else if (attribute == attribute::kParent) *value = Value(makeApplicationElement(s.pid > 0 ? s.pid : pid));
            else if (attribute == attribute::kPosition) *value = AXValue::ofPoint(s.frame().origin);
            else if (attribute == attribute::kSize) *value = AXValue::ofSize(s.frame().size);
            else if (attribute == attribute::kMinimized) *value = s.minimized;
            else if (attribute == attribute::kFullScreen) *value = s.fullScreen;
            else if (attribute == attribute::kMain) *value = mainWindowOf(c_, s.pid > 0 ? s.pid : pid) == e->window();
            else if (attribute == attribute::kFocused) *value = activeWindow(c_) == e->window();
            else {  // AXCloseButton
                // Tested here because check() looks at closable for button elements alone. It
                // keeps callers from getting a button that would be invalid from the start.
                if (!s.closable) return kAXErrorNoValue;
                *value = Value(closeButtonElement(pid, e->window()));
            }
            return kAXErrorSuccess;
        }
        // kEnabled can be a constant: check() has already refused the button of a window that
        // cannot be closed, so a button that gets here can be pressed.
        case X11Element::Kind::CloseButton: {
            if (attribute == attribute::kRole) *value = role::kButton;
            else if (attribute == attribute::kRoleDescription) *value = "close button";
            else if (attribute == attribute::kSubrole) *value = subrole::kCloseButton;
            else if (attribute == attribute::kParent || attribute == attribute::kWindow)
                *value = Value(makeWindowElement(pid, e->window()));
            else *value = true;  // AXEnabled
            return kAXErrorSuccess;
        }
    }
    return kAXErrorAttributeUnsupported;
}

// Reads the whole value to count it, so this costs as much as copyAttributeValue. An attribute
// that exists but is not an array, such as kTitle, gives kAXErrorIllegalArgument.
AXErrorCode X11AXBackend::getAttributeValueCount(const AXUIElementRef& element, const std::string& attribute,
                                                 int64_t* count) {
    Value v;
    if (AXErrorCode code = copyAttributeValue(element, attribute, &v)) return code;
    if (!v.isArray()) return kAXErrorIllegalArgument;
    *count = static_cast<int64_t>(v.array()->size());
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::copyAttributeValues(const AXUIElementRef& element, const std::string& attribute,
                                              int64_t index, int64_t maxValues, Value::Array* values) {
    if (index < 0 || maxValues < 0 || !values) return kAXErrorIllegalArgument;
    Value v;
    // Each call reads the list anew. A caller that fetches it in pieces may miss or repeat an
    // entry when windows open or close in between.
    if (AXErrorCode code = copyAttributeValue(element, attribute, &v)) return code;
    if (!v.isArray()) return kAXErrorIllegalArgument;
    const Value::Array& all = *v.array();
    // Cleared after the last test, so a failed call leaves the caller's array alone. An index past
    // the end gives an empty array and success; with five entries, index 3 and maxValues 4 give
    // entries 3 and 4.
    values->clear();
    for (int64_t i = index; i < static_cast<int64_t>(all.size()) && i < index + maxValues; ++i)
        values->push_back(all[static_cast<std::size_t>(i)]);
    return kAXErrorSuccess;
}

// On success the result has one slot for each requested name, in the same order. A failed name
// holds its error code as a value, so asking for kRole, kDocument and kTitle of a window without a
// file gives the role, an error and the title, and later positions do not shift.
AXErrorCode X11AXBackend::copyMultipleAttributeValues(const AXUIElementRef& element,
                                                      const std::vector<std::string>& attributes, bool stopOnError,
                                                      Value::Array* values) {
    const X11Element* e = asX11(element);
    if (!e || !values) return kAXErrorIllegalArgument;
    // Checked once up front so that a dead element fails the whole call, and does so even for an
    // empty list of names. An element that dies during the loop shows up as errors in single slots
    // instead.
    if (AXErrorCode code = check(*e, nullptr)) return code;
    values->clear();
    for (const auto& attribute : attributes) {
        Value v;
        AXErrorCode code = copyAttributeValue(element, attribute, &v);
        if (code != kAXErrorSuccess) {
            // The values read so far stay in the array when the call stops early.
            if (stopOnError) return code;
            values->emplace_back(AXValue::ofError(code));
        } else {
            values->push_back(std::move(v));
        }
    }
    return kAXErrorSuccess;
}

// A name the element does not have is an error, while one it has but cannot change is a success
// with false. For a window, kHidden is unsupported and kTitle is simply not settable.
AXErrorCode X11AXBackend::isAttributeSettable(const AXUIElementRef& element, const std::string& attribute,
                                              bool* isSettable) {
    const X11Element* e = asX11(element);
    if (!e || !isSettable) return kAXErrorIllegalArgument;
    if (AXErrorCode code = check(*e, nullptr)) return code;
    if (!listed(e->kind(), attribute)) return kAXErrorAttributeUnsupported;
    *isSettable = settable(e->kind(), attribute);
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::setAttributeValue(const AXUIElementRef& element, const std::string& attribute,
                                            const Value& value) {
    const X11Element* e = asX11(element);
    if (!e) return kAXErrorIllegalArgument;
    if (AXErrorCode code = check(*e, nullptr)) return code;
    // Decided before the value is looked at, so writing a read-only attribute is refused as
    // unsupported whatever the value is.
    if (!listed(e->kind(), attribute) || !settable(e->kind(), attribute)) return kAXErrorAttributeUnsupported;
    const xcb_window_t w = e->window();
    const pid_t pid = e->pid();
    if (attribute == attribute::kPosition || attribute == attribute::kSize) {
        const AXValue* ax = value.axValue();
        bool isPosition = attribute == attribute::kPosition;
        // The type tag must fit the attribute: a size sent to kPosition is refused, as point would
        // not be the field that was filled. Any value that is no AXValue has a null ax and stops
        // here too.
        if (!ax || ax->type != (isPosition ? AXValueType::CGPoint : AXValueType::CGSize))
            return kAXErrorIllegalArgument;
        // Position and size are written one at a time, the other half being passed as nullopt.
        return codeOf(isPosition ? setFrame(c_, w, ax->point, std::nullopt) : setFrame(c_, w, std::nullopt, ax->size));
    }
    // The remaining settable attributes are all switches, so a value that yields no Boolean ends
    // here.
    std::optional<bool> flag = value.numberAsBool();
    if (!flag) return kAXErrorIllegalArgument;
    if (attribute == attribute::kMinimized) return codeOf(setMinimized(c_, w, *flag));
    if (attribute == attribute::kFullScreen) return codeOf(setFullScreen(c_, w, *flag));
    // A window becomes main or focused by being activated. False is accepted and sends no request.
    if (attribute == attribute::kMain || attribute == attribute::kFocused)
        return *flag ? codeOf(activateWindow(c_, w)) : kAXErrorSuccess;
    bool ok = true;
    // As with kMain, false counts as done without a request: the short circuit skips
    // activateApplication.
    if (attribute == attribute::kFrontmost) ok = !*flag || activateApplication(c_, pid, false);
    else if (attribute == attribute::kHidden) ok = *flag ? hideApplication(c_, pid) : unhideApplication(c_, pid);
    if (ok) return kAXErrorSuccess;
    // The application helpers answer just true or false, so the cause is sorted out afterwards: a
    // process that has exited makes the element invalid, and otherwise the request was not carried
    // out.
    return processAlive(pid) ? kAXErrorCannotComplete : kAXErrorInvalidUIElement;
}

AXErrorCode X11AXBackend::copyParameterizedAttributeNames(const AXUIElementRef& element,
                                                          std::vector<std::string>* names) {
    const X11Element* e = asX11(element);
    if (!e || !names) return kAXErrorIllegalArgument;
    if (AXErrorCode code = check(*e, nullptr)) return code;
    // No element has parameterized attributes. A live one gets an empty list and success, in line
    // with copyParameterizedAttributeValue, which refuses any name.
    names->clear();
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::copyParameterizedAttributeValue(const AXUIElementRef& element, const std::string&,
                                                          const Value&, Value*) {
    const X11Element* e = asX11(element);
    if (!e) return kAXErrorIllegalArgument;
    if (AXErrorCode code = check(*e, nullptr)) return code;
    return kAXErrorParameterizedAttributeUnsupported;
}

// The one place that decides which actions an element has. copyActionDescription and performAction
// both ask it, which keeps the three in agreement and gives them the argument and liveness tests.
// Applications and the system-wide element have no actions, which is a success with an empty list.
AXErrorCode X11AXBackend::copyActionNames(const AXUIElementRef& element, std::vector<std::string>* names) {
    const X11Element* e = asX11(element);
    if (!e || !names) return kAXErrorIllegalArgument;
    if (AXErrorCode code = check(*e, nullptr)) return code;
    names->clear();
    if (e->kind() == X11Element::Kind::Window) names->push_back(action::kRaise);
    if (e->kind() == X11Element::Kind::CloseButton) names->push_back(action::kPress);
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::copyActionDescription(const AXUIElementRef& element, const std::string& action,
                                                std::string* description) {
    std::vector<std::string> names;
    if (AXErrorCode code = copyActionNames(element, &names)) return code;
    // Past this test the action is kRaise or kPress, so the choice below needs no third text.
    // Another action in copyActionNames would need one.
    if (std::find(names.begin(), names.end(), action) == names.end()) return kAXErrorActionUnsupported;
    *description = action == action::kRaise ? "raise" : "press";
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::performAction(const AXUIElementRef& element, const std::string& action) {
    std::vector<std::string> names;
    if (AXErrorCode code = copyActionNames(element, &names)) return code;
    if (std::find(names.begin(), names.end(), action) == names.end()) return kAXErrorActionUnsupported;
    // Needs no null test, because copyActionNames has already refused an element that is not an
    // X11Element.
    const X11Element* e = asX11(element);
    // Raising makes the same request as writing true to kMain or kFocused. Whatever gets past this
    // line is kPress, which just a close button offers.
    if (action == action::kRaise) return codeOf(activateWindow(c_, e->window()));
    // AXPress on the close button: the window manager asks the client to close.
    return c_->close(e->window()) ? kAXErrorSuccess : kAXErrorInvalidUIElement;
}

AXErrorCode X11AXBackend::getPid(const AXUIElementRef& element, pid_t* pid) {
    const X11Element* e = asX11(element);
    if (!e || !pid) return kAXErrorIllegalArgument;
    // The system-wide element belongs to no process, so it answers 0 with success and skips
    // check().
    if (e->kind() == X11Element::Kind::SystemWide) {
        *pid = 0;
        return kAXErrorSuccess;
    }
    if (AXErrorCode code = check(*e, nullptr)) return code;
    *pid = e->pid();
    return kAXErrorSuccess;
}

// Walks the clients from front to back and answers with the first whose frame holds the point, so
// where two windows overlap the upper one wins. Given an application element, it passes over other
// processes' windows and can find a window that is covered at that point.
AXErrorCode X11AXBackend::copyElementAtPosition(const AXUIElementRef& application, float x, float y,
                                                AXUIElementRef* out) {
    const X11Element* e = asX11(application);
    if (!e || !out) return kAXErrorIllegalArgument;
    if (AXErrorCode code = check(*e, nullptr)) return code;
    for (const auto& w : clientsFrontToBack(c_, kPid | kType | kState | kGeometry | kDesktop)) {
        // A minimized or unmapped window keeps its geometry in X11 and could still contain the
        // point, although nothing of it is on the screen there.
        if (!w.viewable || w.minimized) continue;
        if (e->kind() == X11Element::Kind::Application && w.pid != e->pid()) continue;
        if (rectContainsPoint(w.frame(), Point{x, y})) {
            *out = makeWindowElement(w.pid, w.id);
            return kAXErrorSuccess;
        }
    }
    return kAXErrorNoValue;
}

AXErrorCode X11AXBackend::setMessagingTimeout(const AXUIElementRef& element, float timeout) {
    // Every request is answered by the X server, not by the application, so
    // there is no application timeout to apply.
    if (!asX11(element) || timeout < 0) return kAXErrorIllegalArgument;
    // The timeout is checked for sense and then dropped.
    return kAXErrorSuccess;
}

// Whether a manager runs, from the monitor's record of its check window
// when the monitor runs (no round trip), else from the server.
bool X11AXBackend::managerPresent(std::string* reason) {
    if (EventMonitor* monitor = EventMonitor::shared()) return monitor->windowManagerPresent(reason);
    return c_->windowManagerPresent(reason);
}

// An empty text means that a manager is present; otherwise the text is the reason managerPresent
// filled in.
std::string X11AXBackend::untrustedReason() {
    std::string reason;
    return managerPresent(&reason) ? std::string() : reason;
}

// Trust here means that a window manager runs, since window control depends on it. The argument is
// ignored, and each call that fails prints the reason to stderr again.
bool X11AXBackend::isProcessTrusted(bool) {
    std::string reason;
    if (managerPresent(&reason)) return true;
    std::fprintf(stderr, "Quillary: window control is not available: %s\n", reason.c_str());
    return false;
}

// These are the names that onEvent posts, and observerAddNotification refuses others. A name added
// here without a matching post would register successfully and never arrive.
const std::vector<std::string>& X11AXBackend::supportedNotifications() {
    static const std::vector<std::string> names{
        notification::kWindowCreated,          notification::kUIElementDestroyed,   notification::kApplicationActivated,
        notification::kApplicationDeactivated, notification::kApplicationHidden,    notification::kApplicationShown,
        notification::kWindowMiniaturized,     notification::kWindowDeminiaturized, notification::kWindowMoved,
        notification::kWindowResized,          notification::kTitleChanged,         notification::kMainWindowChanged,
        notification::kFocusedWindowChanged};
    return names;
}

AXErrorCode X11AXBackend::observerCreate(pid_t pid, AXObserverCallback cb, AXObserverInfoCallback infoCb,
                                         AXObserverRef* observer) {
    if (!observer || pid <= 0) return kAXErrorIllegalArgument;
    // An observer can be made just for a running process. It hears nothing until
    // observerAddNotification registers it, and the caller must keep the reference, because the
    // registrations hold it weakly.
    if (!processAlive(pid)) return kAXErrorInvalidUIElement;
    *observer = std::make_shared<Observer>(pid, std::move(cb), std::move(infoCb));
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::observerAddNotification(const AXObserverRef& o, const AXUIElementRef& element,
                                                  const std::string& notification, void* refcon) {
    const X11Element* e = asX11(element);
    if (!e || e->kind() == X11Element::Kind::SystemWide) return kAXErrorIllegalArgument;
    const auto& supported = supportedNotifications();
    if (std::find(supported.begin(), supported.end(), notification) == supported.end())
        return kAXErrorNotificationUnsupported;
    // Done before mutex_ is taken: check() may go to the monitor, and the monitor's events lead to
    // post(), which takes the same mutex.
    if (AXErrorCode code = check(*e, nullptr)) return code;
    // post() picks observers by pid, so a registration on another process's element would never
    // match an event.
    if (e->pid() != o->pid()) return kAXErrorIllegalArgument;
    std::lock_guard<std::mutex> lock(mutex_);
    // An observer that its owner has dropped leaves its entries behind. They are swept at each new
    // registration, which keeps the list from growing with dead ones.
    registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                        [](const Registration& r) { return r.observer.expired(); }),
                         registrations_.end());
    // The refcon is not part of the comparison. Registering the same observer, name and element
    // with a different refcon is refused, and the first refcon stays in force.
    for (const auto& r : registrations_)
        if (r.key == o.get() && r.notification == notification && elementsEqual(r.element, element))
            return kAXErrorNotificationAlreadyRegistered;
    // The raw address is kept beside the weak reference as a key for comparing and is never
    // dereferenced. The refcon is handed back to the observer as it came, and nothing here frees
    // it.
    registrations_.push_back(Registration{o, o.get(), element, notification, refcon});
    return kAXErrorSuccess;
}

AXErrorCode X11AXBackend::observerRemoveNotification(const AXObserverRef& o, const AXUIElementRef& element,
                                                     const std::string& notification) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The element is not checked for life, so a registration on a window that has already closed
    // can still be removed. A delivery that post() had collected before may arrive after this
    // returns.
    auto it = std::find_if(registrations_.begin(), registrations_.end(), [&](const Registration& r) {
        return r.key == o.get() && r.notification == notification && elementsEqual(r.element, element);
    });
    if (it == registrations_.end()) return kAXErrorNotificationNotRegistered;
    registrations_.erase(it);
    return kAXErrorSuccess;
}

// The target is what the event is about and is used for matching; delivered is what the observer
// receives. A registration on the application element catches events of all its windows: when
// window 0x40 of pid 300 moves, registrations on 0x40 and on application 300 are served, and one
// on window 0x41 is not.
void X11AXBackend::post(pid_t pid, const AXUIElementRef& target, const std::string& notification,
                        const AXUIElementRef& delivered) {
    if (pid <= 0) return;
    AXUIElementRef app = makeApplicationElement(pid);
    // Receivers are collected under the lock and called after it is released, so that a callback
    // may add or remove registrations without a deadlock. The shared pointers keep the observers
    // alive until their delivery is done.
    std::vector<std::pair<std::shared_ptr<Observer>, void*>> to;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& r : registrations_) {
            if (r.notification != notification) continue;
            auto observer = r.observer.lock();
            if (!observer || observer->pid() != pid) continue;
            if (!elementsEqual(r.element, target) && !elementsEqual(r.element, app)) continue;
            to.emplace_back(std::move(observer), r.refcon);
        }
    }
    for (auto& [observer, refcon] : to) observer->deliver(delivered, notification, {}, refcon);
}

// Turns one desktop event into zero to four notifications. The elements are built from the event's
// ids alone, without asking the server, so an event about something already gone can still be
// delivered.
void X11AXBackend::onEvent(const DesktopEvent& event) {
    using K = DesktopEvent::Kind;
    auto window = [&] { return makeWindowElement(event.pid, event.window); };
    auto app = [&](pid_t pid) { return makeApplicationElement(pid); };
    switch (event.kind) {
        case K::WindowCreated:
            // Creation and destruction are reported for windows marked standard alone; the kinds
            // further down have no such filter.
            if (event.standard) post(event.pid, window(), notification::kWindowCreated, window());
            break;
        case K::WindowDestroyed:
            // The element still matches registrations by its window id, but a receiver can no
            // longer read it: check() will call it invalid once the monitor has dropped the
            // window.
            if (event.standard) post(event.pid, window(), notification::kUIElementDestroyed, window());
            break;
        case K::ActiveChanged:
            // Going from pid 300 to 400 posts the deactivation of 300, then the activation of 400,
            // then the focus changes. Moving between two windows of 400 skips the first two. A pid
            // of 0 on either side is dropped by post().
            if (event.pid != event.oldPid) {
                post(event.oldPid, app(event.oldPid), notification::kApplicationDeactivated, app(event.oldPid));
                post(event.pid, app(event.pid), notification::kApplicationActivated, app(event.pid));
            }
            // When no window is active any more there is no element to name, so the focus
            // notifications are left out.
            if (event.window) {
                post(event.pid, window(), notification::kFocusedWindowChanged, window());
                post(event.pid, window(), notification::kMainWindowChanged, window());
            }
            break;
        case K::Minimized: post(event.pid, window(), notification::kWindowMiniaturized, window()); break;
        case K::Restored: post(event.pid, window(), notification::kWindowDeminiaturized, window()); break;
        case K::ApplicationHidden:
            post(event.pid, app(event.pid), notification::kApplicationHidden, app(event.pid));
            break;
        case K::ApplicationShown:
            post(event.pid, app(event.pid), notification::kApplicationShown, app(event.pid));
            break;
        case K::Moved: post(event.pid, window(), notification::kWindowMoved, window()); break;
        case K::Resized: post(event.pid, window(), notification::kWindowResized, window()); break;
        case K::TitleChanged: post(event.pid, window(), notification::kTitleChanged, window()); break;
        // None of the supported notifications stands for a process exit, so nothing is posted. The
        // registrations stay until their observer is dropped or they are removed.
        case K::ProcessExited: break;
    }
}

}  // namespace platform::x11
