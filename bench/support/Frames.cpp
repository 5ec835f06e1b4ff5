/*
 * Reads and changes other programs' windows over an X connection that each Windows object opens
 * for itself. Reads go through ask(), which sends a window's six queries at once, and collect(),
 * which turns the replies into one Shown. Changes are client messages sent to the root for the
 * window manager to act on, and they wait in xcb's buffer until flush() or a later call that needs
 * a reply. FrameWatch runs the same ask and collect pair on a thread with a Windows of its own,
 * looking again after change notices until its targets match; its result is handed over under a
 * mutex.
 */
#include "support/Frames.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/Desktop.h"

namespace qybench {

namespace {

// Owns one xcb reply, which xcb allocates with malloc, so the destructor uses free. Copying is
// deleted because two owners would free the same block. The pointer is null when the request
// failed, so test it before using the arrow.
template <typename T>
struct Reply {
    T* p = nullptr;
    explicit Reply(T* reply) : p(reply) {}
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Waits for one round trip per name. The 0 for only_if_exists makes the server create an atom that
// nobody has used yet, so XCB_ATOM_NONE comes back only when the request itself fails.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    Reply r(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Callers fill this by position from the members of Windows, so the order of the fields matters.
struct Atoms {
    xcb_atom_t extents = 0, wmState = 0, netState = 0, hidden = 0;
};

// Cookies of the queries sent for one window. Each must be claimed by collect() on the connection
// that sent it.
struct Pending {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_geometry_cookie_t geometry;
    xcb_get_property_cookie_t extents, wmState, netState;
};

// Sends without waiting, so the queries of many windows can share one round trip. Property lengths
// count 32-bit units: 4 for the frame extents is 16 bytes, the size collect() checks for.
Pending ask(xcb_connection_t* c, xcb_window_t root, const Atoms& atoms, xcb_window_t w) {
    return Pending{xcb_get_window_attributes(c, w),
                   xcb_translate_coordinates(c, w, root, 0, 0),
                   xcb_get_geometry(c, w),
                   xcb_get_property(c, 0, w, atoms.extents, XCB_ATOM_CARDINAL, 0, 4),
                   xcb_get_property(c, 0, w, atoms.wmState, atoms.wmState, 0, 1),
                   xcb_get_property(c, 0, w, atoms.netState, XCB_ATOM_ATOM, 0, 64)};
}

// How a window shows: minimised (WM_STATE Iconic or _NET_WM_STATE_HIDDEN;
// some managers keep a minimised window mapped), else whether it is
// viewable, and its outer frame (client geometry and border plus the frame
// extents).
struct Shown {
    bool viewable = false, minimised = false;
    Frame frame;
};

// Returns false when the window's attributes, position or geometry cannot be had, as for a
// destroyed window; shown is then left untouched. Missing properties are no failure: without
// extents the frame is just the client and its border.
bool collect(xcb_connection_t* c, const Atoms& atoms, const Pending& p, Shown* shown) {
    // All six replies are claimed before the first return, since one left unclaimed would stay
    // stored in the connection.
    Reply attributes(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
    Reply origin(xcb_translate_coordinates_reply(c, p.origin, nullptr));
    Reply geometry(xcb_get_geometry_reply(c, p.geometry, nullptr));
    Reply extents(xcb_get_property_reply(c, p.extents, nullptr));
    Reply wmState(xcb_get_property_reply(c, p.wmState, nullptr));
    Reply netState(xcb_get_property_reply(c, p.netState, nullptr));
    if (!attributes || !origin || !geometry) return false;
    shown->viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // A property that is absent or of another type comes back with no value, so the length is
    // checked before the first word is read.
    shown->minimised = wmState && xcb_get_property_value_length(wmState.p) >= 4 &&
                       *static_cast<uint32_t*>(xcb_get_property_value(wmState.p)) == 3;  // IconicState
    if (netState) {
        auto* state = static_cast<xcb_atom_t*>(xcb_get_property_value(netState.p));
        // The length is in bytes and an atom takes 4. This loop can only set minimised, so an
        // iconic WM_STATE found above stands.
        for (int i = 0; i < xcb_get_property_value_length(netState.p) / 4; ++i)
            if (state[i] == atoms.hidden) shown->minimised = true;
    }
    uint32_t left = 0, right = 0, top = 0, bottom = 0;
    if (extents && xcb_get_property_value_length(extents.p) >= 16) {
        auto* e = static_cast<uint32_t*>(xcb_get_property_value(extents.p));
        left = e[0], right = e[1], top = e[2], bottom = e[3];
    }
    // The translated origin lies inside the border, so border and extents are both taken off. With
    // origin 100,120, size 640x480, border 1 and extents 2, 2, 24, 4 (left, right, top, bottom)
    // the frame is 97,95 646x510.
    const int border = geometry->border_width;
    shown->frame = Frame{origin->dst_x - border - int(left), origin->dst_y - border - int(top),
                         geometry->width + 2 * border + int(left + right),
                         geometry->height + 2 * border + int(top + bottom)};
    return true;
}

// Words a target as wanted: no frame means that the window should be minimised.
std::string describe(xcb_window_t window, const std::optional<Frame>& frame) {
    if (!frame) return "window 0x" + format("%x", window) + " minimised";
    return format("window 0x%x at %d,%d %dx%d", window, frame->x, frame->y, frame->width, frame->height);
}

}  // namespace

Windows::Windows() {
    c_ = xcb_connect(nullptr, nullptr);
    // On failure the root and the atoms stay 0, and connected() tells callers so.
    if (xcb_connection_has_error(c_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    clientList_ = intern(c_, "_NET_CLIENT_LIST");
    extents_ = intern(c_, "_NET_FRAME_EXTENTS");
    moveResize_ = intern(c_, "_NET_MOVERESIZE_WINDOW");
    wmState_ = intern(c_, "WM_STATE");
    netState_ = intern(c_, "_NET_WM_STATE");
    hidden_ = intern(c_, "_NET_WM_STATE_HIDDEN");
    changeState_ = intern(c_, "WM_CHANGE_STATE");
    active_ = intern(c_, "_NET_ACTIVE_WINDOW");
}

Windows::~Windows() {
    // xcb_connect gives a connection object even when it fails, and that too must be released
    // here.
    if (c_) xcb_disconnect(c_);
}

bool Windows::connected() const { return c_ && !xcb_connection_has_error(c_); }

// Asks the server which process owns the connection behind each window, rather than reading a
// property the program sets itself. All queries go out before the first reply is read, so 30
// windows cost about one round trip, not 30.
std::vector<xcb_window_t> Windows::clientsOf(pid_t pid) {
    std::vector<xcb_window_t> found;
    if (!connected()) return found;
    Reply list(xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 4096), nullptr));
    if (!list) return found;
    auto* windows = static_cast<xcb_window_t*>(xcb_get_property_value(list.p));
    int count = xcb_get_property_value_length(list.p) / 4;
    std::vector<xcb_res_query_client_ids_cookie_t> cookies;
    for (int i = 0; i < count; ++i) {
        xcb_res_client_id_spec_t spec{windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        cookies.push_back(xcb_res_query_client_ids(c_, 1, &spec));
    }
    for (int i = 0; i < count; ++i) {
        Reply ids(xcb_res_query_client_ids_reply(c_, cookies[std::size_t(i)], nullptr));
        // A window that closed after the list was read has no answer and is passed over.
        if (!ids) continue;
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.p); it.rem; xcb_res_client_id_value_next(&it)) {
            if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || it.data->length < 4) continue;
            if (pid_t(*xcb_res_client_id_value_value(it.data)) == pid) found.push_back(windows[i]);
        }
    }
    return found;
}

// Looks every 20 ms. Extents are demanded as well as visibility because frame() would otherwise
// count them as zero and give the client area alone. A timeout of zero or less returns 0 without a
// look.
xcb_window_t Windows::waitForClient(pid_t pid, double timeout) {
    const double deadline = now() + timeout;
    while (now() < deadline) {
        for (xcb_window_t w : clientsOf(pid)) {
            Reply extents(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, extents_, XCB_ATOM_CARDINAL, 0, 4),
                                                 nullptr));
            if (viewable(w) && extents && xcb_get_property_value_length(extents.p) >= 16) return w;
        }
        usleep(20000);
    }
    return 0;
}

