// The simulated desktop: its state, the helpers that change it (each with the
// notifications a desktop would send), and the test-facing SimDesktop calls.

#include "platform/sim/SimDesktop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "platform/foundation/RunLoop.h"
#include "platform/sim/SimInternal.h"
#include "platform/sim/SimUI.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;
namespace notification = platform::ax::notification;

namespace platform::sim {

// ---------------------------------------------------------------------------
// Elements

bool SimElement::isEqualTo(const ElementObject& other) const {
    // Elements are made afresh for each request, so identity lies in the key and not in the
    // object. An element from another backend fails the cast and compares unequal.
    auto* o = dynamic_cast<const SimElement*>(&other);
    return o && o->key_ == key_;
}

// Hashes the same three key fields that tell elements apart, so equal elements hash alike. The
// kind has to take part, because a window and its close button carry the same pid and window
// number.
std::size_t SimElement::hashValue() const {
    std::size_t h = std::hash<int>()(int(key_.kind));
    h = h * 31 + std::hash<pid_t>()(key_.pid);
    h = h * 31 + std::hash<CGWindowID>()(key_.window);
    return h;
}

std::string SimElement::description() const {
    char buf[96];
    switch (key_.kind) {
        case ElementKind::SystemWide: return "<AXUIElement System Wide>";
        case ElementKind::Application:
            std::snprintf(buf, sizeof buf, "<AXUIElement Application pid=%d>", int(key_.pid));
            return buf;
        case ElementKind::Window:
            std::snprintf(buf, sizeof buf, "<AXUIElement Window %u pid=%d>", unsigned(key_.window), int(key_.pid));
            return buf;
        case ElementKind::Button:
            std::snprintf(buf, sizeof buf, "<AXUIElement CloseButton of window %u pid=%d>", unsigned(key_.window),
                          int(key_.pid));
            return buf;
    }
    return "<AXUIElement>";
}

// Makes a new object on each call and keeps none. Two calls with one key give different pointers
// that isEqualTo still treats as the same element.
ElementRef makeElement(ElementKey key) { return std::make_shared<SimElement>(key); }

// An empty reference and an element of another backend both come back as nullopt, since
// dynamic_cast gives null for either. Callers use that to ignore elements the simulation does not
// own.
std::optional<ElementKey> keyOf(const ElementRef& element) {
    auto* e = dynamic_cast<const SimElement*>(element.get());
    if (!e) return std::nullopt;
    return e->key();
}

// ---------------------------------------------------------------------------
// Paths and geometry

std::string fileURL(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    // Works byte by byte on unsigned values, so that isalnum gets a valid argument and the shifts
    // below stay within 0 to 15. A multi-byte character becomes one escape per byte.
    for (unsigned char c : path) {
        bool plain = std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out += char(c);
        } else {
            // The high four bits come first, then the low four. A space is 0x20, so it is written
            // as "%20".
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string pathFromPathOrURL(const std::string& text) {
    const std::string prefix = "file://";
    // Text without the scheme is taken as a plain path and returned untouched, so a literal '%' in
    // a plain path is never decoded.
    if (text.rfind(prefix, 0) != 0) return text;
    std::string rest = text.substr(prefix.size());
    // file://host/path: drop a "localhost" host.
    if (rest.rfind("localhost/", 0) == 0) rest = rest.substr(9);
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Both digits must exist and be hexadecimal, otherwise the '%' is kept as an ordinary
        // character. This also keeps std::stoi from throwing. "a%20b" gives "a b", while "50%"
        // stays "50%".
        if (rest[i] == '%' && i + 2 < rest.size() && std::isxdigit(static_cast<unsigned char>(rest[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(rest[i + 2]))) {
            out += char(std::stoi(rest.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += rest[i];
        }
    }
    return out;
}

// Turns a frame measured up from the bottom of the screen at the origin into one measured down
// from its top. With that screen 900 high, a frame at y 0 and height 900 gets top 0, and one at y
// 900 and height 600 gets top 900 - 900 - 600 = -600.
Rect accessibilityFrame(const std::vector<Screen>& screens, const Rect& f) {
    // Stays 0 when no screen sits at the origin, as with an empty screen list. The horizontal
    // position and the size are passed through in every case.
    double top = 0;
    for (const auto& s : screens) {
        if (s.frame.origin.x == 0 && s.frame.origin.y == 0) {
            top = s.frame.size.height - f.origin.y - f.size.height;
            break;
        }
    }
    return Rect{f.origin.x, top, f.size.width, f.size.height};
}

ImageRef plainIcon(uint32_t pixel, const char* source) {
    auto img = std::make_shared<Image>();
    img->width = 16;
    img->height = 16;
    img->pixels.assign(16 * 16, pixel);
    img->source = source;
    return img;
}

// ---------------------------------------------------------------------------
// The lock

Guard::Guard() : impl_(simImpl()) {
    // The mutex is recursive, so a method holding a Guard may call another that takes one. Only
    // the outermost Guard carries out due events. The depth is raised before advanceLocked runs,
    // so Guards taken inside an event's action do not start a second pass.
    impl_.mutex.lock();
    if (impl_.lockDepth++ == 0) impl_.advanceLocked();
}

// Only the outermost Guard takes the deferred work, and it runs that work after unlocking.
// Callbacks may therefore use the desktop again or wait on other threads without holding the lock.
// They run on the thread that released the Guard, in the order they were deferred.
Guard::~Guard() {
    std::vector<std::function<void()>> work;
    if (--impl_.lockDepth == 0) work.swap(impl_.deferred);
    impl_.mutex.unlock();
    for (auto& w : work) w();
}

// ---------------------------------------------------------------------------
// Impl helpers

SimApplicationRef SimDesktop::Impl::runningApp(pid_t pid) const {
    // An application that has quit is not found here, because terminateLocked takes it out of the
    // list. A null result therefore covers both an unknown pid and an ended process.
    for (const auto& a : running)
        if (a->processIdentifier() == pid) return a;
    return nullptr;
}

// Goes through the owning application, so the pid and window number must belong together. Closed
// windows are gone from the application's list and give null, as do windows of an ended one.
SimWindowRef SimDesktop::Impl::windowOf(const ElementKey& key) const {
    auto app = runningApp(key.pid);
    if (!app) return nullptr;
    for (const auto& w : SimAccess::windows(*app))
        if (w->id() == key.window) return w;
    return nullptr;
}

void SimDesktop::Impl::journalLocked(JournalEntry entry) {
    // The desktop stamps the entry itself, so a time filled in by the caller is overwritten and
    // entries are dated by one clock.
    entry.time = Clock::now();
    journal.push_back(std::move(entry));
}

// Gives the readable name of a target. When the application or window is no longer there, a
// general word stands in, so text can still be made for an element that has outlived what it
// refers to.
std::string SimDesktop::Impl::targetText(const ElementKey& key) const {
    switch (key.kind) {
        case ElementKind::SystemWide: return "system-wide";
        case ElementKind::Application: {
            auto app = runningApp(key.pid);
            return app ? SimAccess::spec(*app).name : "application";
        }
        case ElementKind::Window: {
            auto w = windowOf(key);
            return w ? SimAccess::spec(*w).title : "window";
        }
        case ElementKind::Button: {
            auto w = windowOf(key);
            return (w ? SimAccess::spec(*w).title : std::string("window")) + " close button";
        }
    }
    return {};
}

void SimDesktop::Impl::fireLocked(pid_t pid, const ElementKey& element, const std::string& notification,
                                  const Value::Dictionary& info, int* delivered) {
    // One delivery per observer: a registration on the element itself wins
    // over one on the application's element.
    std::vector<std::pair<std::shared_ptr<ax::Observer>, void*>> targets;
    // Gathers live observers of this process whose registration matches the key and the name. An
    // observer already in the list is skipped, so the first match decides which refcon it is
    // given.
    auto consider = [&](const ElementKey& key) {
        for (const auto& r : registrations) {
            if (r.notification != notification || r.element != key) continue;
            auto obs = r.observer.lock();
            if (!obs || obs->pid() != pid) continue;
            bool seen = std::any_of(targets.begin(), targets.end(),
                                    [&](const auto& t) { return t.first.get() == obs.get(); });
            if (!seen) targets.emplace_back(obs, r.refcon);
        }
    };
    // The order gives the element's own registration precedence. The second pass is skipped when
    // the element is the application itself, as it would only repeat the first.
    consider(element);
    if (element != appKey(pid)) consider(appKey(pid));
    // This counts the observers chosen, before a single callback has run. Delivery is deferred
    // until the outermost Guard lets go of the lock.
    if (delivered) *delivered = int(targets.size());
    ElementRef el = makeElement(element);
    for (auto& [obs, refcon] : targets) {
        // The closure holds a strong reference to the observer and its own copies of the rest, so
        // the delivery still goes ahead if the registration is removed or the caller's arguments
        // are gone by then.
        defer([obs = obs, el, notification, info, refcon = refcon] { obs->deliver(el, notification, info, refcon); });
    }
}

void SimDesktop::Impl::activateLocked(SimApplicationRef app) {
    if (!app || SimAccess::terminated(*app)) return;
    pid_t pid = app->processIdentifier();
    // Activating a hidden application shows it first, so its "shown" notification precedes the
    // activation one.
    if (SimAccess::hidden(*app)) setHiddenLocked(app, false);
    // The pid is removed before it is put in front, which keeps it in the order once. This happens
    // even if the application is already frontmost, before the early return below.
    zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), pid), zOrder.end());
    zOrder.insert(zOrder.begin(), pid);
    auto previous = frontmost.lock();
    // Activating the frontmost application again sends nothing. Otherwise the previous one is told
    // it lost its place before the new one is told it gained it.
    if (previous == app) return;
    if (previous && !SimAccess::terminated(*previous))
        fireLocked(previous->processIdentifier(), appKey(previous->processIdentifier()),
                   notification::kApplicationDeactivated, {});
    frontmost = app;
    fireLocked(pid, appKey(pid), notification::kApplicationActivated, {});
}

void SimDesktop::Impl::setHiddenLocked(SimApplicationRef app, bool hidden) {
    // A call that would not change the state is dropped here, so repeated hiding sends one
    // notification.
    if (!app || SimAccess::terminated(*app) || SimAccess::hidden(*app) == hidden) return;
    // The flag is set before another application is sought, since activateLocked shows an
    // application it finds hidden.
    SimAccess::hidden(*app) = hidden;
    pid_t pid = app->processIdentifier();
    if (hidden && frontmost.lock() == app) {
        // Cleared before the next application is activated, so activateLocked sees no previous one
        // and sends no deactivation for the application being hidden.
        frontmost.reset();
        for (pid_t other : zOrder) {
            auto o = runningApp(other);
            if (o && o != app && !SimAccess::hidden(*o)) {
                activateLocked(o);
                // Leaving the loop at once is required: activateLocked has just reordered zOrder,
                // the list being walked, and its iterators are no longer valid.
                break;
            }
        }
    }
    // Sent last, so when the frontmost application hides, observers of its replacement are
    // notified before observers of the hidden one.
    fireLocked(pid, appKey(pid), hidden ? notification::kApplicationHidden : notification::kApplicationShown, {});
}

void SimDesktop::Impl::terminateLocked(SimApplicationRef app) {
    if (!app || SimAccess::terminated(*app)) return;
    auto it = std::find(running.begin(), running.end(), app);
    // The position has to be taken before the application is erased, because the removal notice
    // reports where it stood in the old list.
    std::size_t index = std::size_t(it - running.begin());
    pid_t pid = app->processIdentifier();
    // Window notifications must be fired while the registrations still exist, as fireLocked picks
    // its observers at once. Clearing the registrations further down does not cancel these
    // deliveries. Each window is also marked closed, for anyone still holding a reference to it.
    for (const auto& w : SimAccess::windows(*app)) {
        fireLocked(pid, windowKey(pid, w->id()), notification::kUIElementDestroyed, {});
        SimAccess::closed(*w) = true;
    }
    SimAccess::windows(*app).clear();
    SimAccess::terminated(*app) = true;
    if (it != running.end()) running.erase(it);
    zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), pid), zOrder.end());
    if (frontmost.lock() == app) frontmost.reset();
    // Registrations of a process that has gone answer nothing any more.
    registrations.erase(std::remove_if(registrations.begin(), registrations.end(),
                                       [&](const Registration& r) { return r.element.pid == pid; }),
                        registrations.end());
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const PendingEvent& e) {
                                     // Only events waiting for window polls of this process are
                                     // dropped. Timed events stay in the list, and the window and
                                     // document actions check for themselves that the application
                                     // still runs.
                                     return e.gate == PendingEvent::Gate::AppWindows && e.pid == pid;
                                 }),
                  pending.end());
    RunningApplicationsChange change;
    change.kind = RunningApplicationsChange::Kind::Removal;
    change.oldApplications.push_back(app);
    change.indexes.push_back(index);
    postWorkspaceChange(std::move(change));
}

