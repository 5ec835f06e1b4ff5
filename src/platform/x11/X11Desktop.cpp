#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/X11Windows.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace platform::x11 {

namespace {

std::mutex gHiddenMutex;
std::map<pid_t, std::set<xcb_window_t>>& hiddenByUs() {
    static auto* m = new std::map<pid_t, std::set<xcb_window_t>>();
    return *m;
}

bool waitUntil(Connection* c, const std::function<bool()>& done, double timeout) {
    Seconds deadline = Clock::now() + timeout;
    for (;;) {
        uint64_t seen = c->changeSerial();
        if (done()) return true;
        if (!c->waitForChange(seen, deadline)) return done();
    }
}

bool sizeClose(int actual, double target, int inc, int minimum, int maximum) {
    double t = target;
    if (minimum > 0) t = std::max<double>(t, minimum);
    if (maximum > 0) t = std::min<double>(t, maximum);
    return std::fabs(actual - t) < std::max(1, inc);
}

// The window read has the frame position asked for and the client size
// (within the client's size steps).
bool frameMatches(const WindowSnapshot& w, std::optional<Point> position, std::optional<Size> client) {
    Rect f = w.frame();
    bool posOk = !position || (f.origin.x == std::lround(position->x) && f.origin.y == std::lround(position->y));
    bool sizeOk = !client || (sizeClose(w.clientWidth, client->width, w.widthInc, w.minWidth, w.maxWidth) &&
                              sizeClose(w.clientHeight, client->height, w.heightInc, w.minHeight, w.maxHeight));
    return posOk && sizeOk;
}

}  // namespace

bool processAlive(pid_t pid) {
    if (pid <= 0) return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    if (!in) return false;
    std::string line;
    std::getline(in, line);
    // The state follows the command name in parentheses; a zombie has ended.
    auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) return true;
    return line[close + 2] != 'Z' && line[close + 2] != 'X';
}

std::vector<WindowSnapshot> clientsFrontToBack(Connection* c, unsigned fields) {
    if (EventMonitor* monitor = EventMonitor::shared()) return monitor->clientsFrontToBack();
    auto clients = c->clientsBottomToTop();
    if (!clients) return {};
    std::vector<xcb_window_t> ids(clients->rbegin(), clients->rend());
    auto snaps = c->snapshots(ids, fields);
    snaps.erase(std::remove_if(snaps.begin(), snaps.end(), [](const WindowSnapshot& s) { return !s.valid; }),
                snaps.end());
    return snaps;
}

std::vector<WindowSnapshot> applicationWindows(Connection* c, pid_t pid, unsigned fields) {
    auto snaps = clientsFrontToBack(c, fields | kPid | kType);
    snaps.erase(std::remove_if(snaps.begin(), snaps.end(),
                               [&](const WindowSnapshot& s) { return s.pid != pid || !s.isStandard(); }),
                snaps.end());
    return snaps;
}

xcb_window_t activeWindow(Connection* c) {
    if (EventMonitor* monitor = EventMonitor::shared()) return monitor->activeWindow();
    return c->activeWindow();
}

pid_t activeProcess(Connection* c) {
    if (EventMonitor* monitor = EventMonitor::shared()) return monitor->activePid();
    xcb_window_t active = c->activeWindow();
    return active ? c->snapshot(active, kPid).pid : 0;
}

xcb_window_t mainWindowOf(Connection* c, pid_t pid) {
    auto windows = applicationWindows(c, pid, kState);
    xcb_window_t active = activeWindow(c);
    for (const auto& w : windows)
        if (w.id == active) return active;
    for (const auto& w : windows)
        if (!w.minimized) return w.id;
    return 0;
}

WindowSnapshot currentWindow(Connection* c, xcb_window_t window, unsigned fields) {
    if (EventMonitor* monitor = EventMonitor::shared())
        if (std::optional<WindowSnapshot> followed = monitor->window(window)) return *followed;
    return c->snapshot(window, fields);
}

