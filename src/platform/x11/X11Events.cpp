#include "platform/x11/X11Events.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::x11 {

namespace {

std::mutex gMonitorMutex;
EventMonitor* gMonitor = nullptr;
bool gMonitorFailed = false;

int openPidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_generic_error_t* error = nullptr;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, &error);
    std::free(error);
    xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

// The frame extents, border and size hints of a snapshot, into a record.
void takeExtentsAndHints(ClientRecord* r, const WindowSnapshot& s) {
    r->border = s.border;
    r->gravity = s.gravity;
    r->extLeft = s.extLeft;
    r->extRight = s.extRight;
    r->extTop = s.extTop;
    r->extBottom = s.extBottom;
    r->widthInc = s.widthInc;
    r->heightInc = s.heightInc;
    r->minWidth = s.minWidth;
    r->minHeight = s.minHeight;
    r->maxWidth = s.maxWidth;
    r->maxHeight = s.maxHeight;
}

// A frame window, its geometry and the client's origin in it, into a record.
void takeFrame(ClientRecord* r, xcb_window_t frame, const xcb_get_geometry_reply_t& g,
               const xcb_translate_coordinates_reply_t& inFrame) {
    r->frame = frame;
    r->frameX = g.x;
    r->frameY = g.y;
    r->frameWidth = g.width;
    r->frameHeight = g.height;
    r->frameBorder = g.border_width;
    r->offsetX = inFrame.dst_x;
    r->offsetY = inFrame.dst_y;
}

// The frame window of a client, its geometry and the client's place in it,
// asked for together; the replies are taken by takeFrameReplies.
struct FrameCookies {
    xcb_window_t frame = 0;
    xcb_get_geometry_cookie_t geometry{};
    xcb_translate_coordinates_cookie_t inFrame{};
};

FrameCookies askFrame(Connection* c, xcb_window_t client) {
    FrameCookies k;
    k.frame = c->topLevelAncestor(client);
    xcb_window_t frame = k.frame ? k.frame : client;
    k.geometry = xcb_get_geometry(c->xcb(), frame);
    k.inFrame = xcb_translate_coordinates(c->xcb(), client, frame, 0, 0);
    return k;
}

// False when the frame could not be read (the client is gone, or between frames).
bool takeFrameReplies(Connection* c, const FrameCookies& k, ClientRecord* r) {
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c->xcb(), k.geometry, &error);
    std::free(error);
    error = nullptr;
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(c->xcb(), k.inFrame, &error);
    std::free(error);
    bool ok = k.frame && g && t && t->same_screen;
    if (ok) takeFrame(r, k.frame, *g, *t);
    std::free(g);
    std::free(t);
    return ok;
}

}  // namespace

EventMonitor* EventMonitor::shared() {
    std::lock_guard<std::mutex> lock(gMonitorMutex);
    if (gMonitor || gMonitorFailed) return gMonitor;
    Connection* requests = Connection::shared();
    if (!requests) return nullptr;
    auto* monitor = new EventMonitor();  // lives as long as the process
    std::string error;
    if (!monitor->start(requests, &error)) {
        delete monitor;
        gMonitorFailed = true;
        return nullptr;
    }
    gMonitor = monitor;
    return gMonitor;
}

bool EventMonitor::start(Connection* requests, std::string* error) {
    requests_ = requests;
    events_ = xcb_connect(requests->displayName().c_str(), nullptr);
    if (!events_ || xcb_connection_has_error(events_)) {
        if (events_) xcb_disconnect(events_);
        events_ = nullptr;
        if (error) *error = "cannot open the event connection";
        return false;
    }
    root_ = requests->root();
    clientListStacking_ = intern(events_, "_NET_CLIENT_LIST_STACKING");
    clientList_ = intern(events_, "_NET_CLIENT_LIST");
    activeAtom_ = intern(events_, "_NET_ACTIVE_WINDOW");
    stateAtom_ = intern(events_, "_NET_WM_STATE");
    hiddenAtom_ = intern(events_, "_NET_WM_STATE_HIDDEN");
    netNameAtom_ = intern(events_, "_NET_WM_NAME");
    extentsAtom_ = intern(events_, "_NET_FRAME_EXTENTS");
    maxVertAtom_ = intern(events_, "_NET_WM_STATE_MAXIMIZED_VERT");
    maxHorzAtom_ = intern(events_, "_NET_WM_STATE_MAXIMIZED_HORZ");
    wmStateAtom_ = intern(events_, "WM_STATE");
    supportedAtom_ = intern(events_, "_NET_SUPPORTED");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        xcb_disconnect(events_);
        events_ = nullptr;
        if (error) *error = "cannot make the wake-up pipe";
        return false;
    }
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(events_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(events_);
    // The windows that are there already are the starting point: no events for them.
    std::vector<DesktopEvent> ignored;
    refreshClientList(&ignored);
    refreshActive(&ignored);
    thread_ = std::thread([this] { run(); });
    thread_.detach();
    return true;
}

