#include "platform/x11/X11Firefox.h"

#include <glib.h>
#include <lz4.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/Clock.h"
#include "platform/script/Script.h"
#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11SessionBytes.h"

namespace platform::x11::firefox {

namespace {

const char kMagic[8] = {'m', 'o', 'z', 'L', 'z', '4', '0', '\0'};

std::optional<int64_t> integer(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    double d = v.toDouble();
    if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e12) return std::nullopt;
    return int64_t(d);
}

std::string text(const QJsonValue& v) { return v.isString() ? v.toString().toStdString() : std::string(); }

std::optional<SessionTab> readTab(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject tab = value.toObject();
    const QJsonValue entriesValue = tab.value("entries");
    if (!entriesValue.isArray()) return std::nullopt;
    const QJsonArray entries = entriesValue.toArray();
    if (entries.isEmpty()) return std::nullopt;
    int64_t index = integer(tab.value("index")).value_or(int64_t(entries.size()));
    index = std::clamp<int64_t>(index, 1, int64_t(entries.size()));
    const QJsonValue entry = entries.at(qsizetype(index - 1));
    if (!entry.isObject()) return std::nullopt;
    const QJsonObject e = entry.toObject();
    if (!e.value("url").isString()) return std::nullopt;
    return SessionTab{text(e.value("url")), text(e.value("title"))};
}

std::optional<SessionWindow> readWindow(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject w = value.toObject();
    SessionWindow out;
    auto x = integer(w.value("screenX")), y = integer(w.value("screenY"));
    auto width = integer(w.value("width")), height = integer(w.value("height"));
    if (!x || !y || !width || !height || *width < 0 || *height < 0) return std::nullopt;
    out.x = *x, out.y = *y, out.width = *width, out.height = *height;
    out.sizeMode = text(w.value("sizemode"));
    out.zIndex = integer(w.value("zIndex")).value_or(0);
    const QJsonValue tabs = w.value("tabs");
    if (!tabs.isArray()) return std::nullopt;
    // The chosen tab counts among the tabs the file gives, readable or not.
    int64_t selected = integer(w.value("selected")).value_or(1);
    int64_t position = 0;
    for (const QJsonValue& t : tabs.toArray()) {
        ++position;
        auto tab = readTab(t);
        if (!tab) {
            if (position < selected) --selected;
            continue;
        }
        out.tabs.push_back(std::move(*tab));
    }
    if (out.tabs.empty()) return std::nullopt;
    out.selected = std::clamp<int64_t>(selected, 1, int64_t(out.tabs.size()));
    return out;
}

// The page title in a window title: what stands before its last " — ".
std::string pageTitle(const std::string& title) {
    const std::string dash = " \u2014 ";
    auto at = title.rfind(dash);
    return at == std::string::npos ? title : title.substr(0, at);
}

// Firefox loads a new window's first page some time after it shows the
// window; a tab opened before then can be lost (the window ends with its
// first page alone) though the command that opened it ended well. The title
// names the page (the page's title, " — ", the browser's name) once it is
// in; a page without a title never names itself, so the wait is bounded.
constexpr double kFirstPageWait = 10.0;

bool namesAPage(const WindowSnapshot& w) { return pageTitle(w.title) != w.title; }

// The most a manager's decoration adds around a client, when it states no
// frame extents.
constexpr int64_t kDecorationX = 64;
constexpr int64_t kDecorationY = 128;

bool sizeModeAgrees(const SessionWindow& s, const WindowSnapshot& x) {
    if (s.sizeMode == "maximized") return x.maximizedHorz && x.maximizedVert;
    if (s.sizeMode == "fullscreen") return x.fullScreen;
    if (s.sizeMode == "minimized") return x.minimized;
    return !(x.maximizedHorz && x.maximizedVert) && !x.fullScreen && !x.minimized;
}

}  // namespace

std::optional<std::string> decompress(std::string_view data) {
    if (data.size() > kMaxCompressedBytes || data.size() < 12 || data.substr(0, 8) != std::string_view(kMagic, 8))
        return std::nullopt;
    bytes::Reader r(data.substr(8));
    auto size = r.u32();
    if (!size || *size == 0 || *size > kMaxTextBytes || *size > uint32_t(INT32_MAX)) return std::nullopt;
    const std::string_view block = data.substr(12);
    if (block.size() > std::size_t(INT32_MAX)) return std::nullopt;
    std::string out(*size, '\0');
    int n = LZ4_decompress_safe(block.data(), out.data(), int(block.size()), int(*size));
    if (n < 0 || uint32_t(n) != *size) return std::nullopt;
    return out;
}