bool raisedAndMapped(const std::vector<WindowSnapshot>& frontToBack, xcb_window_t window) {
    auto onScreen = [](const WindowSnapshot& w) { return w.viewable && !w.minimized; };
    auto it = std::find_if(frontToBack.begin(), frontToBack.end(), [&](const WindowSnapshot& w) { return w.id == window; });
    if (it == frontToBack.end() || !onScreen(*it)) return false;
    const Rect frame = it->frame();
    return std::none_of(frontToBack.begin(), it, [&](const WindowSnapshot& w) {
        const Rect f = w.frame();
        const bool overlaps = f.minX() < frame.maxX() && frame.minX() < f.maxX() && f.minY() < frame.maxY() &&
                              frame.minY() < f.maxY();
        return onScreen(w) && w.isStandard() && !w.above && overlaps;
    });
}

WindowSnapshot waitForWindow(Connection* c, xcb_window_t window, unsigned fields,
                             const std::function<bool(const WindowSnapshot&)>& done, double timeout) {
    WindowSnapshot last;
    waitUntil(
        c,
        [&] {
            last = currentWindow(c, window, fields);
            return !last.valid || done(last);
        },
        timeout);
    return last;
}

namespace {

// The frame asked for: the parts given, the rest as the window has it.
Rect targetFrame(const WindowSnapshot& s, std::optional<Point> position, std::optional<Size> size) {
    Rect f = s.frame();
    return Rect(position ? *position : f.origin, size ? *size : f.size);
}

std::optional<Size> clientTarget(const WindowSnapshot& s, std::optional<Size> size) {
    if (!size) return std::nullopt;
    return s.clientSizeFor(*size);
}

// How long a write the server shows done waits for the notices of it.
constexpr double kNoticeTimeout = 0.5;
// How long a write waits once the manager has answered it with a geometry
// other than the one asked for.
constexpr double kAnswerGrace = 0.3;

// A move or resize confirmed from the event monitor's record of the client:
// the server's configure notices of the frame and the client say when the
// window is where it was asked to be, without reading it again. Nothing when
// the record cannot decide (no record, a maximised window): the caller reads.
std::optional<WriteResult> setFrameFromRecord(Connection* c, xcb_window_t window, std::optional<Point> position,
                                              std::optional<Size> size) {
    EventMonitor* monitor = EventMonitor::shared();
    if (!monitor) return std::nullopt;
    std::optional<ClientRecord> r = monitor->client(window);
    if (!r || !r->frame || r->facts.maximizedHorz || r->facts.maximizedVert) return std::nullopt;
    const WindowSnapshot known = r->snapshot();
    const std::optional<Size> client = clientTarget(known, size);
    auto there = [&](const ClientRecord& w) { return frameMatches(w.snapshot(), position, client); };
    if (there(*r)) return std::nullopt;  // nothing to do, or a notice not yet seen: the caller reads
    uint64_t seen = c->changeSerial();
    uint64_t frameChanges = r->frameChanges;
    const uint64_t announcements = r->announcements;
    c->moveResize(window, targetFrame(known, position, size), known);
    Seconds deadline = Clock::now() + kWriteTimeout;
    bool serverShows = false;
    bool answered = false;
    for (;;) {
        bool changed = c->waitForChange(seen, deadline);
        seen = c->changeSerial();
        r = monitor->client(window);
        if (r && there(*r)) return WriteResult::Done;
        // The manager answered the request elsewhere than asked (a tiling
        // manager keeps the window where it is): what it does with it shows
        // at once, so the write waits only briefly for it from then on.
        if (!answered && !serverShows && r && r->announcements != announcements) {
            answered = true;
            deadline = std::min(deadline, Clock::now() + kAnswerGrace);
        }
        // The server showed the window there: its notices of the change
        // are on their way to the record, which reads of the window answer
        // from. Done once they came (or, at the latest, shortly after).
        if (serverShows) {
            if (!changed || !r) return WriteResult::Done;
            continue;
        }
        if (!changed || !r || r->frameChanges != frameChanges) {
            // Timed out, gone from the client list, or the frame moved
            // elsewhere than the record expects: the server decides.
            if (r) frameChanges = r->frameChanges;
            WindowSnapshot s = c->snapshot(window, kGeometry | kSizeHints);
            if (!s.valid) return WriteResult::Gone;
            serverShows = frameMatches(s, position, client);
            if (serverShows && (!changed || !r)) return WriteResult::Done;
            if (serverShows) deadline = std::min(deadline, Clock::now() + kNoticeTimeout);
            if (!serverShows && !changed) return WriteResult::Refused;
            if (!r && !c->isManaged(window)) return WriteResult::Gone;
        }
    }
}

}  // namespace

