/*
 * Follows the desktop's windows on an event connection of its own and keeps records of them that
 * other threads can read without asking the server. One thread takes the events, notes in marked_
 * which windows and fields they touch, reads those again together at the end of the batch, and
 * only then passes the resulting desktop events to listeners. Window details are read over the
 * shared request connection. mutex_ guards the records and is released before the server is asked
 * or a listener is called. The same thread reports the exit of watched processes.
 */
#include "platform/x11/X11Events.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::x11 {

namespace {

// Guards the two variables below, so that threads asking for the monitor at the same moment get
// the same one.
std::mutex gMonitorMutex;
EventMonitor* gMonitor = nullptr;
// Set after a failed start, so that later calls return null at once instead of trying to connect
// each time.
bool gMonitorFailed = false;

// Returns a descriptor that poll reports as readable once the process has ended, or -1. Where the
// system headers lack the call, the failure looks like that of a kernel without it.
int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// A notice the server sent before the request of that sequence number was
// carried out (sequence numbers wrap around).
bool before(uint32_t sequence, uint32_t request) { return static_cast<int32_t>(sequence - request) < 0; }

// The fields of `from` that `fields` names, into `into`. The map state is
// part of every read.
void copyFields(WindowSnapshot* into, const WindowSnapshot& from, unsigned fields) {
    // Nothing but the map state is copied without its flag: a snapshot read with fewer fields
    // holds defaults in the others, and copying these would wipe good values from the record.
    into->viewable = from.viewable;
    if (fields & kPid) into->pid = from.pid;
    if (fields & kType) into->type = from.type;
    if (fields & kState) {
        into->minimized = from.minimized;
        into->iconic = from.iconic;
        into->hidden = from.hidden;
        into->fullScreen = from.fullScreen;
        into->maximizedVert = from.maximizedVert;
        into->maximizedHorz = from.maximizedHorz;
        into->above = from.above;
    }
    if (fields & kTitle) into->title = from.title;
    if (fields & kGeometry) {
        into->clientX = from.clientX;
        into->clientY = from.clientY;
        into->clientWidth = from.clientWidth;
        into->clientHeight = from.clientHeight;
        into->border = from.border;
        into->extLeft = from.extLeft;
        into->extRight = from.extRight;
        into->extTop = from.extTop;
        into->extBottom = from.extBottom;
        into->hasExtents = from.hasExtents;
    }
    if (fields & kDesktop) into->desktop = from.desktop;
    if (fields & kActions) into->closable = from.closable;
    if (fields & kClass) {
        into->wmInstance = from.wmInstance;
        into->wmClass = from.wmClass;
        into->gtkApplicationId = from.gtkApplicationId;
    }
    if (fields & kSizeHints) {
        into->widthInc = from.widthInc;
        into->heightInc = from.heightInc;
        into->minWidth = from.minWidth;
        into->minHeight = from.minHeight;
        into->maxWidth = from.maxWidth;
        into->maxHeight = from.maxHeight;
        into->gravity = from.gravity;
    }
    if (fields & kFocus) {
        into->acceptsInput = from.acceptsInput;
        into->takeFocus = from.takeFocus;
    }
}

// The frame window of a client, its geometry and the client's place in it,
// asked for together; the replies are taken by takeFrameReplies.
struct FrameCookies {
    // Stays 0 when no top-level ancestor was found; takeFrameReplies then reports the read as
    // failed.
    xcb_window_t frame = 0;
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t inFrame{};
};

FrameCookies askFrame(Connection* c, xcb_window_t client) {
    FrameCookies k;
    k.frame = c->topLevelAncestor(client);
    // The client stands in for a missing frame, so that both requests are valid and both cookies
    // have a reply to collect. k.frame itself keeps its 0.
    xcb_window_t frame = k.frame ? k.frame : client;
    k.geometry = xcb_get_geometry(c->xcb(), frame);
    k.inFrame = xcb_translate_coordinates(c->xcb(), client, frame, 0, 0);
    return k;
}

// A frame window, its geometry and the client's origin in it, as read.
struct FrameRead {
    bool ok = false;  // false: the client is gone, or between frames
    xcb_window_t frame = 0;
    int x = 0, y = 0, width = 0, height = 0, border = 0, offsetX = 0, offsetY = 0;
};

FrameRead takeFrameReplies(Connection* c, const FrameCookies& k) {
    // Both replies are taken before either is judged, so none is left waiting in xcb when the
    // other one failed.
    auto g = reply(c->xcb(), xcb_get_geometry_reply, k.geometry);
    auto t = reply(c->xcb(), xcb_translate_coordinates_reply, k.inFrame);
    FrameRead r;
    // The two replies count only together: a frame's geometry without the client's offset in it
    // would give a wrong position.
    r.ok = k.frame && g && t && t->same_screen;
    if (!r.ok) return r;
    r.frame = k.frame;
    r.x = g->x;
    r.y = g->y;
    r.width = g->width;
    r.height = g->height;
    r.border = g->border_width;
    // The client's origin was translated into the frame's coordinates, so this is the width of the
    // frame's left edge; the next line holds the height of its top edge.
    r.offsetX = t->dst_x;
    r.offsetY = t->dst_y;
    return r;
}

// Changes only the frame's part of the record. frameChanges is left to the callers, since a new
// record starts without a change.
void takeFrame(ClientRecord* r, const FrameRead& f) {
    r->frame = f.frame;
    r->frameX = f.x;
    r->frameY = f.y;
    r->frameWidth = f.width;
    r->frameHeight = f.height;
    r->frameBorder = f.border;
    r->offsetX = f.offsetX;
    r->offsetY = f.offsetY;
}

}  // namespace

