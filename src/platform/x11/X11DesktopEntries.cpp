/*
 * Turns installed .desktop files into EntryFacts, matches them against programs, processes and
 * windows, and launches them. GIO entries pass through factsOfInfo and plain text through
 * factsFromText; both end in readFacts, so they are judged by the same rules. EntryCache keeps one
 * shared list of these facts and rebuilds it after a reported change, and entryRunning and
 * entryForWindow choose from that list. On the launching side, launch, openFile and openURL ask
 * refusalToOpen about a document before an entry gets it, and launchInfo then does the start;
 * spawn bypasses entries altogether.
 */
#include "platform/x11/X11DesktopEntries.h"

#include "platform/x11/X11Browser.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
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
#include <tuple>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/script/Script.h"

namespace platform::x11::entries {

namespace {

// Owns one reference and drops it at the end of the scope. Hand it only pointers whose reference
// belongs to the caller; a borrowed one would be released once too often.
template <typename T>
struct GObjectPtr {
    T* p = nullptr;
    explicit GObjectPtr(T* x = nullptr) : p(x) {}
    ~GObjectPtr() {
        if (p) g_object_unref(p);
    }
    // A copy would drop the same reference a second time.
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    explicit operator bool() const { return p != nullptr; }
};

// Takes over a string that GLib allocated, copies it and frees it; null becomes "". Strings that
// GLib still owns, such as those of g_app_info_get_name, must not come here.
std::string takeString(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// Falls back to the path as given when it cannot be resolved, for instance because the file is
// gone, so that callers still have something to compare.
std::string realPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

// A bare name is searched in PATH and an absolute path is only checked; either way the result is
// "" when there is no such executable.
std::string resolveProgram(const char* program) {
    if (!program || !*program) return "";
    return takeString(g_find_program_in_path(program));
}

// "mousepad.desktop" has 16 characters and loses the last 8, leaving "mousepad". The strict size
// comparison keeps a bare ".desktop" as it is, so a non-empty id does not become empty.
std::string withoutDesktop(const std::string& id) {
    const std::string suffix = ".desktop";
    if (id.size() > suffix.size() && id.compare(id.size() - suffix.size(), suffix.size(), suffix) == 0)
        return id.substr(0, id.size() - suffix.size());
    return id;
}

// Copies everything into strings of its own, so the result outlives info. Only the Icon value is a
// fresh allocation that has to be freed; the other getters return pointers that info keeps.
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

using KnownEntries = std::shared_ptr<const std::vector<EntryFacts>>;

// Splits the semicolon lists of desktop files. Empty items are dropped, so
// "text/plain;;image/png;" gives two types and the usual closing semicolon adds nothing.
std::vector<std::string> listOf(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ';'))
        if (!item.empty()) out.push_back(item);
    return out;
}

// True only when the whole word is a code: "%f" is one, "--file=%f" is not and so counts as an
// option in readFacts.
bool isFieldCode(const std::string& word) {
    static const char* const codes[] = {"%f", "%F", "%u", "%U", "%i", "%c", "%k",
                                        "%d", "%D", "%n", "%N", "%v", "%m"};
    return std::any_of(std::begin(codes), std::end(codes), [&](const char* c) { return word == c; });
}

bool truthy(const std::string& value) { return value == "true"; }

// Whether menus of the current desktop show the entry.
bool shownInMenus(const std::function<std::string(const char*)>& value) {
    if (truthy(value("NoDisplay")) || truthy(value("Hidden"))) return false;
    const char* current = std::getenv("XDG_CURRENT_DESKTOP");
    // XDG_CURRENT_DESKTOP may hold several names parted by colons, and one in common with the
    // entry's list is enough. When it is unset the list stays empty: an entry with OnlyShowIn is
    // then not shown, and NotShowIn hides nothing.
    std::vector<std::string> desktops;
    if (current) {
        std::string item;
        std::istringstream in(current);
        while (std::getline(in, item, ':'))
            if (!item.empty()) desktops.push_back(item);
    }
    auto names = [&](const char* key) {
        for (const auto& d : listOf(value(key)))
            if (std::find(desktops.begin(), desktops.end(), d) != desktops.end()) return true;
        return false;
    };
    // An absent OnlyShowIn sets no limit, while one that names only other desktops hides the
    // entry. With "ubuntu:GNOME" as the current desktop, "XFCE;" hides it and "GNOME;XFCE;" does
    // not.
    if (!value("OnlyShowIn").empty() && !names("OnlyShowIn")) return false;
    return !names("NotShowIn");
}

// The facts below the entry itself, from the values of its keys.
void readFacts(EntryFacts& facts, const std::function<std::string(const char*)>& value, const ProgramFinder& find) {
    gchar** argv = nullptr;
    gint argc = 0;
    const std::string exec = value("Exec");
    if (!exec.empty() && g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr) && argc > 0) {
        FoundProgram program = find(argv[0]);
        // fromInfo has already filled this in for installed entries where it could; entries read
        // from text get their program here.
        if (facts.entry.program.empty()) facts.entry.program = program.path;
        facts.execTarget = program.target;
        for (gint i = 1; i < argc; ++i) {
            // A word may count twice: "--file=%f" sets takesFiles and is an option as well, since
            // more than a field code stands in it. A plain "%U" sets takesFiles only.
            const std::string word = argv[i];
            for (const char* code : {"%f", "%F", "%u", "%U"})
                if (word.find(code) != std::string::npos) facts.takesFiles = true;
            if (!isFieldCode(word)) facts.options.push_back(word);
        }
    }
    // Stands outside the branch because argv is still null when parsing failed, which g_strfreev
    // accepts.
    g_strfreev(argv);
    const std::string tryExec = value("TryExec");
    if (!tryExec.empty()) facts.tryExecTarget = find(tryExec).target;
    for (const auto& category : listOf(value("Categories"))) {
        if (category == "TerminalEmulator") facts.terminal = true;
        // Matches the end of the category, so that desktop-specific names count too:
        // "X-XFCE-SettingsDialog" has 21 characters, and the 14 from position 7 on are the suffix.
        const std::string dialog = "SettingsDialog";
        if (category == "Settings" ||
            (category.size() >= dialog.size() &&
             category.compare(category.size() - dialog.size(), dialog.size(), dialog) == 0))
            facts.settings = true;
    }
    facts.shown = shownInMenus(value);
}

