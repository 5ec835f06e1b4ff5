#pragma once
// Internals shared by the simulated desktop's sources: its state, its
// elements and the lock that guards both. Not for use outside platform/sim.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimDesktop.h"

namespace platform::sim {

enum class ElementKind { SystemWide, Application, Window, Button };

struct ElementKey {
    ElementKind kind = ElementKind::SystemWide;
    pid_t pid = 0;
    CGWindowID window = 0;
    auto operator<=>(const ElementKey&) const = default;
};

// An element names what it stands for, so two objects for the same window
// are equal.
class SimElement final : public ElementObject {
public:
    explicit SimElement(ElementKey key) : key_(key) {}
    const ElementKey& key() const { return key_; }
    bool isEqualTo(const ElementObject& other) const override;
    std::size_t hashValue() const override;
    std::string description() const override;

private:
    ElementKey key_;
};

ElementRef makeElement(ElementKey key);
// The key of a simulated element; nothing for a null or foreign element.
std::optional<ElementKey> keyOf(const ElementRef& element);
inline ElementKey appKey(pid_t pid) { return ElementKey{ElementKind::Application, pid, 0}; }
inline ElementKey windowKey(pid_t pid, CGWindowID id) { return ElementKey{ElementKind::Window, pid, id}; }
inline ElementKey buttonKey(pid_t pid, CGWindowID id) { return ElementKey{ElementKind::Button, pid, id}; }

struct WriteFailure {
    int remaining = 0;  // -1: every write
    ax::AXErrorCode code = ax::kAXErrorCannotComplete;
};

// What a test scripted for one element.
struct ElementExtras {
    std::map<std::string, ScriptedAnswer> answers;
    std::vector<std::string> answerOrder;  // names added by answers, in order
    std::map<std::string, std::function<ScriptedAnswer(const Value&)>> parameterized;
    std::vector<std::string> parameterizedOrder;
    std::vector<std::pair<std::string, std::string>> actions;  // name, description
    std::map<std::string, WriteFailure> writeFailures;
    std::map<std::string, std::function<Value(const Value&)>> adjusters;
};

struct Registration {
    std::weak_ptr<ax::Observer> observer;
    const ax::Observer* identity = nullptr;
    ElementKey element;
    std::string notification;
    void* refcon = nullptr;
};

// Something the desktop does later: at a virtual time and/or after a number
// of polls (reads of the running list, or of one application's windows).
struct PendingEvent {
    enum class Gate { None, RunningList, AppWindows };
    uint64_t id = 0;
    Seconds due = 0;
    Gate gate = Gate::None;
    pid_t pid = 0;   // AppWindows: whose reads count
    int polls = 0;   // reads still to be made before it may happen
    std::function<void()> action;  // runs with the lock held
};

struct SimDesktop::Impl {
    mutable std::recursive_mutex mutex;
    uint64_t generation = 0;  // bumped by reset(): work posted before it is dropped

    std::vector<Screen> screens;
    uint32_t currentDesktop = 0;
    int mainScreen = 0;
    int mainScreenQueries = 0;
    int screenListQueries = 0;

    bool trusted = true;
    int trustPrompts = 0;
    int trustPromptRequests = 0;

    std::vector<ApplicationSpec> installed;
    std::vector<SimApplicationRef> running;  // launch order
    std::vector<pid_t> zOrder;               // running applications, front to back
    std::weak_ptr<SimApplication> frontmost;
    SimApplicationRef current;
    pid_t nextPid = 1000;          // never reused, also across resets
    CGWindowID nextWindowId = 1;   // never reused, also across resets

    ScriptHost scriptHost;
    std::vector<std::string> scripts;
    ImageRef windowImage;
    std::vector<std::vector<CGWindowID>> imageRequests;
    std::optional<std::optional<Value::Array>> windowListOverride;
    std::vector<JournalEntry> journal;
    OpenHandler openHandler;

    std::map<ElementKey, ElementExtras> extras;
    std::optional<ax::AXErrorCode> messagingTimeoutResult;
    std::map<ElementKey, float> timeouts;

    std::vector<std::weak_ptr<ax::Observer>> observers;
    std::vector<Registration> registrations;
    std::map<pid_t, ax::AXErrorCode> observerCreateResults;
    std::vector<NotificationFailure> notificationFailures;
    std::map<std::pair<pid_t, std::string>, int> notificationAttempts;

    int nextObserverToken = 1;
    std::map<int, std::function<void(const RunningApplicationsChange&)>> workspaceObservers;

    // This copy's claim of the program's lock: not made yet, held, or refused.
    std::optional<bool> claimed;