WriteResult setFrame(Connection* c, xcb_window_t window, std::optional<Point> position, std::optional<Size> size,
                     const WindowSnapshot* known) {
    if (!known)
        if (std::optional<WriteResult> done = setFrameFromRecord(c, window, position, size)) return *done;
    const unsigned fields = kGeometry | kState | kSizeHints;
    // The server's word: the monitor's record said there is nothing to do,
    // or cannot say.
    WindowSnapshot s = known ? *known : c->snapshot(window, fields);
    if (!s.valid) return WriteResult::Gone;
    const Seconds deadline = Clock::now() + kWriteTimeout;
    if (s.maximizedHorz || s.maximizedVert) {
        c->setState(window, false, c->ewmh()->_NET_WM_STATE_MAXIMIZED_VERT, c->ewmh()->_NET_WM_STATE_MAXIMIZED_HORZ);
        s = waitForWindow(c, window, fields, [](const WindowSnapshot& w) { return !w.maximizedHorz && !w.maximizedVert; });
        if (!s.valid) return WriteResult::Gone;
        if (s.maximizedHorz || s.maximizedVert) return WriteResult::Refused;
    }
    const std::optional<Size> client = clientTarget(s, size);
    auto done = [&](const WindowSnapshot& w) { return frameMatches(w, position, client); };
    if (done(s)) return WriteResult::Done;
    // Wait for the server's notice first and read only then: the window
    // cannot have moved before the manager handled the request.
    uint64_t seen = c->changeSerial();
    c->moveResize(window, targetFrame(s, position, size), s);
    for (;;) {
        bool changed = c->waitForChange(seen, deadline);
        seen = c->changeSerial();
        s = currentWindow(c, window, fields);
        if (!s.valid) return WriteResult::Gone;
        if (done(s)) return WriteResult::Done;
        if (!changed) return WriteResult::Refused;
    }
}

namespace {

// Window managers write the new state before they carry it out (unmap the
// frame, move and resize it); a write waits for that too, briefly, within
// its one timeout.
constexpr double kFollowUpTimeout = 1.0;

// Waits for the state, then (bounded) for its follow-up: Done when the state
// came, whether or not the follow-up did; Refused when it did not come
// within the timeout.
WriteResult waitForState(Connection* c, xcb_window_t window, unsigned fields,
                         const std::function<bool(const WindowSnapshot&)>& state,
                         const std::function<bool(const WindowSnapshot&)>& followUp) {
    const Seconds start = Clock::now();
    WindowSnapshot s = waitForWindow(c, window, fields, state);
    if (!s.valid) return WriteResult::Gone;
    if (!state(s)) return WriteResult::Refused;
    const double left = kWriteTimeout - (Clock::now() - start);
    s = waitForWindow(c, window, fields, followUp, std::max(0.0, std::min(kFollowUpTimeout, left)));
    return s.valid ? WriteResult::Done : WriteResult::Gone;
}

}  // namespace

