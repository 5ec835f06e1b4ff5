// The simulated applications and windows: the workspace's running
// application objects and the test's handles on the model.

#include <algorithm>

#include "platform/sim/SimInternal.h"
#include "platform/ax/AXNames.h"

namespace notification = platform::ax::notification;

namespace platform::sim {

namespace {

// The static is built on the first call and reused afterwards, so applications whose spec has no
// icon are given the same default.
ImageRef defaultIcon() {
    static ImageRef icon = plainIcon(0xFF8A8A8Au, "generic application icon");
    return icon;
}

// Flags come out in a fixed order, joined by a comma: both set gives
// "allWindows,ignoringOtherApps", 0 gives "none". Bits other than these two leave no trace in the
// text.
std::string optionsText(unsigned options) {
    std::string s;
    if (options & ActivateAllWindows) s += "allWindows";
    if (options & ActivateIgnoringOtherApps) s += std::string(s.empty() ? "" : ",") + "ignoringOtherApps";
    return s.empty() ? "none" : s;
}

}  // namespace

// ---------------------------------------------------------------------------
// SimApplication

SimApplication::SimApplication(pid_t pid, const ApplicationSpec& spec)
    : pid_(pid), spec_(std::make_unique<ApplicationSpec>(spec)), icon_(spec.icon ? spec.icon : defaultIcon()) {}

SimApplication::~SimApplication() = default;

std::optional<std::string> SimApplication::bundleIdentifier() const {
    Guard g;
    return spec_->bundleIdentifier;
}

std::optional<std::string> SimApplication::localizedName() const {
    Guard g;
    // An empty name is reported here as no name at all, while name() returns the empty string as
    // it is.
    if (spec_->name.empty()) return std::nullopt;
    return spec_->name;
}

std::optional<std::string> SimApplication::executableURL() const {
    Guard g;
    if (!spec_->executablePath) return std::nullopt;
    return fileURL(*spec_->executablePath);
}

std::optional<std::string> SimApplication::bundleURL() const {
    Guard g;
    if (!spec_->bundlePath) return std::nullopt;
    return fileURL(*spec_->bundlePath);
}

ImageRef SimApplication::icon() const { return icon_; }

ActivationPolicy SimApplication::activationPolicy() const {
    Guard g;
    return spec_->policy;
}

bool SimApplication::isTerminated() const {
    Guard g;
    return terminated_;
}

bool SimApplication::isFinishedLaunching() const { return true; }

// The model holds the frontmost application weakly, so lock() gives null once that object is gone
// and the comparison is then false.
bool SimApplication::isActive() const {
    Guard g;
    return !terminated_ && g.impl().frontmost.lock().get() == this;
}

bool SimApplication::isHidden() const {
    Guard g;
    return hidden_;
}

// The journal entry is written before the refusal check, so a refused call can still be seen in
// the journal. The options are only recorded there; they don't change how the activation is done.
// False means the application has terminated or its spec refuses activation.
bool SimApplication::activate(unsigned options) {
    Guard g;
    auto& I = g.impl();
    I.journalLocked(JournalEntry{0, "activate", pid_, spec_->name, optionsText(options), "", ax::kAXErrorSuccess});
    if (terminated_ || spec_->refusesActivation) return false;
    I.activateLocked(shared_from_this());
    return true;
}

// Like activate(), this is journalled first and then refused when the application has terminated,
// so the journal shows requests rather than successes. The same order holds in unhide() and
// terminate().
bool SimApplication::hide() {
    Guard g;
    auto& I = g.impl();
    I.journalLocked(JournalEntry{0, "hide", pid_, spec_->name, "", "", ax::kAXErrorSuccess});
    if (terminated_) return false;
    I.setHiddenLocked(shared_from_this(), true);
    return true;
}

bool SimApplication::unhide() {
    Guard g;
    auto& I = g.impl();
    I.journalLocked(JournalEntry{0, "unhide", pid_, spec_->name, "", "", ax::kAXErrorSuccess});
    if (terminated_) return false;
    I.setHiddenLocked(shared_from_this(), false);
    return true;
}

bool SimApplication::terminate() {
    Guard g;
    auto& I = g.impl();
    I.journalLocked(JournalEntry{0, "terminate", pid_, spec_->name, "", "", ax::kAXErrorSuccess});
    if (terminated_) return false;
    I.terminateLocked(shared_from_this());
    return true;
}

std::string SimApplication::name() const {
    Guard g;
    return spec_->name;
}

ApplicationSpec SimApplication::spec() const {
    Guard g;
    return *spec_;
}

// shared_from_this() requires that a shared_ptr already owns the application, so a window can't be
// added to one built on the stack or from within its constructor.
SimWindowRef SimApplication::addWindow(const WindowSpec& spec) {
    Guard g;
    return g.impl().addWindowLocked(shared_from_this(), spec);
}

SimWindowRef SimApplication::addWindow(const std::string& title, const Rect& frame) {
    WindowSpec spec;
    spec.title = title;
    spec.frame = frame;
    return addWindow(spec);
}

// Hands out a copy of the list taken under the guard, so a caller can loop over it while windows
// are being raised or closed.
std::vector<SimWindowRef> SimApplication::windows() const {
    Guard g;
    return windows_;
}

// Titles are compared exactly. When several windows share a title the first in the list wins, and
// null means there is no match.
SimWindowRef SimApplication::window(const std::string& title) const {
    Guard g;
    for (const auto& w : windows_)
        if (SimAccess::spec(*w).title == title) return w;
    return nullptr;
}

// The first window in list order that is on layer 0 and not minimized, so the answer moves when
// the list is reordered. Whether the application is hidden plays no part. Null when no window
// qualifies.
SimWindowRef SimApplication::mainWindow() const {
    Guard g;
    for (const auto& w : windows_) {
        const auto& s = SimAccess::spec(*w);
        if (!s.minimized && s.layer == 0) return w;
    }
    return nullptr;
}

// The test's own way to change the state: unlike hide() and unhide(), it writes no journal entry
// here and doesn't check for termination.
void SimApplication::setHidden(bool hidden) {
    Guard g;
    g.impl().setHiddenLocked(shared_from_this(), hidden);
}

// Goes straight to the model without the journal entry or the refusesActivation check of
// activate(), so a test can bring forward an application that refuses requests.
void SimApplication::setFrontmost() {
    Guard g;
    g.impl().activateLocked(shared_from_this());
}

void SimApplication::setUnresponsiveUntil(Seconds time) {
    Guard g;
    unresponsiveUntil_ = time;
}

void SimApplication::setUnresponsiveForCalls(int calls) {
    Guard g;
    unresponsiveCalls_ = calls;
}

int SimApplication::accessibilityRequestCount() const {
    Guard g;
    return requests_;
}

ElementRef SimApplication::element() const { return makeElement(appKey(pid_)); }

// Takes no guard of its own; the answer is filed with the desktop under this application's
// element.
void SimApplication::setAnswer(const std::string& attribute, const ScriptedAnswer& answer) {
    SimDesktop::shared().setAnswer(element(), attribute, answer);
}

void SimApplication::clearAnswer(const std::string& attribute) {
    SimDesktop::shared().clearAnswer(element(), attribute);
}

// Stored per attribute, so a second call for the same attribute replaces the earlier count and
// code instead of adding to them.
void SimApplication::failWrites(const std::string& attribute, int times, ax::AXErrorCode code) {
    Guard g;
    g.impl().extras[appKey(pid_)].writeFailures[attribute] = WriteFailure{times, code};
}

// Must be called with the guard held, as it changes counters without taking it. The request is
// counted whether or not it is answered. While the time limit runs, the call budget isn't used up:
// with a limit of 5 and 2 calls, requests before 5 fail and leave the 2 alone, then the next two
// fail and the third is answered.
bool SimAccess::unresponsive(SimApplication& a) {
    ++a.requests_;
    if (Clock::now() < a.unresponsiveUntil_) return true;
    if (a.unresponsiveCalls_ > 0) {
        --a.unresponsiveCalls_;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// SimWindow

SimWindow::SimWindow(CGWindowID id, pid_t pid, std::weak_ptr<SimApplication> app, WindowSpec spec)
    : id_(id), pid_(pid), app_(std::move(app)), spec_(std::move(spec)) {}

// The window refers to its application weakly because the application's list owns the window; a
// strong reference would keep both alive forever. Null once the application is gone.
std::shared_ptr<SimApplication> SimWindow::application() const { return app_.lock(); }

std::string SimWindow::title() const {
    Guard g;
    return spec_.title;
}

void SimWindow::setTitle(std::string title) {
    Guard g;
    // Setting the title it already has does nothing, so observers aren't told of a change that
    // didn't happen.
    if (spec_.title == title) return;
    spec_.title = std::move(title);
    // A closed window still takes the new title but sends no notification.
    if (!closed_) g.impl().fireLocked(pid_, windowKey(pid_, id_), notification::kTitleChanged, {});
}

Point SimWindow::position() const {
    Guard g;
    return spec_.frame.origin;
}

Size SimWindow::size() const {
    Guard g;
    return spec_.frame.size;
}

Rect SimWindow::frame() const {
    Guard g;
    return spec_.frame;
}

void SimWindow::setPosition(Point p) {
    Guard g;
    g.impl().setPositionLocked(shared_from_this(), p);
}

void SimWindow::setSize(Size s) {
    Guard g;
    g.impl().setSizeLocked(shared_from_this(), s);
}

// Both steps run under one guard, so other threads that take the guard see the old frame or the
// new one, not the new origin with the old size.
void SimWindow::setFrame(const Rect& r) {
    Guard g;
    g.impl().setPositionLocked(shared_from_this(), r.origin);
    g.impl().setSizeLocked(shared_from_this(), r.size);
}

bool SimWindow::isMinimized() const {
    Guard g;
    return spec_.minimized;
}

void SimWindow::setMinimized(bool minimized) {
    Guard g;
    g.impl().setMinimizedLocked(shared_from_this(), minimized);
}

bool SimWindow::isFullScreen() const {
    Guard g;
    return spec_.fullScreen;
}

// Only the flag changes; the frame stays as it was.
void SimWindow::setFullScreen(bool fullScreen) {
    Guard g;
    spec_.fullScreen = fullScreen;
}

bool SimWindow::hasCloseButton() const {
    Guard g;
    return spec_.closeButton;
}

void SimWindow::setHasCloseButton(bool has) {
    Guard g;
    spec_.closeButton = has;
}

std::optional<std::string> SimWindow::document() const {
    Guard g;
    return spec_.document;
}

void SimWindow::setDocument(std::optional<std::string> url) {
    Guard g;
    spec_.document = std::move(url);
}

uint32_t SimWindow::desktop() const {
    Guard g;
    return spec_.desktop;
}

void SimWindow::setDesktop(uint32_t desktop) {
    Guard g;
    spec_.desktop = desktop;
}

int SimWindow::layer() const {
    Guard g;
    return spec_.layer;
}

void SimWindow::setLayer(int layer) {
    Guard g;
    spec_.layer = layer;
}

// A window counts as open only while it isn't closed and its application both exists and hasn't
// terminated, so termination ends a window that was never closed itself.
bool SimWindow::isOpen() const {
    Guard g;
    if (closed_) return false;
    auto app = app_.lock();
    return app && !SimAccess::terminated(*app);
}

void SimWindow::close() {
    Guard g;
    g.impl().closeWindowLocked(shared_from_this());
}

void SimWindow::raise() {
    Guard g;
    g.impl().raiseWindowLocked(shared_from_this());
}

bool SimWindow::isMain() const {
    Guard g;
    auto app = app_.lock();
    // mainWindow() takes the guard again while it is held here, so Guard has to allow nesting on
    // one thread.
    return app && !closed_ && app->mainWindow().get() == this;
}

ElementRef SimWindow::element() const { return makeElement(windowKey(pid_, id_)); }

ElementRef SimWindow::closeButton() const { return makeElement(buttonKey(pid_, id_)); }

void SimWindow::setAnswer(const std::string& attribute, const ScriptedAnswer& answer) {
    SimDesktop::shared().setAnswer(element(), attribute, answer);
}

void SimWindow::clearAnswer(const std::string& attribute) { SimDesktop::shared().clearAnswer(element(), attribute); }

// Works like the application's failWrites, but is filed under the window's key, so other windows
// of the application aren't affected.
void SimWindow::failWrites(const std::string& attribute, int times, ax::AXErrorCode code) {
    Guard g;
    g.impl().extras[windowKey(pid_, id_)].writeFailures[attribute] = WriteFailure{times, code};
}

// The function is given a value and returns a value, and is kept per attribute of this window. An
// empty function removes the adjuster.
void SimWindow::setWriteAdjuster(const std::string& attribute, std::function<Value(const Value&)> adjust) {
    Guard g;
    auto& adjusters = g.impl().extras[windowKey(pid_, id_)].adjusters;
    if (adjust)
        adjusters[attribute] = std::move(adjust);
    else
        adjusters.erase(attribute);
}

// The onScreen flag alone isn't enough: closing or minimizing the window, or hiding or terminating
// its application, takes it off the screen whatever the flag says.
bool SimWindow::isOnScreen() const {
    Guard g;
    auto app = app_.lock();
    return !closed_ && app && !SimAccess::terminated(*app) && spec_.onScreen && !spec_.minimized &&
           !SimAccess::hidden(*app);
}

void SimWindow::setOnScreen(bool onScreen) {
    Guard g;
    spec_.onScreen = onScreen;
}

}  // namespace platform::sim