// The vector runs from bottom to top, as the server lists a window's children; the methods below
// keep that order.
void StackingOrder::reset(std::vector<xcb_window_t> bottomToTop) { order_ = std::move(bottomToTop); }

// A window that is new among the root's children goes on top. Taking it out first keeps each
// window in the list once, even if it is announced twice.
void StackingOrder::added(xcb_window_t window) {
    removed(window);
    order_.push_back(window);
}

void StackingOrder::removed(xcb_window_t window) {
    order_.erase(std::remove(order_.begin(), order_.end(), window), order_.end());
}

// Puts the window directly above the sibling, or at the bottom when there is none: with [A, B, C],
// restacked(A, B) gives [B, A, C]. False means that one of the two is unknown or that they are the
// same; the order is then untouched, and the caller has it read again.
bool StackingOrder::restacked(xcb_window_t window, xcb_window_t sibling) {
    if (window == sibling || std::find(order_.begin(), order_.end(), window) == order_.end()) return false;
    if (sibling != XCB_WINDOW_NONE && std::find(order_.begin(), order_.end(), sibling) == order_.end()) return false;
    removed(window);
    // The sibling is looked up only after the window was removed, because the removal shifts
    // positions and invalidates iterators.
    auto at = sibling == XCB_WINDOW_NONE ? order_.begin() : std::find(order_.begin(), order_.end(), sibling) + 1;
    order_.insert(at, window);
    return true;
}

void StackingOrder::circulated(xcb_window_t window, bool toTop) {
    // An unknown window is ignored, so a notice cannot bring in one that is not a child of the
    // root.
    if (std::find(order_.begin(), order_.end(), window) == order_.end()) return;
    removed(window);
    if (toTop) order_.push_back(window);
    else order_.insert(order_.begin(), window);
}

// Gives each window its index from the bottom, so that frontToBack looks a frame up without
// searching the list for each client.
std::unordered_map<xcb_window_t, long> StackingOrder::places() const {
    std::unordered_map<xcb_window_t, long> out;
    out.reserve(order_.size());
    for (std::size_t i = 0; i < order_.size(); ++i) out[order_[i]] = static_cast<long>(i);
    return out;
}

WindowSnapshot ClientRecord::snapshot() const {
    WindowSnapshot s = facts;
    s.valid = true;
    if (frame) {
        // The position comes from the frame, because the client's own geometry is relative to its
        // parent. A frame at x 100 with border 1 and a client offset of 4 puts the client at 105.
        // Without a frame, the position that was read last stands.
        s.clientX = frameX + frameBorder + offsetX;
        s.clientY = frameY + frameBorder + offsetY;
    }
    return s;
}

std::vector<WindowSnapshot> frontToBack(const std::vector<ClientRecord>& clients, const StackingOrder& stacking) {
    const auto places = stacking.places();
    std::vector<std::pair<long, std::size_t>> order;  // (the frame's place, the client)
    order.reserve(clients.size());
    for (std::size_t i = 0; i < clients.size(); ++i) {
        // A client whose frame is not in the order gets -1, which sorts below every real place and
        // so ends up at the back.
        auto found = places.find(clients[i].frame);
        order.emplace_back(found == places.end() ? -1 : found->second, i);
    }
    // Stable: clients that share a frame keep the order given (bottom to top).
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<WindowSnapshot> out;
    out.reserve(order.size());
    // Sorted from bottom to top and read backwards. Clients at places 2, 0 and 1 sort to 0, 1, 2
    // and come out as 2, 1, 0; of clients that share a frame, the later one comes first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) out.push_back(clients[it->second].snapshot());
    return out;
}

EventMonitor* EventMonitor::shared() {
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    if (gMonitor || gMonitorFailed) return gMonitor;
    Connection* requests = Connection::shared();
    // A missing request connection is not remembered as a failure, so a later call tries again.
    if (!requests) return nullptr;
    auto* monitor = new EventMonitor();  // lives as long as the process
    std::string error;
    if (!monitor->start(requests, &error)) {
        delete monitor;
        gMonitorFailed = true;
        return nullptr;
    }
    // Published only after start has succeeded, and before the exit handler that uses it is
    // registered.
    gMonitor = monitor;
    // The thread must not outlive main: exit() destroys what it reads.
    std::atexit([] { gMonitor->stop(); });
    return gMonitor;
}

