#include "platform/x11/X11DesktopEntries.h"

#include "platform/x11/X11Browser.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/script/Script.h"

namespace platform::x11::entries {

namespace {

template <typename T>
struct GObjectPtr {
    T* p = nullptr;
    explicit GObjectPtr(T* x = nullptr) : p(x) {}
    ~GObjectPtr() {
        if (p) g_object_unref(p);
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

std::string takeString(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

std::string resolveProgram(const char* program) {
    if (!program || !*program) return "";
    return takeString(g_find_program_in_path(program));
}

std::string withoutDesktop(const std::string& id) {
    const std::string suffix = ".desktop";
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)
        return id.substr(0, id.size() - suffix.size());
    return id;
}

DesktopEntry fromInfo(GDesktopAppInfo* info) {
    DesktopEntry e;
    GAppInfo* app = G_APP_INFO(info);
    const char* filename = g_desktop_app_info_get_filename(info);
    e.path = filename ? filename : "";
    const char* id = g_app_info_get_id(app);
    if (id) {
        e.id = withoutDesktop(id);
    } else if (!e.path.empty()) {
        gchar* base = g_path_get_basename(e.path.c_str());
        e.id = withoutDesktop(takeString(base));
    }
    const char* name = g_app_info_get_name(app);
    e.name = name ? name : e.id;
    e.program = resolveProgram(g_app_info_get_executable(app));
    const char* exec = g_app_info_get_commandline(app);
    e.exec = exec ? exec : "";
    e.icon = takeString(g_desktop_app_info_get_string(info, "Icon"));
    const char* const* types = g_app_info_get_supported_types(app);
    for (; types && *types; ++types) e.mimeTypes.push_back(*types);
    const char* wm = g_desktop_app_info_get_startup_wm_class(info);
    e.startupWMClass = wm ? wm : "";
    return e;
}

// One installed entry as the look-ups below need it.
struct KnownEntry {
    DesktopEntry entry;
    std::string execTarget, tryExecTarget;  // real paths of its programs ("" when not found)
    bool terminal = false;                  // Categories names TerminalEmulator
};
using KnownEntries = std::shared_ptr<const std::vector<KnownEntry>>;

// Every installed entry, read once and again only after GIO's app-info
// monitor said that the entries changed. The monitor reports on a thread of
// its own that runs nothing else, so that the news comes whichever loop (or
// none) the program's threads run.
class EntryCache {
public:
    static EntryCache& shared() {
        static EntryCache* cache = new EntryCache();  // lives until the process ends
        return *cache;
    }

    KnownEntries entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t now = changes_.load();
        if (entries_ && loadedAt_ == now) return entries_;
        // A change reported while reading is read at the next look-up.
        entries_ = read();
        loadedAt_ = now;
        return entries_;
    }

private:
    EntryCache() {
        auto watching = std::make_shared<std::promise<void>>();
        std::future<void> ready = watching->get_future();
        std::thread([this, watching] {
            GMainContext* context = g_main_context_new();
            g_main_context_push_thread_default(context);
            GAppInfoMonitor* monitor = g_app_info_monitor_get();
            g_signal_connect(monitor, "changed", G_CALLBACK(+[](GAppInfoMonitor*, gpointer self) {
                                 static_cast<EntryCache*>(self)->changes_.fetch_add(1);
                             }),
                             this);
            watching->set_value();
            GMainLoop* loop = g_main_loop_new(context, FALSE);
            g_main_loop_run(loop);
        }).detach();
        ready.wait();
    }

    static KnownEntries read() {
        auto out = std::make_shared<std::vector<KnownEntry>>();
        GList* all = g_app_info_get_all();
        for (GList* l = all; l; l = l->next) {
            if (!G_IS_DESKTOP_APP_INFO(l->data)) continue;
            GDesktopAppInfo* info = G_DESKTOP_APP_INFO(l->data);
            KnownEntry known;
            known.entry = fromInfo(info);
            if (!known.entry.program.empty()) known.execTarget = realPath(known.entry.program);
            std::string tryExec = resolveProgram(takeString(g_desktop_app_info_get_string(info, "TryExec")).c_str());
            if (!tryExec.empty()) known.tryExecTarget = realPath(tryExec);
            const char* categories = g_desktop_app_info_get_categories(info);
            known.terminal = categories && std::strstr(categories, "TerminalEmulator");
            out->push_back(std::move(known));
        }
        g_list_free_full(all, g_object_unref);
        return out;
    }

    std::mutex mutex_;
    std::atomic<uint64_t> changes_{0};
    uint64_t loadedAt_ = 0;
    KnownEntries entries_;
};

std::string environmentValue(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return "";
    std::string entry;
    const std::string prefix = key + "=";
    while (std::getline(in, entry, '\0'))
        if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    return "";
}

std::string asURI(const std::string& argument) {
    if (!argument.empty() && argument[0] == '/') return fileURL(argument);
    return argument;
}

void launchedCallback(GDesktopAppInfo*, GPid pid, gpointer data) { *static_cast<pid_t*>(data) = pid; }

// What the program launches writes to /dev/null, not into the program's own
// output, and reads nothing (GLib's default). Without
// G_SPAWN_DO_NOT_REAP_CHILD the program runs on its own (nobody has to reap
// it); GLib still reports its pid.
constexpr GSpawnFlags kSpawnFlags =
    GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);

// Launches an entry with URIs; the launched pid in *pid (0 when GIO reports none).
bool launchInfo(GDesktopAppInfo* info, const std::vector<std::string>& uriTexts, pid_t* pid, std::string* error) {
    GList* uris = nullptr;
    for (auto it = uriTexts.rbegin(); it != uriTexts.rend(); ++it)
        uris = g_list_prepend(uris, const_cast<char*>(it->c_str()));
    GObjectPtr<GAppLaunchContext> context(g_app_launch_context_new());
    pid_t launched = 0;
    GError* gerror = nullptr;
    gboolean ok = g_desktop_app_info_launch_uris_as_manager(info, uris, context.p, kSpawnFlags, nullptr, nullptr,
                                                            launchedCallback, &launched, &gerror);
    g_list_free(uris);
    if (!ok) {
        if (error) *error = gerror ? gerror->message : "the launch failed";
        if (gerror) g_error_free(gerror);
        return false;
    }
    if (gerror) g_error_free(gerror);
    *pid = launched;
    return true;
}

}  // namespace

std::string fileURL(const std::string& path) {
    GError* error = nullptr;
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return takeString(uri);
}

std::string pathFromPathOrURL(const std::string& pathOrURL) {
    if (pathOrURL.rfind("file://", 0) == 0) {
        GError* error = nullptr;
        gchar* path = g_filename_from_uri(pathOrURL.c_str(), nullptr, &error);
        if (error) g_error_free(error);
        return takeString(path);
    }
    if (pathOrURL.find("://") != std::string::npos) return "";
    return pathOrURL;
}

std::optional<DesktopEntry> byId(const std::string& id) {
    // A program's own identifier (a path) names no entry.
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    for (const KnownEntry& known : *EntryCache::shared().entries())
        if (known.entry.id == id) return known.entry;
    // Installed since the monitor last reported, maybe.
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new((id + ".desktop").c_str()));
    if (!info) return std::nullopt;
    return fromInfo(info.p);
}