int EventMonitor::addListener(Listener listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    int token = nextToken_++;
    listeners_[token] = std::move(listener);
    return token;
}

void EventMonitor::removeListener(int token) {
    std::lock_guard<std::mutex> lock(mutex_);
    listeners_.erase(token);
}

std::vector<ClientRecord> EventMonitor::clients() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return clients_;
}

std::optional<ClientRecord> EventMonitor::client(xcb_window_t window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& c : clients_)
        if (c.id == window) return c;
    return std::nullopt;
}

xcb_window_t EventMonitor::activeWindow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_;
}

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

void EventMonitor::select(xcb_window_t window) {
    uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(events_, window, XCB_CW_EVENT_MASK, &mask);
}

bool EventMonitor::allMinimizedLocked(pid_t pid) const {
    bool any = false;
    for (const auto& c : clients_) {
        if (c.pid != pid || !c.standard) continue;
        any = true;
        if (!c.minimized) return false;
    }
    return any;
}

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

void EventMonitor::refreshClientList(std::vector<DesktopEvent>* out) {
    std::lock_guard<std::mutex> serial(refreshMutex_);
    auto list = replyItems32(events_, xcb_get_property(events_, 0, root_, clientListStacking_, XCB_ATOM_WINDOW, 0,
                                                       65536));
    if (!list) list = replyItems32(events_, xcb_get_property(events_, 0, root_, clientList_, XCB_ATOM_WINDOW, 0, 65536));
    std::vector<xcb_window_t> ids = list.value_or(std::vector<xcb_window_t>{});
    std::vector<xcb_window_t> added;
    std::vector<ClientRecord> previous;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        previous = clients_;
    }
    for (xcb_window_t id : ids) {
        bool known = std::any_of(previous.begin(), previous.end(), [&](const ClientRecord& c) { return c.id == id; });
        if (!known) added.push_back(id);
    }
    // Selecting first: a change after the reads below comes as a notice.
    for (xcb_window_t id : added) select(id);
    xcb_flush(events_);
    std::vector<WindowSnapshot> snaps = requests_->snapshots(added, kPid | kType | kState | kGeometry | kSizeHints);
    std::vector<FrameCookies> frames;
    for (xcb_window_t id : added) frames.push_back(askFrame(requests_, id));
    std::vector<ClientRecord> next;
    next.reserve(ids.size());
    for (xcb_window_t id : ids) {
        auto old = std::find_if(previous.begin(), previous.end(), [&](const ClientRecord& c) { return c.id == id; });
        if (old != previous.end()) {
            next.push_back(*old);
            continue;
        }
        auto s = std::find_if(snaps.begin(), snaps.end(), [&](const WindowSnapshot& w) { return w.id == id; });
        if (s == snaps.end() || !s->valid) {  // gone again before we looked
            if (s != snaps.end()) {
                const FrameCookies& k = frames[static_cast<std::size_t>(s - snaps.begin())];
                xcb_discard_reply(requests_->xcb(), k.geometry.sequence);
                xcb_discard_reply(requests_->xcb(), k.inFrame.sequence);
            }
            continue;
        }
        ClientRecord r;
        r.id = id;
        r.pid = s->pid;
        r.standard = s->isStandard();
        r.minimized = s->minimized;
        r.iconic = s->iconic;
        r.hidden = s->hidden;
        r.x = s->clientX;
        r.y = s->clientY;
        r.width = s->clientWidth;
        r.height = s->clientHeight;
        r.maximized = s->maximizedHorz || s->maximizedVert;
        takeExtentsAndHints(&r, *s);
        takeFrameReplies(requests_, frames[static_cast<std::size_t>(s - snaps.begin())], &r);
        // A manager that can tell the extents but has not yet: ask it.
        if (!s->hasExtents) requests_->requestFrameExtents(id);
        next.push_back(r);
        out->push_back({DesktopEvent::Kind::WindowCreated, id, r.pid, 0, r.standard});
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& old : previous) {
        bool still = std::any_of(next.begin(), next.end(), [&](const ClientRecord& c) { return c.id == old.id; });
        if (!still) out->push_back({DesktopEvent::Kind::WindowDestroyed, old.id, old.pid, 0, old.standard});
    }
    // Hidden and shown follow the standard windows that came and went.
    std::set<pid_t> touched;
    for (const auto& e : *out)
        if (e.kind == DesktopEvent::Kind::WindowCreated || e.kind == DesktopEvent::Kind::WindowDestroyed)
            touched.insert(e.pid);
    std::map<pid_t, bool> before;
    for (pid_t p : touched) before[p] = allMinimizedLocked(p);
    clients_ = std::move(next);
    for (pid_t p : touched) {
        bool now = allMinimizedLocked(p);
        if (now && !before[p]) out->push_back({DesktopEvent::Kind::ApplicationHidden, 0, p, 0, true});
        if (!now && before[p] && std::any_of(clients_.begin(), clients_.end(), [&](const ClientRecord& c) {
                return c.pid == p && c.standard;
            }))
            out->push_back({DesktopEvent::Kind::ApplicationShown, 0, p, 0, true});
    }
}