// Order matters here: the root's events are selected before anything is read, so no change falls
// between the two, and the thread starts last, so the first reads run without a second user of the
// records.
bool EventMonitor::start(Connection* requests, std::string* error) {
    requests_ = requests;
    events_ = xcb_connect(requests->displayName().c_str(), nullptr);
    if (!events_ || xcb_connection_has_error(events_)) {
        // xcb_connect returns an object even when it fails, and that object has to be released
        // too.
        if (events_) disconnect(events_);
        events_ = nullptr;
        if (error) *error = "cannot open the event connection";
        return false;
    }
    root_ = requests->root();
    // Atoms are the server's: the request connection's serve here too.
    xcb_ewmh_connection_t* e = requests->ewmh();
    clientListStacking_ = e->_NET_CLIENT_LIST_STACKING;
    clientList_ = e->_NET_CLIENT_LIST;
    activeAtom_ = e->_NET_ACTIVE_WINDOW;
    stateAtom_ = e->_NET_WM_STATE;
    netNameAtom_ = e->_NET_WM_NAME;
    extentsAtom_ = e->_NET_FRAME_EXTENTS;
    supportedAtom_ = e->_NET_SUPPORTED;
    workAreaAtom_ = e->_NET_WORKAREA;
    currentDesktopAtom_ = e->_NET_CURRENT_DESKTOP;
    typeAtom_ = e->_NET_WM_WINDOW_TYPE;
    desktopAtom_ = e->_NET_WM_DESKTOP;
    allowedActionsAtom_ = e->_NET_WM_ALLOWED_ACTIONS;
    pidAtom_ = e->_NET_WM_PID;
    managerCheckAtom_ = e->_NET_SUPPORTING_WM_CHECK;
    wmStateAtom_ = requests->atoms().WM_STATE;
    protocolsAtom_ = requests->atoms().WM_PROTOCOLS;
    gtkIdAtom_ = requests->atoms()._GTK_APPLICATION_ID;
    int fds[2];
    // Non-blocking at both ends: a writer never waits on a full pipe, where the bytes already in
    // it wake the thread anyway, and the thread's read loop ends once the pipe is empty.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        disconnect(events_);
        events_ = nullptr;
        if (error) *error = "cannot make the wake-up pipe";
        return false;
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    // The substructure mask brings creation, destruction, reparenting and restacking of the root's
    // children, which are the frames; the property mask brings the lists and the active window
    // that the manager publishes on the root.
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(events_, root_, XCB_CW_EVENT_MASK, &mask);
    if (const xcb_query_extension_reply_t* randr = extension(events_, Extension::RandR)) {
        // A monitor plugged in, a mode or an arrangement changed. (A
        // monitor set with RRSetMonitor alone is not announced: like every
        // toolkit, the list follows with the next change.)
        randrEvent_ = randr->first_event;
        // The version is exchanged before input is selected; the server adapts what it sends to
        // the version a client has named.
        reply(events_, xcb_randr_query_version_reply, xcb_randr_query_version(events_, 1, 5));
        xcb_randr_select_input(events_, root_,
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    xcb_flush(events_);
    // The windows that are there already are the starting point: no events for them.
    std::vector<DesktopEvent> ignored;
    // These go through the same functions as later changes, so the first state is built in the
    // same way. The events they produce are dropped, since no listener needs to hear of windows
    // that were there before.
    readStacking();
    refreshClientList(&ignored);
    refreshActive(&ignored);
    refreshLayout(true);
    refreshManagerCheck();
    thread_ = std::thread([this] { run(); });
    return true;
}

// The flag is set before the byte is written, so the woken thread sees it. Called from a listener
// on the event thread, it returns after setting the flag, because a thread cannot join itself; the
// loop then ends on its own.
void EventMonitor::stop() {
    stopping_ = true;
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);
    thread_.join();
}

// The token is what removeListener takes. Listeners are called in the order of their tokens only
// if the map keeps them sorted, so none should depend on another having run.
int EventMonitor::addListener(Listener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    int token = nextToken_++;
    listeners_[token] = std::move(listener);
    return token;
}

// emit works on copies of the listeners, so a batch that is being delivered can still reach this
// one after the call has returned.
void EventMonitor::removeListener(int token) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(token);
}

// Returns a copy taken under the lock, as the other readers below do, so the caller never holds a
// reference into records the event thread changes.
std::vector<ClientRecord> EventMonitor::clients() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clients_;
}

std::vector<WindowSnapshot> EventMonitor::clientsFrontToBack() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frontToBack(clients_, stacking_);
}

std::optional<ClientRecord> EventMonitor::client(xcb_window_t window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : clients_)
        if (c.facts.id == window) return c;
    return std::nullopt;
}

std::optional<WindowSnapshot> EventMonitor::window(xcb_window_t window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : clients_)
        if (c.facts.id == window) return c.snapshot();
    return std::nullopt;
}

xcb_window_t EventMonitor::activeWindow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

pid_t EventMonitor::activePid() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return activePid_;
}

std::vector<Rect> EventMonitor::monitors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return monitors_;
}

std::optional<Rect> EventMonitor::workArea() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return workArea_;
}

uint32_t EventMonitor::currentDesktop() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return currentDesktop_;
}

// Answers from the last check without asking the server; reason is written only when no manager is
// present.
bool EventMonitor::windowManagerPresent(std::string* reason) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!managerPresent_ && reason) *reason = managerReason_;
    return managerPresent_;
}

