/*
 * Opens one xcb connection to the display and reads window state and sends window manager requests
 * through it. open() must succeed before shared() gives callers anything but null. Reads send
 * their requests in batches and collect the replies afterwards, so that many windows cost few
 * round trips. Writes mostly go out as client messages on the root, and their result tells only
 * that the bytes were flushed. A caller learns the outcome by waiting on the change counter, which
 * noteChange() advances, and then reading the window again.
 */
#include "platform/x11/X11Connection.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/foundation/Text.h"
#include "platform/x11/X11Text.h"

namespace platform::x11 {

namespace {

// Held for the whole of open(), so two threads that open at once end up with one connection.
std::mutex gOpenMutex;
// Read by shared() without the mutex, so it may hold only a connection that is completely set up.
std::atomic<Connection*> gShared{nullptr};
// Waiters and notifiers pair it with the connection's changeMutex_, which guards the step from
// checking the counter to sleeping.
ConditionVariable* changeCondition() {
    static auto* cv = new ConditionVariable();  // lives as long as the process
    return cv;
}

}  // namespace

// Nothing and an empty vector differ: nothing means the request failed or the property is absent
// or not 32-bit, an empty vector means it exists but gave no items. A property of another type
// than the one asked for also comes back without items, so callers test for both before they
// index.
std::optional<std::vector<uint32_t>> replyItems32(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    auto reply = x11::reply(c, xcb_get_property_reply, cookie);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
    auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes are 3 items.
    int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(data, data + std::max(n, 0));
}

// Returns the raw bytes, with embedded NULs kept and no change of encoding; the caller decodes
// them by the type. *typeOut is written only when text is returned.
std::optional<std::string> replyText(xcb_connection_t* c, xcb_get_property_cookie_t cookie, xcb_atom_t* typeOut) {
    auto reply = x11::reply(c, xcb_get_property_reply, cookie);
    if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 8) return std::nullopt;
    if (typeOut) *typeOut = reply->type;
    auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    int n = xcb_get_property_value_length(reply.get());
    return std::string(data, data + std::max(n, 0));
}