std::optional<std::vector<SessionWindow>> readSessionText(std::string_view json) {
    if (json.size() > kMaxTextBytes) return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), qsizetype(json.size())), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue windows = doc.object().value("windows");
    if (!windows.isArray()) return std::nullopt;
    std::vector<SessionWindow> out;
    for (const QJsonValue& w : windows.toArray()) {
        if (auto window = readWindow(w)) out.push_back(std::move(*window));
    }
    return out;
}

std::optional<std::vector<SessionWindow>> readSession(std::string_view data) {
    auto text = decompress(data);
    if (!text) return std::nullopt;
    return readSessionText(*text);
}

bool isPrivateWindow(const std::string& windowTitle) {
    const std::string dash = " \u2014 ", mark = "Private Browsing";
    auto at = windowTitle.rfind(dash);
    const std::string name = at == std::string::npos ? windowTitle : windowTitle.substr(at + dash.size());
    return name.size() >= mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0;
}

int64_t chosenTab(const SessionWindow& window, const std::string& windowTitle) {
    const std::string page = pageTitle(windowTitle);
    const auto& tabs = window.tabs;
    // The session's choice first: two tabs may share a title.
    if (window.selected >= 1 && window.selected <= int64_t(tabs.size()) &&
        tabs[std::size_t(window.selected - 1)].title == page)
        return window.selected;
    for (std::size_t i = 0; i < tabs.size(); ++i)
        if (!page.empty() && tabs[i].title == page) return int64_t(i) + 1;
    return window.selected;
}

std::optional<std::vector<const SessionWindow*>> pairWindows(const std::vector<SessionWindow>& session,
                                                             const std::vector<WindowSnapshot>& windows) {
    // The session's z-order: the highest zIndex in front.
    std::vector<std::size_t> byZ(session.size());
    for (std::size_t i = 0; i < byZ.size(); ++i) byZ[i] = i;
    std::stable_sort(byZ.begin(), byZ.end(),
                     [&](std::size_t a, std::size_t b) { return session[a].zIndex > session[b].zIndex; });
    std::vector<std::size_t> zRank(session.size());
    for (std::size_t r = 0; r < byZ.size(); ++r) zRank[byZ[r]] = r;

    std::vector<bool> taken(session.size(), false);
    std::vector<const SessionWindow*> out(windows.size(), nullptr);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const WindowSnapshot& x = windows[i];
        const Rect frame = x.frame();
        const std::string page = pageTitle(x.title);
        int best = -1;
        std::size_t bestIndex = 0;
        for (std::size_t k = 0; k < session.size(); ++k) {
            if (taken[k]) continue;
            const SessionWindow& s = session[k];
            const bool geometry = Rect(double(s.x), double(s.y), double(s.width), double(s.height)) == frame;
            const bool size = Size{double(s.width), double(s.height)} == frame.size;
            // Where the manager states no frame extents, Firefox still counts
            // its frame (the manager's decoration) in: the client then fits
            // inside the session's frame, with room for a decoration.
            const int64_t slackX = s.width - x.clientWidth, slackY = s.height - x.clientHeight;
            const bool decorated = slackX >= 0 && slackX <= kDecorationX && slackY >= 0 && slackY <= kDecorationY;
            const bool inside = decorated && s.x <= x.clientX && s.y <= x.clientY &&
                                s.x + s.width >= x.clientX + x.clientWidth && s.y + s.height >= x.clientY + x.clientHeight;
            const bool mode = sizeModeAgrees(s, x);
            // A move alone is not written until something else changes: the
            // size must agree. Where the manager, not the window, decides the
            // frame (maximised, full screen, minimised), the state stands for it.
            if (!size && !decorated && !(mode && s.sizeMode != "normal" && !s.sizeMode.empty())) continue;
            int score = (geometry ? 16 : 0) + (inside ? 8 : 0) + (size ? 4 : 0) + (mode ? 4 : 0) + (zRank[k] == i ? 1 : 0);
            if (std::any_of(s.tabs.begin(), s.tabs.end(), [&](const SessionTab& t) { return t.title == page; }))
                score += 2;
            if (score > best) best = score, bestIndex = k;
        }
        if (best < 0) return std::nullopt;
        taken[bestIndex] = true;
        out[i] = &session[bestIndex];
    }
    return out;
}


