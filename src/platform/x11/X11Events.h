#pragma once
// The X server's events as the X11 backend uses them: one thread with a
// connection of its own that selects the root's property and structure
// changes, RandR's screen changes and the property and structure changes of
// every managed client, and keeps from them what the backend answers
// without asking the server: the managed clients and each one's state, the
// stacking of the root's children, the active window, the monitors and the
// work area. It turns the changes into desktop events (a window appeared in
// or left the client list, the active window changed, a window was
// minimised or restored, moved, resized or retitled, a watched process
// ended). It sleeps in poll() until the server or a watched process has
// something to say: nothing is polled on a timer.
//
// What an event names but does not carry (a property's new value, a map
// state) the event thread reads from the server, all windows of one batch
// of events in one round trip. What the monitor holds is as fresh as the
// events it has handled: a change another client made a moment ago may not
// be in it yet, as on every desktop whose window list follows notices.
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
#include <unordered_map>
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

// The children of the root, bottom to top, as the server's structure
// notices tell them: a window created or reparented to the root goes on
// top, a restacked one directly above its new sibling (or to the bottom), a
// circulated one to the top or the bottom. The order is the server's own
// (QueryTree's), whatever the window manager.
class StackingOrder {
public:
    void reset(std::vector<xcb_window_t> bottomToTop);
    void added(xcb_window_t window);  // created on, or reparented to, the root
    void removed(xcb_window_t window);
    // Placed directly above `sibling`, or at the bottom when it is 0. False
    // (and nothing changed) when the sibling is not a child as far as the
    // order knows: the order went astray and must be read again.
    bool restacked(xcb_window_t window, xcb_window_t sibling);
    void circulated(xcb_window_t window, bool toTop);
    const std::vector<xcb_window_t>& bottomToTop() const { return order_; }
    // Each child's place, 0 at the bottom.
    std::unordered_map<xcb_window_t, long> places() const;

private:
    std::vector<xcb_window_t> order_;
};

// What the monitor knows of one managed client.
struct ClientRecord {
    // Everything a snapshot reads. Its place on the root is kept as the
    // frame window's geometry and the client's place in it (below);
    // snapshot() puts them together.
    WindowSnapshot facts;
    // The frame window (the child of the root that holds the client) and its
    // geometry from the server's configure notices; frameChanges counts them.
    xcb_window_t frame = 0;
    int frameX = 0, frameY = 0, frameWidth = 0, frameHeight = 0, frameBorder = 0;
    uint64_t frameChanges = 0;
    // Where the client sits inside the frame window (its origin from the
    // frame window's), re-read whenever the client moves inside its parent.
    int offsetX = 0, offsetY = 0;
    int parentX = 0, parentY = 0;  // the client's place in its parent (last real configure)
    int movedX = 0, movedY = 0;    // the place the manager last announced (synthetic configure)
    // The manager's synthetic configure notices of the client, counted: the
    // answer ICCCM asks of it to a configure request, also to one it does
    // not carry out (with the geometry unchanged).
    uint64_t announcements = 0;

    // The client as a snapshot, its place on the root from its frame's.
    WindowSnapshot snapshot() const;
};

// The clients in front-to-back order: by their frames' places among the
// root's children (a client whose frame is not one of them at the back),
// clients in one frame in the order given.
std::vector<WindowSnapshot> frontToBack(const std::vector<ClientRecord>& clients, const StackingOrder& stacking);

class EventMonitor {
public:
    // The process-wide monitor, started on first use over the shared
    // connection; null when it cannot start (no display).
    static EventMonitor* shared();

    using Listener = std::function<void(const DesktopEvent&)>;
    int addListener(Listener listener);
    void removeListener(int token);