void EventMonitor::refreshManagerCheck() {
    // The check window the root names now has its notices followed from
    // here on, before the check reads it: a change of its own (naming
    // itself, going away) is then always seen.
    auto named = replyItems32(events_, xcb_get_property(events_, 0, root_, managerCheckAtom_, XCB_ATOM_WINDOW, 0, 1));
    const xcb_window_t check = named && !named->empty() ? (*named)[0] : 0;
    // The mask is selected only for a window that differs from the last one, since a selection
    // lasts as long as its window.
    if (check && check != managerCheck_) {
        uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(events_, check, XCB_CW_EVENT_MASK, &mask);
        reply(events_, xcb_get_input_focus_reply, xcb_get_input_focus(events_));  // selected once this returns
    }
    // Kept without the lock, because only the event thread uses it, and start before that thread
    // exists.
    managerCheck_ = check;
    std::string reason;
    const bool present = requests_->windowManagerPresent(&reason);
    std::lock_guard<std::mutex> lock(mutex_);
    managerPresent_ = present;
    managerReason_ = reason;
}

// Asking twice for the same process has no effect while the first watch is pending or open. The
// descriptor is opened by the event thread, which must rebuild its poll list anyway, so this only
// leaves the id and wakes it.
void EventMonitor::watchProcess(pid_t pid) {
    if (pid <= 0) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pidfds_.count(pid) || pendingWatch_.count(pid)) return;
        pendingWatch_.insert(pid);
    }
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);
}

void EventMonitor::select(const std::vector<xcb_window_t>& windows) {
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::vector<xcb_void_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) cookies.push_back(xcb_change_window_attributes_checked(events_, w, XCB_CW_EVENT_MASK, &mask));
    // Carried out before anything about the windows is read (on the other
    // connection, which the server may serve first): a change after the
    // reads then comes as a notice. One round trip for all of them; a
    // window that is gone already answers an error.
    for (auto cookie : cookies) check(events_, cookie);
}

// False for a process without standard windows, so "all minimised" needs at least one window.
// Hidden and shown events are derived by comparing this answer before and after a change. The
// caller holds mutex_.
bool EventMonitor::allMinimizedLocked(pid_t pid) const {
    bool any = false;
    for (const auto& c : clients_) {
        if (c.facts.pid != pid || !c.facts.isStandard()) continue;
        any = true;
        if (!c.facts.minimized) return false;
    }
    return any;
}

// The pointer leads into clients_ and is good only while mutex_ is held and the vector is not
// replaced.
ClientRecord* EventMonitor::findLocked(xcb_window_t window) {
    for (auto& c : clients_)
        if (c.facts.id == window) return &c;
    return nullptr;
}

// Brings the client list up to date on the calling thread, without waiting for the notice.
// Listeners are therefore called on this thread too, not only on the event thread.
void EventMonitor::sync() {
    std::vector<DesktopEvent> out;
    refreshClientList(&out);
    emit(out);
    requests_->noteChange();
    // Waiting for the list's reply here may have read the event thread's
    // events off the socket into xcb's queue: wake it to handle them.
    char byte = 1;
    [[maybe_unused]] ssize_t n = write(wakeWrite_, &byte, 1);
}