WriteResult setMinimized(Connection* c, xcb_window_t window, bool minimized) {
    // Minimised: WM_STATE Iconic or _NET_WM_STATE_HIDDEN; carried out once
    // the window is iconic or unmapped (some managers keep it mapped and
    // say Iconic). Restored: Normal again and mapped.
    auto state = [minimized](const WindowSnapshot& w) { return w.minimized == minimized; };
    auto followUp = [minimized](const WindowSnapshot& w) {
        return minimized ? w.iconic || !w.viewable : w.viewable;
    };
    WindowSnapshot s = currentWindow(c, window, kState);
    if (!s.valid) return WriteResult::Gone;
    // Nothing to do as far as the monitor knows: the server confirms it (a
    // change another client made a moment ago may not have been reported).
    if (state(s) && followUp(s)) {
        s = c->snapshot(window, kState);
        if (!s.valid) return WriteResult::Gone;
        if (state(s) && followUp(s)) return WriteResult::Done;
    }
    // Iconic to Normal is done by mapping the window (ICCCM), with an
    // activation for the managers that wait for one.
    if (minimized) c->minimize(window);
    else c->restore(window, activeWindow(c));
    return waitForState(c, window, kState, state, followUp);
}

namespace {

// The frames windows had before this process put them in full screen:
// window managers restore that frame on leaving it.
std::mutex gFullScreenMutex;
std::map<xcb_window_t, Rect>& framesBeforeFullScreen() {
    static auto* m = new std::map<xcb_window_t, Rect>();
    return *m;
}

}  // namespace

WriteResult setFullScreen(Connection* c, xcb_window_t window, bool fullScreen) {
    const unsigned fields = kState | kGeometry;
    WindowSnapshot s = currentWindow(c, window, fields);
    if (!s.valid) return WriteResult::Gone;
    if (s.fullScreen == fullScreen) {
        s = c->snapshot(window, fields);  // the server confirms that nothing needs doing
        if (!s.valid) return WriteResult::Gone;
        if (s.fullScreen == fullScreen) return WriteResult::Done;
    }
    const Rect before = s.frame();
    std::optional<Rect> restored;
    {
        std::lock_guard<std::mutex> lock(gFullScreenMutex);
        auto it = framesBeforeFullScreen().find(window);
        if (fullScreen) {
            framesBeforeFullScreen()[window] = before;
        } else if (it != framesBeforeFullScreen().end()) {
            restored = it->second;
            framesBeforeFullScreen().erase(it);
        }
    }
    // Managers write the new state first and change the geometry after it
    // in several steps (decorations, then the frame); a write is done when
    // the frame has its end state: a monitor's rectangle on entering, the
    // frame from before on leaving (when this process saved it).
    const std::vector<Rect> monitors = fullScreen ? X11WindowsBackend(c).monitorRects() : std::vector<Rect>{};
    auto settled = [&](const WindowSnapshot& w) {
        if (w.fullScreen != fullScreen) return false;
        Rect f = w.frame();
        if (fullScreen)
            return monitors.empty() ? f != before : std::find(monitors.begin(), monitors.end(), f) != monitors.end();
        return restored ? f == *restored : f != before;
    };
    c->setState(window, fullScreen, c->ewmh()->_NET_WM_STATE_FULLSCREEN);
    WriteResult result = waitForState(
        c, window, fields, [&](const WindowSnapshot& w) { return w.fullScreen == fullScreen; }, settled);
    if (result == WriteResult::Refused && fullScreen) {
        std::lock_guard<std::mutex> lock(gFullScreenMutex);
        framesBeforeFullScreen().erase(window);
    }
    return result;
}

