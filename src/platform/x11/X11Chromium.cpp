#include "platform/x11/X11Chromium.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Desktop.h"
#include "platform/foundation/Clock.h"
#include "platform/script/Script.h"
#include "platform/x11/X11SessionBytes.h"

namespace platform::x11::chromium {

namespace {

// Command bytes of the session records that the reader knows.
enum Command : uint8_t {
    kTabWindow = 0,            // window id, tab id
    kTabIndexInWindow = 2,     // tab id, index
    kNavigationPrunedBack = 5, // tab id, count left
    kNavigation = 6,           // pickle: tab id, entry index, URL, UTF-16 title, ...
    kSelectedNavigation = 7,   // tab id, entry index
    kSelectedTab = 8,          // window id, tab index
    kWindowType = 9,           // window id, type
    kWindowBounds = 14,        // window id, x, y, width, height, show state
    kTabClosed = 16,           // tab id, ...
    kWindowClosed = 17,        // window id, ...
    kActiveWindow = 20,        // window id
};

struct Entry {
    std::string url;
    std::string title;
};

struct TabState {
    int32_t window = 0;
    int32_t index = 0;
    int32_t selected = -1;  // chosen entry; -1: the last one
    std::map<int32_t, Entry> entries;
};

struct WindowState {
    int32_t x = 0, y = 0, width = 0, height = 0, showState = 0, selectedTab = 0, type = 0;
    bool hasBounds = false;
};

// A pickled string: a uint32 length, the bytes, padding to 4. `units`: the
// length counts UTF-16 units of two bytes.
std::optional<std::string_view> pickledString(bytes::Reader& r, std::size_t unitSize) {
    auto length = r.u32();
    if (!length || *length > r.remaining() / unitSize) return std::nullopt;
    std::size_t n = std::size_t(*length) * unitSize;
    auto text = r.take(n);
    if (!text) return std::nullopt;
    std::size_t pad = (4 - n % 4) % 4;
    if (!r.skip(std::min(pad, r.remaining()))) return std::nullopt;
    return text;
}

bool readNavigation(std::string_view payload, int32_t* tab, int32_t* index, Entry* entry) {
    bytes::Reader r(payload);
    auto size = r.u32();
    if (!size || *size > r.remaining()) return false;
    bytes::Reader body(payload.substr(4, *size));
    auto t = body.i32();
    auto i = body.i32();
    if (!t || !i) return false;
    auto url = pickledString(body, 1);
    if (!url) return false;
    auto title = pickledString(body, 2);
    *tab = *t;
    *index = *i;
    entry->url = std::string(*url);
    entry->title = title ? bytes::utf16ToUtf8(*title) : std::string();
    return true;
}

}  // namespace

std::optional<Session> readSession(std::string_view data) {
    if (data.size() > kMaxSessionBytes) return std::nullopt;
    bytes::Reader r(data);
    auto magic = r.take(4);
    auto version = r.i32();
    if (!magic || *magic != "SNSS" || !version || *version < 1 || *version > 3) return std::nullopt;

    std::map<int32_t, WindowState> windows;
    std::map<int32_t, TabState> tabs;
    int32_t active = 0;
    auto windowState = [&](int32_t id) -> WindowState* {
        auto it = windows.find(id);
        if (it != windows.end()) return &it->second;
        if (windows.size() >= kMaxWindows) return nullptr;
        return &windows[id];
    };
    auto tabState = [&](int32_t id) -> TabState* {
        auto it = tabs.find(id);
        if (it != tabs.end()) return &it->second;
        if (tabs.size() >= kMaxTabs) return nullptr;
        return &tabs[id];
    };

    while (r.remaining() > 0) {
        auto size = r.u16();
        if (!size || *size == 0 || *size > r.remaining()) break;  // cut short: a write in progress
        auto record = r.take(*size);
        const uint8_t command = uint8_t((*record)[0]);
        bytes::Reader p(record->substr(1));
        switch (command) {
            case kTabWindow: {
                auto window = p.i32(), tab = p.i32();
                if (!window || !tab) return std::nullopt;
                if (auto* t = tabState(*tab)) t->window = *window;
                break;
            }
            case kTabIndexInWindow: {
                auto tab = p.i32(), index = p.i32();
                if (!tab || !index) return std::nullopt;
                if (auto* t = tabState(*tab)) t->index = *index;
                break;
            }
            case kNavigationPrunedBack: {
                auto tab = p.i32(), count = p.i32();
                if (!tab || !count) return std::nullopt;
                auto it = tabs.find(*tab);
                if (it != tabs.end()) it->second.entries.erase(it->second.entries.lower_bound(*count), it->second.entries.end());
                break;
            }
            case kNavigation: {
                int32_t tab = 0, index = 0;
                Entry entry;
                if (!readNavigation(record->substr(1), &tab, &index, &entry)) return std::nullopt;
                if (auto* t = tabState(tab)) {
                    if (t->entries.size() < kMaxEntriesPerTab || t->entries.count(index)) t->entries[index] = std::move(entry);
                }
                break;
            }
            case kSelectedNavigation: {
                auto tab = p.i32(), index = p.i32();
                if (!tab || !index) return std::nullopt;
                if (auto* t = tabState(*tab)) t->selected = *index;
                break;
            }
            case kSelectedTab: {
                auto window = p.i32(), index = p.i32();
                if (!window || !index) return std::nullopt;
                if (auto* w = windowState(*window)) w->selectedTab = *index;
                break;
            }
            case kWindowType: {
                auto window = p.i32(), type = p.i32();
                if (!window || !type) return std::nullopt;
                if (auto* w = windowState(*window)) w->type = *type;
                break;
            }
            case kWindowBounds: {
                auto window = p.i32(), x = p.i32(), y = p.i32(), width = p.i32(), height = p.i32(), state = p.i32();
                if (!window || !x || !y || !width || !height || !state) return std::nullopt;
                if (auto* w = windowState(*window)) {
                    w->x = *x, w->y = *y, w->width = *width, w->height = *height, w->showState = *state;
                    w->hasBounds = true;
                }
                break;
            }
            case kTabClosed: {
                auto tab = p.i32();
                if (!tab) return std::nullopt;
                tabs.erase(*tab);
                break;
            }
            case kWindowClosed: {
                auto window = p.i32();
                if (!window) return std::nullopt;
                windows.erase(*window);
                for (auto it = tabs.begin(); it != tabs.end();) {
                    it = it->second.window == *window ? tabs.erase(it) : std::next(it);
                }
                break;
            }
            case kActiveWindow: {
                auto window = p.i32();
                if (!window) return std::nullopt;
                active = *window;
                break;
            }
            default:
                break;  // a record this reader does not need
        }
    }

    Session session;
    session.activeWindow = active;
    for (const auto& [id, w] : windows) {
        SessionWindow out;
        out.id = id;
        out.x = w.x, out.y = w.y, out.width = w.width, out.height = w.height;
        out.hasBounds = w.hasBounds;
        out.showState = w.showState;
        out.selectedTab = w.selectedTab;
        out.type = w.type;
        for (const auto& [tabId, t] : tabs) {
            if (t.window != id || t.entries.empty()) continue;
            auto entry = t.entries.find(t.selected);
            if (entry == t.entries.end()) entry = std::prev(t.entries.end());
            out.tabs.push_back(SessionTab{tabId, t.index, entry->second.url, entry->second.title});
        }
        std::stable_sort(out.tabs.begin(), out.tabs.end(),
                         [](const SessionTab& a, const SessionTab& b) { return a.index < b.index; });
        if (!out.tabs.empty()) session.windows.push_back(std::move(out));
    }
    return session;
}

std::optional<std::vector<const SessionWindow*>> pairWindows(const Session& session,
                                                             const std::vector<WindowSnapshot>& windows) {
    // X windows in creation order (rising ids), each taking the first
    // session window of rising id that fits it: the same bounds, or the same
    // size (a move alone is not written until something else is), or the
    // same state where the window manager sets the frame. A browser may not
    // write the bounds of a window the manager placed as it mapped it; such
    // windows go, in their order, to the X windows left over.
    std::vector<std::size_t> order(windows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return windows[a].id < windows[b].id; });
    std::vector<bool> taken(session.windows.size(), false);
    std::vector<const SessionWindow*> out(windows.size(), nullptr);
    for (std::size_t i : order) {
        const WindowSnapshot& x = windows[i];
        const Rect frame = x.frame();
        for (std::size_t k = 0; k < session.windows.size(); ++k) {
            const SessionWindow& s = session.windows[k];
            if (taken[k] || !s.hasBounds) continue;
            const bool clientSize = s.width == x.clientWidth && s.height == x.clientHeight;
            const bool outerSize = Size{double(s.width), double(s.height)} == frame.size;
            const bool state = (s.showState == 3 && x.maximizedHorz && x.maximizedVert) ||
                               (s.showState == 2 && x.minimized) || (s.showState == 5 && x.fullScreen);
            if (clientSize || outerSize || state) {
                taken[k] = true;
                out[i] = &s;
                break;
            }
        }
    }
    for (std::size_t i : order) {
        for (std::size_t k = 0; k < session.windows.size() && !out[i]; ++k) {
            if (taken[k] || session.windows[k].hasBounds) continue;
            taken[k] = true;
            out[i] = &session.windows[k];
        }
        if (!out[i]) return std::nullopt;
    }
    return out;
}

}  // namespace platform::x11::chromium