// The finder for installed entries: path keeps the name that was found, target follows its links.
// Two names linked to one binary thus differ in path and agree in target, which is what
// entryRunning compares.
FoundProgram findInstalled(const std::string& program) {
    FoundProgram found;
    found.path = resolveProgram(program.c_str());
    if (!found.path.empty()) found.target = realPath(found.path);
    return found;
}

EntryFacts factsOfInfo(GDesktopAppInfo* info) {
    EntryFacts facts;
    facts.entry = fromInfo(info);
    readFacts(facts, [info](const char* key) { return takeString(g_desktop_app_info_get_string(info, key)); },
              findInstalled);
    return facts;
}

bool sameText(const std::string& a, const std::string& b) { return asciiLowercase(a) == asciiLowercase(b); }

// How well an entry matches a window's WM_CLASS: 0 best, kNoMatch for none.
constexpr int kNoMatch = 6;
// StartupWMClass comes before the id, and within StartupWMClass an exact match of either name
// comes before one that ignores case. With StartupWMClass "Foo", class "foo" and instance "Foo"
// the result is 1, not 2. Empty names are skipped, or an entry without a value would match a
// window without one.
int windowMatch(const EntryFacts& facts, const std::string& wmInstance, const std::string& wmClass) {
    const std::string& wm = facts.entry.startupWMClass;
    if (!wm.empty()) {
        if (!wmClass.empty() && wm == wmClass) return 0;
        if (!wmInstance.empty() && wm == wmInstance) return 1;
        if (!wmClass.empty() && sameText(wm, wmClass)) return 2;
        if (!wmInstance.empty() && sameText(wm, wmInstance)) return 3;
    }
    if (!wmClass.empty() && sameText(facts.entry.id, wmClass)) return 4;
    if (!wmInstance.empty() && sameText(facts.entry.id, wmInstance)) return 5;
    return kNoMatch;
}

