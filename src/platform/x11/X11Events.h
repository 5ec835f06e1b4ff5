#pragma once
// The X server's events as the X11 backend uses them: one thread with a
// connection of its own that selects the root's property and structure
// changes and those of every managed client, and turns them into desktop
// events (a window appeared in or left the client list, the active window
// changed, a window was minimised or restored, moved, resized or retitled,
// a watched process ended). It sleeps in poll() until the server or a
// watched process has something to say: nothing is polled on a timer.
//
// Listeners run on the event thread and must return quickly (they queue
// work for their own threads).

#include <xcb/xcb.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "platform/x11/X11Connection.h"

namespace platform::x11 {

struct DesktopEvent {
    enum class Kind {
        WindowCreated,    // window joined the client list
        WindowDestroyed,  // window left the client list
        ActiveChanged,    // window: the new active one (0: none); pid, oldPid: owners
        Minimized,        // window became iconic (WM_STATE) or gained _NET_WM_STATE_HIDDEN
        Restored,         // window is neither any more
        ApplicationHidden,  // pid: its last standard window was minimised
        ApplicationShown,   // pid: one of its standard windows came back from that
        Moved,
        Resized,
        TitleChanged,
        ProcessExited,  // pid: a watched process ended
    };
    Kind kind = Kind::WindowCreated;
    xcb_window_t window = 0;
    pid_t pid = 0;
    pid_t oldPid = 0;
    bool standard = true;  // the window is a normal or dialog window
};

// What the monitor knows of one managed client.
struct ClientRecord {
    xcb_window_t id = 0;
    pid_t pid = 0;
    bool standard = true;
    bool minimized = false;  // WM_STATE Iconic or _NET_WM_STATE_HIDDEN
    bool hidden = false, iconic = false;  // the two, as last read
    int x = 0, y = 0, width = 0, height = 0;  // client rectangle (last configure)
    bool maximized = false;  // either way
    // The frame window (the child of the root that holds the client) and its
    // geometry from the server's configure notices; frameChanges counts them.
    xcb_window_t frame = 0;
    int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0, frameBorder = 0;
    uint64_t frameChanges = 0;
    // Where the client sits inside the frame window (its origin from the
    // frame window's), re-read whenever the client moves inside its parent.
    int offsetX = 0, offsetY = 0;
    int parentX = 0, parentY = 0;  // the client's place in its parent (last real configure)
    // _NET_FRAME_EXTENTS, the client's border and its size hints, re-read
    // when they change.
    int extLeft = 0, extRight = 0, extTop = 0, extBottom = 0, border = 0;
    int widthInc = 1, heightInc = 1, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    uint32_t gravity = XCB_GRAVITY_NORTH_WEST;
};

class EventMonitor {
public:
    // The process-wide monitor, started on first use over the shared
    // connection; null when it cannot start (no display).
    static EventMonitor* shared();

    using Listener = std::function<void(const DesktopEvent&)>;
    int addListener(Listener listener);
    void removeListener(int token);

    // Managed clients as last seen, bottom to top.
    std::vector<ClientRecord> clients() const;
    xcb_window_t activeWindow() const;
    // One managed client as last seen; nothing when it is not managed.
    std::optional<ClientRecord> client(xcb_window_t window) const;

    // Brings the client list up to date on the calling thread and reports
    // what changed, so that a window the caller just found on the server is
    // followed even when the event thread has not looked yet (its removal is
    // then reported too).
    void sync();

    // Reports ProcessExited for the pid when it ends (pidfd; once).
    void watchProcess(pid_t pid);

    // Events handled so far (tests and the benchmark wait on changes with
    // Connection::waitForChange; this is for diagnostics).
    uint64_t eventsHandled() const { return handled_.load(); }

private:
    EventMonitor() = default;
    bool start(Connection* requests, std::string* error);
    void run();
    void handle(xcb_generic_event_t* event, std::vector<DesktopEvent>* out);
    void refreshClientList(std::vector<DesktopEvent>* out);
    void refreshActive(std::vector<DesktopEvent>* out);
    // Re-reads _NET_WM_STATE (wmState: false) or WM_STATE (true).
    void refreshState(xcb_window_t window, bool wmState, std::vector<DesktopEvent>* out);
    // Re-reads the frame window, its geometry, the client's place in it, the
    // extents and the size hints.
    void refreshFrame(xcb_window_t window);
    void select(xcb_window_t window);
    void emit(const std::vector<DesktopEvent>& events);
    bool allMinimizedLocked(pid_t pid) const;

    Connection* requests_ = nullptr;
    xcb_connection_t* events_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientListStacking_ = 0, clientList_ = 0, activeAtom_ = 0, stateAtom_ = 0, hiddenAtom_ = 0,
               netNameAtom_ = 0, extentsAtom_ = 0, maxVertAtom_ = 0, maxHorzAtom_ = 0, wmStateAtom_ = 0,
               supportedAtom_ = 0;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;

    std::mutex refreshMutex_;  // one client-list refresh at a time
    mutable std::mutex mutex_;
    std::vector<ClientRecord> clients_;  // bottom to top
    xcb_window_t active_ = 0;
    pid_t activePid_ = 0;
    std::map<int, Listener> listeners_;
    int nextToken_ = 1;
    std::map<pid_t, int> pidfds_;  // watched processes
    std::set<pid_t> pendingWatch_;
    std::atomic<uint64_t> handled_{0};
};

}  // namespace platform::x11
