/*
 * Works out which file a window shows from its title and its process, and uses the answer to bring
 * an existing window forward instead of opening a second one. titleParts splits a title into
 * candidate paths and names, best first; windowDocument tries them against the disk, the process's
 * open files, its arguments and the recent-files list, and stops at the first hit. factsOf gathers
 * the application's names for that last step. windowShowing repeats the search over one
 * application's windows, and showOpened and openDocument act on what it finds. Only the parsed
 * recent-files list is kept between calls.
 */
#include "platform/x11/X11Documents.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <memory>
#include <mutex>

#include "platform/Platform.h"
#include "platform/foundation/Text.h"
#include "platform/script/Script.h"
#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Folders.h"
#include "platform/x11/X11SessionBytes.h"

namespace platform::x11::documents {

namespace {

namespace fsys = std::filesystem;

// Each separator has its blanks on both sides, so a hyphen inside a name, as in "my-notes.txt",
// does not cut the title.
const char* const kSeparators[] = {" - ", " \u2014 ", " \u2013 "};

// Only absolute paths count: a relative one would be looked up from this process's working
// directory, not from that of the window's process. stat follows symbolic links, so a link whose
// target is gone does not exist here.
bool exists(const std::string& path) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::stat(path.c_str(), &st) == 0;
}

// A missing date becomes 0, which loses to every later date when the newest is picked. The
// GDateTime still belongs to the bookmark file and is not released here.
int64_t seconds(GDateTime* t) { return t ? int64_t(g_date_time_to_unix(t)) : 0; }

// Keeps the order of first insertion, which callers rely on because their lists run from best to
// worst. Empty text is dropped, so readers of the lists need no test for it.
void addUnique(std::vector<std::string>& list, std::string text) {
    if (!text.empty() && std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
}

std::string trim(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t start = text.find_first_not_of(" \t");
    return start == std::string::npos ? std::string() : text.substr(start);
}

bool sameName(const std::string& a, const std::string& b) { return asciiLowercase(a) == asciiLowercase(b); }

// One match is enough, by name or by program. Names are compared without regard to ASCII case,
// programs exactly, since file names on Linux differ by case.
bool applicationAgrees(const RecentFile& entry, const ApplicationNames& app) {
    for (const auto& n : entry.applicationNames)
        for (const auto& mine : app.names)
            if (sameName(n, mine)) return true;
    for (const auto& p : entry.applicationPrograms)
        for (const auto& mine : app.programs)
            if (p == mine) return true;
    return false;
}

// The recent-files list, read again only when the file changed.
std::shared_ptr<const std::vector<RecentFile>> recentFiles() {
    // Guards the four cached values below, which must change together. The list is handed out as a
    // shared pointer to const, so a caller can go on reading its copy after another thread has
    // replaced the cached one.
    static std::mutex mutex;
    static std::string cachedPath;
    static int64_t cachedTime = -1, cachedSize = -1;
    static std::shared_ptr<const std::vector<RecentFile>> cached;
    const std::string path = recentFilesPath();
    struct stat st {};
    // Without a file the answer is an empty list, and the cache is left as it was.
    if (::stat(path.c_str(), &st) != 0) return std::make_shared<const std::vector<RecentFile>>();
    // Nanoseconds, so that two writes within the same second still differ; the size and the path
    // are compared as well. The stat comes before the read: if the file changes in between, the
    // older stamp is stored and the next call reads again.
    const int64_t time = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    std::lock_guard lock(mutex);
    if (path != cachedPath || time != cachedTime || int64_t(st.st_size) != cachedSize) {
        auto data = bytes::readFile(path, kMaxRecentBytes);
        // A file that cannot be read is cached as an empty list, and stays so until its path, time
        // or size changes.
        cached = std::make_shared<const std::vector<RecentFile>>(data ? readRecentFiles(*data) : std::vector<RecentFile>{});
        cachedPath = path, cachedTime = time, cachedSize = int64_t(st.st_size);
    }
    return cached;
}

std::optional<std::string> amongOpenFiles(pid_t pid, const std::vector<std::string>& names) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code error;
    std::vector<std::string> targets;
    int seen = 0;
    // The directory changes while it is walked, so errors end the walk instead of throwing, and
    // what was collected until then is still used. A folder that cannot be opened gives no
    // targets. The count bounds the work for a process with very many descriptors.
    for (fsys::directory_iterator it(folder, error), end; !error && it != end && seen < 65536; it.increment(error), ++seen) {
        std::error_code linkError;
        auto target = fsys::read_symlink(it->path(), linkError);
        if (linkError) continue;
        std::string t = target.string();
        if (t.empty() || t[0] != '/') continue;  // sockets, pipes, anonymous files
        if (!isCleanText(t)) continue;            // a path the data file cannot keep as it is
        targets.push_back(std::move(t));
    }
    // Names are the outer loop so that the best name wins, whatever the descriptor order: with
    // names {"a (1)", "a"}, an open "a (1)" is found before an open "a".
    for (const auto& name : names)
        for (const auto& t : targets)
            if (fileName(t) == name && exists(t)) return t;
    return std::nullopt;
}

std::optional<std::string> amongArguments(pid_t pid, const std::vector<std::string>& names) {
    std::vector<std::string> args = browser::processArguments(pid);
    std::error_code error;
    // Relative arguments are resolved against the directory the process is in now. If the link
    // cannot be read, error stays set and only absolute arguments are considered below.
    const fsys::path cwd = fsys::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    for (const auto& name : names) {
        // Starts at 1, because argument 0 is the program itself.
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::string arg = args[i];
            if (arg.rfind("file://", 0) == 0) {
                // Undoes the URI's escapes, so "%20" becomes a space. A URI that does not convert
                // leaves an empty argument, which the next test skips.
                gchar* path = g_filename_from_uri(arg.c_str(), nullptr, nullptr);
                arg = path ? path : "";
                g_free(path);
            }
            if (arg.empty() || arg[0] == '-' || !isCleanText(arg)) continue;
            if (arg[0] != '/') {
                if (error) continue;
                // For a process in /srv/work, "../a.txt" becomes "/srv/a.txt". The cleaning is
                // purely textual, and exists below decides whether the result is real.
                arg = (cwd / arg).lexically_normal().string();
            }
            if (fileName(arg) == name && exists(arg)) return arg;
        }
    }
    return std::nullopt;
}

}  // namespace