// The best of the candidates, by the order entryRunning states.
const EntryFacts* best(const std::vector<const EntryFacts*>& candidates, const std::string& program,
                       const std::string& wmInstance, const std::string& wmClass) {
    // Tuples compare from left to right and false sorts before true, so each field only decides
    // between entries equal in the fields before it. Two entries that rank (false, 6, false, ...)
    // alike are parted by the fourth field, where the one without options wins. The id comes last
    // to make the choice independent of the order of the list.
    auto rank = [&](const EntryFacts* f) {
        return std::make_tuple(f->settings, windowMatch(*f, wmInstance, wmClass),
                               program.empty() || f->entry.program != program, !f->options.empty(), !f->shown,
                               f->entry.id);
    };
    const EntryFacts* chosen = nullptr;
    for (const EntryFacts* f : candidates)
        if (!chosen || rank(f) < rank(chosen)) chosen = f;
    return chosen;
}

}  // namespace

// Leaves entry.path empty, as text has no file. The key file has to be freed on each way out, and
// only after readFacts, because value reads from it.
std::optional<EntryFacts> factsFromText(const std::string& id, const std::string& text, const ProgramFinder& find) {
    GKeyFile* file = g_key_file_new();
    if (!g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
        g_key_file_free(file);
        return std::nullopt;
    }
    // A missing key makes GLib return null, which becomes "", so readers cannot tell an absent key
    // from an empty one.
    auto value = [file](const char* key) {
        return takeString(g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
    };
    if (value("Type") != "Application") {
        g_key_file_free(file);
        return std::nullopt;
    }
    EntryFacts facts;
    facts.entry.id = id;
    facts.entry.name = value("Name");
    facts.entry.exec = value("Exec");
    facts.entry.icon = value("Icon");
    facts.entry.mimeTypes = listOf(value("MimeType"));
    facts.entry.startupWMClass = value("StartupWMClass");
    readFacts(facts, value, find);
    g_key_file_free(file);
    return facts;
}

// The result points into all and is valid only as long as that vector is. Null when no entry runs
// the target.
const EntryFacts* entryRunning(const std::vector<EntryFacts>& all, const std::string& program,
                               const std::string& target, const std::string& wmInstance,
                               const std::string& wmClass) {
    // Entries whose program was not found have empty targets as well; without this check an
    // unknown process would match all of those.
    if (target.empty()) return nullptr;
    std::vector<const EntryFacts*> candidates;
    for (const EntryFacts& f : all)
        if (f.execTarget == target || f.tryExecTarget == target) candidates.push_back(&f);
    return best(candidates, program, wmInstance, wmClass);
}

// Gathers the entries with the best window match, then narrows them by program. WM_CLASS leads
// because many programs can share one binary, as scripts share their interpreter.
const EntryFacts* entryForWindow(const std::vector<EntryFacts>& all, const std::string& target,
                                 const std::string& wmInstance, const std::string& wmClass) {
    std::vector<const EntryFacts*> matching;
    int closest = kNoMatch;
    for (const EntryFacts& f : all) {
        const int match = windowMatch(f, wmInstance, wmClass);
        // Keeps only the entries at the lowest rank seen so far. For ranks 4, 2, 5, 2 the first is
        // dropped when the 2 arrives, the 5 is passed over, and both entries of rank 2 remain.
        // Rank 6 is not collected, so no match at all leaves the list empty.
        if (match > closest) continue;
        if (match < closest) matching.clear(), closest = match;
        if (match < kNoMatch) matching.push_back(&f);
    }
    if (!matching.empty()) {
        // Of equal matches, one that runs the process's program first.
        std::vector<const EntryFacts*> running;
        for (const EntryFacts* f : matching)
            if (!target.empty() && (f->execTarget == target || f->tryExecTarget == target)) running.push_back(f);
        // When none of the matches runs the target, all of them stay in the running: a process may
        // run an interpreter that its entry does not name.
        return best(running.empty() ? matching : running, "", wmInstance, wmClass);
    }
    return entryRunning(all, "", target, wmInstance, wmClass);
}

namespace {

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

    // Returns a shared list that is not altered afterwards; a reload puts a new one in its place.
    // The lock is held while reading, so threads that ask at the same time wait for one read
    // instead of each doing their own.
    KnownEntries entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken before the read on purpose. If the counter goes from 3 to 4 during the read,
        // loadedAt_ becomes 3 and the next call reads again; taking it afterwards would store 4
        // and lose that change.
        const uint64_t now = changes_.load();
        if (entries_ && loadedAt_ == now) return entries_;
        // A change reported while reading is read at the next look-up.
        entries_ = read();
        loadedAt_ = now;
        return entries_;
    }

private:
    // Returns only once the monitor is connected, so no list can be read before changes to it are
    // counted. The thread is detached and uses this, which requires the cache to live as long as
    // the process; shared() sees to that by not deleting it.
    EntryCache() {
        auto watching = std::make_shared<std::promise<void>>();
        std::future<void> ready = watching->get_future();
        std::thread([this, watching] {
            GMainContext* context = g_main_context_new();
            // Has to come before g_app_info_monitor_get, since the monitor reports in the context
            // that is the thread's default when it is obtained. Otherwise the signal would depend
            // on another loop being run.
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

    // The facts are copies, so the GIO objects can be released as soon as the list is built. Items
    // that are not desktop entries are left out.
    static KnownEntries read() {
        auto out = std::make_shared<std::vector<EntryFacts>>();
        GList* all = g_app_info_get_all();
        for (GList* l = all; l; l = l->next)
            if (G_IS_DESKTOP_APP_INFO(l->data)) out->push_back(factsOfInfo(G_DESKTOP_APP_INFO(l->data)));
        g_list_free_full(all, g_object_unref);
        return out;
    }

    std::mutex mutex_;
    // Raised by the monitor's thread without the mutex, hence atomic; entries_ and loadedAt_ are
    // touched only under the mutex.
    std::atomic<uint64_t> changes_{0};
    uint64_t loadedAt_ = 0;
    KnownEntries entries_;
};

// The kernel separates the variables with NUL bytes, so the file is read in binary and split at
// them. The "=" in the prefix keeps a key from matching a longer one: GIO_LAUNCHED_DESKTOP_FILE
// does not find GIO_LAUNCHED_DESKTOP_FILE_PID. An unreadable file and an unset variable both give
// "".
std::string environmentValue(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return "";
    std::string entry;
    const std::string prefix = key + "=";
    while (std::getline(in, entry, '\0'))
        if (entry.compare(0, prefix.size(), prefix) == 0) return entry.substr(prefix.size());
    return "";
}

}  // namespace

std::string processExecutable(pid_t pid) {
    if (pid <= 0) return "";
    char buf[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length.
    ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string path(buf, static_cast<std::size_t>(n));
    // Linux adds this to the link once the file has been removed or replaced, as an update does.
    // "/usr/bin/foo (deleted)" is cut from 22 to 12 characters and can again be compared with the
    // path an entry names.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

namespace {

// The real path of the program a process runs ("" when it cannot be read).
std::string processProgram(pid_t pid) {
    const std::string path = processExecutable(pid);
    return path.empty() ? path : realPath(path);
}

// Only absolute paths are converted; anything else is passed on as it stands.
std::string asURI(const std::string& argument) {
    if (!argument.empty() && argument[0] == '/') return fileURL(argument);
    return argument;
}

// Runs for each process that GIO starts. An entry that takes one file at a time may be started
// several times, and then the last pid remains.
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
    // Prepending from the back gives the original order without walking the list for each item.
    // The nodes borrow the strings of uriTexts, which is why g_list_free releases the nodes alone.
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

std::optional<EntryFacts> factsById(const std::string& id) {
    // A program's own identifier (a path) names no entry.
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    for (const EntryFacts& known : *EntryCache::shared().entries())
        if (known.entry.id == id) return known;
    // Installed since the monitor last reported, maybe.
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new((id + ".desktop").c_str()));
    if (!info) return std::nullopt;
    return factsOfInfo(info.p);
}

std::optional<DesktopEntry> byId(const std::string& id) {
    if (auto facts = factsById(id)) return facts->entry;
    return std::nullopt;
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
    // Keeps the list alive while found points into it; the entry is copied out before it is let
    // go.
    KnownEntries all = EntryCache::shared().entries();
    if (const EntryFacts* found = entryRunning(*all, path, realPath(path), "", "")) return found->entry;
    return std::nullopt;
}

// Goes from the surest evidence to the weakest and stops at the first entry found. A pid that
// cannot be read yields empty strings, and the window's names can still decide.
std::optional<DesktopEntry> forProcess(pid_t pid, const std::string& gtkApplicationId, const std::string& wmInstance,
                                       const std::string& wmClass) {
    std::string launched = environmentValue(pid, "GIO_LAUNCHED_DESKTOP_FILE");
    std::string launchedPid = environmentValue(pid, "GIO_LAUNCHED_DESKTOP_FILE_PID");
    // Children of a launched program inherit the variable; only the launched one counts.
    if (!launched.empty() && (launchedPid.empty() || launchedPid == std::to_string(pid))) {
        if (auto e = byPath(launched)) return e;
    }
    // An empty id is fine here and in the loop below, since factsById turns it away.
    if (auto e = byId(gtkApplicationId)) return e;
    KnownEntries all = EntryCache::shared().entries();
    if (const EntryFacts* found = entryForWindow(*all, processProgram(pid), wmInstance, wmClass)) return found->entry;
    // Installed since the monitor last reported, maybe.
    for (const std::string& id : {wmClass, wmInstance, asciiLowercase(wmClass)})
        if (auto e = byId(id)) return e;
    return std::nullopt;
}

namespace {

// The content type of a file as the desktop reads it: by its name where
// that tells, else by its first bytes.
std::string contentTypeOf(const std::string& path) {
    char head[4096];
    // Stays 0 when the file cannot be opened or is not a regular one; the type is then guessed
    // from the name alone.
    std::size_t got = 0;
    // Read only what is still a regular file, and never wait on it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            const ssize_t n = ::read(fd, head, sizeof head);
            if (n > 0) got = static_cast<std::size_t>(n);
        }
        ::close(fd);
    }
    gboolean uncertain = FALSE;
    gchar* type = g_content_type_guess(path.c_str(), reinterpret_cast<const guchar*>(head), got, &uncertain);
    gchar* mime = type ? g_content_type_get_mime_type(type) : nullptr;
    std::string out = mime ? mime : (type ? type : "");
    g_free(mime);
    g_free(type);
    return out;
}

bool declares(const std::vector<std::string>& declared, const std::string& type) {
    for (const std::string& d : declared) {
        if (d == type) return true;
        if (d.size() > 2 && d.compare(d.size() - 2, 2, "/*") == 0 && type.rfind(d.substr(0, d.size() - 1), 0) == 0)
            return true;
        if (g_content_type_is_mime_type(type.c_str(), d.c_str())) return true;
    }
    return false;
}

}  // namespace

std::string newWindowExec(const std::string& exec, const std::string& newWindowActionExec) {
    // An action without a file code would open its window but leave the document out, so such an
    // action is not used.
    auto takesFiles = [](const std::string& line) {
        for (const char* code : {"%f", "%F", "%u", "%U"})
            if (line.find(code) != std::string::npos) return true;
        return false;
    };
    if (!newWindowActionExec.empty() && takesFiles(newWindowActionExec)) return newWindowActionExec;
    // Programs whose own option opens each document in a new window.
    static const std::pair<const char*, const char*> kOptions[] = {{"mousepad", "--opening-mode=window"}};
    gchar** argv = nullptr;
    gint argc = 0;
    if (exec.empty() || !g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr) || argc < 1) return "";
    const std::string program = takeString(g_path_get_basename(argv[0]));
    g_strfreev(argv);
    for (const auto& [name, option] : kOptions) {
        // A line that already holds the option gives "" as well: there is nothing to add, and
        // openFile then launches the entry unchanged.
        if (program != name || exec.find(option) != std::string::npos) continue;
        // After the program as the line spells it (its first word).
        std::size_t end = 0;
        // Finds the end of the first word in the raw line, so the rest keeps its quoting. In
        // "mousepad %U" the word ends at 8, giving "mousepad --opening-mode=window %U"; a quoted
        // program ends just after its closing quote, so spaces inside it do not split it.
        if (exec[0] == '"') {
            end = exec.find('"', 1);
            end = end == std::string::npos ? exec.size() : end + 1;
        } else {
            end = exec.find(' ');
            if (end == std::string::npos) end = exec.size();
        }
        return exec.substr(0, end) + " " + option + exec.substr(end);
    }
    return "";
}

// The tests on the entry come first and apply to URLs too; those on the file follow, each relying
// on the one before. The returned text doubles as the error message that launch reports.
std::string refusalToOpen(const EntryFacts& facts, const std::string& pathOrURL) {
    const std::string& name = facts.entry.id;
    if (facts.terminal) return name + " is a terminal emulator: it would run the document as a command";
    if (!facts.takesFiles) return name + " takes no files or URLs";
    const std::string path = pathFromPathOrURL(pathOrURL);
    if (path.empty()) return "";  // another URL
    struct stat st {};
    // A relative path is refused as well, since asURI would hand it on unconverted.
    if (path[0] != '/' || ::stat(path.c_str(), &st) != 0) return "there is no file " + path;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) return path + " is not a regular file";
    const std::string type = folder ? std::string("inode/directory") : contentTypeOf(path);
    if (!declares(facts.entry.mimeTypes, type))
        return name + " does not declare the type " + (type.empty() ? std::string("of ") + path : type);
    return "";
}