SimApplicationRef SimDesktop::Impl::launchLocked(const ApplicationSpec& spec) {
    // Pids are handed out in sequence, and reset() does not wind the counter back, so a pid kept
    // from an earlier setup does not match a newly launched application.
    auto app = std::make_shared<SimApplication>(nextPid++, spec);
    running.push_back(app);
    pid_t pid = app->processIdentifier();
    // A new application starts at the back of the order and is not made frontmost. A caller that
    // wants it in front must call activateLocked as well.
    zOrder.push_back(pid);
    RunningApplicationsChange change;
    change.kind = RunningApplicationsChange::Kind::Insertion;
    change.newApplications.push_back(app);
    change.indexes.push_back(running.size() - 1);
    postWorkspaceChange(std::move(change));
    if (!spec.windows.empty()) {
        // The action may wait a long time in the pending list. A weak reference keeps it from
        // holding the application alive, and the action does nothing if the application has quit
        // meanwhile.
        std::weak_ptr<SimApplication> weak = app;
        auto windows = spec.windows;
        auto open = [this, weak, windows] {
            auto a = weak.lock();
            if (!a || SimAccess::terminated(*a)) return;
            // addWindowLocked puts each window in front, so the list is opened backwards. For
            // windows A and B, B is opened first and A then lands before it, giving A, B from
            // front to back as the specification has them.
            for (auto it = windows.rbegin(); it != windows.rend(); ++it) addWindowLocked(a, *it);
        };
        if (spec.windowsDelay <= 0 && spec.windowsPolls <= 0) {
            open();
        } else {
            PendingEvent e;
            // Both conditions must be met before the action runs: the time has come and the polls
            // are used up. With a delay of 2 and 3 polls, three counted polls after one second are
            // not enough. A negative delay counts as 0.
            e.due = Clock::now() + std::max<Seconds>(0, spec.windowsDelay);
            e.gate = spec.windowsPolls > 0 ? PendingEvent::Gate::AppWindows : PendingEvent::Gate::None;
            e.pid = pid;
            e.polls = spec.windowsPolls;
            e.action = open;
            addPendingLocked(std::move(e));
        }
    }
    return app;
}

