#pragma once
// The X server as the X11 backend sees it: one process-wide connection for
// requests (xcb is thread-safe, so any thread may use it), the atoms of the
// window manager's hints, and snapshots of client windows read with one
// pipelined round trip. Every reply is checked; a window that is gone shows
// as a snapshot that is not valid, never as an error that ends the program.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/geometry/Geometry.h"
#include "platform/x11/X11Xcb.h"

namespace platform::x11 {

// What a snapshot reads.
enum SnapshotField : unsigned {
    kPid = 1u << 0,
    kType = 1u << 1,
    kState = 1u << 2,     // _NET_WM_STATE and WM_STATE
    kTitle = 1u << 3,
    kGeometry = 1u << 4,  // client rectangle on the root, its border and the frame extents
    kMapState = 1u << 5,
    kDesktop = 1u << 6,
    kActions = 1u << 7,  // allowed actions and WM_PROTOCOLS
    kClass = 1u << 8,    // WM_CLASS and _GTK_APPLICATION_ID
    kSizeHints = 1u << 9,  // WM_NORMAL_HINTS: size limits, steps and gravity
    kFocus = 1u << 10,     // WM_HINTS' input flag and WM_TAKE_FOCUS in WM_PROTOCOLS
    kAll = 0x7ffu,
};

enum class WindowType { Normal, Dialog, Utility, Toolbar, Menu, Splash, Dock, Desktop, Notification, Other };

struct WindowSnapshot {
    xcb_window_t id = 0;
    bool valid = false;  // the window exists and answered every request
    pid_t pid = 0;       // 0: unknown
    WindowType type = WindowType::Normal;
    // WM_STATE Iconic or _NET_WM_STATE_HIDDEN, whether or not the manager
    // keeps the window mapped.
    bool minimized = false;
    bool iconic = false;      // WM_STATE Iconic
    bool hidden = false;      // _NET_WM_STATE_HIDDEN
    bool fullScreen = false;  // _NET_WM_STATE_FULLSCREEN
    bool maximizedVert = false;
    bool maximizedHorz = false;
    bool above = false;
    std::string title;
    // Client rectangle in root coordinates (inside its border), its border
    // width and the frame extents around it (none when the manager
    // publishes none).
    int clientX = 0, clientY = 0, clientWidth = 0, clientHeight = 0, border = 0;
    int extLeft = 0, extRight = 0, extTop = 0, extBottom = 0;
    bool hasExtents = false;
    bool viewable = false;
    uint32_t desktop = 0xFFFFFFFFu;
    bool closable = false;
    std::string wmInstance, wmClass, gtkApplicationId;
    int widthInc = 1, heightInc = 1, minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;
    uint32_t gravity = XCB_GRAVITY_NORTH_WEST;  // the client's win_gravity
    // ICCCM's focus models: the input hint (true when the client sets none)
    // and WM_TAKE_FOCUS.
    bool acceptsInput = true;
    bool takeFocus = false;

    // The frame's outer rectangle as EWMH defines it, top-left coordinates:
    // the client's rectangle with its border (ICCCM's reference) grown by
    // the frame extents. Never the frame window's own geometry, which under
    // some managers holds invisible borders.
    Rect frame() const {
        return Rect(clientX - border - extLeft, clientY - border - extTop,
                    clientWidth + 2 * border + extLeft + extRight, clientHeight + 2 * border + extTop + extBottom);
    }
    // The client size (without its border) that gives a frame of that size.
    Size clientSizeFor(const Size& frameSize) const {
        return Size{std::max(1.0, frameSize.width - extLeft - extRight - 2 * border),
                    std::max(1.0, frameSize.height - extTop - extBottom - 2 * border)};
    }
    // Normal and dialog windows: the ones an application's window list and
    // the layer-0 entries of the window list hold.
    bool isStandard() const { return type == WindowType::Normal || type == WindowType::Dialog; }
    // A window that never takes the keyboard focus (ICCCM's "no input"
    // model): a window manager raises it on request but never makes it the
    // active window.
    bool takesNoInput() const { return !acceptsInput && !takeFocus; }
};

// The atoms the backend names beyond EWMH's (those are the ewmh
// connection's), interned with them in one batch when the connection opens.
#define QY_X11_ATOMS(X) \
    X(WM_STATE) X(WM_PROTOCOLS) X(WM_DELETE_WINDOW) X(WM_TAKE_FOCUS) X(WM_CHANGE_STATE) X(_GTK_APPLICATION_ID) \
        X(COMPOUND_TEXT)
struct Atoms {
#define QY_X11_ATOM_FIELD(name) xcb_atom_t name = XCB_ATOM_NONE;
    QY_X11_ATOMS(QY_X11_ATOM_FIELD)
#undef QY_X11_ATOM_FIELD
};

class Connection {
public:
    // The process-wide connection; null until open() succeeded.
    static Connection* shared();
    // Opens the connection to $DISPLAY (once); null with the reason in *error.
    static Connection* open(std::string* error);

