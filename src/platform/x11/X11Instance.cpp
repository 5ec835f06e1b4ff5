#include "platform/x11/X11Instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/foundation/FileSystem.h"
#include "platform/x11/X11Xcb.h"

namespace platform::x11 {

namespace {

// A process id written as decimal text, as another process left it: nothing
// but digits (and a final line feed), within the range of a pid.
pid_t parsePid(const std::string& text) {
    std::string digits = text;
    if (!digits.empty() && digits.back() == '\n') digits.pop_back();
    if (digits.empty() || digits.size() > 10) return 0;
    long long value = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return 0;
        value = value * 10 + (ch - '0');
    }
    return value > 0 && value <= INT_MAX ? static_cast<pid_t>(value) : 0;
}

std::string readHead(int fd) {
    char buffer[32];
    ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    auto answer = reply(c, xcb_get_selection_owner_reply, xcb_get_selection_owner(c, selection));
    return answer ? answer->owner : xcb_window_t(XCB_WINDOW_NONE);
}

// The _NET_WM_PID of another client's window; 0 when it has none.
pid_t windowPid(xcb_connection_t* c, xcb_window_t window, xcb_atom_t pidAtom) {
    auto property = reply(c, xcb_get_property_reply, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    pid_t pid = 0;
    if (property && property->format == 32 && property->type == XCB_ATOM_CARDINAL &&
        xcb_get_property_value_length(property.get()) >= 4) {
        uint32_t value = *static_cast<const uint32_t*>(xcb_get_property_value(property.get()));
        if (value > 0 && value <= INT_MAX) pid = static_cast<pid_t>(value);
    }
    return pid;
}

}  // namespace

X11InstanceBackend::X11InstanceBackend(std::string displayName) : displayName_(std::move(displayName)) {}

X11InstanceBackend::~X11InstanceBackend() {
    if (selectionConnection_) disconnect(selectionConnection_);
    if (lockFd_ >= 0) ::close(lockFd_);
}

std::string X11InstanceBackend::lockPath(const std::string& dataFolder) {
    return fs::joinPath(dataFolder, "instance.lock");
}

std::string X11InstanceBackend::selectionName(int screen) { return "_QUILLARY_S" + std::to_string(screen); }

void X11InstanceBackend::setCopiesFound(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    copiesFound_ = std::move(handler);
}

std::vector<pid_t> X11InstanceBackend::otherCopies() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return others_;
}

bool X11InstanceBackend::isOtherCopy(pid_t pid) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (pid_t other : others_)
        if (other == pid) return true;
    return false;
}

bool X11InstanceBackend::mayWriteDataFile() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !lockRefused_;
}

std::optional<std::string> X11InstanceBackend::startRefusal() {
    std::lock_guard<std::mutex> lock(mutex_);
    return startRefusal_;
}

bool X11InstanceBackend::claim() {
    std::function<void()> found;
    bool claimed = true;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (claimed_) return *claimed_;
        const pid_t self = ::getpid();
        pid_t holder = 0;
        std::string refusal;
        std::optional<bool> locked =
            fs::preparePrivateFolders(&refusal) ? takeLock(&holder, &refusal) : std::optional<bool>(false);
        if (!refusal.empty()) {
            // Nothing of this copy may touch those folders.
            startRefusal_ = refusal;
            lockRefused_ = true;
            claimed = false;
        } else if (locked == false) {
            // Another copy has the data folder: this one must not write it,
            // nor take the display.
            lockRefused_ = true;
            claimed = false;
            if (holder > 0 && holder != self) others_.push_back(holder);
        } else {
            pid_t owner = 0;
            if (takeSelection(&owner) == false) {
                claimed = false;
                if (owner > 0 && owner != self) others_.push_back(owner);
            }
        }
        claimed_ = claimed;
        if (!others_.empty()) found = copiesFound_;
    }
    if (found) found();
    return claimed;
}

std::optional<bool> X11InstanceBackend::takeLock(pid_t* holder, std::string* refusal) {
    const std::string support = fs::applicationSupportDirectory();
    if (support.empty()) return std::nullopt;
    const std::string folder = fs::joinPath(support, kBundleIdentifier);
    const std::string path = lockPath(folder);
    std::string error;
    if (!fs::createDirectory(folder, &error, fs::Access::OwnerOnly)) {
        std::fprintf(stderr, "Quillary: the data folder %s cannot be made (%s); another copy would go unnoticed\n",
                     folder.c_str(), error.c_str());
        return std::nullopt;
    }
    // Without blocking, so that a named pipe in the lock's place cannot
    // stall the start; only a regular file is a lock.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        if (errno == ELOOP) {
            *refusal = "the lock " + path + " is a symbolic link, not a regular file; remove it and start Quillary again";
            return false;
        }
        std::fprintf(stderr, "Quillary: the lock %s cannot be opened (%s); another copy would go unnoticed\n",
                     path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *refusal = "the lock " + path + " is not a regular file" + (S_ISFIFO(st.st_mode) ? " (a named pipe)" : "") +
                   "; remove it and start Quillary again";
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The lock goes with this open file, which no launched program
        // inherits (close-on-exec), and ends with the process.
        std::string text = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
            std::fprintf(stderr, "Quillary: the lock %s does not take this copy's pid (%s)\n", path.c_str(),
                         std::strerror(errno));
        lockFd_ = fd;
        return true;
    }
    if (errno != EWOULDBLOCK) {
        std::fprintf(stderr, "Quillary: the lock %s cannot be taken (%s); another copy would go unnoticed\n",
                     path.c_str(), std::strerror(errno));
        ::close(fd);
        return std::nullopt;
    }
    // The holder writes its pid right after taking the lock: give it a moment.
    for (int tries = 0; tries < 20 && (*holder = parsePid(readHead(fd))) == 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::close(fd);
    return false;
}

std::optional<bool> X11InstanceBackend::takeSelection(pid_t* owner) {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        disconnect(c);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
    if (!screens.rem) {
        disconnect(c);
        return std::nullopt;
    }
    const xcb_window_t root = screens.data->root;
    const std::vector<xcb_atom_t> atoms = internAtoms(c, {selectionName(screenNumber), "_NET_WM_PID"});
    const xcb_atom_t selection = atoms[0], pidAtom = atoms[1];
    if (selection == XCB_ATOM_NONE || pidAtom == XCB_ATOM_NONE) {
        disconnect(c);
        return std::nullopt;
    }
    if (xcb_window_t holder = selectionOwner(c, selection)) {
        *owner = windowPid(c, holder, pidAtom);
        disconnect(c);
        return false;
    }

    // An unmapped window of this process owns it, with a real timestamp
    // (from the change of one of its own properties), as ICCCM asks.
    xcb_window_t window = xcb_generate_id(c);
    const uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    const uint32_t pid = static_cast<uint32_t>(::getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    const char name[] = "Quillary";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1,
                        name);
    xcb_flush(c);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(c)}) {
        noteIfError(event.get());
        const bool stamped = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
                             reinterpret_cast<xcb_property_notify_event_t*>(event.get())->window == window;
        if (stamped) {
            time = reinterpret_cast<xcb_property_notify_event_t*>(event.get())->time;
            break;
        }
    }
    xcb_set_selection_owner(c, window, selection, time);
    // Two copies that start at once: whoever the server names owns it.
    xcb_window_t now = selectionOwner(c, selection);
    if (now != window) {
        *owner = now ? windowPid(c, now, pidAtom) : 0;
        disconnect(c);
        return now ? std::optional<bool>(false) : std::nullopt;
    }
    selectionConnection_ = c;  // owned until the process ends
    return true;
}

}  // namespace platform::x11