std::string latin1ToUtf8(const std::string& s) {
    std::string out;
    // Unsigned on purpose: as a signed char, a byte from 0x80 up would be negative and pass the
    // ASCII test below.
    for (unsigned char ch : s) {
        if (ch < 0x80) {
            out += static_cast<char>(ch);
        } else {
            // Two bytes hold any value from 0x80 to 0xFF. For example 0xE9 gives 0xC0 | 3 = 0xC3
            // and then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (ch >> 6));
            out += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return out;
}

Connection* Connection::shared() { return gShared.load(); }

Connection* Connection::open(std::string* error) {
    std::lock_guard<std::mutex> lock(gOpenMutex);
    // Checked under the mutex, so a caller that waited for another thread's open() gets that
    // thread's connection. *error stays as it was.
    if (auto* c = gShared.load()) return c;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        if (error) *error = "no X11 display is set (DISPLAY is empty)";
        return nullptr;
    }
    int screen = 0;
    xcb_connection_t* xc = xcb_connect(display, &screen);
    // xcb reports a failed connect through the connection's error state, and the failed connection
    // object still has to be released.
    if (!xc || xcb_connection_has_error(xc)) {
        if (xc) disconnect(xc);
        if (error) *error = std::string("cannot open the X11 display ") + display;
        return nullptr;
    }
    auto* conn = new Connection();  // lives as long as the process
    conn->c_ = xc;
    conn->screenNumber_ = screen;
    conn->displayName_ = display;
    const xcb_setup_t* setup = xcb_get_setup(xc);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // DISPLAY may name a screen: ":0.1" gives screen 1, one step along the list of roots.
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    conn->root_ = it.data->root;
    // EWMH's atoms and the table's in one batch: every request, then every reply.
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(xc, &conn->ewmh_);
#define QY_X11_ATOM_NAME(name) #name,
    // The names and the assignments below expand from the same list, so the order of the names is
    // the order in which the fields take their atoms. internAtoms() has to answer one atom per
    // name in that order.
    const std::vector<std::string> names = {QY_X11_ATOMS(QY_X11_ATOM_NAME)};
#undef QY_X11_ATOM_NAME
    const std::vector<xcb_atom_t> interned = internAtoms(xc, names);
    std::size_t next = 0;
#define QY_X11_ATOM_TAKE(name) conn->atoms_.name = interned[next++];
    QY_X11_ATOMS(QY_X11_ATOM_TAKE)
#undef QY_X11_ATOM_TAKE
    if (!cookies || !xcb_ewmh_init_atoms_replies(&conn->ewmh_, cookies, nullptr)) {
        // Nothing has been published yet, so this half-built connection still belongs to open()
        // alone and can be deleted. A later call starts afresh.
        disconnect(xc);
        delete conn;
        if (error) *error = std::string("cannot read the window manager's atoms on ") + display;
        return nullptr;
    }
    // Must come last: from here other threads use the root and the atoms without taking the mutex.
    gShared.store(conn);
    return conn;
}

// Succeeds only if the root names a check window, that window exists and its own property names it
// too. Each failure clears wmCheck_, so the next call starts without a guess.
bool Connection::windowManagerPresent(std::string* reason) {
    // The root names the manager's check window, which names itself. The
    // check window last seen is asked in the same round trip as the root;
    // only when the root names another one is that one asked after it.
    xcb_window_t guess = wmCheck_.load();
    auto rootCookie = xcb_get_property(c_, 0, root_, ewmh_._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
    std::optional<xcb_get_property_cookie_t> guessCookie;
    if (guess) guessCookie = xcb_get_property(c_, 0, guess, ewmh_._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
    // A check window's own property, and whether the window still exists
    // (a manager that ended leaves the root naming its check window).
    struct CheckReply {
        bool exists = false;
        std::optional<std::vector<uint32_t>> items;
    };
    auto readCheck = [&](xcb_get_property_cookie_t cookie) {
        CheckReply r;
        auto answer = x11::reply(c_, xcb_get_property_reply, cookie);
        // A null answer means the request failed, as it does for a destroyed window. A living
        // window without the property still answers, with type none, and leaves items empty.
        r.exists = answer != nullptr;
        if (answer && answer->type != XCB_ATOM_NONE && answer->format == 32) {
            auto* data = static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
            r.items = std::vector<uint32_t>(data, data + std::max(xcb_get_property_value_length(answer.get()) / 4, 0));
        }
        return r;
    };
    auto items = replyItems32(c_, rootCookie);
    CheckReply again;
    // Read even if the root turns out to name nothing, since the request is already out and its
    // reply would otherwise stay queued in xcb.
    if (guessCookie) again = readCheck(*guessCookie);
    if (!items || items->empty() || (*items)[0] == 0) {
        wmCheck_.store(0);
        if (reason) *reason = "no EWMH window manager runs on display " + displayName_;
        return false;
    }
    xcb_window_t check = (*items)[0];
    // The guess was wrong or there was none: what was read so far concerns another window and is
    // replaced.
    if (check != guess)
        again = readCheck(xcb_get_property(c_, 0, check, ewmh_._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1));
    if (!again.exists) {
        wmCheck_.store(0);
        if (reason) *reason = "no EWMH window manager runs on display " + displayName_;
        return false;
    }
    // The id left on the root can since have been given to an unrelated window, so existing is not
    // enough; the window has to name itself.
    if (!again.items || again.items->empty() || (*again.items)[0] != check) {
        wmCheck_.store(0);
        if (reason) *reason = "the window manager on display " + displayName_ + " does not follow EWMH";
        return false;
    }
    wmCheck_.store(check);
    return true;
}

// Asks for both lists at once and reads both replies, whichever is used. A stacking list that is
// present but empty still wins over _NET_CLIENT_LIST.
std::optional<std::vector<xcb_window_t>> Connection::managedClients() {
    auto stackingCookie =
        xcb_get_property(c_, 0, root_, ewmh_._NET_CLIENT_LIST_STACKING, XCB_ATOM_WINDOW, 0, 65536);
    auto listCookie = xcb_get_property(c_, 0, root_, ewmh_._NET_CLIENT_LIST, XCB_ATOM_WINDOW, 0, 65536);
    auto stacking = replyItems32(c_, stackingCookie);
    auto list = replyItems32(c_, listCookie);
    if (stacking) return stacking;
    if (list) return list;
    return std::nullopt;
}

// Climbs from each client to the child of the root that holds it, then sorts the clients by where
// that child stands among the root's children. Clients that vanish on the way are left out, so the
// result can be shorter than the manager's list.
std::optional<std::vector<xcb_window_t>> Connection::clientsBottomToTop() {
    // Sent before managedClients() waits for its replies, so that all three share a round trip.
    auto treeCookie = xcb_query_tree(c_, root_);
    auto clients = managedClients();
    auto tree = reply(c_, xcb_query_tree_reply, treeCookie);
    // Without the tree the manager's own order is the best there is; without clients the result is
    // nothing.
    if (!clients || !tree) return clients;
    // The child of the root that holds each client (its frame, or the client
    // itself), one round trip per level for all of them.
    const std::size_t n = clients->size();
    // at[i] is the window reached so far from client i, and top[i] stays 0 until the root's child
    // is found. For a client C in a frame F, the first level sets at to F and the second sets top
    // to F.
    std::vector<xcb_window_t> at(*clients), top(n, 0);
    // Indices of the clients still climbing; each level asks for these alone.
    std::vector<std::size_t> open(n);
    for (std::size_t i = 0; i < n; ++i) open[i] = i;
    // The limit keeps a changing or very deep tree from holding the loop. A client that has not
    // reached the root after 16 levels keeps top 0 and is dropped below.
    for (int depth = 0; depth < 16 && !open.empty(); ++depth) {
        std::vector<xcb_query_tree_cookie_t> cookies;
        cookies.reserve(open.size());
        for (std::size_t i : open) cookies.push_back(xcb_query_tree(c_, at[i]));
        std::vector<std::size_t> next;
        for (std::size_t k = 0; k < open.size(); ++k) {
            std::size_t i = open[k];
            auto up = reply(c_, xcb_query_tree_reply, cookies[k]);
            if (!up) continue;  // gone: left out
            if (up->parent == root_ || up->parent == XCB_WINDOW_NONE) {
                top[i] = at[i];
            } else {
                at[i] = up->parent;
                next.push_back(i);
            }
        }
        open = std::move(next);
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<std::pair<long, xcb_window_t>> order;  // (place among the root's children, client)
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!top[i]) continue;
        const xcb_window_t* found = std::find(children, children + count, top[i]);
        // A frame missing from the earlier tree reply, such as one made since, gets place -1 and
        // sorts below all others.
        order.emplace_back(found == children + count ? -1 : found - children, (*clients)[i]);
    }
    // Stable: clients that share a frame keep the manager's order.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<xcb_window_t> out;
    out.reserve(order.size());
    for (const auto& o : order) out.push_back(o.second);
    return out;
}

// The mutex stays held during the round trip, so callers that arrive meanwhile wait for the one
// reading instead of asking again. A list that was read, even an empty one, is kept until
// forgetSupported().
bool Connection::supports(xcb_atom_t atom) {
    std::lock_guard<std::mutex> lock(supportedMutex_);
    if (!supported_) {
        auto items =
            replyItems32(c_, xcb_get_property(c_, 0, root_, ewmh_._NET_SUPPORTED, XCB_ATOM_ATOM, 0, 4096));
        if (!items) return false;  // read again next time
        supported_ = std::move(items);
    }
    return std::find(supported_->begin(), supported_->end(), atom) != supported_->end();
}

// Needed when the root's list may have changed, as when another manager takes over; until then
// supports() answers from the old one.
void Connection::forgetSupported() {
    std::lock_guard<std::mutex> lock(supportedMutex_);
    supported_.reset();
}

// 0 stands both for no active window and for a property that cannot be read.
xcb_window_t Connection::activeWindow() {
    auto items = replyItems32(c_, xcb_get_property(c_, 0, root_, ewmh_._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW, 0, 1));
    return items && !items->empty() ? (*items)[0] : 0;
}

// Falls back to 0, which is also the first desktop's index, so a caller cannot tell the two apart.
uint32_t Connection::currentDesktop() {
    auto items = replyItems32(c_, xcb_get_property(c_, 0, root_, ewmh_._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL, 0, 1));
    return items && !items->empty() ? (*items)[0] : 0;
}

// The property holds four numbers per desktop: x, y, width, height. Desktop 2 needs at least 12
// items and starts at item 8.
std::optional<Rect> Connection::workArea() {
    auto items = replyItems32(c_, xcb_get_property(c_, 0, root_, ewmh_._NET_WORKAREA, XCB_ATOM_CARDINAL, 0, 1024));
    if (!items || items->size() < 4) return std::nullopt;
    std::size_t d = currentDesktop();
    // A manager may publish fewer areas than it has desktops; the first one then stands for the
    // rest.
    if (items->size() < (d + 1) * 4) d = 0;
    const uint32_t* r = items->data() + d * 4;
    // The position goes through int32_t so that a negative coordinate, sent as a large unsigned
    // number, comes out negative again.
    return Rect(static_cast<int32_t>(r[0]), static_cast<int32_t>(r[1]), r[2], r[3]);
}

std::vector<Rect> Connection::monitors() {
    std::vector<Rect> rects;
    // Both index rects, not RandR's list, because empty monitors are skipped. primary is the
    // monitor at the root's origin; flagged is the one RandR marks as primary.
    int primary = -1, flagged = -1;
    if (has(Extension::RandR)) {
        auto list = reply(c_, xcb_randr_get_monitors_reply, xcb_randr_get_monitors(c_, root_, 1));
        if (list) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(list.get()); it.rem;
                 xcb_randr_monitor_info_next(&it)) {
                const xcb_randr_monitor_info_t* m = it.data;
                if (m->width == 0 || m->height == 0) continue;
                if (m->x == 0 && m->y == 0 && primary < 0) primary = static_cast<int>(rects.size());
                if (m->primary && flagged < 0) flagged = static_cast<int>(rects.size());
                rects.emplace_back(m->x, m->y, m->width, m->height);
            }
        }
    }
    if (rects.empty()) {
        auto g = reply(c_, xcb_get_geometry_reply, xcb_get_geometry(c_, root_));
        if (!g) return {};
        rects.emplace_back(0, 0, g->width, g->height);
        return rects;
    }
    if (primary < 0) primary = flagged >= 0 ? flagged : 0;
    // A rotation keeps the others in RandR's order: with A, B, C and primary 2 the result is C, A,
    // B, where a swap would give C, B, A.
    std::rotate(rects.begin(), rects.begin() + primary, rects.begin() + primary + 1);
    return rects;
}