std::optional<DesktopEntry> byPath(const std::string& desktopFile) {
    std::string path = pathFromPathOrURL(desktopFile);
    if (path.empty()) return std::nullopt;
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(path.c_str()));
    if (!info) return std::nullopt;
    DesktopEntry e = fromInfo(info.p);
    // An entry of the data folders has its id; one elsewhere is named by its file.
    if (auto known = byId(e.id); known && realPath(known->path) == realPath(path)) e.id = known->id;
    return e;
}

std::optional<DesktopEntry> byProgram(const std::string& file) {
    std::string path = pathFromPathOrURL(file);
    if (path.empty()) return std::nullopt;
    std::string target = realPath(path);
    for (const KnownEntry& known : *EntryCache::shared().entries())
        if ((!known.execTarget.empty() && known.execTarget == target) ||
            (!known.tryExecTarget.empty() && known.tryExecTarget == target))
            return known.entry;
    return std::nullopt;
}

std::optional<DesktopEntry> forProcess(pid_t pid, const std::string& gtkApplicationId, const std::string& wmInstance,
                                       const std::string& wmClass) {
    std::string launched = environmentValue(pid, "GIO_LAUNCHED_DESKTOP_FILE");
    std::string launchedPid = environmentValue(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID");
    // Children of a launched program inherit the variable; only the launched one counts.
    if (!launched.empty() && (launchedPid.empty() || launchedPid == std::to_string(pid))) {
        if (auto e = byPath(launched)) return e;
    }
    if (auto e = byId(gtkApplicationId)) return e;
    if (!wmClass.empty() || !wmInstance.empty()) {
        for (const KnownEntry& known : *EntryCache::shared().entries()) {
            const std::string& wm = known.entry.startupWMClass;
            if (!wm.empty() && (wmClass == wm || wmInstance == wm)) return known.entry;
        }
    }
    for (const std::string& id : {wmClass, wmInstance, asciiLowercase(wmClass)})
        if (auto e = byId(id)) return e;
    return std::nullopt;
}

bool launch(const std::string& desktopFile, const std::vector<std::string>& arguments, pid_t* pid,
            std::string* error) {
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    if (!info) {
        if (error) *error = "cannot read the desktop entry " + desktopFile;
        return false;
    }
    std::vector<std::string> uris;
    for (const auto& a : arguments) uris.push_back(asURI(a));
    return launchInfo(info.p, uris, pid, error);
}

bool spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid, std::string* error) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid child = 0;
    GError* gerror = nullptr;
    gboolean ok = g_spawn_async(nullptr, argv.data(), nullptr, kSpawnFlags, nullptr, nullptr, &child, &gerror);
    if (!ok) {
        if (error) *error = gerror ? gerror->message : "cannot run " + program;
        if (gerror) g_error_free(gerror);
        return false;
    }
    *pid = child;
    return true;
}