    std::vector<PendingEvent> pending;
    uint64_t nextPendingId = 1;

    // Work to run once the outermost lock is let go (callbacks of other code:
    // observer deliveries, launch completions).
    std::vector<std::function<void()>> deferred;
    int lockDepth = 0;

    Backend backend;

    // Locked helpers (the caller holds `mutex`, through Guard). Those that
    // change the model take their application or window by value: callers
    // often name one by a reference into a list (running, an application's
    // windows) that the change itself reorders or shrinks.
    SimApplicationRef runningApp(pid_t pid) const;
    SimWindowRef windowOf(const ElementKey& key) const;  // open windows only
    void journalLocked(JournalEntry entry);
    void fireLocked(pid_t pid, const ElementKey& element, const std::string& notification,
                    const Value::Dictionary& info, int* delivered = nullptr);
    void activateLocked(SimApplicationRef app);
    void setHiddenLocked(SimApplicationRef app, bool hidden);
    void terminateLocked(SimApplicationRef app);
    SimApplicationRef launchLocked(const ApplicationSpec& spec);
    // A launch the system asked for: now, or as the application's own delay and polls
    // say; the completion (may be empty) gets the application or the error.
    void systemLaunchLocked(const ApplicationSpec& spec, LaunchCompletion completion, bool activate = true);
    bool openDocumentLocked(const std::string& pathOrURL, const std::optional<std::string>& bundleId);
    void openDocumentInLocked(SimApplicationRef app, const std::string& path);
    SimWindowRef addWindowLocked(SimApplicationRef app, const WindowSpec& spec);
    void closeWindowLocked(SimWindowRef window);
    void raiseWindowLocked(SimWindowRef window);
    void setMinimizedLocked(SimWindowRef window, bool minimized);
    void setPositionLocked(SimWindowRef window, Point p);
    void setSizeLocked(SimWindowRef window, Size s);
    void applyFullScreenLocked(SimWindowRef window, bool fullScreen);
    std::optional<ApplicationSpec> installedFor(const std::string& pathOrURL) const;
    std::optional<ApplicationSpec> installedWithBundleId(const std::string& bundleId) const;
    std::optional<ApplicationSpec> knownForBundlePath(const std::string& bundlePath) const;

    void addPendingLocked(PendingEvent event);
    void countPollLocked(PendingEvent::Gate gate, pid_t pid);
    void advanceLocked();

    void postWorkspaceChange(RunningApplicationsChange change);
    void postToMain(std::function<void()> work);
    void defer(std::function<void()> work) { deferred.push_back(std::move(work)); }
    std::string targetText(const ElementKey& key) const;
};

// Reaches the private fields of the model's objects.
struct SimAccess {
    static WindowSpec& spec(SimWindow& w) { return w.spec_; }
    static bool& closed(SimWindow& w) { return w.closed_; }
    static std::optional<Rect>& beforeFullScreen(SimWindow& w) { return w.beforeFullScreen_; }
    static std::vector<SimWindowRef>& windows(SimApplication& a) { return a.windows_; }
    static bool& terminated(SimApplication& a) { return a.terminated_; }
    static bool& hidden(SimApplication& a) { return a.hidden_; }
    static const ApplicationSpec& spec(const SimApplication& a) { return *a.spec_; }
    // Counts one accessibility request; true when the application does not answer it.
    static bool unresponsive(SimApplication& a);
};

SimDesktop::Impl& simImpl();

// Holds the desktop's lock. The outermost guard of a thread carries out what
// is due first, and runs the deferred work after letting go of the lock.
class Guard {
public:
    Guard();
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    SimDesktop::Impl& impl() { return impl_; }

private:
    SimDesktop::Impl& impl_;
};

std::shared_ptr<ax::AXBackend> makeSimAXBackend();
std::shared_ptr<WorkspaceBackend> makeSimWorkspaceBackend();
std::shared_ptr<InstanceBackend> makeSimInstanceBackend();
std::shared_ptr<WindowsBackend> makeSimWindowsBackend();
std::shared_ptr<ScriptBackend> makeSimScriptBackend();

// A 16 x 16 icon of one colour, shared by every caller of the same name.
ImageRef plainIcon(uint32_t pixel, const char* source);

std::string fileURL(const std::string& path);
// A path from a path or a file:// URL text (percent-decoded).
std::string pathFromPathOrURL(const std::string& text);
// The primary screen's height (0 without a primary screen) and a screen
// frame turned into accessibility coordinates (top-left origin).
Rect accessibilityFrame(const std::vector<Screen>& screens, const Rect& bottomLeftFrame);

}  // namespace platform::sim