void EventMonitor::refreshActive(std::vector<DesktopEvent>* out) {
    auto items = replyItems32(events_, xcb_get_property(events_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1));
    xcb_window_t active = items && !items->empty() ? (*items)[0] : 0;
    pid_t pid = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& c : clients_)
            if (c.id == active) pid = c.pid;
    }
    if (active && pid == 0) pid = requests_->snapshot(active, kPid).pid;
    std::lock_guard<std::mutex> lock(mutex_);
    if (active == active_) return;
    out->push_back({DesktopEvent::Kind::ActiveChanged, active, pid, activePid_, true});
    active_ = active;
    activePid_ = pid;
}

void EventMonitor::refreshState(xcb_window_t window, bool wmState, std::vector<DesktopEvent>* out) {
    bool hidden = false, iconic = false, maximized = false;
    if (wmState) {
        auto items = replyItems32(events_, xcb_get_property(events_, 0, window, wmStateAtom_, wmStateAtom_, 0, 2));
        iconic = items && !items->empty() && (*items)[0] == 3;  // IconicState
    } else {
        auto atoms = replyItems32(events_, xcb_get_property(events_, 0, window, stateAtom_, XCB_ATOM_ATOM, 0, 64));
        auto has = [&](xcb_atom_t a) { return atoms && std::find(atoms->begin(), atoms->end(), a) != atoms->end(); };
        hidden = has(hiddenAtom_);
        maximized = has(maxVertAtom_) || has(maxHorzAtom_);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(clients_.begin(), clients_.end(), [&](const ClientRecord& c) { return c.id == window; });
    if (it == clients_.end()) return;
    if (wmState) {
        it->iconic = iconic;
    } else {
        it->hidden = hidden;
        it->maximized = maximized;
    }
    const bool minimized = it->hidden || it->iconic;
    if (it->minimized == minimized) return;
    pid_t pid = it->pid;
    bool wasAll = allMinimizedLocked(pid);
    it->minimized = minimized;
    out->push_back({minimized ? DesktopEvent::Kind::Minimized : DesktopEvent::Kind::Restored, window, pid, 0,
                    it->standard});
    bool nowAll = allMinimizedLocked(pid);
    if (nowAll && !wasAll) out->push_back({DesktopEvent::Kind::ApplicationHidden, 0, pid, 0, true});
    if (!nowAll && wasAll) out->push_back({DesktopEvent::Kind::ApplicationShown, 0, pid, 0, true});
}

void EventMonitor::refreshFrame(xcb_window_t window) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::none_of(clients_.begin(), clients_.end(), [&](const ClientRecord& c) { return c.id == window; }))
            return;
    }
    WindowSnapshot s = requests_->snapshot(window, kGeometry | kSizeHints);
    FrameCookies k = askFrame(requests_, window);
    ClientRecord fresh;
    bool framed = takeFrameReplies(requests_, k, &fresh);
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& c : clients_) {
        if (c.id != window) continue;
        if (s.valid) takeExtentsAndHints(&c, s);
        if (framed) {
            c.frame = fresh.frame;
            c.frameX = fresh.frameX;
            c.frameY = fresh.frameY;
            c.frameWidth = fresh.frameWidth;
            c.frameHeight = fresh.frameHeight;
            c.frameBorder = fresh.frameBorder;
            c.offsetX = fresh.offsetX;
            c.offsetY = fresh.offsetY;
            ++c.frameChanges;
        }
    }
}