    xcb_connection_t* xcb() const { return c_; }
    xcb_ewmh_connection_t* ewmh() { return &ewmh_; }
    xcb_window_t root() const { return root_; }
    int screenNumber() const { return screenNumber_; }
    const std::string& displayName() const { return displayName_; }
    const Atoms& atoms() const { return atoms_; }

    // An EWMH window manager is running (its check window is valid and
    // names itself); otherwise the reason.
    bool windowManagerPresent(std::string* reason);

    // The managed clients, bottom to top as the server stacks them: the
    // root's children (QueryTree) mapped to the clients they hold, clients
    // in one frame ordered by _NET_CLIENT_LIST_STACKING, a hint only (some
    // managers never update it on a raise, others a step late). Nothing
    // when the manager lists no clients.
    std::optional<std::vector<xcb_window_t>> clientsBottomToTop();
    // The managed clients in the manager's own order (_NET_CLIENT_LIST_STACKING,
    // else _NET_CLIENT_LIST), for membership: the list the event monitor follows.
    std::optional<std::vector<xcb_window_t>> managedClients();
    // _NET_SUPPORTED lists the atom (read once, again after forgetSupported()).
    bool supports(xcb_atom_t atom);
    void forgetSupported();
    xcb_window_t activeWindow();
    uint32_t currentDesktop();
    std::optional<Rect> workArea();
    // The RandR monitors in root coordinates, the one at the root's origin
    // first (else RandR's primary, else RandR's first), then in RandR's
    // order; the root window alone where RandR lists none. Nothing when even
    // the root cannot be read.
    std::vector<Rect> monitors();
    // The server has the extension (checked once, see X11Xcb.h).
    bool has(Extension which) { return hasExtension(c_, which); }

    std::vector<WindowSnapshot> snapshots(const std::vector<xcb_window_t>& windows, unsigned fields);
    WindowSnapshot snapshot(xcb_window_t window, unsigned fields);
    // The window exists and is one of the managed clients.
    bool isManaged(xcb_window_t window);
    // _NET_WM_ICON, the largest image (ARGB).
    bool readIcon(xcb_window_t window, int* width, int* height, std::vector<uint32_t>* pixels);

    // Requests to the window manager (client messages on the root).
    bool sendRootMessage(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1 = 0, uint32_t d2 = 0,
                         uint32_t d3 = 0, uint32_t d4 = 0);
    // `current`: the active window as the caller knows it.
    bool activate(xcb_window_t window, xcb_window_t current);
    bool minimize(xcb_window_t window);
    // Iconic to Normal: the client's window mapped (ICCCM), then activated.
    bool restore(xcb_window_t window, xcb_window_t current);
    bool close(xcb_window_t window);
    bool setState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second = XCB_ATOM_NONE);
    // Places the window's EWMH frame at the rectangle: _NET_MOVERESIZE_WINDOW
    // with every field where the manager supports it, else a ConfigureWindow
    // of the client placed by its gravity (ICCCM). `s`: the window's
    // geometry and size hints as last read.
    bool moveResize(xcb_window_t window, const Rect& frame, const WindowSnapshot& s);
    // Asks the manager to publish the window's frame extents, where it can.
    void requestFrameExtents(xcb_window_t window);

    // A counter that the event thread advances on every configure or
    // property change it sees; writers wait on it for the server's answer.
    uint64_t changeSerial() const { return serial_.load(); }
    void noteChange();
    // Waits until the counter passes `seen` or the deadline; false on timeout.
    bool waitForChange(uint64_t seen, Seconds deadline);

    // Drops events and errors that reach the request connection (nobody
    // selects events on it, but the server sends some to every client).
    void drain();

    // The frame window (the child of the root that holds the client).
    xcb_window_t topLevelAncestor(xcb_window_t window);

private:
    Connection() = default;
    xcb_connection_t* c_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    xcb_window_t root_ = 0;
    int screenNumber_ = 0;
    std::string displayName_;
    Atoms atoms_;
    std::atomic<uint64_t> serial_{0};
    std::atomic<xcb_window_t> wmCheck_{0};  // the manager's check window as last confirmed
    std::mutex changeMutex_;
    std::mutex supportedMutex_;
    std::optional<std::vector<xcb_atom_t>> supported_;
};

// Reads a property as 32-bit items (nothing when absent or on an error).
std::optional<std::vector<uint32_t>> replyItems32(xcb_connection_t* c, xcb_get_property_cookie_t cookie);
std::optional<std::string> replyText(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                     xcb_atom_t* typeOut = nullptr);
// A client message of 32-bit items about a window (unused items zero).
xcb_client_message_event_t clientMessage32(xcb_window_t window, xcb_atom_t type,
                                           const std::array<uint32_t, 5>& data);
// Latin-1 bytes as UTF-8.
std::string latin1ToUtf8(const std::string& s);

}  // namespace platform::x11