    // The managed clients as last seen, in the manager's own order.
    std::vector<ClientRecord> clients() const;
    // The managed clients front to back as the server stacks them.
    std::vector<WindowSnapshot> clientsFrontToBack() const;
    // One managed client as last seen; nothing when it is not managed.
    std::optional<ClientRecord> client(xcb_window_t window) const;
    std::optional<WindowSnapshot> window(xcb_window_t window) const;
    xcb_window_t activeWindow() const;
    pid_t activePid() const;  // the active window's owner; 0 when unknown or none
    // The monitors in root coordinates, in the order screens are listed,
    // and the current desktop's work area (nothing when the manager
    // publishes none).
    std::vector<Rect> monitors() const;
    std::optional<Rect> workArea() const;
    uint32_t currentDesktop() const;
    // Whether an EWMH window manager runs, as the manager's check window
    // last showed (followed through the root's and the check window's
    // notices); why not in `reason` when it does not.
    bool windowManagerPresent(std::string* reason) const;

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
    // Ends the event thread and waits for it; called as the process exits,
    // before the backend's tables and the listeners' objects are destroyed.
    void stop();
    void handle(xcb_generic_event_t* event, std::vector<DesktopEvent>* out);
    void handleConfigure(const xcb_configure_notify_event_t* e, bool synthetic, std::vector<DesktopEvent>* out);
    void handleStacking(xcb_generic_event_t* event);
    void refreshClientList(std::vector<DesktopEvent>* out);
    void refreshActive(std::vector<DesktopEvent>* out);
    void refreshLayout(bool monitors);
    void readStacking();
    // Asks the server whether a manager runs and follows the check window
    // it names (event thread, and once at start).
    void refreshManagerCheck();
    // Marks what the server must be asked about a client once the batch of
    // events at hand is handled: fields to read again, its frame (event
    // thread).
    void mark(xcb_window_t window, unsigned fields, bool frame);
    // Reads what the batch marked and reports the changes it finds.
    void refreshMarked(std::vector<DesktopEvent>* out);
    // Re-reads the frame window, its geometry and the client's place in it.
    void refreshFrames(const std::vector<xcb_window_t>& windows);
    // Selects the clients' property and structure notices, carried out by
    // the server when it returns.
    void select(const std::vector<xcb_window_t>& windows);
    // A child of the root went away: the clients it framed are marked (event thread).
    void leftTheRootLocked(xcb_window_t window);
    void emit(const std::vector<DesktopEvent>& events);
    bool allMinimizedLocked(pid_t pid) const;
    ClientRecord* findLocked(xcb_window_t window);

    Connection* requests_ = nullptr;
    xcb_connection_t* events_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientListStacking_ = 0, clientList_ = 0, activeAtom_ = 0, stateAtom_ = 0, netNameAtom_ = 0,
               extentsAtom_ = 0, wmStateAtom_ = 0, supportedAtom_ = 0, workAreaAtom_ = 0, currentDesktopAtom_ = 0,
               typeAtom_ = 0, desktopAtom_ = 0, allowedActionsAtom_ = 0, protocolsAtom_ = 0, pidAtom_ = 0,
               gtkIdAtom_ = 0, managerCheckAtom_ = 0;
    uint8_t randrEvent_ = 0;  // RandR's first event code; 0 without RandR
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    std::mutex refreshMutex_;  // one client-list refresh at a time
    mutable std::mutex mutex_;
    std::vector<ClientRecord> clients_;  // the manager's order
    StackingOrder stacking_;
    // Stacking notices the server sent before the order was read are in it already.
    uint32_t stackingRead_ = 0;
    bool stackingAstray_ = false;
    struct Marked {
        unsigned fields = 0;
        bool frame = false;
    };
    std::map<xcb_window_t, Marked> marked_;  // event thread
    bool monitorsChanged_ = false, workAreaChanged_ = false;  // event thread
    xcb_window_t active_ = 0;
    pid_t activePid_ = 0;
    std::vector<Rect> monitors_;
    std::optional<Rect> workArea_;
    uint32_t currentDesktop_ = 0;
    bool managerPresent_ = false;
    std::string managerReason_;
    xcb_window_t managerCheck_ = 0;  // the check window whose notices are followed (event thread)
    std::map<int, Listener> listeners_;
    int nextToken_ = 1;
    std::map<pid_t, int> pidfds_;  // watched processes
    std::set<pid_t> pendingWatch_;
    std::atomic<uint64_t> handled_{0};
};

}  // namespace platform::x11