std::string refusalToOpen(const std::string& entryId, const std::string& pathOrURL) {
    auto facts = factsById(entryId);
    if (!facts) return "there is no application " + entryId;
    return refusalToOpen(*facts, pathOrURL);
}

// All arguments are checked before anything starts, so one refused document means that none is
// opened. Without arguments there is nothing to refuse, and even a terminal emulator may be
// launched.
bool launch(const std::string& desktopFile, const std::vector<std::string>& arguments, pid_t* pid,
            std::string* error) {
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(desktopFile.c_str()));
    if (!info) {
        if (error) *error = "cannot read the desktop entry " + desktopFile;
        return false;
    }
    if (!arguments.empty()) {
        EntryFacts facts = factsOfInfo(info.p);
        for (const auto& a : arguments)
            if (std::string why = refusalToOpen(facts, a); !why.empty()) {
                if (error) *error = why;
                return false;
            }
    }
    std::vector<std::string> uris;
    for (const auto& a : arguments) uris.push_back(asURI(a));
    return launchInfo(info.p, uris, pid, error);
}

bool spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid, std::string* error) {
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // Takes pointers into args, so args must be complete by now: adding to it later could move the
    // strings. g_spawn_async needs the null at the end.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GPid child = 0;
    GError* gerror = nullptr;
    // The null folder and environment make the child inherit those of this process. As kSpawnFlags
    // searches PATH, program may be a bare name.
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
    // A file's handler follows from the file's type, that of another URL from its scheme. Text
    // without a scheme finds no handler here and ends at GIO's own launch below.
    if (uri.rfind("file://", 0) == 0) {
        GObjectPtr<GFile> file(g_file_new_for_uri(uri.c_str()));
        handler = g_file_query_default_handler(file.p, nullptr, nullptr);
    } else if (gchar* scheme = g_uri_parse_scheme(uri.c_str())) {
        handler = g_app_info_get_default_for_uri_scheme(scheme);
        g_free(scheme);
    }
    GObjectPtr<GAppInfo> owned(handler);
    if (handler && G_IS_DESKTOP_APP_INFO(handler)) {
        if (!refusalToOpen(factsOfInfo(G_DESKTOP_APP_INFO(handler)), uri).empty()) return false;
        pid_t pid = 0;
        return launchInfo(G_DESKTOP_APP_INFO(handler), {uri}, &pid, nullptr);
    }
    // A file goes only to a handler whose entry says what it takes.
    if (uri.rfind("file://", 0) == 0) return false;
    GError* error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
    if (error) g_error_free(error);
    return ok;
}

