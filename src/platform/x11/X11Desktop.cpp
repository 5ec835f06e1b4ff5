#include "platform/x11/X11Desktop.h"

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

xcb_window_t mainWindowOf(Connection* c, pid_t pid) {
    auto windows = applicationWindows(c, pid, kState);
    xcb_window_t active = c->activeWindow();
    for (const auto& w : windows)
        if (w.id == active) return active;
    for (const auto& w : windows)
        if (!w.minimized) return w.id;
    return 0;
}

WindowSnapshot waitForWindow(Connection* c, xcb_window_t window, unsigned fields,
                             const std::function<bool(const WindowSnapshot&)>& done, double timeout) {
    WindowSnapshot last;
    waitUntil(
        c,
        [&] {
            last = c->snapshot(window, fields);
            return !last.valid || done(last);
        },
        timeout);
    return last;
}

bool setFrame(Connection* c, xcb_window_t window, std::optional<Point> position, std::optional<Size> size,
              const WindowSnapshot* known) {
    const unsigned fields = kGeometry | kState | kSizeHints;
    WindowSnapshot s = known ? *known : c->snapshot(window, fields);
    if (!s.valid) return false;
    if (s.maximizedHorz || s.maximizedVert) {
        c->setState(window, false, c->ewmh()->_NET_WM_STATE_MAXIMIZED_VERT, c->ewmh()->_NET_WM_STATE_MAXIMIZED_HORZ);
        s = waitForWindow(c, window, fields, [](const WindowSnapshot& w) { return !w.maximizedHorz && !w.maximizedVert; });
        if (!s.valid) return false;
    }
    std::optional<Size> client;
    if (size)
        client = Size{std::max(1.0, size->width - s.extLeft - s.extRight),
                      std::max(1.0, size->height - s.extTop - s.extBottom)};
    auto done = [&](const WindowSnapshot& w) {
        Rect f = w.frame();
        bool posOk = !position || (f.origin.x == std::lround(position->x) && f.origin.y == std::lround(position->y));
        bool sizeOk = !client || (sizeClose(w.clientWidth, client->width, w.widthInc, w.minWidth, w.maxWidth) &&
                                  sizeClose(w.clientHeight, client->height, w.heightInc, w.minHeight, w.maxHeight));
        return posOk && sizeOk;
    };
    if (done(s)) return true;
    // Wait for the server's notice first and read only then: the window
    // cannot have moved before the manager handled the request.
    uint64_t seen = c->changeSerial();
    c->moveResize(window, position, client);
    Seconds deadline = Clock::now() + kWriteTimeout;
    for (;;) {
        bool changed = c->waitForChange(seen, deadline);
        seen = c->changeSerial();
        s = c->snapshot(window, fields);
        if (!s.valid) return false;
        if (done(s) || !changed) return true;
    }
}

// Window managers write the new state before they carry it out (unmap the
// frame, move and resize it); a write waits for that too, briefly.
constexpr double kFollowUpTimeout = 0.25;

bool setMinimized(Connection* c, xcb_window_t window, bool minimized) {
    WindowSnapshot s = c->snapshot(window, kState);
    if (!s.valid) return false;
    if (s.minimized == minimized && s.viewable != minimized) return true;
    if (minimized) c->minimize(window);
    else c->activate(window);
    s = waitForWindow(c, window, kState, [&](const WindowSnapshot& w) { return w.minimized == minimized; });
    if (!s.valid) return false;
    s = waitForWindow(c, window, kState, [&](const WindowSnapshot& w) { return w.viewable != minimized; },
                      kFollowUpTimeout);
    return s.valid;
}

bool setFullScreen(Connection* c, xcb_window_t window, bool fullScreen) {
    WindowSnapshot s = c->snapshot(window, kState | kGeometry);
    if (!s.valid) return false;
    if (s.fullScreen == fullScreen) return true;
    const Rect before = s.frame();
    c->setState(window, fullScreen, c->ewmh()->_NET_WM_STATE_FULLSCREEN);
    s = waitForWindow(c, window, kState | kGeometry, [&](const WindowSnapshot& w) { return w.fullScreen == fullScreen; });
    if (!s.valid) return false;
    s = waitForWindow(c, window, kState | kGeometry, [&](const WindowSnapshot& w) { return w.frame() != before; },
                      kFollowUpTimeout);
    return s.valid;
}

bool activateWindow(Connection* c, xcb_window_t window) {
    if (!c->snapshot(window, 0).valid) return false;
    if (c->activeWindow() == window) return true;
    c->activate(window);
    waitUntil(c, [&] { return c->activeWindow() == window || !c->snapshot(window, 0).valid; }, kWriteTimeout);
    return c->snapshot(window, 0).valid;
}

bool activateApplication(Connection* c, pid_t pid, bool allWindows) {
    auto windows = applicationWindows(c, pid, kState);
    if (allWindows) {
        // Back to front, so the main window ends on top.
        xcb_window_t main = mainWindowOf(c, pid);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (!it->minimized && it->id != main) activateWindow(c, it->id);
        if (main) return activateWindow(c, main);
        return processAlive(pid);
    }
    xcb_window_t main = mainWindowOf(c, pid);
    if (main) return activateWindow(c, main);
    return processAlive(pid);
}

bool hideApplication(Connection* c, pid_t pid) {
    auto windows = applicationWindows(c, pid, kState);
    std::set<xcb_window_t> minimisedNow;
    for (const auto& w : windows) {
        if (w.minimized) continue;
        if (setMinimized(c, w.id, true)) minimisedNow.insert(w.id);
    }
    std::lock_guard<std::mutex> lock(gHiddenMutex);
    hiddenByUs()[pid].insert(minimisedNow.begin(), minimisedNow.end());
    return processAlive(pid);
}

bool unhideApplication(Connection* c, pid_t pid) {
    std::set<xcb_window_t> restore;
    {
        std::lock_guard<std::mutex> lock(gHiddenMutex);
        restore = std::move(hiddenByUs()[pid]);
        hiddenByUs().erase(pid);
    }
    auto windows = applicationWindows(c, pid, kState);
    // Front to back, restoring back to front so the stacking order stays.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if (it->minimized && (restore.count(it->id) || restore.empty())) setMinimized(c, it->id, false);
    return processAlive(pid);
}

bool applicationHidden(Connection* c, pid_t pid) {
    auto windows = applicationWindows(c, pid, kState);
    if (windows.empty()) return false;
    return std::all_of(windows.begin(), windows.end(), [](const WindowSnapshot& w) { return w.minimized; });
}

}  // namespace platform::x11