void SimDesktop::Impl::systemLaunchLocked(const ApplicationSpec& spec, LaunchCompletion completion, bool activate) {
    // A failing launch leaves no trace in the running list and ignores the launch delay. The
    // failure reaches the completion as deferred work, so it is called outside the lock, just like
    // a success.
    if (spec.launchFails) {
        if (completion)
            defer([completion] { completion(nullptr, LaunchError{"The application could not be launched."}); });
        return;
    }
    // Everything is captured by value because the launch may happen long after this call returns.
    // The application is launched and activated before the completion is queued, so the completion
    // finds it already running.
    auto start = [this, spec, completion, activate] {
        auto app = launchLocked(spec);
        if (activate) activateLocked(app);
        if (completion) defer([completion, app] { completion(app, std::nullopt); });
    };
    if (spec.launchDelay <= 0 && spec.launchPolls <= 0) {
        start();
        return;
    }
    PendingEvent e;
    e.due = Clock::now() + std::max<Seconds>(0, spec.launchDelay);
    e.gate = spec.launchPolls > 0 ? PendingEvent::Gate::RunningList : PendingEvent::Gate::None;
    e.polls = spec.launchPolls;
    e.action = start;
    addPendingLocked(std::move(e));
}

namespace {

// Trailing slashes are dropped first, so "/docs/plan/" gives "plan" and not an empty name. A path
// with no slash is returned whole.
std::string lastComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

// Opens a document in a running application, now or after its document delay and polls. The action
// looks for an existing window only when it runs, so two waiting requests for one path end up
// sharing one window.
void SimDesktop::Impl::openDocumentInLocked(SimApplicationRef app, const std::string& path) {
    if (!app || SimAccess::terminated(*app)) return;
    const ApplicationSpec& spec = SimAccess::spec(*app);
    if (!spec.opensDocuments) return;
    std::string url = fileURL(path);
    std::weak_ptr<SimApplication> weak = app;
    auto open = [this, weak, url, path] {
        auto a = weak.lock();
        if (!a || SimAccess::terminated(*a)) return;
        // Find the document's window first, then bring it forward: raising
        // reorders the list being searched.
        SimWindowRef existing;
        for (const auto& w : SimAccess::windows(*a)) {
            // Documents are compared as encoded URLs, the same form that is stored in a new window
            // below. Two spellings of one path, such as one with a doubled slash, count as
            // different documents.
            if (SimAccess::spec(*w).document == url) {
                existing = w;
                break;
            }
        }
        if (existing) {
            // A minimised window is restored before it is raised, because raiseWindowLocked
            // announces a new main window only for one that is not minimised.
            if (SimAccess::spec(*existing).minimized) setMinimizedLocked(existing, false);
            raiseWindowLocked(existing);
            activateLocked(a);
            return;
        }
        WindowSpec ws;
        ws.title = lastComponent(path);
        ws.document = url;
        const ApplicationSpec& s = SimAccess::spec(*a);
        Rect f = s.documentFrame;
        // Each new document window a little below and right of the last one.
        double step = 22.0 * double(SimAccess::windows(*a).size());
        // The offset grows with the number of windows open at this moment: with two already open,
        // the new one is shifted by 44 in both directions. Documents opened after others were
        // closed can reuse an earlier position.
        f.origin.x += step;
        f.origin.y += step;
        ws.frame = f;
        addWindowLocked(a, ws);
        activateLocked(a);
    };
    if (spec.documentDelay <= 0 && spec.documentPolls <= 0) {
        open();
        return;
    }
    PendingEvent e;
    e.due = Clock::now() + std::max<Seconds>(0, spec.documentDelay);
    e.gate = spec.documentPolls > 0 ? PendingEvent::Gate::AppWindows : PendingEvent::Gate::None;
    e.pid = app->processIdentifier();
    e.polls = spec.documentPolls;
    e.action = open;
    addPendingLocked(std::move(e));
}

bool SimDesktop::Impl::openDocumentLocked(const std::string& pathOrURL, const std::optional<std::string>& bundleId) {
    if (!bundleId) return true;
    std::string path = pathFromPathOrURL(pathOrURL);
    // A running application is preferred over launching one. It is activated at once, even if its
    // specification makes the document itself wait.
    for (const auto& a : running) {
        if (SimAccess::spec(*a).bundleIdentifier == bundleId) {
            // One that takes no documents (a terminal) is handed none.
            if (!SimAccess::spec(*a).opensDocuments) return false;
            activateLocked(a);
            openDocumentInLocked(a, path);
            return true;
        }
    }
    // Launch failure is checked up front so that it can be reported in the return value. Once the
    // launch is under way, true means only that the request was accepted, as the window may appear
    // later.
    auto spec = installedWithBundleId(*bundleId);
    if (!spec || spec->launchFails || !spec->opensDocuments) return false;
    // Launch it first; the document opens once it runs.
    systemLaunchLocked(*spec, [this, path](RunningApplicationRef app, std::optional<LaunchError>) {
        auto sim = std::dynamic_pointer_cast<SimApplication>(app);
        if (!sim) return;
        // The completion runs as deferred work, when the lock has been released, so it has to take
        // a Guard before calling a method that expects the lock to be held.
        Guard g;
        openDocumentInLocked(sim, path);
    });
    return true;
}

// Adds the window in front of the others and announces it. A minimised window is created at the
// front too, but sends no main or focused window change. An ended application gets no window and
// the result is null.
SimWindowRef SimDesktop::Impl::addWindowLocked(SimApplicationRef app, const WindowSpec& spec) {
    if (!app || SimAccess::terminated(*app)) return nullptr;
    pid_t pid = app->processIdentifier();
    auto w = std::make_shared<SimWindow>(nextWindowId++, pid, app, spec);
    auto& list = SimAccess::windows(*app);
    list.insert(list.begin(), w);
    fireLocked(pid, windowKey(pid, w->id()), notification::kWindowCreated, {});
    if (!spec.minimized) {
        fireLocked(pid, windowKey(pid, w->id()), notification::kMainWindowChanged, {});
        fireLocked(pid, windowKey(pid, w->id()), notification::kFocusedWindowChanged, {});
    }
    return w;
}

void SimDesktop::Impl::closeWindowLocked(SimWindowRef window) {
    if (!window || SimAccess::closed(*window)) return;
    auto app = runningApp(window->pid());
    // Marked closed before the check on the application, so a window whose process has gone is
    // still recorded as closed.
    SimAccess::closed(*window) = true;
    if (!app) return;
    auto& list = SimAccess::windows(*app);
    // Must be asked before the window leaves the list, since the list order decides which window
    // is main. Closing a window further back then announces no new main window.
    bool wasMain = app->mainWindow() == window;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    pid_t pid = window->pid();
    fireLocked(pid, windowKey(pid, window->id()), notification::kUIElementDestroyed, {});
    if (wasMain) {
        if (auto next = app->mainWindow())
            fireLocked(pid, windowKey(pid, next->id()), notification::kMainWindowChanged, {});
    }
}

void SimDesktop::Impl::raiseWindowLocked(SimWindowRef window) {
    auto app = runningApp(window->pid());
    if (!app || SimAccess::closed(*window)) return;
    auto& list = SimAccess::windows(*app);
    // A window already in front is left alone, so raising it twice sends no second pair of
    // notifications.
    if (!list.empty() && list.front() == window) return;
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    list.insert(list.begin(), window);
    if (!SimAccess::spec(*window).minimized) {
        fireLocked(window->pid(), windowKey(window->pid(), window->id()), notification::kMainWindowChanged, {});
        fireLocked(window->pid(), windowKey(window->pid(), window->id()), notification::kFocusedWindowChanged, {});
    }
}

void SimDesktop::Impl::setMinimizedLocked(SimWindowRef window, bool minimized) {
    auto& spec = SimAccess::spec(*window);
    if (spec.minimized == minimized) return;
    spec.minimized = minimized;
    pid_t pid = window->pid();
    fireLocked(pid, windowKey(pid, window->id()),
               minimized ? notification::kWindowMiniaturized : notification::kWindowDeminiaturized, {});
    // Restoring a window also brings it to the front of its application, while minimising leaves
    // it in its place in the list. The restore notification is queued before those from raising.
    if (!minimized) raiseWindowLocked(window);
}

void SimDesktop::Impl::setPositionLocked(SimWindowRef window, Point p) {
    auto& spec = SimAccess::spec(*window);
    // Setting the present position again sends no move notification. applyFullScreenLocked relies
    // on this and on the same check in setSizeLocked to announce only real changes.
    if (spec.frame.origin == p) return;
    spec.frame.origin = p;
    fireLocked(window->pid(), windowKey(window->pid(), window->id()), notification::kWindowMoved, {});
}

void SimDesktop::Impl::setSizeLocked(SimWindowRef window, Size s) {
    auto& spec = SimAccess::spec(*window);
    if (spec.frame.size == s) return;
    spec.frame.size = s;
    fireLocked(window->pid(), windowKey(window->pid(), window->id()), notification::kWindowResized, {});
}

void SimDesktop::Impl::applyFullScreenLocked(SimWindowRef window, bool fullScreen) {
    if (!window || SimAccess::closed(*window)) return;
    auto& spec = SimAccess::spec(*window);
    if (spec.fullScreen == fullScreen) return;
    spec.fullScreen = fullScreen;
    if (fullScreen) {
        // Saved before the frame is changed: spec refers to the window's live data, which
        // setPositionLocked and setSizeLocked overwrite.
        SimAccess::beforeFullScreen(*window) = spec.frame;
        // The screen that holds the window's centre, else the first one.
        std::optional<Rect> target;
        // Window frames are measured from the top, hence each screen is converted before the
        // comparison. A window at 100, 100 of size 800 by 600 has its centre at 500, 400.
        Point centre{spec.frame.origin.x + spec.frame.size.width / 2, spec.frame.origin.y + spec.frame.size.height / 2};
        for (const auto& s : screens) {
            Rect ax = accessibilityFrame(screens, s.frame);
            if (rectContainsPoint(ax, centre)) {
                target = ax;
                break;
            }
        }
        if (!target && !screens.empty()) target = accessibilityFrame(screens, screens.front().frame);
        if (target) {
            setPositionLocked(window, target->origin);
            setSizeLocked(window, target->size);
        }
    } else if (auto before = SimAccess::beforeFullScreen(*window)) {
        // The saved frame was copied into a local variable by the condition above, so it can be
        // cleared here and still be used on the next two lines.
        SimAccess::beforeFullScreen(*window).reset();
        setPositionLocked(window, before->origin);
        setSizeLocked(window, before->size);
    }
}

std::optional<ApplicationSpec> SimDesktop::Impl::installedFor(const std::string& pathOrURL) const {
    std::string path = pathFromPathOrURL(pathOrURL);
    for (const auto& s : installed) {
        // Either the bundle or the executable path identifies an application, and the comparison
        // is exact. With two matching entries, the one installed first is returned.
        if ((s.bundlePath && *s.bundlePath == path) || (s.executablePath && *s.executablePath == path)) return s;
    }
    return std::nullopt;
}

std::optional<ApplicationSpec> SimDesktop::Impl::installedWithBundleId(const std::string& bundleId) const {
    for (const auto& s : installed)
        if (s.bundleIdentifier == bundleId) return s;
    return std::nullopt;
}

// Looks at installed applications first, then at running ones, because a test can launch an
// application that it never installed. Only the bundle path counts here.
std::optional<ApplicationSpec> SimDesktop::Impl::knownForBundlePath(const std::string& bundlePath) const {
    std::string path = pathFromPathOrURL(bundlePath);
    for (const auto& s : installed)
        if (s.bundlePath && *s.bundlePath == path) return s;
    for (const auto& a : running) {
        const auto& s = SimAccess::spec(*a);
        if (s.bundlePath && *s.bundlePath == path) return s;
    }
    return std::nullopt;
}

// Pending events

void SimDesktop::Impl::addPendingLocked(PendingEvent event) {
    event.id = nextPendingId++;
    Seconds due = event.due;
    pending.push_back(std::move(event));
    // Events that are already due but wait for polls get no timer, as time alone would not release
    // them. They move on when polls are counted and a later Guard looks at the list.
    if (due > Clock::now()) {
        // So that a desktop left to itself still moves on while the main loop
        // runs (workspace notices, observer callbacks).
        uint64_t gen = generation;
        // The timer is set up from the main loop, whichever thread added the event. The remaining
        // delay is worked out again there, since time may have passed before the loop got to it.
        postToMain([gen, due] {
            auto& impl = simImpl();
            {
                // A plain lock and not a Guard, so that checking the generation does not carry out
                // events. It is released before the timer is made. After a reset() the numbers
                // differ and the stale timer is never set.
                std::lock_guard<std::recursive_mutex> lock(impl.mutex);
                if (impl.generation != gen) return;
            }
            Timer::scheduled(std::max<Seconds>(0, due - Clock::now()), false, [gen](Timer&) {
                auto& i = simImpl();
                {
                    std::lock_guard<std::recursive_mutex> lock(i.mutex);
                    if (i.generation != gen) return;
                }
                Guard g;  // carries out what is due
            });
        });
    }
}

// Uses up one poll on each waiting event of this gate. For window polls the pid must match as
// well; for the running list it is ignored. Nothing is run here: advanceLocked picks up events
// whose count has reached 0.
void SimDesktop::Impl::countPollLocked(PendingEvent::Gate gate, pid_t pid) {
    for (auto& e : pending) {
        if (e.gate != gate || e.polls <= 0) continue;
        if (gate == PendingEvent::Gate::AppWindows && e.pid != pid) continue;
        --e.polls;
    }
}

void SimDesktop::Impl::advanceLocked() {
    // Events may add events; run the due ones in the order they were made.
    for (;;) {
        // The clock is read and the list searched afresh on each round, because an action may add
        // events and so invalidate iterators. An added event that is already due runs in the same
        // pass.
        Seconds now = Clock::now();
        auto it = std::find_if(pending.begin(), pending.end(),
                               [&](const PendingEvent& e) { return e.due <= now && e.polls <= 0; });
        if (it == pending.end()) return;
        // The action is moved out and its entry erased before it is called, so it runs once and
        // may change the list freely. Order of creation wins over due time: if A is due at 5 and
        // B, made later, at 3, a jump to 6 runs A first.
        auto action = std::move(it->action);
        pending.erase(it);
        if (action) action();
    }
}

// Queues work for the main loop and drops it if reset() has happened in between, so notices from
// one test do not reach the next. The caller must hold the lock, as the generation is read here;
// the work itself runs without it.
void SimDesktop::Impl::postToMain(std::function<void()> work) {
    uint64_t gen = generation;
    RunLoop::main().perform([gen, work = std::move(work)] {
        {
            std::lock_guard<std::recursive_mutex> lock(simImpl().mutex);
            if (simImpl().generation != gen) return;
        }
        work();
    });
}

void SimDesktop::Impl::postWorkspaceChange(RunningApplicationsChange change) {
    // A change goes to the handlers registered when it happened (and still
    // registered when it is delivered), never to one added after it.
    std::vector<int> audience;
    for (const auto& [token, h] : workspaceObservers) audience.push_back(token);
    postToMain([change = std::move(change), audience = std::move(audience)] {
        std::vector<std::function<void(const RunningApplicationsChange&)>> handlers;
        {
            // The handlers are copied under the lock and called after it is released. They may
            // then add or remove observers without disturbing this loop over the map.
            std::lock_guard<std::recursive_mutex> lock(simImpl().mutex);
            for (int token : audience) {
                auto it = simImpl().workspaceObservers.find(token);
                if (it != simImpl().workspaceObservers.end()) handlers.push_back(it->second);
            }
        }
        for (auto& h : handlers) h(change);
    });
}

// ---------------------------------------------------------------------------
// SimDesktop

SimDesktop::Impl& simImpl() { return SimDesktop::shared().impl(); }

// The backends are made once and survive reset(). These factories run while shared() is still
// creating the desktop, so they must not call simImpl(), which would enter that initialisation
// again.
SimDesktop::SimDesktop() : impl_(std::make_unique<Impl>()) {
    impl_->backend.ax = makeSimAXBackend();
    impl_->backend.workspace = makeSimWorkspaceBackend();
    impl_->backend.windows = makeSimWindowsBackend();
    impl_->backend.script = makeSimScriptBackend();
    impl_->backend.ui = makeSimUIBackend();
    impl_->backend.instance = makeSimInstanceBackend();
    impl_->backend.wellKnown = WellKnownApplications{"com.apple.finder", "com.apple.safari", "com.google.chrome",
                                                     "com.googlecode.iterm2"};
}

SimDesktop& SimDesktop::shared() {
    static SimDesktop* desktop = new SimDesktop();  // lives until the process ends
    // The first reset() is a separate step after the object exists. Nothing reached from it may
    // call shared(), because this second static is still being initialised at that point.
    static bool once = [] {
        desktop->reset();
        return true;
    }();
    (void)once;
    return *desktop;
}

SimDesktop::Impl& SimDesktop::impl() { return *impl_; }

void SimDesktop::reset() {
    auto& I = *impl_;
    // What a test handed over (hosts, handlers, answers, pending work with
    // its completions) is let go only after the lock: it may call back.
    ScriptHost oldHost;
    // Locals are destroyed in reverse order, so whatever is declared above the lock outlives it.
    // Moving one of these below the lock would destroy its contents with the mutex held.
    OpenHandler oldHandler;
    std::map<ElementKey, ElementExtras> oldExtras;
    std::vector<PendingEvent> oldPending;
    std::vector<std::function<void()>> oldDeferred;
    std::vector<SimApplicationRef> oldRunning;
    // Locks the mutex directly, for two reasons: a Guard would carry out the pending events that
    // are about to be discarded, and it reaches the desktop through shared(), which may still be
    // in its first call.
    std::lock_guard<std::recursive_mutex> lock(I.mutex);
    // Work already posted to the main loop compares this number with the one it captured and gives
    // up when they differ.
    ++I.generation;
    oldHost.swap(I.scriptHost);
    oldHandler.swap(I.openHandler);
    oldExtras.swap(I.extras);
    oldPending.swap(I.pending);
    oldDeferred.swap(I.deferred);
    // Copied and not swapped, because the loop below still walks the original list to mark windows
    // closed and applications ended for those who hold references.
    oldRunning = I.running;
    for (auto& a : I.running) {
        for (auto& w : SimAccess::windows(*a)) SimAccess::closed(*w) = true;
        SimAccess::windows(*a).clear();
        SimAccess::terminated(*a) = true;
    }
    I.running.clear();
    I.zOrder.clear();
    I.frontmost.reset();
    // One screen of 1440 by 900 at the origin, which is the position accessibilityFrame looks for
    // when it converts coordinates.
    I.screens = {Screen{Rect{0, 0, 1440, 900}, Rect{0, 0, 1440, 875}}};
    I.mainScreen = 0;
    I.currentDesktop = 0;
    I.mainScreenQueries = 0;
    I.screenListQueries = 0;
    I.trusted = true;
    I.claimed.reset();
    I.trustPrompts = 0;
    I.trustPromptRequests = 0;
    I.installed.clear();
    ApplicationSpec self;
    self.name = "Quillary";
    self.bundleIdentifier = "app.quillary.Quillary";
    self.executablePath = "/usr/bin/quillary";
    self.policy = ActivationPolicy::Accessory;
    // The current application is kept apart from the running list, so applications() and
    // runningApp() do not find it. It gets a new pid on each reset.
    I.current = std::make_shared<SimApplication>(I.nextPid++, self);
    I.scripts.clear();
    I.windowImage = nullptr;
    I.imageRequests.clear();
    I.windowListOverride.reset();
    I.journal.clear();
    I.messagingTimeoutResult.reset();
    I.timeouts.clear();
    I.registrations.clear();
    I.observerCreateResults.clear();
    I.notificationFailures.clear();
    I.notificationAttempts.clear();
    // Observers and workspace-notice handlers belong to whoever made them;
    // they stay (without registrations) until their owners let them go.
    I.observers.erase(std::remove_if(I.observers.begin(), I.observers.end(),
                                     [](const std::weak_ptr<ax::Observer>& o) { return o.expired(); }),
                      I.observers.end());
}

void SimDesktop::install() {
    // Installing again is harmless: when the active backend already uses this desktop's
    // accessibility object, nothing is replaced.
    if (hasBackend() && platform::backend().ax == impl_->backend.ax) return;
    installBackend(impl_->backend);
}

void SimDesktop::setScreens(std::vector<Screen> screens) {
    // The Guard first carries out what is due, so those events still see the old screens. The same
    // holds for the other setters that take a Guard.
    Guard g;
    g.impl().screens = std::move(screens);
}

void SimDesktop::setCurrentDesktop(uint32_t desktop) {
    Guard g;
    g.impl().currentDesktop = desktop;
}

uint32_t SimDesktop::currentDesktop() const {
    Guard g;
    return g.impl().currentDesktop;
}

void SimDesktop::setMainScreenIndex(int index) {
    Guard g;
    g.impl().mainScreen = index;
}

std::vector<Screen> SimDesktop::screens() const {
    Guard g;
    return g.impl().screens;
}

int SimDesktop::mainScreenQueries() const {
    Guard g;
    return g.impl().mainScreenQueries;
}

int SimDesktop::screenListQueries() const {
    Guard g;
    return g.impl().screenListQueries;
}

void SimDesktop::setTrusted(bool trusted) {
    Guard g;
    g.impl().trusted = trusted;
}
bool SimDesktop::isTrusted() const {
    Guard g;
    return g.impl().trusted;
}
int SimDesktop::trustPromptCount() const {
    Guard g;
    return g.impl().trustPrompts;
}
int SimDesktop::trustPromptRequests() const {
    Guard g;
    return g.impl().trustPromptRequests;
}

void SimDesktop::installApplication(const ApplicationSpec& spec) {
    Guard g;
    // Entries are added without looking for duplicates, and the lookups return the first match. A
    // second entry with the same bundle identifier is therefore not found by that identifier.
    g.impl().installed.push_back(spec);
}

SimApplicationRef SimDesktop::launch(const ApplicationSpec& spec) {
    Guard g;
    // Starts the application directly: the launch delay, launch polls and launch failure of the
    // specification apply only to systemLaunchLocked. The window delay and polls still count, and
    // the application is not activated.
    return g.impl().launchLocked(spec);
}

void SimDesktop::terminate(const SimApplicationRef& app) {
    Guard g;
    g.impl().terminateLocked(app);
}

bool SimDesktop::openDocument(const std::string& pathOrURL, const std::optional<std::string>& bundleId) {
    Guard g;
    return g.impl().openDocumentLocked(pathOrURL, bundleId);
}

// Taking and releasing a Guard is the whole job. Due events run as it is taken and the callbacks
// they defer run as it goes. Work posted to the main loop still waits for that loop.
void SimDesktop::settle() { Guard g; }

std::vector<SimApplicationRef> SimDesktop::applications() const {
    Guard g;
    return g.impl().running;
}

SimApplicationRef SimDesktop::application(pid_t pid) const {
    Guard g;
    return g.impl().runningApp(pid);
}

SimApplicationRef SimDesktop::applicationWithBundleId(const std::string& bundleId) const {
    Guard g;
    for (const auto& a : g.impl().running)
        if (SimAccess::spec(*a).bundleIdentifier == bundleId) return a;
    return nullptr;
}

void SimDesktop::setScriptHost(ScriptHost host) {
    Guard g;
    std::swap(g.impl().scriptHost, host);
}  // the host replaced goes after the lock: what it holds may call back

std::vector<std::string> SimDesktop::scriptsRun() const {
    Guard g;
    return g.impl().scripts;
}

void SimDesktop::setWindowImage(ImageRef image) {
    Guard g;
    g.impl().windowImage = std::move(image);
}

std::vector<std::vector<CGWindowID>> SimDesktop::imageRequests() const {
    Guard g;
    return g.impl().imageRequests;
}

void SimDesktop::setWindowListOverride(std::optional<std::optional<Value::Array>> list) {
    Guard g;
    // The outer optional says whether there is an override at all, and reset() leaves it empty.
    // The inner one may be empty too, so an override can also stand for having no list.
    g.impl().windowListOverride = std::move(list);
}

std::vector<JournalEntry> SimDesktop::journal() const {
    Guard g;
    return g.impl().journal;
}

std::vector<JournalEntry> SimDesktop::journal(const std::string& call) const {
    Guard g;
    std::vector<JournalEntry> out;
    for (const auto& e : g.impl().journal)
        if (e.call == call) out.push_back(e);
    return out;
}

void SimDesktop::clearJournal() {
    Guard g;
    g.impl().journal.clear();
}

void SimDesktop::record(JournalEntry entry) {
    Guard g;
    g.impl().journalLocked(std::move(entry));
}

namespace {

std::string numberText(double d) {
    // Whole numbers are written without a fraction, so 3.0 gives "3". The limit of 1e15 keeps the
    // conversion to long long in range; infinities, NaN and larger values take the other branch.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
        return buf;
    }
    char buf[64];
    // 17 significant digits are enough to tell any two doubles apart, at the price of longer text:
    // 0.5 stays "0.5", but 0.1 becomes "0.10000000000000001".
    std::snprintf(buf, sizeof buf, "%.17g", d);
    return buf;
}

}  // namespace