void EventMonitor::readStacking() {
    // The cookie is kept for its sequence number, which tells the notices the reply already
    // includes from those that came after it.
    xcb_query_tree_cookie_t cookie = xcb_query_tree(events_, root_);
    auto tree = reply(events_, xcb_query_tree_reply, cookie);
    std::vector<xcb_window_t> children;
    if (tree) {
        const xcb_window_t* first = xcb_query_tree_children(tree.get());
        children.assign(first, first + xcb_query_tree_children_length(tree.get()));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    stacking_.reset(std::move(children));
    stackingRead_ = cookie.sequence;
    // A fresh reading settles whatever made the order doubtful.
    stackingAstray_ = false;
}

// Reads the work area and the current desktop again, and the monitors only when asked: they need
// further requests, and a change of desktop does not affect them.
void EventMonitor::refreshLayout(bool monitors) {
    auto areaCookie = xcb_get_property(events_, 0, root_, workAreaAtom_, XCB_ATOM_CARDINAL, 0, 1024);
    auto desktopCookie = xcb_get_property(events_, 0, root_, currentDesktopAtom_, XCB_ATOM_CARDINAL, 0, 1);
    auto areas = replyItems32(events_, areaCookie);
    auto desktop = replyItems32(events_, desktopCookie);
    std::vector<Rect> rects;
    if (monitors) rects = requests_->monitors();
    uint32_t d = desktop && !desktop->empty() ? (*desktop)[0] : 0;
    std::optional<Rect> area;
    if (areas && areas->size() >= 4) {
        // One rectangle per desktop; a manager that publishes one for all.
        std::size_t i = areas->size() >= (std::size_t(d) + 1) * 4 ? d : 0;
        const uint32_t* r = areas->data() + i * 4;
        // The position is converted to signed, since a monitor may lie left of or above the
        // origin; the size stays unsigned.
        area = Rect(static_cast<int32_t>(r[0]), static_cast<int32_t>(r[1]), r[2], r[3]);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (monitors) monitors_ = std::move(rects);
    workArea_ = area;
    currentDesktop_ = d;
}

void EventMonitor::refreshClientList(std::vector<DesktopEvent>* out) {
    // Held for the whole refresh, since sync can run it on another thread at the same time as the
    // event thread. It is taken before mutex_, and that order must be kept to avoid a deadlock.
    std::lock_guard<std::mutex> serial(refreshMutex_);
    auto stackingCookie = xcb_get_property(events_, 0, root_, clientListStacking_, XCB_ATOM_WINDOW, 0, 65536);
    auto listCookie = xcb_get_property(events_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 65536);
    // The stacking list is preferred because its order runs from bottom to top. Both are requested
    // at once and both replies are collected, even when the second is not needed.
    auto list = replyItems32(events_, stackingCookie);
    auto plain = replyItems32(events_, listCookie);
    if (!list) list = std::move(plain);
    // With neither property present the list is empty, and every known client is reported as
    // destroyed.
    std::vector<xcb_window_t> ids = list.value_or(std::vector<xcb_window_t>{});
    std::vector<xcb_window_t> added;
    std::vector<ClientRecord> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy, so that the slow reads below run without the lock. It serves only to tell which
        // windows need reading.
        previous = clients_;
    }
    auto in = [](const std::vector<ClientRecord>& records, xcb_window_t id) {
        return std::any_of(records.begin(), records.end(), [&](const ClientRecord& c) { return c.facts.id == id; });
    };
    for (xcb_window_t id : ids)
        if (!in(previous, id) && std::find(added.begin(), added.end(), id) == added.end()) added.push_back(id);
    // Selecting first: a change after the reads below comes as a notice.
    select(added);
    // The snapshots come back in the order of added, so snaps[i], frames[i] and added[i] belong to
    // the same window.
    std::vector<WindowSnapshot> snaps = requests_->snapshots(added, kAll);
    std::vector<FrameCookies> frames;
    for (xcb_window_t id : added) frames.push_back(askFrame(requests_, id));
    std::vector<ClientRecord> fresh;
    for (std::size_t i = 0; i < added.size(); ++i) {
        FrameRead f = takeFrameReplies(requests_, frames[i]);
        const WindowSnapshot& s = snaps[i];
        if (!s.valid) continue;  // gone again before we looked
        ClientRecord r;
        r.facts = s;
        // Without a usable frame the record is kept all the same; its position is then the one in
        // the snapshot.
        if (f.ok) takeFrame(&r, f);
        // The starting point for later announcements: handleConfigure reports a move only when the
        // announced place differs from this one.
        r.movedX = s.clientX;
        r.movedY = s.clientY;
        // A manager that can tell the extents but has not yet: ask it.
        if (!s.hasExtents) requests_->requestFrameExtents(s.id);
        fresh.push_back(std::move(r));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // The records as they are now (the event thread may have changed some
    // meanwhile), in the list's order.
    std::vector<ClientRecord> next;
    next.reserve(ids.size());
    for (xcb_window_t id : ids) {
        // A window listed twice by the manager gets one record.
        if (in(next, id)) continue;
        if (ClientRecord* known = findLocked(id)) {
            next.push_back(*known);
            continue;
        }
        auto made = std::find_if(fresh.begin(), fresh.end(), [&](const ClientRecord& c) { return c.facts.id == id; });
        // A window that vanished before it could be read is left out, and so no creation is
        // reported for it.
        if (made == fresh.end()) continue;
        next.push_back(*made);
        out->push_back({DesktopEvent::Kind::WindowCreated, id, made->facts.pid, 0, made->facts.isStandard()});
    }
    for (const auto& old : clients_)
        if (!in(next, old.facts.id))
            out->push_back({DesktopEvent::Kind::WindowDestroyed, old.facts.id, old.facts.pid, 0, old.facts.isStandard()});
    // Hidden and shown follow the standard windows that came and went.
    std::set<pid_t> touched;
    for (const auto& e : *out)
        if (e.kind == DesktopEvent::Kind::WindowCreated || e.kind == DesktopEvent::Kind::WindowDestroyed)
            touched.insert(e.pid);
    std::map<pid_t, bool> was;
    // The old answer has to be taken before clients_ is replaced, the new one after it.
    for (pid_t p : touched) was[p] = allMinimizedLocked(p);
    clients_ = std::move(next);
    for (pid_t p : touched) {
        bool now = allMinimizedLocked(p);
        if (now && !was[p]) out->push_back({DesktopEvent::Kind::ApplicationHidden, 0, p, 0, true});
        // When the last minimised window of a process closes, the answer also turns from true to
        // false, but nothing is on show then. The event therefore needs a standard window that is
        // still there.
        if (!now && was[p] && std::any_of(clients_.begin(), clients_.end(), [&](const ClientRecord& c) {
                return c.facts.pid == p && c.facts.isStandard();
            }))
            out->push_back({DesktopEvent::Kind::ApplicationShown, 0, p, 0, true});
    }
}

void EventMonitor::refreshActive(std::vector<DesktopEvent>* out) {
    auto items = replyItems32(events_, xcb_get_property(events_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1));
    xcb_window_t active = items && !items->empty() ? (*items)[0] : 0;
    std::optional<pid_t> known;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ClientRecord* c = findLocked(active)) known = c->facts.pid;
    }
    // A window the manager made active without listing it (a transient, say).
    pid_t pid = known ? *known : active ? requests_->snapshot(active, kPid).pid : 0;
    std::lock_guard<std::mutex> lock(mutex_);
    // Managers may write the property again with the same value; that is not a change. The active
    // window of the first read is stored here too, but its event is dropped by start.
    if (active == active_) return;
    // The pid of the window that was active until now goes along, so it must be read before the
    // two assignments below overwrite it.
    out->push_back({DesktopEvent::Kind::ActiveChanged, active, pid, activePid_, true});
    active_ = active;
    activePid_ = pid;
}