namespace {

namespace fsys = std::filesystem;

// A profiles.ini or installs.ini is a few kilobytes.
constexpr std::size_t kMaxIniBytes = 1u << 20;
constexpr int kMostProfiles = 1024;

struct IniProfile {
    std::string name;
    std::string folder;
    bool isDefault = false;
};

struct Ini {
    std::vector<IniProfile> profiles;
    std::vector<std::string> installDefaults;  // folders
};

std::string iniValue(GKeyFile* keys, const char* group, const char* key) {
    gchar* value = g_key_file_get_value(keys, group, key, nullptr);
    std::string out = value ? value : "";
    g_free(value);
    return out;
}

// A profile's Path: below the root where it is relative.
std::string profilePath(const std::string& root, const std::string& path, bool relative) {
    if (path.empty()) return "";
    if (relative) return path[0] == '/' ? "" : root + "/" + path;
    return path[0] == '/' ? path : "";
}

// The profiles and installation defaults a root's files name.
Ini readIni(const std::string& root) {
    Ini ini;
    for (const char* file : {"profiles.ini", "installs.ini"}) {
        auto data = bytes::readFile(root + "/" + file, kMaxIniBytes);
        if (!data) continue;
        GKeyFile* keys = g_key_file_new();
        if (g_key_file_load_from_data(keys, data->data(), data->size(), G_KEY_FILE_NONE, nullptr)) {
            gsize count = 0;
            gchar** groups = g_key_file_get_groups(keys, &count);
            const bool profilesFile = std::string(file) == "profiles.ini";
            for (gsize i = 0; i < count && int(ini.profiles.size()) < kMostProfiles; ++i) {
                const std::string group = groups[i];
                if (profilesFile && group.rfind("Profile", 0) == 0) {
                    IniProfile p{iniValue(keys, groups[i], "Name"),
                                 profilePath(root, iniValue(keys, groups[i], "Path"),
                                             iniValue(keys, groups[i], "IsRelative") != "0"),
                                 iniValue(keys, groups[i], "Default") == "1"};
                    if (!p.folder.empty()) ini.profiles.push_back(std::move(p));
                } else if (!profilesFile || group.rfind("Install", 0) == 0) {
                    // An installation's default: below the root unless absolute.
                    const std::string path = iniValue(keys, groups[i], "Default");
                    const std::string folder = profilePath(root, path, path.empty() || path[0] != '/');
                    if (!folder.empty() && int(ini.installDefaults.size()) < kMostProfiles)
                        ini.installDefaults.push_back(folder);
                }
            }
            g_strfreev(groups);
        }
        g_key_file_free(keys);
    }
    return ini;
}

bool isFolder(const std::string& path) {
    std::error_code error;
    return !path.empty() && fsys::is_directory(path, error);
}

// The lock of a running profile: a link to "<host>:+<pid>".
bool lockNames(const std::string& folder, pid_t pid) {
    std::error_code error;
    const std::string target = fsys::read_symlink(fsys::path(folder) / "lock", error).string();
    if (error) return false;
    auto plus = target.rfind(":+");
    return plus != std::string::npos && target.substr(plus + 2) == std::to_string(pid);
}

}  // namespace

std::optional<std::string> profileFolder(const ProfileSearch& search) {
    const std::string legacy = search.home + "/.mozilla/firefox";
    const std::string xdg = search.configHome + "/mozilla/firefox";
    // Firefox keeps to the older root where it exists.
    const std::string inUse = isFolder(legacy) ? legacy : xdg;
    const std::string roots[] = {inUse, inUse == legacy ? xdg : legacy};
    Ini inis[2] = {readIni(roots[0]), readIni(roots[1])};

    if (auto profile = browser::optionValue(search.arguments, "profile")) {
        std::string folder = *profile;
        if (!folder.empty() && folder[0] != '/' && !search.workingFolder.empty())
            folder = search.workingFolder + "/" + folder;
        if (isFolder(folder)) return folder;
    }
    for (const char* option : {"P", "p"}) {
        auto name = browser::optionValue(search.arguments, option);
        if (!name) continue;
        for (const Ini& ini : inis)
            for (const IniProfile& p : ini.profiles)
                if (p.name == *name && isFolder(p.folder)) return p.folder;
    }
    if (search.pid > 0) {
        for (int r = 0; r < 2; ++r) {
            for (const IniProfile& p : inis[r].profiles)
                if (lockNames(p.folder, search.pid)) return p.folder;
            std::error_code error;
            int seen = 0;
            for (fsys::directory_iterator it(roots[r], error), end; !error && it != end && seen < kMostProfiles;
                 it.increment(error), ++seen) {
                std::error_code kind;
                if (it->is_directory(kind) && lockNames(it->path().string(), search.pid)) return it->path().string();
            }
        }
    }
    for (const std::string& folder : inis[0].installDefaults)
        if (isFolder(folder)) return folder;
    for (const IniProfile& p : inis[0].profiles)
        if (p.isDefault && isFolder(p.folder)) return p.folder;
    return std::nullopt;
}

}  // namespace platform::x11::firefox

namespace platform::x11 {

namespace {

namespace fsys = std::filesystem;

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

std::string configHome() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    return homeFolder() + "/.config";
}

std::string workingFolderOf(pid_t pid) {
    std::error_code error;
    auto cwd = fsys::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    return error ? std::string() : cwd.string();
}

class FirefoxBrowser final : public Browser {
public:
    FirefoxBrowser(Connection* c, DesktopEntry entry) : c_(c), entry_(std::move(entry)) {}