std::string SimDesktop::valueText(const Value& value) {
    // Each accessor is dereferenced only under its own kind, which is what makes the optional or
    // pointer it returns usable. A point of 100 and 22.5 reads "{100, 22.5}".
    switch (value.kind()) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Boolean: return *value.boolean() ? "true" : "false";
        case Value::Kind::Integer: return std::to_string(*value.integer());
        case Value::Kind::Real: return numberText(*value.real());
        case Value::Kind::String: return *value.string();
        case Value::Kind::AXValue: {
            const AXValue& v = *value.axValue();
            switch (v.type) {
                case AXValueType::CGPoint: return "{" + numberText(v.point.x) + ", " + numberText(v.point.y) + "}";
                case AXValueType::CGSize:
                    return "{" + numberText(v.size.width) + ", " + numberText(v.size.height) + "}";
                case AXValueType::CGRect:
                    return "{" + numberText(v.rect.origin.x) + ", " + numberText(v.rect.origin.y) + ", " +
                           numberText(v.rect.size.width) + ", " + numberText(v.rect.size.height) + "}";
                case AXValueType::CFRange:
                    return "{" + std::to_string(v.range.location) + ", " + std::to_string(v.range.length) + "}";
                case AXValueType::AXError: return "AXError " + std::to_string(v.error);
                case AXValueType::Illegal: return attribute::kValue;
            }
            return attribute::kValue;
        }
        default: return value.description();
    }
}