// Requests add up: a title change and a state change of one window in the same batch become one
// entry with both fields. Only the event thread uses marked_.
void EventMonitor::mark(xcb_window_t window, unsigned fields, bool frame) {
    Marked& m = marked_[window];
    m.fields |= fields;
    m.frame = m.frame || frame;
}

// All requests go out before the first reply is awaited. The lock is taken only for storing, and
// each record is looked up by then, since a window may have left the list meanwhile.
void EventMonitor::refreshFrames(const std::vector<xcb_window_t>& windows) {
    std::vector<FrameCookies> cookies;
    cookies.reserve(windows.size());
    for (xcb_window_t w : windows) cookies.push_back(askFrame(requests_, w));
    std::vector<FrameRead> reads;
    reads.reserve(windows.size());
    for (const auto& k : cookies) reads.push_back(takeFrameReplies(requests_, k));
    std::lock_guard<std::mutex> lock(mutex_);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        ClientRecord* c = findLocked(windows[i]);
        // After a failed read the old frame stays in the record; a client between two frames has
        // none that could be stored.
        if (!c || !reads[i].ok) continue;
        takeFrame(c, reads[i]);
        ++c->frameChanges;
    }
}

void EventMonitor::refreshMarked(std::vector<DesktopEvent>* out) {
    if (marked_.empty()) return;
    std::map<xcb_window_t, Marked> marked;
    // Taking the whole map leaves marked_ empty for the next batch.
    marked.swap(marked_);
    std::vector<xcb_window_t> reread, reframe;
    unsigned fields = 0;
    for (const auto& [window, m] : marked) {
        if (m.fields) {
            reread.push_back(window);
            fields |= m.fields;
        }
        if (m.frame) reframe.push_back(window);
    }
    // Every window of the batch in one round trip; a window with fewer
    // fields marked takes only its own from it.
    std::vector<WindowSnapshot> snaps = requests_->snapshots(reread, fields);
    if (!reframe.empty()) refreshFrames(reframe);
    std::lock_guard<std::mutex> lock(mutex_);
    for (const WindowSnapshot& s : snaps) {
        ClientRecord* c = findLocked(s.id);
        if (!c || !s.valid) continue;  // gone: the client list says so
        const pid_t pid = c->facts.pid;
        // Both facts are noted before copyFields overwrites the record, because the events below
        // report the difference.
        const bool wasMinimized = c->facts.minimized, wasAll = allMinimizedLocked(pid);
        copyFields(&c->facts, s, marked[s.id].fields);
        if (c->facts.minimized == wasMinimized) continue;
        out->push_back({c->facts.minimized ? DesktopEvent::Kind::Minimized : DesktopEvent::Kind::Restored, s.id, pid,
                        0, c->facts.isStandard()});
        // Minimising the second of two windows makes the process hidden, while minimising the
        // first reports only that window. Each record is applied singly, so the events follow one
        // another in a consistent order.
        const bool nowAll = allMinimizedLocked(pid);
        if (nowAll && !wasAll) out->push_back({DesktopEvent::Kind::ApplicationHidden, 0, pid, 0, true});
        if (!nowAll && wasAll) out->push_back({DesktopEvent::Kind::ApplicationShown, 0, pid, 0, true});
    }
}

void EventMonitor::leftTheRootLocked(xcb_window_t window) {
    // The clients it held (or the client itself, put in a frame) are in
    // another frame now, or between frames: their frames are read again.
    // The client's own notice of that may never come: the manager may
    // have framed it before the monitor selected it.
    for (const auto& c : clients_)
        if (c.frame == window) mark(c.facts.id, kMapState, true);
}

// Applies one notice sent to the root to the local stacking order, which saves a query of the
// whole tree for each change.
void EventMonitor::handleStacking(xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    std::lock_guard<std::mutex> lock(mutex_);
    // Example of the wrap-around: sequence 0xFFFFFFFF against request 1 gives a difference of -2,
    // so the notice counts as older. A notice with the same number as the query came after it and
    // is applied.
    if (before(event->full_sequence, stackingRead_)) return;  // in the order already
    switch (type) {
        case XCB_CREATE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (e->parent == root_) stacking_.added(e->window);
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            stacking_.removed(e->window);
            leftTheRootLocked(e->window);
            break;
        }
        case XCB_REPARENT_NOTIFY: {
            auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            // Only children of the root are kept in the order. A client moving into a frame leaves
            // it, and one released by its manager comes back on top.
            if (e->parent == root_) {
                stacking_.added(e->window);
            } else {
                stacking_.removed(e->window);
                leftTheRootLocked(e->window);
            }
            break;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            // When the notice does not fit the known order, the order is marked as doubtful and
            // run reads it again after the batch.
            if (!stacking_.restacked(e->window, e->above_sibling)) stackingAstray_ = true;
            break;
        }
        case XCB_CIRCULATE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_circulate_notify_event_t*>(event);
            stacking_.circulated(e->window, e->place == XCB_PLACE_ON_TOP);
            break;
        }
        default: break;
    }
}