namespace platform::x11 {

namespace {

namespace fsys = std::filesystem;

std::string configHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.config";
}

// A window title without the browser's name after its last " - ".
std::string pageTitle(const std::string& title) {
    auto at = title.rfind(" - ");
    return at == std::string::npos ? title : title.substr(0, at);
}

struct FileStamp {
    std::string path;
    int64_t mtime = 0;
    int64_t size = -1;
    bool operator==(const FileStamp&) const = default;
};

std::optional<FileStamp> newestSession(const std::string& folder) {
    std::optional<FileStamp> best;
    std::error_code error;
    int seen = 0;
    for (fsys::directory_iterator it(folder, error), end; !error && it != end && seen < 4096; it.increment(error), ++seen) {
        const std::string name = it->path().filename().string();
        if (name.rfind("Session_", 0) != 0) continue;
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        int64_t mtime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (!best || mtime > best->mtime) best = FileStamp{it->path().string(), mtime, int64_t(st.st_size)};
    }
    return best;
}

constexpr double kFirstPageWait = 10.0;

class ChromiumBrowser final : public Browser {
public:
    ChromiumBrowser(Connection* c, DesktopEntry entry) : c_(c), entry_(std::move(entry)) {}

    std::optional<std::vector<BrowserWindow>> sessionWindows(pid_t pid,
                                                             const std::vector<WindowSnapshot>& windows) override {
        if (windows.empty()) return std::vector<BrowserWindow>{};
        const std::string folder = profileFolder(pid, windows.front().wmInstance) + "/Sessions";
        std::optional<FileStamp> tried;
        return browser::readUntilItFits([&]() -> std::optional<std::vector<BrowserWindow>> {
            // A file is read again only once the browser has written it.
            auto stamp = newestSession(folder);
            if (!stamp || stamp == tried) return std::nullopt;
            tried = stamp;
            return read(*stamp, windows);
        });
    }