namespace {

// The pending requests for one window. Only the cookies of requested fields are filled in, so the
// reading loop in snapshots() has to test the same conditions as the sending loop.
struct Cookies {
    xcb_get_property_cookie_t pid{}, type{}, state{}, wmState{}, netName{}, name{}, extents{}, desktop{}, actions{},
        protocols{}, wmClass{}, gtkId{}, hints{}, wmHints{};
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t translate{};
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_res_query_client_ids_cookie_t res{};
};

// The first atom known here decides, since clients list their types by preference: an unknown atom
// followed by UTILITY gives Utility. A list of unknown atoms alone gives Other. Without any atoms
// a transient window counts as a dialog.
WindowType typeFromAtoms(xcb_ewmh_connection_t* e, const std::vector<uint32_t>& atoms, bool transient) {
    for (uint32_t a : atoms) {
        if (a == e->_NET_WM_WINDOW_TYPE_NORMAL) return WindowType::Normal;
        if (a == e->_NET_WM_WINDOW_TYPE_DIALOG) return WindowType::Dialog;
        if (a == e->_NET_WM_WINDOW_TYPE_UTILITY) return WindowType::Utility;
        if (a == e->_NET_WM_WINDOW_TYPE_TOOLBAR) return WindowType::Toolbar;
        if (a == e->_NET_WM_WINDOW_TYPE_MENU || a == e->_NET_WM_WINDOW_TYPE_DROPDOWN_MENU ||
            a == e->_NET_WM_WINDOW_TYPE_POPUP_MENU)
            return WindowType::Menu;
        if (a == e->_NET_WM_WINDOW_TYPE_SPLASH) return WindowType::Splash;
        if (a == e->_NET_WM_WINDOW_TYPE_DOCK) return WindowType::Dock;
        if (a == e->_NET_WM_WINDOW_TYPE_DESKTOP) return WindowType::Desktop;
        if (a == e->_NET_WM_WINDOW_TYPE_NOTIFICATION || a == e->_NET_WM_WINDOW_TYPE_TOOLTIP)
            return WindowType::Notification;
    }
    if (!atoms.empty()) return WindowType::Other;
    return transient ? WindowType::Dialog : WindowType::Normal;
}

}  // namespace