WriteResult activateWindow(Connection* c, xcb_window_t window) {
    const unsigned fields = kState | kGeometry | kType | kFocus;
    WindowSnapshot s = currentWindow(c, window, fields);
    if (!s.valid) return WriteResult::Gone;
    const xcb_window_t before = activeWindow(c);
    if (before == window && c->activeWindow() == window) return WriteResult::Done;  // as the server confirms
    c->activate(window, before);
    // No manager makes a window that takes no input the active one: it is
    // activated once the manager raised and mapped it.
    auto activated = [&] {
        return activeWindow(c) == window || (s.takesNoInput() && raisedAndMapped(clientsFrontToBack(c, fields), window));
    };
    bool gone = false;
    bool done = waitUntil(
        c,
        [&] {
            if (activated()) return true;
            s = currentWindow(c, window, fields);
            gone = !s.valid;
            return gone;
        },
        kWriteTimeout);
    if (gone) return WriteResult::Gone;
    if (done) return WriteResult::Done;
    return c->snapshot(window, 0).valid ? WriteResult::Refused : WriteResult::Gone;
}

WriteResult moveToCurrentDesktop(Connection* c, xcb_window_t window) {
    // As the server shows it now: the monitor's record may be a moment
    // behind a move another client just made.
    WindowSnapshot s = c->snapshot(window, kDesktop);
    if (!s.valid) return WriteResult::Gone;
    // A window without _NET_WM_DESKTOP reads as on every desktop.
    if (s.desktop == kAllDesktops) return WriteResult::Done;
    std::optional<uint32_t> current = c->currentDesktopIfAny();
    if (!current || s.desktop == *current) return WriteResult::Done;
    // Source 2: a pager, as for activation.
    c->sendRootMessage(window, c->ewmh()->_NET_WM_DESKTOP, *current, 2);
    const uint32_t wanted = *current;
    s = waitForWindow(c, window, kDesktop, [wanted](const WindowSnapshot& w) {
        return w.desktop == wanted || w.desktop == kAllDesktops;
    });
    if (!s.valid) return WriteResult::Gone;
    return s.desktop == wanted || s.desktop == kAllDesktops ? WriteResult::Done : WriteResult::Refused;
}

bool activateApplication(Connection* c, pid_t pid, bool allWindows) {
    xcb_window_t main = mainWindowOf(c, pid);
    if (allWindows) {
        // Back to front, so the main window ends on top.
        auto windows = applicationWindows(c, pid, kState);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (!it->minimized && it->id != main) activateWindow(c, it->id);
    }
    if (main && activateWindow(c, main) == WriteResult::Refused) return false;
    return processAlive(pid);
}

bool hideApplication(Connection* c, pid_t pid) {
    auto windows = applicationWindows(c, pid, kState);
    std::set<xcb_window_t> minimisedNow;
    bool refused = false;
    for (const auto& w : windows) {
        if (w.minimized) continue;
        WriteResult r = setMinimized(c, w.id, true);
        if (r == WriteResult::Done) minimisedNow.insert(w.id);
        refused = refused || r == WriteResult::Refused;
    }
    {
        std::lock_guard<std::mutex> lock(gHiddenMutex);
        hiddenByUs()[pid].insert(minimisedNow.begin(), minimisedNow.end());
    }
    return !refused && processAlive(pid);
}

bool unhideApplication(Connection* c, pid_t pid) {
    std::set<xcb_window_t> restore;
    {
        std::lock_guard<std::mutex> lock(gHiddenMutex);
        restore = std::move(hiddenByUs()[pid]);
        hiddenByUs().erase(pid);
    }
    auto windows = applicationWindows(c, pid, kState);
    bool refused = false;
    // Front to back, restoring back to front so the stacking order stays.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->minimized && (restore.count(it->id) || restore.empty()))
            refused = setMinimized(c, it->id, false) == WriteResult::Refused || refused;
    return !refused && processAlive(pid);
}

bool applicationHidden(Connection* c, pid_t pid) {
    auto windows = applicationWindows(c, pid, kState);
    if (windows.empty()) return false;
    return std::all_of(windows.begin(), windows.end(), [](const WindowSnapshot& w) { return w.minimized; });
}

}  // namespace platform::x11