// One configure may concern a client in two roles, as a frame in the notice to the root and as a
// client in the notice to itself, so both tests are made for each record.
void EventMonitor::handleConfigure(const xcb_configure_notify_event_t* e, bool synthetic,
                                   std::vector<DesktopEvent>* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : clients_) {
        // The frame as the server configured it (a real notice to the root).
        if (c.frame == e->window && e->event == root_ && !synthetic) {
            c.frameX = e->x;
            c.frameY = e->y;
            c.frameWidth = e->width;
            c.frameHeight = e->height;
            c.frameBorder = e->border_width;
            ++c.frameChanges;
        }
        // The rest concerns notices delivered to the client's own window; the copy that goes to
        // the root has been dealt with above.
        if (c.facts.id != e->window || e->event != e->window) continue;
        WindowSnapshot& f = c.facts;
        // A real notice gives the client's place in its parent: when that
        // changes, the manager moved it inside its frame (a client that is
        // its own frame moved with the frame's notice).
        if (!synthetic && (e->x != c.parentX || e->y != c.parentY || e->border_width != f.border)) {
            c.parentX = e->x;
            c.parentY = e->y;
            f.border = e->border_width;
            if (c.frame != f.id) mark(f.id, 0, true);
        }
        // Size changes count from real and synthetic notices alike, and a second notice with the
        // same size reports nothing.
        if (e->width != f.clientWidth || e->height != f.clientHeight) {
            f.clientWidth = e->width;
            f.clientHeight = e->height;
            out->push_back({DesktopEvent::Kind::Resized, f.id, f.pid, 0, f.isStandard()});
        }
        if (synthetic) ++c.announcements;
        // A real configure of a reparented client is relative to its frame;
        // window managers send a synthetic one with root coordinates on a move.
        if (synthetic && (e->x != c.movedX || e->y != c.movedY)) {
            c.movedX = e->x;
            c.movedY = e->y;
            out->push_back({DesktopEvent::Kind::Moved, f.id, f.pid, 0, f.isStandard()});
            // The place the manager announces (the outer corner of the
            // border it states) and the one the frame gives differ: the
            // client moved in its frame without a notice of its own (inside
            // a window between the two): read again.
            const WindowSnapshot now = c.snapshot();
            // A client announced at x 104 with border 1 has its content at 105. If the frame gives
            // 105 too, nothing is read; if it gives 109, the frame is marked for reading.
            if (e->x + e->border_width != now.clientX || e->y + e->border_width != now.clientY) mark(f.id, 0, true);
        }
    }
}

// Sorts a single event: stacking and geometry are applied at once, other window changes are only
// marked for the end of the batch. It runs on the event thread without mutex_ held, and each
// branch takes the lock itself.
void EventMonitor::handle(xcb_generic_event_t* event, std::vector<DesktopEvent>* out) {
    const uint8_t type = event->response_type & 0x7f;
    // The top bit marks events that another client sent: 0x96 is a synthetic notice of type 0x16,
    // a configure. Only real ones may change the stacking order.
    const bool synthetic = (event->response_type & 0x80) != 0;
    if (noteIfError(event)) return;  // one for a window that went away is expected
    // RandR events are numbered from a base the server assigns, so they cannot be cases of the
    // switch below. A base of 0 means the extension is absent.
    if (randrEvent_ && (type == randrEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvent_ + XCB_RANDR_NOTIFY)) {
        monitorsChanged_ = true;
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (e->atom == managerCheckAtom_ && (e->window == root_ || e->window == managerCheck_)) {
            refreshManagerCheck();
            return;
        }
        if (e->window == root_) {
            if (e->atom == clientListStacking_ || e->atom == clientList_) refreshClientList(out);
            else if (e->atom == activeAtom_) refreshActive(out);
            else if (e->atom == supportedAtom_) requests_->forgetSupported();
            else if (e->atom == workAreaAtom_ || e->atom == currentDesktopAtom_) workAreaChanged_ = true;
            return;
        }
        const xcb_atom_t a = e->atom;
        unsigned fields = 0;
        bool frame = false;
        if (a == stateAtom_ || a == wmStateAtom_) fields = kState;
        else if (a == netNameAtom_ || a == XCB_ATOM_WM_NAME) fields = kTitle;
        else if (a == extentsAtom_) fields = kGeometry, frame = true;
        else if (a == XCB_ATOM_WM_NORMAL_HINTS) fields = kSizeHints;
        else if (a == typeAtom_ || a == XCB_ATOM_WM_TRANSIENT_FOR) fields = kType;
        else if (a == desktopAtom_) fields = kDesktop;
        else if (a == allowedActionsAtom_) fields = kActions;
        else if (a == protocolsAtom_) fields = kActions | kFocus;
        else if (a == XCB_ATOM_WM_HINTS) fields = kFocus;
        else if (a == XCB_ATOM_WM_CLASS || a == gtkIdAtom_) fields = kClass;
        else if (a == pidAtom_) fields = kPid;
        // Properties that no record depends on cost neither a lock nor a request.
        if (!fields) return;
        std::lock_guard<std::mutex> lock(mutex_);
        ClientRecord* c = findLocked(e->window);
        if (!c) return;
        mark(e->window, fields, frame);
        // The event is queued now but delivered only after refreshMarked, so a listener that asks
        // for the window gets the new title.
        if (fields == kTitle)
            out->push_back({DesktopEvent::Kind::TitleChanged, c->facts.id, c->facts.pid, 0, c->facts.isStandard()});
        return;
    }
    switch (type) {
        case XCB_CREATE_NOTIFY:
            if (!synthetic && reinterpret_cast<xcb_create_notify_event_t*>(event)->parent == root_)
                handleStacking(event);
            return;
        case XCB_DESTROY_NOTIFY: {
            auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (synthetic) return;
            if (e->event == root_) handleStacking(event);
            if (e->window == managerCheck_ && managerCheck_) {
                // Cleared first, so that the refresh selects events again even if a new check
                // window has the same id.
                managerCheck_ = 0;
                refreshManagerCheck();
            }
            return;
        }
        case XCB_CIRCULATE_NOTIFY:
            if (!synthetic && reinterpret_cast<xcb_circulate_notify_event_t*>(event)->event == root_)
                handleStacking(event);
            return;
        case XCB_REPARENT_NOTIFY: {
            auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
            if (synthetic) return;
            if (e->event == root_) handleStacking(event);
            if (e->event == e->window) {  // a client changed frames
                std::lock_guard<std::mutex> lock(mutex_);
                if (findLocked(e->window)) mark(e->window, kMapState, true);
            }
            return;
        }
        case XCB_CONFIGURE_NOTIFY: {
            auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            if (e->event == root_ && !synthetic) handleStacking(event);
            handleConfigure(e, synthetic, out);
            return;
        }
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY: {
            // The client's map state depends on its own and its frame's.
            xcb_window_t to = 0, window = 0;
            if (type == XCB_MAP_NOTIFY) {
                auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
                to = e->event;
                window = e->window;
            } else {
                auto* e = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
                to = e->event;
                window = e->window;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // Minimising may unmap only the frame or only the client, so a notice counts when it
            // names the client itself or, on the root, its frame. Several clients in one frame are
            // all marked.
            for (const auto& c : clients_)
                if ((to == window && c.facts.id == window) || (to == root_ && c.frame == window))
                    mark(c.facts.id, kMapState, false);
            return;
        }
        default: return;
    }
}

// The listeners are copied and called without the lock, so that a listener may read the records or
// add and remove listeners without a deadlock.
void EventMonitor::emit(const std::vector<DesktopEvent>& events) {
    if (events.empty()) return;
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [token, l] : listeners_) listeners.push_back(l);
    }
    for (const auto& e : events)
        for (auto& l : listeners) l(e);
}