namespace {

// The entry again with the Exec line that opens a document in a window of
// its own; null when the application offers none.
GDesktopAppInfo* withNewWindow(GDesktopAppInfo* info) {
    const char* file = g_desktop_app_info_get_filename(info);
    if (!file) return nullptr;
    GKeyFile* keys = g_key_file_new();
    GDesktopAppInfo* out = nullptr;
    if (g_key_file_load_from_file(keys, file, G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
        const std::string exec = takeString(g_key_file_get_string(keys, G_KEY_FILE_DESKTOP_GROUP, "Exec", nullptr));
        const std::string action =
            takeString(g_key_file_get_string(keys, "Desktop Action new-window", "Exec", nullptr));
        const std::string line = newWindowExec(exec, action);
        if (!line.empty()) {
            g_key_file_set_string(keys, G_KEY_FILE_DESKTOP_GROUP, "Exec", line.c_str());
            out = g_desktop_app_info_new_from_keyfile(keys);
        }
    }
    g_key_file_free(keys);
    return out;
}

}  // namespace

// The refusal is judged on the installed entry, and only then is the Exec line exchanged; the
// original entry serves when withNewWindow has nothing to offer.
bool openFile(const std::string& path, const std::optional<std::string>& entryId) {
    if (!entryId) return openURL(path);
    // An id is a name within the applications folders, so one that contains a slash is turned
    // away.
    if (entryId->find('/') != std::string::npos) return false;
    GObjectPtr<GDesktopAppInfo> info(g_desktop_app_info_new((*entryId + ".desktop").c_str()));
    if (!info) return false;
    if (!refusalToOpen(factsOfInfo(info.p), path).empty()) return false;
    pid_t pid = 0;
    if (GDesktopAppInfo* own = withNewWindow(info.p)) {
        GObjectPtr<GDesktopAppInfo> owned(own);
        return launchInfo(own, {asURI(path)}, &pid, nullptr);
    }
    return launchInfo(info.p, {asURI(path)}, &pid, nullptr);
}

std::vector<std::string> extensionsForTypes(const std::vector<std::string>& mimeTypes) {
    // The glob files are read at the first call only, so types registered later are not seen by
    // this process. The map is kept until the process ends.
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
                // Lines look like "50:text/plain:*.txt". The third read stops at a colon too, so
                // flags that follow the glob do not end up in the extension.
                if (!std::getline(fields, weight, ':') || !std::getline(fields, type, ':') ||
                    !std::getline(fields, glob, ':'))
                    continue;
                // Only plain suffixes can be given as extensions: "*.tar.gz" yields "tar.gz",
                // while "README*" and "*.[ch]" are passed over.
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
        // Equal keys keep the order in which they were added, so extensions from the user's folder
        // precede the system's. seen drops those that several folders or types share.
        auto [a, b] = globs->equal_range(type);
        for (auto it = a; it != b; ++it)
            if (seen.insert(it->second).second) out.push_back(it->second);
    }
    return out;
}

WellKnownApplications wellKnown() {
    WellKnownApplications w;
    // Releases the reference it is given, so it suits only getters that hand one over; null gives
    // "".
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
    // Each candidate carries a reference of its own, which the loop below drops; that is why the
    // list's items get an extra one before the list is freed. The default browser goes in first
    // and may appear again later, which does no harm because a role already filled is not
    // replaced.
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
    for (const EntryFacts& known : *EntryCache::shared().entries()) {
        // The first terminal emulator in the cached list gets the role; without one it stays as it
        // was initialised.
        if (!known.terminal || known.entry.id.empty()) continue;
        w.terminal = known.entry.id;
        break;
    }
    return w;
}

}  // namespace platform::x11::entries