// Trailing slashes are ignored: "/a/b/" gives "b", and "b" gives "b". The root "/" gives an empty
// string, which addUnique then leaves out.
std::string fileName(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string recentFilesPath() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored and the default under the home directory is used.
    if (data && data[0] == '/') return std::string(data) + "/recently-used.xbel";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/") + "/.local/share/recently-used.xbel";
}

std::vector<RecentFile> readRecentFiles(std::string_view data) {
    std::vector<RecentFile> out;
    // Oversized data is refused as a whole before the parser sees it; the limit on entries below
    // bounds the result.
    if (data.size() > kMaxRecentBytes) return out;
    GBookmarkFile* file = g_bookmark_file_new();
    if (!g_bookmark_file_load_from_data(file, data.data(), data.size(), nullptr)) {
        g_bookmark_file_free(file);
        return out;
    }
    gsize count = 0;
    gchar** uris = g_bookmark_file_get_uris(file, &count);
    for (gsize i = 0; i < count && out.size() < kMaxRecentEntries; ++i) {
        const char* uri = uris[i];
        gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
        // URIs that do not name a local file, such as those of web pages, have no path and are
        // passed over.
        if (!path) continue;
        RecentFile entry;
        entry.path = path;
        g_free(path);
        if (!isCleanText(entry.path)) continue;  // a path the data file cannot keep as it is
        // The newest of the three dates, raised further below by the dates of the single
        // applications, so the stamp tells when the file was last used by anyone.
        entry.stamp = std::max({seconds(g_bookmark_file_get_modified_date_time(file, uri, nullptr)),
                                seconds(g_bookmark_file_get_visited_date_time(file, uri, nullptr)),
                                seconds(g_bookmark_file_get_added_date_time(file, uri, nullptr))});
        gsize apps = 0;
        gchar** names = g_bookmark_file_get_applications(file, uri, &apps, nullptr);
        for (gsize k = 0; k < apps; ++k) {
            addUnique(entry.applicationNames, names[k]);
            char* exec = nullptr;
            GDateTime* stamp = nullptr;
            guint used = 0;
            if (g_bookmark_file_get_application_info(file, uri, names[k], &exec, &used, &stamp, nullptr) && exec) {
                gchar** argv = nullptr;
                gint argc = 0;
                // Only the program's own file name is kept: an Exec of "/usr/bin/edit %f" gives
                // "edit", which can equal a name that factsOf took from /proc. argv stays null
                // when parsing fails, which g_strfreev accepts.
                if (g_shell_parse_argv(exec, &argc, &argv, nullptr) && argc > 0) addUnique(entry.applicationPrograms, fileName(argv[0]));
                g_strfreev(argv);
                entry.stamp = std::max(entry.stamp, seconds(stamp));
            }
            g_free(exec);
        }
        g_strfreev(names);
        out.push_back(std::move(entry));
    }
    g_strfreev(uris);
    g_bookmark_file_free(file);
    return out;
}