// Returns one snapshot per window in the order given, so a window that is gone keeps its place
// with valid false. Fields not asked for keep their defaults, which a caller cannot tell from
// values read.
std::vector<WindowSnapshot> Connection::snapshots(const std::vector<xcb_window_t>& windows, unsigned fields) {
    xcb_ewmh_connection_t* e = &ewmh_;
    const xcb_atom_t gtkAtom = atoms_._GTK_APPLICATION_ID, protocolsAtom = atoms_.WM_PROTOCOLS,
                     deleteAtom = atoms_.WM_DELETE_WINDOW, takeFocusAtom = atoms_.WM_TAKE_FOCUS,
                     wmStateAtom = atoms_.WM_STATE;
    // Two fields use WM_PROTOCOLS, but a reply can be collected only once, so it is requested once
    // and shared.
    const bool needProtocols = fields & (kActions | kFocus);
    // Without X-Resource the pid is _NET_WM_PID's alone.
    const bool askResources = (fields & kPid) && has(Extension::Resources);
    bool needType = fields & kType;
    std::vector<Cookies> cookies(windows.size());
    std::vector<xcb_get_property_cookie_t> transient(windows.size());
    // Every request first, then every reply: one round trip for the lot.
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_window_t w = windows[i];
        Cookies& k = cookies[i];
        // Asked whatever the fields are, because its reply tells whether the window exists.
        k.attributes = xcb_get_window_attributes(c_, w);
        if (fields & kPid) {
            k.pid = xcb_get_property(c_, 0, w, e->_NET_WM_PID, XCB_ATOM_CARDINAL, 0, 1);
            if (askResources) {
                xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
                k.res = xcb_res_query_client_ids(c_, 1, &spec);
            }
        }
        if (needType) {
            k.type = xcb_get_property(c_, 0, w, e->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 64);
            // Goes with the type, as it decides for windows that set no type.
            transient[i] = xcb_get_property(c_, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1);
        }
        if (fields & kState) {
            k.state = xcb_get_property(c_, 0, w, e->_NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
            // WM_STATE is a property whose type is the atom WM_STATE itself.
            k.wmState = xcb_get_property(c_, 0, w, wmStateAtom, wmStateAtom, 0, 2);
        }
        if (fields & kTitle) {
            // Any type is accepted because the type returned tells how the bytes are encoded.
            k.netName = xcb_get_property(c_, 0, w, e->_NET_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
            k.name = xcb_get_property(c_, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
        }
        if (fields & kGeometry) {
            k.geometry = xcb_get_geometry(c_, w);
            // Translating the client's own (0, 0) gives its place on the root through any frames
            // between; the geometry reply's x and y are relative to the parent and go unused.
            k.translate = xcb_translate_coordinates(c_, w, root_, 0, 0);
            k.extents = xcb_get_property(c_, 0, w, e->_NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL, 0, 4);
        }
        if (fields & kDesktop) k.desktop = xcb_get_property(c_, 0, w, e->_NET_WM_DESKTOP, XCB_ATOM_CARDINAL, 0, 1);
        if (fields & kActions) k.actions = xcb_get_property(c_, 0, w, e->_NET_WM_ALLOWED_ACTIONS, XCB_ATOM_ATOM, 0, 64);
        if (needProtocols) k.protocols = xcb_get_property(c_, 0, w, protocolsAtom, XCB_ATOM_ATOM, 0, 64);
        if (fields & kFocus) k.wmHints = xcb_get_property(c_, 0, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9);
        if (fields & kClass) {
            k.wmClass = xcb_get_property(c_, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024);
            k.gtkId = xcb_get_property(c_, 0, w, gtkAtom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
        }
        if (fields & kSizeHints)
            k.hints = xcb_get_property(c_, 0, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18);
    }
    std::vector<WindowSnapshot> out(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        WindowSnapshot& s = out[i];
        Cookies& k = cookies[i];
        s.id = windows[i];
        // Only the attributes and, if asked for, the geometry and its translation can clear this.
        // A missing property leaves the snapshot valid.
        bool ok = true;
        auto attrs = reply(c_, xcb_get_window_attributes_reply, k.attributes);
        if (!attrs) ok = false;
        if (attrs) s.viewable = attrs->map_state == XCB_MAP_STATE_VIEWABLE;
        if (fields & kPid) {
            // The server knows which process made the window (its local
            // client's pid); _NET_WM_PID is the client's own claim, which
            // any client can set to any process. The claim counts only
            // where the server has no answer (no X-Resource, a remote client).
            auto valid = [](uint32_t v) { return v > 0 && v <= static_cast<uint32_t>(INT_MAX); };
            // Collected even when the server's answer will win, so that no reply stays behind. The
            // valid() test keeps pids within 1 to INT_MAX, so 0 can stand for unknown and the cast
            // never turns negative.
            auto claimed = replyItems32(c_, k.pid);
            Reply<xcb_res_query_client_ids_reply_t> res;
            if (askResources) res = reply(c_, xcb_res_query_client_ids_reply, k.res);
            if (res) {
                auto it = xcb_res_query_client_ids_ids_iterator(res.get());
                for (; it.rem; xcb_res_client_id_value_next(&it)) {
                    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                        xcb_res_client_id_value_value_length(it.data) >= 1 &&
                        valid(*xcb_res_client_id_value_value(it.data))) {
                        s.pid = static_cast<pid_t>(*xcb_res_client_id_value_value(it.data));
                        break;
                    }
                }
            }
            if (s.pid == 0 && claimed && !claimed->empty() && valid((*claimed)[0])) s.pid = static_cast<pid_t>((*claimed)[0]);
        }
        if (needType) {
            auto types = replyItems32(c_, k.type);
            auto tr = replyItems32(c_, transient[i]);
            s.type = typeFromAtoms(e, types.value_or(std::vector<uint32_t>{}), tr && !tr->empty() && (*tr)[0] != 0);
        }
        if (fields & kState) {
            auto wmState = replyItems32(c_, k.wmState);
            s.iconic = wmState && !wmState->empty() && (*wmState)[0] == XCB_ICCCM_WM_STATE_ICONIC;
            s.minimized = s.iconic;
            for (uint32_t a : replyItems32(c_, k.state).value_or(std::vector<uint32_t>{})) {
                // Either source makes the window minimized. A window in WM_STATE Normal that is
                // marked hidden ends with minimized true and iconic false.
                if (a == e->_NET_WM_STATE_HIDDEN) s.hidden = s.minimized = true;
                if (a == e->_NET_WM_STATE_FULLSCREEN) s.fullScreen = true;
                if (a == e->_NET_WM_STATE_MAXIMIZED_VERT) s.maximizedVert = true;
                if (a == e->_NET_WM_STATE_MAXIMIZED_HORZ) s.maximizedHorz = true;
                if (a == e->_NET_WM_STATE_ABOVE) s.above = true;
            }
        }
        if (fields & kTitle) {
            // Each by its own type; _NET_WM_NAME where it holds text.
            auto textProperty = [&](xcb_get_property_cookie_t cookie) -> std::optional<TextProperty> {
                xcb_atom_t type = XCB_ATOM_NONE;
                auto bytes = replyText(c_, cookie, &type);
                if (!bytes) return std::nullopt;
                return TextProperty{textTypeOf(type, e->UTF8_STRING, atoms_.COMPOUND_TEXT), std::move(*bytes)};
            };
            // Both names are read before windowName() chooses, as both requests are already out.
            auto net = textProperty(k.netName);
            s.title = windowName(net, textProperty(k.name));
        }
        if (fields & kGeometry) {
            auto geometry = reply(c_, xcb_get_geometry_reply, k.geometry);
            auto tr = reply(c_, xcb_translate_coordinates_reply, k.translate);
            if (!geometry || !tr) ok = false;
            // Filled only when both replies came, so position and size are never a mix of read
            // values and defaults.
            if (geometry && tr) {
                s.clientX = tr->dst_x;
                s.clientY = tr->dst_y;
                s.clientWidth = geometry->width;
                s.clientHeight = geometry->height;
                s.border = geometry->border_width;
            }
            auto ext = replyItems32(c_, k.extents);
            // The order is left, right, top, bottom. With fewer than four items the extents stay 0
            // and hasExtents false.
            if (ext && ext->size() >= 4) {
                s.hasExtents = true;
                s.extLeft = static_cast<int>((*ext)[0]);
                s.extRight = static_cast<int>((*ext)[1]);
                s.extTop = static_cast<int>((*ext)[2]);
                s.extBottom = static_cast<int>((*ext)[3]);
            }
        }
        if (fields & kDesktop) {
            auto d = replyItems32(c_, k.desktop);
            // Otherwise the default 0xFFFFFFFF remains, the value EWMH uses for a window on all
            // desktops.
            if (d && !d->empty()) s.desktop = (*d)[0];
        }
        std::optional<std::vector<uint32_t>> protocols;
        if (needProtocols) protocols = replyItems32(c_, k.protocols);
        auto lists = [](const std::optional<std::vector<uint32_t>>& items, uint32_t a) {
            return items && std::find(items->begin(), items->end(), a) != items->end();
        };
        if (fields & kActions) {
            auto actions = replyItems32(c_, k.actions);
            // A published action list has the last word, even an empty one: without the close
            // action the window is not closable though it may list WM_DELETE_WINDOW. Only when
            // there is no list does the protocol decide.
            if (actions) s.closable = lists(actions, e->_NET_WM_ACTION_CLOSE);
            else s.closable = lists(protocols, deleteAtom);
        }
        if (fields & kFocus) {
            // Without the input hint a client takes input (ICCCM 4.1.7).
            auto hints = replyItems32(c_, k.wmHints);
            // Word 0 holds the flags and word 1 the input value, which counts only if its flag is
            // set.
            if (hints && hints->size() >= 2 && ((*hints)[0] & XCB_ICCCM_WM_HINT_INPUT)) s.acceptsInput = (*hints)[1] != 0;
            s.takeFocus = lists(protocols, takeFocusAtom);
        }
        if (fields & kClass) {
            auto cls = replyText(c_, k.wmClass);
            if (cls) {
                // WM_CLASS is two NUL-terminated strings: "term", NUL, "Term", NUL splits at index
                // 4 into instance "term" and class "Term". With no NUL the whole text is the
                // instance and the class stays empty.
                std::size_t nul = cls->find('\0');
                s.wmInstance = cleanText(latin1ToUtf8(cls->substr(0, nul)));
                if (nul != std::string::npos) {
                    std::string rest = cls->substr(nul + 1);
                    s.wmClass = cleanText(latin1ToUtf8(rest.substr(0, rest.find('\0'))));
                }
            }
            if (auto id = replyText(c_, k.gtkId)) s.gtkApplicationId = cleanText(*id);
        }
        if (fields & kSizeHints) {
            auto hints = replyItems32(c_, k.hints);
            // The indices below reach word 17, so a shorter property is ignored as a whole and the
            // defaults stay. Each group of words counts only if its flag in word 0 is set.
            if (hints && hints->size() >= 18) {
                const auto& h = *hints;
                uint32_t flags = h[0];
                if (flags & XCB_ICCCM_SIZE_HINT_P_MIN_SIZE) {
                    s.minWidth = static_cast<int>(h[5]);
                    s.minHeight = static_cast<int>(h[6]);
                }
                if (flags & XCB_ICCCM_SIZE_HINT_P_MAX_SIZE) {
                    s.maxWidth = static_cast<int>(h[7]);
                    s.maxHeight = static_cast<int>(h[8]);
                }
                if (flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC) {
                    // A step of 0 or less becomes 1, so the steps are always at least 1.
                    s.widthInc = std::max(1, static_cast<int>(h[9]));
                    s.heightInc = std::max(1, static_cast<int>(h[10]));
                }
                // A gravity outside the range from north-west to static is ignored and north-west
                // stays.
                if ((flags & XCB_ICCCM_SIZE_HINT_P_WIN_GRAVITY) && h[17] >= XCB_GRAVITY_NORTH_WEST &&
                    h[17] <= XCB_GRAVITY_STATIC)
                    s.gravity = h[17];
            }
        }
        s.valid = ok;
    }
    // Comes after the last reply, when events that arrived along with the replies are already in
    // xcb's queue.
    drain();
    return out;
}

WindowSnapshot Connection::snapshot(xcb_window_t window, unsigned fields) {
    // front() has an element because snapshots() returns an entry even for a window that is gone.
    return snapshots({window}, fields).front();
}

// Membership in the manager's list decides; with no list to read, no window counts as managed.
bool Connection::isManaged(xcb_window_t window) {
    auto clients = managedClients();
    if (!clients) return false;
    if (std::find(clients->begin(), clients->end(), window) == clients->end()) return false;
    return true;
}

// The property is a row of images, each a width, a height and then width times height pixels. A 16
// by 16 image takes 2 + 256 = 258 items, so the next starts 258 further on. The outputs are
// written only on success.
bool Connection::readIcon(xcb_window_t window, int* width, int* height, std::vector<uint32_t>* pixels) {
    auto items = replyItems32(c_, xcb_get_property(c_, 0, window, ewmh_._NET_WM_ICON, XCB_ATOM_CARDINAL, 0, 1u << 22));
    if (!items) return false;
    const auto& v = *items;
    // best equal to the size means that no image has been found.
    std::size_t best = v.size(), bestArea = 0;
    for (std::size_t i = 0; i + 2 <= v.size();) {
        // 64 bits wide, so the product of two 32-bit sizes cannot wrap and slip past the length
        // test below.
        uint64_t w = v[i], h = v[i + 1];
        // An empty or cut-off image ends the walk, since the start of the next can no longer be
        // known; images found before it still count.
        if (w == 0 || h == 0 || i + 2 + w * h > v.size()) break;
        // Strictly larger, so the first of several images of equal area wins.
        if (w * h > bestArea) {
            bestArea = w * h;
            best = i;
        }
        i += 2 + w * h;
    }
    if (best == v.size()) return false;
    *width = static_cast<int>(v[best]);
    *height = static_cast<int>(v[best + 1]);
    pixels->assign(v.begin() + best + 2, v.begin() + best + 2 + bestArea);
    return true;
}

xcb_client_message_event_t clientMessage32(xcb_window_t window, xcb_atom_t type,
                                           const std::array<uint32_t, 5>& data) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (std::size_t i = 0; i < data.size(); ++i) ev.data.data32[i] = data[i];
    return ev;
}

// True means that the request was flushed to the server, not that the manager obeyed. The window
// named in the event is the one to act on, while the event itself goes to the root, where the
// manager listens.
bool Connection::sendRootMessage(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2,
                                 uint32_t d3, uint32_t d4) {
    xcb_client_message_event_t ev = clientMessage32(window, type, {d0, d1, d2, d3, d4});
    // Unchecked: the root always exists and the window travels in the data,
    // so the server has nothing to refuse; what the manager makes of the
    // request shows in the window's properties and geometry.
    xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    return xcb_flush(c_) > 0;
}

bool Connection::activate(xcb_window_t window, xcb_window_t current) {
    // Source 2: a pager, which a window manager obeys without focus-stealing rules.
    return sendRootMessage(window, ewmh_._NET_ACTIVE_WINDOW, 2, XCB_CURRENT_TIME, current);
}

// Uses ICCCM's request to iconify; the manager then updates the states that snapshots() reads.
bool Connection::minimize(xcb_window_t window) {
    return sendRootMessage(window, atoms_.WM_CHANGE_STATE, XCB_ICCCM_WM_STATE_ICONIC);
}

// The time comes first here and the source (2, a pager) second, the reverse of activate().
bool Connection::close(xcb_window_t window) {
    return sendRootMessage(window, ewmh_._NET_CLOSE_WINDOW, XCB_CURRENT_TIME, 2);
}

// Two atoms fit in one request, so a window can be maximized both ways in a single step. The first
// word is 1 to add and 0 to remove, and the last is the source, 2 for a pager.
bool Connection::setState(xcb_window_t window, bool add, xcb_atom_t first, xcb_atom_t second) {
    return sendRootMessage(window, ewmh_._NET_WM_STATE, add ? 1 : 0, first, second, 2);
}

// The map request is only buffered here; the flush in activate() sends it ahead of the activation.
bool Connection::restore(xcb_window_t window, xcb_window_t current) {
    xcb_map_window(c_, window);
    return activate(window, current);
}

namespace {

// Where a gravity puts the reference point on a rectangle: 0, 1/2 or 1 of
// its width and height (ICCCM 4.1.2.3).
Point gravityFactors(uint32_t gravity) {
    switch (gravity) {
        case XCB_GRAVITY_NORTH: return {0.5, 0};
        case XCB_GRAVITY_NORTH_EAST: return {1, 0};
        case XCB_GRAVITY_WEST: return {0, 0.5};
        case XCB_GRAVITY_CENTER: return {0.5, 0.5};
        case XCB_GRAVITY_EAST: return {1, 0.5};
        case XCB_GRAVITY_SOUTH_WEST: return {0, 1};
        case XCB_GRAVITY_SOUTH: return {0.5, 1};
        case XCB_GRAVITY_SOUTH_EAST: return {1, 1};
        // North-west lands here, and so does any value not listed. moveResize() handles static
        // gravity before it calls this.
        default: return {0, 0};
    }
}

}  // namespace

// `frame` is the outer rectangle wanted, while both kinds of request carry the client's size. The
// extents, border and gravity in `s` must therefore be current, or the frame ends up off by the
// difference.
bool Connection::moveResize(xcb_window_t window, const Rect& frame, const WindowSnapshot& s) {
    const auto x = static_cast<int32_t>(std::lround(frame.origin.x));
    const auto y = static_cast<int32_t>(std::lround(frame.origin.y));
    // A frame of 800 by 600 with extents 4, 4, 24, 4 (left, right, top, bottom) and no border
    // leaves a client of 792 by 572.
    const Size client = s.clientSizeFor(frame.size);
    const auto w = static_cast<uint32_t>(std::lround(client.width));
    const auto h = static_cast<uint32_t>(std::lround(client.height));
    if (supports(ewmh_._NET_MOVERESIZE_WINDOW)) {
        // Every field, always: a manager may apply a request without a size
        // by keeping a size of its own (the frame's, say). North-west
        // gravity: x and y place the frame's outer top-left corner. Source 2:
        // a pager.
        const uint32_t d0 = XCB_GRAVITY_NORTH_WEST | (0xFu << 8) | (2u << 12);
        // Bits 8 to 11 of d0 say that x, y, width and height are all given: 1 | 0xF00 | 0x2000 =
        // 0x2F01. The casts keep the bits of a negative position, which the manager reads as
        // signed.
        return sendRootMessage(window, ewmh_._NET_MOVERESIZE_WINDOW, d0, static_cast<uint32_t>(x),
                               static_cast<uint32_t>(y), w, h);
    }
    // A configure request of the client (ICCCM 4.1.5): its position is the
    // one that, framed by the manager by the window's gravity, puts the frame
    // at the rectangle.
    int32_t cx = x, cy = y;
    // With static gravity the manager frames the client without moving it, so the request names
    // the client's own place: x 100 with a left extent of 4 gives 104.
    if (s.gravity == XCB_GRAVITY_STATIC) {
        cx = x + s.extLeft;
        cy = y + s.extTop;
    } else {
        const Point g = gravityFactors(s.gravity);
        // Cancels the shift the manager will make. With north-east gravity, x 100 and side extents
        // 4 and 4, the request says 108; the manager takes off 8 and the frame lands at 100.
        // Centre gravity would ask for 104.
        cx = x + static_cast<int32_t>(std::lround((s.extLeft + s.extRight) * g.x));
        cy = y + static_cast<int32_t>(std::lround((s.extTop + s.extBottom) * g.y));
    }
    // The values must follow the order of the mask's bits: x, y, width, height.
    const uint32_t values[] = {static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), w, h};
    xcb_configure_window(c_, window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    return xcb_flush(c_) > 0;
}

// The answer comes later as the window's _NET_FRAME_EXTENTS, so the caller has to read it again.
// Without the manager's support nothing is sent.
void Connection::requestFrameExtents(xcb_window_t window) {
    if (supports(ewmh_._NET_REQUEST_FRAME_EXTENTS)) sendRootMessage(window, ewmh_._NET_REQUEST_FRAME_EXTENTS, 0);
}

void Connection::noteChange() {
    {
        std::lock_guard<std::mutex> lock(changeMutex_);
        // Advanced under the mutex: otherwise a change could fall between a waiter's check and its
        // sleep, and the wake-up would be lost.
        serial_.fetch_add(1);
    }
    changeCondition()->notifyAll();
}

// Take `seen` from changeSerial() before sending the request. If the counter goes from 7 to 8
// before the wait starts, the test already holds and there is no sleep; a value taken too late
// would wait for a further change. The counter covers all windows, so the caller must still check
// its own.
bool Connection::waitForChange(uint64_t seen, Seconds deadline) {
    std::unique_lock<std::mutex> lock(changeMutex_);
    OutsideWork outside;
    return changeCondition()->waitUntil(lock, deadline, [&] { return serial_.load() != seen; });
}

// Takes only events that xcb has already queued and does not read from the socket, so it never
// waits. The Reply wrapper owns each event in turn.
void Connection::drain() {
    while (Reply<xcb_generic_event_t> ev{xcb_poll_for_queued_event(c_)}) noteIfError(ev.get());
    connectionOpen(c_, "the request connection");
}

// Costs one round trip per level, unlike the batched climb in clientsBottomToTop(). Gives 0 if a
// window on the way is gone, and the window itself if it already sits on the root. After 32 levels
// it returns the ancestor reached by then.
xcb_window_t Connection::topLevelAncestor(xcb_window_t window) {
    xcb_window_t w = window;
    for (int depth = 0; depth < 32; ++depth) {
        auto tree = reply(c_, xcb_query_tree_reply, xcb_query_tree(c_, w));
        if (!tree) return 0;
        if (tree->parent == root_ || tree->parent == 0) return w;
        w = tree->parent;
    }
    return w;
}

}  // namespace platform::x11