std::optional<Frame> Windows::frame(xcb_window_t window) {
    Shown shown;
    const Atoms atoms{extents_, wmState_, netState_, hidden_};
    if (!connected() || !collect(c_, atoms, ask(c_, root_, atoms, window), &shown)) return std::nullopt;
    return shown.frame;
}

bool Windows::minimised(xcb_window_t window) {
    Shown shown;
    const Atoms atoms{extents_, wmState_, netState_, hidden_};
    return connected() && collect(c_, atoms, ask(c_, root_, atoms, window), &shown) && shown.minimised;
}

bool Windows::viewable(xcb_window_t window) {
    // A destroyed window yields an error in place of a reply, which ends as false.
    Reply attributes(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// The flags say that only x and y are given, so the zeroed width and height are ignored.
// North-west gravity makes x and y the corner of the outer frame, the same corner frame() reports.
void Windows::move(xcb_window_t window, int x, int y) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = moveResize_;
    // North-west gravity, x and y given, from a pager-like tool.
    ev.data.data32[0] = XCB_GRAVITY_NORTH_WEST | (1u << 8) | (1u << 9) | (2u << 12);
    // A negative coordinate travels as its 32-bit pattern: -10 becomes 0xfffffff6.
    ev.data.data32[1] = uint32_t(x);
    ev.data.data32[2] = uint32_t(y);
    // This event mask is what brings the message to the window manager, which holds substructure
    // redirection on the root.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

void Windows::minimise(xcb_window_t window) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = changeState_;
    ev.data.data32[0] = 3;  // IconicState
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

void Windows::activate(xcb_window_t window) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = active_;
    ev.data.data32[0] = 2;  // from a pager-like tool
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
}

xcb_window_t Windows::activeWindow() {
    if (!connected()) return 0;
    Reply reply(xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, active_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    // An unset property has length 0 and counts as no active window.
    if (!reply || xcb_get_property_value_length(reply.p) < 4) return 0;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.p));
}