// Each pass empties the event queue, brings the records up to date, delivers, and starts again; it
// goes to sleep only after a pass that found no event.
void EventMonitor::run() {
    int xfd = xcb_get_file_descriptor(events_);
    while (!stopping_) {
        if (!connectionOpen(events_, "the event connection")) return;  // nothing more to report
        std::vector<DesktopEvent> out;
        bool any = false;
        // The queue is drained completely before anything is read again, so a burst of notices
        // about one window leads to one read. Each event is freed at the end of its turn.
        while (Reply<xcb_generic_event_t> ev{xcb_poll_for_event(events_)}) {
            any = true;
            handle(ev.get(), &out);
        }
        if (any) {
            // What the events named, read once for the whole batch.
            refreshMarked(&out);
            if (monitorsChanged_ || workAreaChanged_) refreshLayout(monitorsChanged_);
            monitorsChanged_ = workAreaChanged_ = false;
            bool astray = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                astray = stackingAstray_;
            }
            if (astray) readStacking();
        }
        // Requests without a reply, such as event selections, may still sit in the buffer, and
        // nothing else would send them while the thread sleeps.
        xcb_flush(events_);
        if (any) {
            // Counted before delivery: by then the records include the whole batch.
            handled_.fetch_add(1);
            emit(out);
            requests_->noteChange();
            continue;  // handling may have queued more
        }
        std::vector<pollfd> fds;
        std::vector<pid_t> fdPids;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (pid_t p : pendingWatch_) {
                // A process that has ended already cannot be opened, and its exit is reported at
                // once, so a watcher that came too late still hears of it.
                int fd = openPidfd(p);
                if (fd >= 0) pidfds_[p] = fd;
                else out.push_back({DesktopEvent::Kind::ProcessExited, 0, p, 0, true});
            }
            pendingWatch_.clear();
            // The layout is fixed: the X socket at 0, the wake-up pipe at 1, the processes from 2
            // on, with fdPids running in step: fds[3] belongs to fdPids[1].
            fds.push_back({xfd, POLLIN, 0});
            fds.push_back({wakeRead_, POLLIN, 0});
            for (auto& [p, fd] : pidfds_) {
                fds.push_back({fd, POLLIN, 0});
                fdPids.push_back(p);
            }
        }
        if (!out.empty()) {
            emit(out);
            continue;
        }
        // Waits without a time limit. Events that xcb has already queued do not make the socket
        // readable, which is why sync and the other callers write to the pipe.
        int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0 && errno != EINTR) return;
        if (stopping_) return;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            // Emptied completely, since a byte left behind would end the next wait at once.
            // Several wake-ups may so merge into one, which is enough: the loop looks at all its
            // sources anyway.
            while (read(wakeRead_, buf, sizeof buf) > 0) {
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            pid_t p = fdPids[i - 2];
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ::close(pidfds_[p]);
                // A process ends only once, so its watch ends here; kept, the descriptor would
                // stay readable and the loop would never sleep. The same pid can be watched again
                // afterwards.
                pidfds_.erase(p);
            }
            out.push_back({DesktopEvent::Kind::ProcessExited, 0, p, 0, true});
        }
        emit(out);
    }
}

}  // namespace platform::x11
