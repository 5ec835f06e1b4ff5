#pragma once
// The simulated desktop: one object that a test configures and inspects
// (screens, applications, windows, scripts, trust, the call journal). It
// answers every platform call through the simulated backend.
//
// All of it is safe from any thread. Geometry of windows is in accessibility
// coordinates (top-left origin); screen frames are bottom-left, as the
// platform gives them.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/Platform.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindow.h"

namespace platform::sim {

class SimApplication;
class SimWindow;
using SimApplicationRef = std::shared_ptr<SimApplication>;
using SimWindowRef = std::shared_ptr<SimWindow>;

// A scripted answer for one attribute of one element: a value, no value,
// unsupported, any error code, or a value of the wrong kind (just a value).
struct ScriptedAnswer {
    ax::AXErrorCode code = ax::kAXErrorSuccess;
    Value value;
    static ScriptedAnswer ofValue(Value v) { return {ax::kAXErrorSuccess, std::move(v)}; }
    static ScriptedAnswer ofError(ax::AXErrorCode c) { return {c, Value()}; }
};

// One entry of the journal of platform calls, with its virtual time.
struct JournalEntry {
    double time = 0;
    // "setAttributeValue", "performAction", "setMessagingTimeout" (accessibility);
    // "activate", "hide", "unhide", "terminate" (running applications);
    // "launch", "openFile", "openURL" (workspace); "runScript";
    // "bringToCurrentDesktop" (windows; detail: the desktop it came from, or
    // "there" when it stayed).
    std::string call;
    pid_t pid = 0;
    std::string target;  // window title or element description
    std::string detail;  // attribute name, value text, options
    std::string value;   // setAttributeValue: the value written, as text (see SimDesktop::valueText)
    ax::AXErrorCode result = ax::kAXErrorSuccess;  // setAttributeValue, performAction: the answer given
};

// A registration of a notification that fails: the add attempts (1-based,
// counted per process and notification over all observers) that answer the
// code; no attempts listed: every attempt.
struct NotificationFailure {
    std::string notification;
    ax::AXErrorCode code = ax::kAXErrorCannotComplete;
    std::vector<int> attempts;
    pid_t pid = 0;  // 0: any process
};

// An application, installed or running. The launch and document fields say
// how it behaves when the system starts it (workspace launches, openFile).
struct ApplicationSpec {
    std::string name;
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::string> bundlePath{};      // a .desktop path
    std::optional<std::string> executablePath{};  // a file path
    ActivationPolicy policy = ActivationPolicy::Regular;
    DocumentTypes documentTypes{};
    ImageRef icon{};                    // none: a plain generated icon
    std::vector<WindowSpec> windows{};  // the windows it opens when it starts

    // A system launch: the application joins the running list (gets its pid)
    // `launchDelay` seconds after the request, and not before the running
    // list has been read `launchPolls` times since (the first launchPolls
    // reads do not show it; the next one does). launchFails: refused.
    Seconds launchDelay = 0;
    int launchPolls = 0;
    bool launchFails = false;
    // Its `windows` appear `windowsDelay` seconds after it starts, and not
    // before its "AXWindows" or "AXMainWindow" has been read `windowsPolls`
    // times (the same counting as launchPolls).
    Seconds windowsDelay = 0;
    int windowsPolls = 0;
    // Opening a file with it (openFile) opens a document window titled with
    // the file's name (document: the file URL), in front, after the same kind
    // of delay and polls; a file already open brings its window to the front.
    // Without (a terminal emulator, for which a file is a command) opening a
    // file with it fails and nothing opens.
    bool opensDocuments = true;
    Seconds documentDelay = 0;
    int documentPolls = 0;
    Rect documentFrame{200, 120, 700, 500};
    // Activating it is refused (a window manager that does not carry the
    // request out): activate answers false and nothing changes.
    bool refusesActivation = false;
};

class SimDesktop {
public:
    static SimDesktop& shared();
    // Back to an empty desktop: no applications (those that ran count as
    // terminated, without notices), one 1440x900 screen, trust granted, no
    // answers, failures, journal or pending work, no claim of the program's
    // lock made (platform::instance: a running application with the
    // program's own bundle identifier is another copy, which holds it).
    // Observers and workspace handlers made earlier stay with their owners
    // (with no registrations). Process ids and window ids are never reused.
    void reset();
    // Installs the simulated backend for every platform area.
    void install();

    // Screens (bottom-left frames), the primary first. Empty: none.
    void setScreens(std::vector<Screen> screens);
    // The main screen; -1: none.
    void setMainScreenIndex(int index);
    std::vector<Screen> screens() const;
    // How often the main screen and the screen list were asked for since
    // the last reset.
    int mainScreenQueries() const;
    int screenListQueries() const;

    // The virtual desktop the user is on (0 after a reset).
    void setCurrentDesktop(uint32_t desktop);
    uint32_t currentDesktop() const;

    // Trust. A prompt is shown when a check asks for one while the process is
    // not trusted; trustPromptRequests counts every check that asked.
    void setTrusted(bool trusted);
    bool isTrusted() const;
    int trustPromptCount() const;
    int trustPromptRequests() const;