    std::optional<std::vector<BrowserWindow>> sessionWindows(pid_t pid,
                                                             const std::vector<WindowSnapshot>& all) override {
        // Private windows are never written down.
        std::vector<WindowSnapshot> windows;
        for (const auto& w : all)
            if (!firefox::isPrivateWindow(w.title)) windows.push_back(w);
        if (windows.empty()) return std::vector<BrowserWindow>{};
        auto profile = profileOf(pid);
        if (!profile) return std::nullopt;
        const std::string file = *profile + "/sessionstore-backups/recovery.jsonlz4";
        return browser::readUntilItFits([&]() -> std::optional<std::vector<BrowserWindow>> {
            auto data = bytes::readFile(file, firefox::kMaxCompressedBytes);
            auto session = data ? firefox::readSession(*data) : std::nullopt;
            auto pairs = session ? firefox::pairWindows(*session, windows) : std::nullopt;
            if (!pairs) return std::nullopt;
            std::vector<BrowserWindow> out;
            for (std::size_t i = 0; i < windows.size(); ++i) {
                const firefox::SessionWindow& s = *(*pairs)[i];
                BrowserWindow w;
                w.window = windows[i].id;
                for (const auto& t : s.tabs) w.tabs.push_back(BrowserTab{t.url, t.title});
                w.selected = firefox::chosenTab(s, windows[i].title);
                out.push_back(std::move(w));
            }
            return out;
        });
    }

    xcb_window_t openWindow(pid_t pid, const std::vector<std::string>& urls, std::string* error) override {
        if (!std::all_of(urls.begin(), urls.end(), browser::isSafeURL)) {
            if (error) *error = "a URL that is not one";
            return 0;
        }
        std::vector<std::string> argv = command(pid);
        if (argv.empty() || urls.empty()) {
            if (error) *error = argv.empty() ? "the desktop entry " + entry_.id + " has no command" : "no URL";
            return 0;
        }
        argv.push_back("--new-window");
        argv.push_back(urls.front());
        // Tabs opened next land in the active window: wait until it is the new one.
        xcb_window_t window = browser::openNewWindow(c_, entry_, pid, argv, true, error);
        if (!window) return 0;
        // Every tab opened in it from now on, here or by the caller, stays.
        waitForWindow(c_, window, kTitle, firefox::namesAPage, firefox::kFirstPageWait);
        const pid_t owner = pid > 0 ? pid : c_->snapshot(window, kPid).pid;
        for (std::size_t i = 1; i < urls.size(); ++i)
            if (!openTab(owner, window, urls[i], error)) break;
        return window;
    }

    bool openTab(pid_t pid, xcb_window_t window, const std::string& url, std::string* error) override {
        std::vector<std::string> argv = command(pid);
        if (argv.empty() || pid <= 0 || !browser::isSafeURL(url)) {
            if (error) *error = browser::isSafeURL(url) ? entry_.name + " is not running" : "a URL that is not one";
            return false;
        }
        argv.push_back("--new-tab");
        argv.push_back(url);
        return browser::openInWindow(c_, window, argv, error);
    }

    uint16_t tabDigitState() const override { return 8; }  // Alt: Ctrl with a digit is not a tab key here
    // Its about: pages open from the command line too.
    bool opensFromCommandLine(const std::string&) const override { return true; }

private:
    std::vector<std::string> command(pid_t pid) {
        std::vector<std::string> argv = browser::execArguments(entry_);
        if (argv.empty() || pid <= 0) return argv;
        // Handed to the process of that profile: named as the running
        // process was told it (a default profile goes to the default one).
        if (browser::optionValue(argv, "profile") || browser::optionValue(argv, "P")) return argv;
        auto running = browser::processArguments(pid);
        if (auto profile = browser::optionValue(running, "profile")) {
            argv.push_back("--profile");
            argv.push_back(browser::absoluteFor(pid, *profile));
        } else if (auto name = browser::optionValue(running, "P"); name && !name->empty() && (*name)[0] != '-') {
            // A name, not the option after a bare -P (the profile manager).
            argv.push_back("-P");
            argv.push_back(*name);
        }
        return argv;
    }

    std::optional<std::string> profileOf(pid_t pid) {
        return firefox::profileFolder(
            firefox::ProfileSearch{browser::processArguments(pid), pid, workingFolderOf(pid), homeFolder(), configHome()});
    }

    Connection* c_;
    DesktopEntry entry_;
};

}  // namespace

std::shared_ptr<Browser> makeFirefoxBrowser(Connection* c, const DesktopEntry& entry) {
    return std::make_shared<FirefoxBrowser>(c, entry);
}

}  // namespace platform::x11