    xcb_window_t openWindow(pid_t pid, const std::vector<std::string>& urls, std::string* error) override {
        if (urls.empty()) {
            if (error) *error = "no URL that it opens";
            return 0;
        }
        if (!std::all_of(urls.begin(), urls.end(), browser::isSafeURL)) {
            if (error) *error = "a URL that is not one";
            return 0;
        }
        std::vector<std::string> argv = command(pid);
        if (argv.empty()) {
            if (error) *error = "the desktop entry " + entry_.id + " has no command";
            return 0;
        }
        argv.push_back("--new-window");
        argv.insert(argv.end(), urls.begin(), urls.end());
        xcb_window_t window = browser::openNewWindow(c_, entry_, pid, argv, false, error);
        // A browser that has just started may drop a command handed to it
        // before it has loaded its first page (the next window of a restore
        // never came): a cold start is done once the window names a page
        // ("<page> - <browser>"). A page without a title never does, so the
        // wait is bounded.
        if (window && pid <= 0)
            waitForWindow(c_, window, kTitle, [](const WindowSnapshot& w) { return w.title.find(" - ") != std::string::npos; },
                          kFirstPageWait);
        return window;
    }

    bool openTab(pid_t pid, xcb_window_t window, const std::string& url, std::string* error) override {
        std::vector<std::string> argv = command(pid);
        if (argv.empty() || pid <= 0 || !browser::isSafeURL(url)) {
            if (error) *error = browser::isSafeURL(url) ? entry_.name + " is not running" : "a URL that is not one";
            return false;
        }
        // A URL alone opens as a tab of the window that was active last.
        argv.push_back(url);
        return browser::openInWindow(c_, window, argv, error);
    }