// Example: "*notes.txt (draft) - Editor" loses the star, is cut at " - ", and gives the names
// "notes.txt (draft)" and "notes.txt" with no paths.
TitleParts titleParts(const std::string& raw) {
    TitleParts parts;
    std::string title = trim(raw);
    if (!title.empty() && title[0] == '*') title = trim(title.substr(1));
    if (title.empty()) return parts;
    std::string head = title;
    std::size_t cut = std::string::npos;
    // The rightmost separator of all three kinds wins, since the file name may contain one itself:
    // "a - b.txt - Editor" is cut to "a - b.txt".
    for (const char* sep : kSeparators) {
        auto at = title.rfind(sep);
        if (at != std::string::npos && (cut == std::string::npos || at > cut)) cut = at;
    }
    if (cut != std::string::npos && cut > 0) head = trim(title.substr(0, cut));
    if (head[0] == '/') addUnique(parts.paths, head);
    // The uncut title is a second candidate, because a path may hold a separator: "/tmp/a - b.txt"
    // is first tried as "/tmp/a", then in full.
    if (title[0] == '/') addUnique(parts.paths, title);
    addUnique(parts.names, head[0] == '/' ? fileName(head) : head);
    // The shorter names come after the full head, so a file really called "scan (1).pdf" is looked
    // for before "scan".
    for (const char* mark : {" (", " ["}) {
        auto at = head.find(mark);
        if (at != std::string::npos && at > 0) addUnique(parts.names, trim(head.substr(0, at)));
    }
    return parts;
}

std::optional<std::string> newestRecentFile(const std::vector<RecentFile>& recent, const std::string& name,
                                            const ApplicationNames& application) {
    const RecentFile* best = nullptr;
    for (const auto& entry : recent) {
        if (fileName(entry.path) != name || !applicationAgrees(entry, application)) continue;
        // On equal stamps the earlier entry stays. The disk is asked last, so only entries that
        // would replace the best one cost a stat.
        if (best && entry.stamp <= best->stamp) continue;
        if (!exists(entry.path)) continue;
        best = &entry;
    }
    return best ? std::optional<std::string>(best->path) : std::nullopt;
}

std::optional<std::string> windowDocument(const std::string& title, pid_t pid, const ApplicationNames& application) {
    const TitleParts parts = titleParts(title);
    for (const auto& path : parts.paths)
        if (exists(path)) return path;
    if (parts.names.empty()) return std::nullopt;
    // Without a process id the two searches in /proc are left out, and the recent files still get
    // their turn.
    if (pid > 0) {
        if (auto open = amongOpenFiles(pid, parts.names)) return open;
        if (auto argument = amongArguments(pid, parts.names)) return argument;
    }
    const auto recent = recentFiles();
    for (const auto& name : parts.names)
        if (auto found = newestRecentFile(*recent, name, application)) return found;
    return std::nullopt;
}

namespace {

struct ProcessFacts {
    ApplicationNames names;
    bool fileManager = false;
};

// Collects as much as can be learned and returns early with what it has; a process that is already
// gone simply yields fewer names.
ProcessFacts factsOf(pid_t pid) {
    ProcessFacts facts;
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string command;
    // The kernel cuts comm to 15 bytes, so the executable's name is added below as well. For a
    // script, the executable is the interpreter and comm may be the only useful name.
    if (std::getline(comm, command)) addUnique(facts.names.programs, cleanText(command));
    std::error_code error;
    auto exe = fsys::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error) addUnique(facts.names.programs, cleanText(fileName(exe.string())));
    if (!platform::hasBackend() || !platform::backend().workspace) return facts;
    auto app = platform::backend().workspace->runningApplication(pid);
    if (!app) return facts;
    if (auto name = app->localizedName()) addUnique(facts.names.names, *name);
    if (auto id = app->bundleIdentifier()) {
        addUnique(facts.names.names, *id);
        const std::string& fileManager = platform::backend().wellKnown.fileManager;
        // An unset file manager must not match, hence the test for an empty id before the
        // comparison.
        facts.fileManager = !fileManager.empty() && asciiLowercase(fileManager) == asciiLowercase(*id);
        if (auto entry = entries::byId(*id)) {
            addUnique(facts.names.names, entry->name);
            addUnique(facts.names.programs, fileName(entry->program));
        }
    }
    return facts;
}

}  // namespace