// Looks the keysym up in the keyboard mapping and uses the first key that carries it. Modifiers
// are not added: a capital letter needs Shift pressed by a call of its own. True means the event
// was queued, not that it has arrived.
bool Windows::key(uint32_t keysym, bool press) {
    if (!connected()) return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
    if (!symbols) return false;
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    // 0 is no valid keycode, so it marks a keysym that no key carries.
    if (!code) return false;
    xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    return true;
}

void Windows::flush() {
    if (connected()) xcb_flush(c_);
}

// ---- FrameWatch ------------------------------------------------------------------

struct FrameWatch::Impl {
    std::vector<Target> targets;
    Windows windows;
    std::thread thread;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<double> placedAt;
    bool ended = false;
    std::string off;  // the first window not as it should be, at the last look

    // Queries all targets together, then judges them in list order and keeps the text for the
    // first that is off. An empty text is the success result, so an empty list counts as placed.
    bool allPlaced() {
        xcb_connection_t* c = windows.c_;
        const Atoms atoms{windows.extents_, windows.wmState_, windows.netState_, windows.hidden_};
        std::vector<Pending> pending;
        for (const Target& t : targets) pending.push_back(ask(c, windows.root_, atoms, t.window));
        std::string first;
        for (std::size_t i = 0; i < targets.size(); ++i) {
            Shown shown;
            const std::optional<Frame>& want = targets[i].frame;
            const bool ok = collect(c, atoms, pending[i], &shown);
            const bool as = ok && (want ? shown.viewable && !shown.minimised && shown.frame == *want : shown.minimised);
            // Later targets are still collected after a mismatch, because their replies must be
            // claimed.
            if (as || !first.empty()) continue;
            first = describe(targets[i].window, want) + " wanted; ";
            if (!ok) first += "it is gone";
            else
                first += format("it is %s%s at %d,%d %dx%d", shown.viewable ? "viewable" : "not viewable",
                                shown.minimised ? " and minimised" : "", shown.frame.x, shown.frame.y,
                                shown.frame.width, shown.frame.height);
        }
        // Locked only for the store, so unplaced() does not wait for the server.
        std::lock_guard lock(mutex);
        off = first;
        return first.empty();
    }

    void run() {
        xcb_connection_t* c = windows.c_;
        // A client inside a frame gets no real configure notice when only the frame moves; the
        // root's substructure notices report that move. Event masks are kept per connection, so
        // the window manager's own selection is unaffected.
        uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, windows.root_, XCB_CW_EVENT_MASK, &rootMask);
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
        for (const Target& t : targets) xcb_change_window_attributes(c, t.window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        bool placed = allPlaced();
        const int fd = xcb_get_file_descriptor(c);
        while (!placed && !stop && !xcb_connection_has_error(c)) {
            bool any = false;
            // Empties the queue before looking, so a burst of 30 notices costs one look. It must
            // also come before poll(): reading replies can pull events into xcb's queue, where the
            // descriptor no longer shows them.
            while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
                any = true;
                std::free(e);
            }
            if (!any) {
                pollfd p{fd, POLLIN, 0};
                // The 20 ms limit lets the thread see stop on a quiet desktop.
                poll(&p, 1, 20);
                continue;
            }
            placed = allPlaced();
        }
        std::lock_guard lock(mutex);
        if (placed) placedAt = now();
        // Also set when the watch was stopped or the connection broke; placedAt then stays empty,
        // which tells the cases apart.
        ended = true;
        changed.notify_all();
    }
};

FrameWatch::FrameWatch(std::vector<Target> targets) : impl_(new Impl) {
    impl_->targets = std::move(targets);
    if (!impl_->windows.connected()) {
        // No thread exists yet, so no lock is needed. Waiters return at once with nothing.
        impl_->ended = true;
        return;
    }
    // The thread looks once after selecting the notices, so a change made
    // before that is seen by the look and one made after by a notice.
    impl_->thread = std::thread([this] { impl_->run(); });
}

FrameWatch::~FrameWatch() {
    impl_->stop = true;
    // The thread uses impl_, so it must have finished before the delete. It was never started if
    // there was no connection.
    if (impl_->thread.joinable()) impl_->thread.join();
    delete impl_;
}

std::optional<double> FrameWatch::waitUntilPlaced(double timeout) {
    std::unique_lock lock(impl_->mutex);
    // Testing ended covers a watch that finished before this call. After a timeout the thread goes
    // on watching, so a further call can still succeed.
    impl_->changed.wait_for(lock, std::chrono::duration<double>(timeout), [&] { return impl_->ended; });
    return impl_->placedAt;
}

std::string FrameWatch::unplaced() {
    std::lock_guard lock(impl_->mutex);
    // Also empty before the first look is over.
    return impl_->off;
}

}  // namespace qybench