    uint16_t tabDigitState() const override { return 4; }  // Ctrl

    // Its own pages open from its menus only; about:blank is a page like any.
    bool opensFromCommandLine(const std::string& url) const override {
        const std::string lower = asciiLowercase(url);
        for (const char* internal : {"chrome:", "chrome-untrusted:", "chrome-search:", "devtools:", "about:"})
            if (lower.rfind(internal, 0) == 0) return lower == "about:blank";
        return true;
    }

private:
    // The entry's command, told the running browser's user-data folder
    // where the command does not name one.
    std::vector<std::string> command(pid_t pid) {
        std::vector<std::string> argv = browser::execArguments(entry_);
        if (argv.empty() || pid <= 0) return argv;
        auto running = browser::processArguments(pid);
        auto dir = browser::optionValue(running, "user-data-dir");
        if (dir && !browser::optionValue(argv, "user-data-dir")) argv.push_back("--user-data-dir=" + *dir);
        return argv;
    }

    std::string profileFolder(pid_t pid, const std::string& wmInstance) {
        auto args = browser::processArguments(pid);
        std::string dir;
        if (auto d = browser::optionValue(args, "user-data-dir")) {
            dir = *d;
        } else if (auto open = wmInstance.find(" ("); open != std::string::npos && wmInstance.back() == ')') {
            // A profile outside the default folder names it in WM_CLASS.
            dir = wmInstance.substr(open + 2, wmInstance.size() - open - 3);
        } else {
            const std::string id = asciiLowercase(entry_.id);
            dir = configHome() + (id.find("chrome") != std::string::npos && id.find("chromium") == std::string::npos
                                      ? "/google-chrome"
                                      : "/chromium");
        }
        return browser::absoluteFor(pid, dir) + "/" + browser::optionValue(args, "profile-directory").value_or("Default");
    }

    std::optional<std::vector<BrowserWindow>> read(const FileStamp& stamp, const std::vector<WindowSnapshot>& windows) {
        auto data = bytes::readFile(stamp.path, chromium::kMaxSessionBytes);
        if (!data) return std::nullopt;
        auto session = chromium::readSession(*data);
        if (!session) return std::nullopt;
        auto pairs = chromium::pairWindows(*session, windows);
        if (!pairs) return std::nullopt;
        std::vector<BrowserWindow> out;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const chromium::SessionWindow& s = *(*pairs)[i];
            BrowserWindow w;
            w.window = windows[i].id;
            for (const auto& t : s.tabs) w.tabs.push_back(BrowserTab{t.url, t.title});
            w.selected = std::clamp<int64_t>(int64_t(s.selectedTab) + 1, 1, int64_t(w.tabs.size()));
            // Titles are mostly not written; the window's title is the chosen tab's.
            auto& chosen = w.tabs[std::size_t(w.selected - 1)];
            if (chosen.title.empty()) chosen.title = pageTitle(windows[i].title);
            out.push_back(std::move(w));
        }
        return out;
    }

    Connection* c_;
    DesktopEntry entry_;
};

}  // namespace

std::shared_ptr<Browser> makeChromiumBrowser(Connection* c, const DesktopEntry& entry) {
    return std::make_shared<ChromiumBrowser>(c, entry);
}

}  // namespace platform::x11