bool openURL(const std::string& url) {
    std::string uri = url.find("://") == std::string::npos && !url.empty() && url[0] == '/' ? fileURL(url) : url;
    // The handler is launched as every other application is; one that is
    // not a desktop entry is left to GIO.
    GAppInfo* handler = nullptr;
    if (uri.rfind("file://", 0) == 0) {
        GObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
        handler = g_file_query_default_handler(file.p, nullptr, nullptr);
    } else if (gchar* scheme = g_uri_parse_scheme(uri.c_str())) {
        handler = g_app_info_get_default_for_uri_scheme(scheme);
        g_free(scheme);
    }
    GObjectPtr<GAppInfo> owned(handler);
    if (handler && G_IS_DESKTOP_APP_INFO(handler)) {
        pid_t pid = 0;
        return launchInfo(G_DESKTOP_APP_INFO(handler), {uri}, &pid, nullptr);
    }
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok;
}

bool openFile(const std::string& path, const std::optional<std::string>& entryId) {
    if (!entryId) return openURL(path);
    if (entryId->find('/') != std::string::npos) return false;
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new((*entryId + ".desktop").c_str()));
    if (!info) return false;
    pid_t pid = 0;
    return launchInfo(info.p, {asURI(path)}, &pid, nullptr);
}

std::vector<std::string> extensionsForTypes(const std::vector<std::string>& mimeTypes) {
    static std::once_flag once;
    static std::multimap<std::string, std::string>* globs = nullptr;
    std::call_once(once, [] {
        globs = new std::multimap<std::string, std::string>();
        std::vector<std::string> dirs;
        const char* home = g_get_user_data_dir();
        if (home) dirs.push_back(home);
        for (const gchar* const* d = g_get_system_data_dirs(); d && *d; ++d) dirs.push_back(*d);
        for (const auto& dir : dirs) {
            std::ifstream in(dir + "/mime/globs2");
            std::string line;
            while (std::getline(in, line)) {
                if (line.empty() || line[0] == '#') continue;
                std::istringstream fields(line);
                std::string weight, type, glob;
                if (!std::getline(fields, weight, ':') || !std::getline(fields, type, ':') ||
                    !std::getline(fields, glob, ':'))
                    continue;
                if (glob.rfind("*.", 0) != 0) continue;
                std::string ext = glob.substr(2);
                if (ext.find_first_of("*?[") != std::string::npos) continue;
                globs->emplace(type, ext);
            }
        }
    });
    std::vector<std::string> out;
    std::set<std::string> seen;
    for (const auto& type : mimeTypes) {
        auto [a, b] = globs->equal_range(type);
        for (auto it = a; it != b; ++it)
            if (seen.insert(it->second).second) out.push_back(it->second);
    }
    return out;
}

WellKnownApplications wellKnown() {
    WellKnownApplications w;
    auto idOf = [](GAppInfo* info) {
        std::string id = info && g_app_info_get_id(info) ? withoutDesktop(g_app_info_get_id(info)) : "";
        if (info) g_object_unref(info);
        return id;
    };
    w.fileManager = idOf(g_app_info_get_default_for_type("inode/directory", FALSE));
    // The browsers' roles go to the browsers whose sessions can be read: the
    // default web browser where it is of that kind, else the first such
    // handler of web pages.
    std::vector<GAppInfo*> candidates;
    if (GAppInfo* preferred = g_app_info_get_default_for_uri_scheme("http")) candidates.push_back(preferred);
    GList* browsers = g_app_info_get_all_for_type("x-scheme-handler/http");
    for (GList* l = browsers; l; l = l->next) candidates.push_back(G_APP_INFO(g_object_ref(l->data)));
    g_list_free_full(browsers, g_object_unref);
    for (GAppInfo* info : candidates) {
        if (G_IS_DESKTOP_APP_INFO(info)) {
            DesktopEntry entry = fromInfo(G_DESKTOP_APP_INFO(info));
            BrowserKind kind = browserKind(entry);
            if (kind == BrowserKind::Chromium && w.chrome.empty()) w.chrome = entry.id;
            if (kind == BrowserKind::Firefox && w.safari.empty()) w.safari = entry.id;
        }
        g_object_unref(info);
    }
    for (const KnownEntry& known : *EntryCache::shared().entries()) {
        if (!known.terminal || known.entry.id.empty()) continue;
        w.terminal = known.entry.id;
        break;
    }
    return w;
}

}  // namespace platform::x11::entries