void EventMonitor::handle(xcb_generic_event_t* event, std::vector<DesktopEvent>* out) {
    uint8_t type = event->response_type & 0x7f;
    if (type == 0) return;  // an error of a request for a window that is gone: harmless
    if (type == XCB_PROPERTY_NOTIFY) {
        auto* e = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if (e->window == root_) {
            if (e->atom == clientListStacking_ || e->atom == clientList_) refreshClientList(out);
            else if (e->atom == activeAtom_) refreshActive(out);
            else if (e->atom == supportedAtom_) requests_->forgetSupported();
            return;
        }
        if (e->atom == stateAtom_ || e->atom == wmStateAtom_) {
            refreshState(e->window, e->atom == wmStateAtom_, out);
        } else if (e->atom == extentsAtom_ || e->atom == XCB_ATOM_WM_NORMAL_HINTS) {
            refreshFrame(e->window);
        } else if (e->atom == netNameAtom_ || e->atom == XCB_ATOM_WM_NAME) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const auto& c : clients_)
                if (c.id == e->window) out->push_back({DesktopEvent::Kind::TitleChanged, c.id, c.pid, 0, c.standard});
        }
        return;
    }
    if (type == XCB_REPARENT_NOTIFY) {
        auto* e = reinterpret_cast<xcb_reparent_notify_event_t*>(event);
        if (e->event == e->window) refreshFrame(e->window);  // a client changed frames
        return;
    }
    if (type == XCB_CONFIGURE_NOTIFY) {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
        bool synthetic = (event->response_type & 0x80) != 0;
        bool movedInParent = false;
        {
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
            if (c.id != e->window || e->event != e->window) continue;
            // A real notice gives the client's place in its parent: when that
            // changes, the manager moved it inside its frame.
            if (!synthetic && (e->x != c.parentX || e->y != c.parentY || e->border_width != c.border)) {
                c.parentX = e->x;
                c.parentY = e->y;
                movedInParent = true;
            }
            bool resized = e->width != c.width || e->height != c.height;
            if (resized) {
                c.width = e->width;
                c.height = e->height;
                out->push_back({DesktopEvent::Kind::Resized, c.id, c.pid, 0, c.standard});
            }
            // A real configure of a reparented client is relative to its frame;
            // window managers send a synthetic one with root coordinates on a move.
            if (synthetic && (e->x != c.x || e->y != c.y)) {
                c.x = e->x;
                c.y = e->y;
                out->push_back({DesktopEvent::Kind::Moved, c.id, c.pid, 0, c.standard});
            }
        }
        }
        if (movedInParent) refreshFrame(e->window);
    }
}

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

void EventMonitor::run() {
    int xfd = xcb_get_file_descriptor(events_);
    for (;;) {
        if (xcb_connection_has_error(events_)) return;  // the display went away: nothing more to report
        std::vector<DesktopEvent> out;
        bool any = false;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(events_)) {
            any = true;
            handle(ev, &out);
            std::free(ev);
        }
        xcb_flush(events_);
        if (any) {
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
                int fd = openPidfd(p);
                if (fd >= 0) pidfds_[p] = fd;
                else out.push_back({DesktopEvent::Kind::ProcessExited, 0, p, 0, true});
            }
            pendingWatch_.clear();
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
        int n = ::poll(fds.data(), fds.size(), -1);
        if (n < 0 && errno != EINTR) return;
        if (fds[1].revents & POLLIN) {
            char buf[64];
            while (read(wakeRead_, buf, sizeof buf) > 0) {
            }
        }
        for (std::size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            pid_t p = fdPids[i - 2];
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ::close(pidfds_[p]);
                pidfds_.erase(p);
            }
            out.push_back({DesktopEvent::Kind::ProcessExited, 0, p, 0, true});
        }
        emit(out);
    }
}

}  // namespace platform::x11