    // Installed applications (bundles that can be launched) and running ones.
    void installApplication(const ApplicationSpec& spec);
    // Starts a running application now (a new pid; not activated: use
    // setFrontmost). The windows it lists open as windowsDelay/windowsPolls say.
    // The workspace's insertion notice follows on the main loop.
    SimApplicationRef launch(const ApplicationSpec& spec);
    // Quits it now (its windows close, its registrations go); the removal
    // notice follows on the main loop.
    void terminate(const SimApplicationRef& app);
    // Opens a file with the application of a bundle identifier, as the
    // workspace's openFile does without a handler: the first running instance
    // (else the installed application, launched first) opens a document
    // window (see ApplicationSpec). False when there is no such application.
    // Without an identifier nothing is opened and the answer is true.
    bool openDocument(const std::string& pathOrURL, const std::optional<std::string>& bundleId);
    // Carries out whatever is due now (delayed launches, windows, full-screen
    // changes). Every platform call does this first; tests that look at the
    // model without a platform call may call it.
    void settle();
    std::vector<SimApplicationRef> applications() const;  // running, in launch order
    SimApplicationRef application(pid_t pid) const;
    SimApplicationRef applicationWithBundleId(const std::string& bundleId) const;

    // Scripts: until a real interpreter runs them, each script goes to this
    // host, which records it and answers.
    using ScriptHost = std::function<ScriptResult(const std::string& source)>;
    void setScriptHost(ScriptHost host);
    std::vector<std::string> scriptsRun() const;

    // Window images: the image createImage answers for a non-empty list of
    // window ids (none by default), and the lists asked for so far.
    void setWindowImage(ImageRef image);
    std::vector<std::vector<CGWindowID>> imageRequests() const;

    // Window list: derived from the running applications' windows (front to
    // back: the frontmost application first, each application's windows in
    // their order) unless overridden. An override of nothing models "no list
    // at all"; setWindowListOverride(std::nullopt) goes back to the derived list.
    void setWindowListOverride(std::optional<std::optional<Value::Array>> list);

    // The journal of every call that changes something, with its time.
    std::vector<JournalEntry> journal() const;
    // The entries of one call ("setAttributeValue", "activate", ...), in order.
    std::vector<JournalEntry> journal(const std::string& call) const;
    void clearJournal();
    void record(JournalEntry entry);  // stamped with Clock::now()
    // The journal's text form of a value: Booleans "true"/"false", numbers in
    // decimal, texts as they are, points "{x, y}", sizes "{w, h}", rects
    // "{x, y, w, h}", ranges "{location, length}", null "null".
    static std::string valueText(const Value& value);

    // Elements
    ElementRef systemWideElement() const;
    ElementRef applicationElement(pid_t pid) const;
    // A scripted answer for reads of one attribute of one element (a
    // window's, an application's, a close button's, the system-wide one).
    // It also adds the attribute to the element's names, or removes it when
    // the code is kAXErrorAttributeUnsupported.
    void setAnswer(const ElementRef& element, const std::string& attribute, ScriptedAnswer answer);
    void clearAnswer(const ElementRef& element, const std::string& attribute);
    // Parameterized attributes of an element: the answer for any parameter,
    // or one made from the parameter.
    void setParameterizedAnswer(const ElementRef& element, const std::string& attribute, ScriptedAnswer answer);
    void setParameterizedAnswer(const ElementRef& element, const std::string& attribute,
                                std::function<ScriptedAnswer(const Value& parameter)> answer);
    // An extra action of an element; performing it is journaled and succeeds.
    void addAction(const ElementRef& element, const std::string& action, const std::string& description);
    // The answer of setMessagingTimeout (success by default) and the last
    // timeout handed over for an element.
    void setMessagingTimeoutResult(ax::AXErrorCode code);
    std::optional<float> messagingTimeout(const ElementRef& element) const;

    // Observers: creation for a process fails with the code (kAXErrorSuccess:
    // it succeeds again); registration failures.
    void setObserverCreateResult(pid_t pid, ax::AXErrorCode code);
    void addNotificationFailure(NotificationFailure failure);
    // Add attempts made so far for a process and notification.
    int notificationAttempts(pid_t pid, const std::string& notification) const;
    // The notifications live observers of a process have registered, in
    // registration order (one per registration).
    std::vector<std::string> registeredNotifications(pid_t pid) const;
    // Observers made for a process that are still alive.
    int observerCount(pid_t pid) const;
    // Fires a notification for an element of a process: every live observer
    // of that process registered for it on that element or on the
    // application's element gets it once (through Observer::deliver). Returns
    // how many observers got it.
    int fireNotification(pid_t pid, const ElementRef& element, const std::string& notification,
                         Value::Dictionary info = {});
    int fireNotification(const SimApplicationRef& app, const std::string& notification, Value::Dictionary info = {});
    int fireNotification(const SimWindowRef& window, const std::string& notification, Value::Dictionary info = {});

    // Workspace: the answer of openFile and openURL. Without a handler
    // openFile answers true for a bundle identifier that is installed or
    // running (and for none), openURL true.
    using OpenHandler = std::function<bool(const std::string& pathOrURL, const std::optional<std::string>& bundleId)>;
    void setOpenHandler(OpenHandler handler);
    // Installed applications, in installation order.
    std::vector<ApplicationSpec> installedApplications() const;
    // The program's own running application (not in the running list).
    SimApplicationRef currentApplication() const;

    struct Impl;
    Impl& impl();

private:
    SimDesktop();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::sim