std::optional<std::string> documentOfWindow(pid_t pid, const std::string& title) {
    if (pid <= 0 || title.empty()) return std::nullopt;
    return windowDocument(title, pid, factsOf(pid).names);
}

std::string windowTitle(pid_t pid, const std::string& title) {
    if (pid <= 0 || title.empty()) return title;
    const ProcessFacts facts = factsOf(pid);
    if (auto document = windowDocument(title, pid, facts.names)) return fileName(*document);
    // A file manager often shows a folder that none of the searches finds, so the part of the
    // title before the application's name stands for it.
    if (facts.fileManager) {
        TitleParts parts = titleParts(title);
        if (!parts.names.empty()) return parts.names.front();
    }
    return title;
}

namespace {

// Two spellings of one file count as equal once links and ".." are resolved. weakly_canonical
// accepts a tail that does not exist, and an error in either path means not the same.
bool samePath(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code ea, eb;
    fsys::path pa = fsys::weakly_canonical(a, ea), pb = fsys::weakly_canonical(b, eb);
    return !ea && !eb && pa == pb;
}

// The desktop-entry id of the process that owns a window.
std::string entryIdOf(const WindowSnapshot& w) {
    if (platform::hasBackend() && platform::backend().workspace)
        if (auto app = platform::backend().workspace->runningApplication(w.pid))
            if (auto id = app->bundleIdentifier()) return *id;
    // Reached when the workspace does not know the process or its id; the window's own class names
    // then help to find the entry.
    auto entry = entries::forProcess(w.pid, w.gtkApplicationId, w.wmInstance, w.wmClass);
    return entry ? entry->id : std::string();
}

}  // namespace

xcb_window_t windowShowing(Connection* c, const std::string& entryId, const std::string& path) {
    const std::string wanted = asciiLowercase(entryId);
    const std::string fileManager = asciiLowercase(folders::fileManagerId());
    const bool folder = wanted == fileManager && !fileManager.empty();
    // The answer for each process is kept for this call, so an application with many windows has
    // its id looked up once.
    std::map<pid_t, bool> ours;
    for (const auto& w : clientsFrontToBack(c, kPid | kType | kTitle | kClass)) {
        if (!w.isStandard() || w.pid <= 0) continue;
        auto known = ours.find(w.pid);
        if (known == ours.end()) known = ours.emplace(w.pid, asciiLowercase(entryIdOf(w)) == wanted).first;
        if (!known->second) continue;
        if (auto document = documentOfWindow(w.pid, w.title); document && samePath(*document, path)) return w.id;
        if (folder) {
            // A file manager's title names the folder, in full or by its own name.
            TitleParts parts = titleParts(w.title);
            for (const auto& p : parts.paths)
                if (samePath(p, path)) return w.id;
            if (!parts.names.empty() && parts.names.front() == fileName(path)) return w.id;
        }
    }
    return 0;
}

bool showOpened(Connection* c, const std::string& pathOrURL, const std::optional<std::string>& entryId,
                bool confirm) {
    const std::string path = entries::pathFromPathOrURL(pathOrURL);
    if (path.empty()) return false;
    std::error_code error;
    const bool isFolder = fsys::is_directory(path, error);
    const std::string fileManager = folders::fileManagerId();
    std::optional<std::string> app = entryId;
    // A folder without a named application belongs to the file manager. A plain file without one
    // returns false just below, and openDocument leaves it to the default handler.
    if (!app && isFolder && !fileManager.empty()) app = fileManager;
    if (!app) return false;
    if (c) {
        if (xcb_window_t shown = windowShowing(c, *app, path)) {
            // Activation restores a minimised window too.
            if (!confirm) return c->activate(shown, activeWindow(c));
            if (c->snapshot(shown, kState).minimized) setMinimized(c, shown, false);
            // A window the manager keeps from the front still shows the
            // document: another one would be a second copy.
            if (activateWindow(c, shown) != WriteResult::Gone) return true;
        }
    }
    // No window was brought forward, or there is no connection. Only a folder meant for the file
    // manager can still be shown from here; otherwise the caller launches.
    return isFolder && !fileManager.empty() && asciiLowercase(*app) == asciiLowercase(fileManager) &&
           folders::showFolder(path);
}

bool openDocument(Connection* c, const std::string& pathOrURL, const std::optional<std::string>& entryId) {
    // The order matters: openFile runs only when showOpened returned false, so a document that is
    // already on show is not opened twice.
    return showOpened(c, pathOrURL, entryId, true) || entries::openFile(pathOrURL, entryId);
}

}  // namespace platform::x11::documents