ElementRef SimDesktop::systemWideElement() const { return makeElement(ElementKey{ElementKind::SystemWide, 0, 0}); }

ElementRef SimDesktop::applicationElement(pid_t pid) const { return makeElement(appKey(pid)); }

namespace {

void addName(std::vector<std::string>& order, const std::string& name) {
    // A name is listed once, at the place where it was first added. Setting an answer again
    // changes the answer but not its position.
    if (std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
}

}  // namespace

void SimDesktop::setAnswer(const ElementRef& element, const std::string& attribute, ScriptedAnswer answer) {
    auto key = keyOf(element);
    if (!key) return;
    Guard g;
    // Answers are stored by key, so they apply to every element object with that key, including
    // ones made later. The entry is created on first use.
    auto& x = g.impl().extras[*key];
    x.answers[attribute] = std::move(answer);
    addName(x.answerOrder, attribute);
}

void SimDesktop::clearAnswer(const ElementRef& element, const std::string& attribute) {
    auto key = keyOf(element);
    if (!key) return;
    Guard g;
    auto& x = g.impl().extras[*key];
    x.answers.erase(attribute);
    // The map and the order list must change together, or a cleared attribute would still be
    // listed. An answer set again after this goes to the end.
    x.answerOrder.erase(std::remove(x.answerOrder.begin(), x.answerOrder.end(), attribute), x.answerOrder.end());
}

void SimDesktop::setParameterizedAnswer(const ElementRef& element, const std::string& attribute,
                                        ScriptedAnswer answer) {
    // Wraps the fixed answer in a function that ignores its parameter, so both forms are stored in
    // the same way.
    setParameterizedAnswer(element, attribute, [answer](const Value&) { return answer; });
}

void SimDesktop::setParameterizedAnswer(const ElementRef& element, const std::string& attribute,
                                        std::function<ScriptedAnswer(const Value& parameter)> answer) {
    auto key = keyOf(element);
    if (!key) return;
    Guard g;
    auto& x = g.impl().extras[*key];
    x.parameterized[attribute] = std::move(answer);
    addName(x.parameterizedOrder, attribute);
}

void SimDesktop::addAction(const ElementRef& element, const std::string& action, const std::string& description) {
    auto key = keyOf(element);
    if (!key) return;
    Guard g;
    auto& actions = g.impl().extras[*key].actions;
    for (auto& a : actions) {
        // An action already known only gets a new description and keeps its place, so names stay
        // unique in the list.
        if (a.first == action) {
            a.second = description;
            return;
        }
    }
    actions.emplace_back(action, description);
}

void SimDesktop::setMessagingTimeoutResult(ax::AXErrorCode code) {
    Guard g;
    g.impl().messagingTimeoutResult = code;
}

std::optional<float> SimDesktop::messagingTimeout(const ElementRef& element) const {
    auto key = keyOf(element);
    if (!key) return std::nullopt;
    Guard g;
    auto it = g.impl().timeouts.find(*key);
    if (it == g.impl().timeouts.end()) return std::nullopt;
    return it->second;
}

void SimDesktop::setObserverCreateResult(pid_t pid, ax::AXErrorCode code) {
    Guard g;
    // Success is stored as the absence of an entry, so setting it takes back an earlier failure
    // for this pid.
    if (code == ax::kAXErrorSuccess)
        g.impl().observerCreateResults.erase(pid);
    else
        g.impl().observerCreateResults[pid] = code;
}

void SimDesktop::addNotificationFailure(NotificationFailure failure) {
    Guard g;
    g.impl().notificationFailures.push_back(std::move(failure));
}

int SimDesktop::notificationAttempts(pid_t pid, const std::string& notification) const {
    Guard g;
    // Uses find, so that asking about a notification does not create an entry. One never attempted
    // counts as 0.
    auto it = g.impl().notificationAttempts.find({pid, notification});
    return it == g.impl().notificationAttempts.end() ? 0 : it->second;
}

std::vector<std::string> SimDesktop::registeredNotifications(pid_t pid) const {
    Guard g;
    std::vector<std::string> out;
    // Registrations whose observer has been destroyed may still be in the list and are skipped. A
    // name appears once per registration, so it can be repeated.
    for (const auto& r : g.impl().registrations)
        if (r.element.pid == pid && !r.observer.expired()) out.push_back(r.notification);
    return out;
}

int SimDesktop::observerCount(pid_t pid) const {
    Guard g;
    int n = 0;
    for (const auto& w : g.impl().observers) {
        // The list holds weak references, so only observers still owned by someone are counted.
        auto o = w.lock();
        if (o && o->pid() == pid) ++n;
    }
    return n;
}

int SimDesktop::fireNotification(pid_t pid, const ElementRef& element, const std::string& notification,
                                 Value::Dictionary info) {
    auto key = keyOf(element);
    if (!key) return 0;
    Guard g;
    int delivered = 0;
    // The pid selects the observers and the key selects their registrations. The callbacks are
    // made as the Guard goes, before the caller receives the count, unless an outer Guard is still
    // held on this thread.
    g.impl().fireLocked(pid, *key, notification, info, &delivered);
    return delivered;
}

int SimDesktop::fireNotification(const SimApplicationRef& app, const std::string& notification,
                                 Value::Dictionary info) {
    if (!app) return 0;
    return fireNotification(app->processIdentifier(), app->element(), notification, std::move(info));
}

int SimDesktop::fireNotification(const SimWindowRef& window, const std::string& notification,
                                 Value::Dictionary info) {
    if (!window) return 0;
    return fireNotification(window->pid(), window->element(), notification, std::move(info));
}

void SimDesktop::setOpenHandler(OpenHandler handler) {
    Guard g;
    std::swap(g.impl().openHandler, handler);
}  // the handler replaced goes after the lock

std::vector<ApplicationSpec> SimDesktop::installedApplications() const {
    Guard g;
    return g.impl().installed;
}

SimApplicationRef SimDesktop::currentApplication() const {
    Guard g;
    return g.impl().current;
}

}  // namespace platform::sim
