#include "platform/x11/X11Scriptable.h"

#include <glib.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/foundation/Installation.h"
#include "platform/script/Script.h"
#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Documents.h"

namespace platform::x11 {

using script::Bounds;
using script::NewObjectProperties;
using script::ScriptFailure;

namespace {

namespace fsys = std::filesystem;

const char* const kServiceName = "System Events";
const char* const kFileManagerName = "Finder";
const char* const kOwnName = "Quillary";
const char* const kOwnEntryFile = "app.quillary.Quillary.desktop";
const char* const kGroup = "Desktop Entry";

std::string textLiteral(const std::string& text) { return "\"" + scriptEscaped(text) + "\""; }

[[noreturn]] void fail(int number, const std::string& message) { throw ScriptFailure(number, message); }

// ---- polite closing

// Asks a client to close its window the way its close button does: a
// WM_DELETE_WINDOW message, sent only to a client that takes part in that
// protocol. False when it does not (or the window is gone).
bool askToClose(Connection* c, xcb_window_t window) {
    const xcb_atom_t protocols = c->atoms().WM_PROTOCOLS, deleteWindow = c->atoms().WM_DELETE_WINDOW;
    auto items = replyItems32(c->xcb(), xcb_get_property(c->xcb(), 0, window, protocols, XCB_ATOM_ATOM, 0, 64));
    if (!items || std::find(items->begin(), items->end(), deleteWindow) == items->end()) return false;
    xcb_client_message_event_t event = clientMessage32(window, protocols, {deleteWindow, XCB_CURRENT_TIME, 0, 0, 0});
    xcb_void_cookie_t cookie = xcb_send_event_checked(c->xcb(), 0, window, XCB_EVENT_MASK_NO_EVENT,
                                                      reinterpret_cast<const char*>(&event));
    return !check(c->xcb(), cookie);
}

// Waits (bounded) until the window has gone.
void waitUntilGone(Connection* c, xcb_window_t window) {
    waitForWindow(c, window, 0, [](const WindowSnapshot&) { return false; });
}

// ---- autostart entries

struct AutostartEntry {
    std::string name;
    std::string path;
    bool hidden = false;
    // The program's own item when it runs installed: the installed desktop
    // entry's Exec, TryExec, Icon and Comment, taken over as they are.
    std::string exec, tryExec, icon, comment;
};

// An Exec argument as the desktop-entry format quotes it.
std::string execArgument(const std::string& arg) {
    std::string escaped;
    for (char ch : arg) {
        if (ch == '%') {
            escaped += "%%";
            continue;
        }
        if (ch == '"' || ch == '`' || ch == '$' || ch == '\\') escaped += '\\';
        escaped += ch;
    }
    const bool plain = !arg.empty() && arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") == std::string::npos;
    return plain ? escaped : "\"" + escaped + "\"";
}

// The program an Exec line runs (its first argument, unquoted).
std::string execProgram(const std::string& exec) {
    gchar** argv = nullptr;
    gint argc = 0;
    std::string program;
    if (g_shell_parse_argv(exec.c_str(), &argc, &argv, nullptr) && argc > 0) program = argv[0];
    g_strfreev(argv);
    for (std::size_t at = program.find("%%"); at != std::string::npos; at = program.find("%%", at + 1)) {
        program.erase(at, 1);
    }
    return program;
}

std::string withoutDesktopSuffix(const std::string& fileName) {
    const std::string suffix = ".desktop";
    if (fileName.size() > suffix.size() && fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) == 0)
        return fileName.substr(0, fileName.size() - suffix.size());
    return fileName;
}

std::optional<AutostartEntry> readAutostart(const std::string& file) {
    GKeyFile* keys = g_key_file_new();
    std::optional<AutostartEntry> out;
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr) &&
        g_key_file_has_group(keys, kGroup)) {
        AutostartEntry entry;
        if (gchar* name = g_key_file_get_string(keys, kGroup, "Name", nullptr)) {
            entry.name = name;
            g_free(name);
        } else {
            entry.name = withoutDesktopSuffix(fsys::path(file).filename().string());
        }
        if (gchar* exec = g_key_file_get_string(keys, kGroup, "Exec", nullptr)) {
            entry.path = execProgram(exec);
            g_free(exec);
        }
        GError* error = nullptr;
        bool hiddenKey = g_key_file_get_boolean(keys, kGroup, "Hidden", &error);
        if (error) g_clear_error(&error), hiddenKey = false;
        bool enabled = g_key_file_get_boolean(keys, kGroup, "X-GNOME-Autostart-enabled", &error);
        if (error) g_clear_error(&error), enabled = true;
        entry.hidden = hiddenKey || !enabled;
        out = entry;
    }
    g_key_file_free(keys);
    return out;
}

bool writeAutostart(const std::string& file, const AutostartEntry& entry, std::string* error) {
    GKeyFile* keys = g_key_file_new();
    g_key_file_set_string(keys, kGroup, "Type", "Application");
    g_key_file_set_string(keys, kGroup, "Name", entry.name.c_str());
    if (!entry.comment.empty()) g_key_file_set_string(keys, kGroup, "Comment", entry.comment.c_str());
    const std::string exec = entry.exec.empty() ? execArgument(entry.path) : entry.exec;
    g_key_file_set_string(keys, kGroup, "Exec", exec.c_str());
    if (!entry.tryExec.empty()) g_key_file_set_string(keys, kGroup, "TryExec", entry.tryExec.c_str());
    if (!entry.icon.empty()) g_key_file_set_string(keys, kGroup, "Icon", entry.icon.c_str());
    g_key_file_set_boolean(keys, kGroup, "Hidden", entry.hidden);
    g_key_file_set_boolean(keys, kGroup, "X-GNOME-Autostart-enabled", !entry.hidden);
    GError* gerror = nullptr;
    // Written to a temporary file and renamed over the old one.
    bool ok = g_key_file_save_to_file(keys, file.c_str(), &gerror);
    if (gerror) {
        if (error) *error = gerror->message;
        g_error_free(gerror);
    }
    g_key_file_free(keys);
    return ok;
}

bool samePath(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    fsys::path pa = fsys::weakly_canonical(a, ea), pb = fsys::weakly_canonical(b, eb);
    return ea || eb ? a == b : pa == pb;
}

// A file name made of the characters a desktop-entry id may hold.
std::string entryFileStem(const std::string& name) {
    std::string out;
    for (char ch : name) {
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
                  ch == '_' || ch == '.';
        out += ok ? ch : '-';
    }
    while (!out.empty() && out.front() == '.') out.erase(out.begin());
    return out.empty() ? "login-item" : out;
}

std::string ownExecutable() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    return std::string(buf, static_cast<std::size_t>(n));
}

// The program's own item starts what its installed desktop entry starts,
// where it runs installed; from anywhere else its Exec is the program's path.
void takeOverInstalledEntry(AutostartEntry& entry) {
    std::optional<installation::Installation> installed = installation::current();
    if (!installed) return;
    GKeyFile* keys = g_key_file_new();
    if (g_key_file_load_from_file(keys, installed->desktopEntry.c_str(), G_KEY_FILE_NONE, nullptr)) {
        auto value = [keys](const char* key) {
            gchar* v = g_key_file_get_string(keys, kGroup, key, nullptr);
            std::string out = v ? v : "";
            g_free(v);
            return out;
        };
        std::string exec = value("Exec");
        if (!exec.empty() && samePath(execProgram(exec), installed->program)) {
            entry.exec = exec;
            entry.tryExec = value("TryExec");
            entry.icon = value("Icon");
            entry.comment = value("Comment");
        }
    }
    g_key_file_free(keys);
}

}  // namespace

std::string autostartFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/autostart";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : g_get_home_dir()) + "/.config/autostart";
}

struct X11ScriptableSystem::Shared {
    Connection* c = nullptr;
    std::shared_ptr<WorkspaceBackend> workspace;
    std::mutex loginItemsMutex;  // one writer of the autostart folder at a time
    std::once_flag fileManagerOnce;
    std::string fileManagerId;

    const std::string& fileManager() {
        std::call_once(fileManagerOnce, [this] { fileManagerId = entries::wellKnown().fileManager; });
        return fileManagerId;
    }
};

namespace {

using Shared = X11ScriptableSystem::Shared;
using SharedRef = std::shared_ptr<Shared>;

class ApplicationObject;

// A window that a script has asked a browser to make, opened once the
// script first needs it as a window: its tabs are gathered until then, so
// that one command opens the window with all of them.
struct PendingWindow {
    std::mutex mutex;
    std::vector<std::string> urls{""};  // tab 1 until its URL is set
    xcb_window_t window = 0;
};

class WindowObject final : public script::ScriptableWindow, public std::enable_shared_from_this<WindowObject> {
public:
    WindowObject(SharedRef shared, std::shared_ptr<const ApplicationObject> app, xcb_window_t id,
                 std::shared_ptr<PendingWindow> pending = nullptr)
        : shared_(std::move(shared)), app_(std::move(app)), id_(id), pending_(std::move(pending)) {}

    std::string specifier() const override;
    int64_t id() const override {
        (void)live(0);
        return int64_t(xid());
    }
    std::string name() const override { return live(kTitle).title; }
    int64_t index() const override;
    void setIndex(int64_t index) override;
    Bounds bounds() const override {
        Rect f = live(kGeometry).frame();
        return Bounds{std::llround(f.origin.x), std::llround(f.origin.y), std::llround(f.origin.x + f.size.width),
                      std::llround(f.origin.y + f.size.height)};
    }
    void setBounds(const Bounds& b) override {
        (void)live(0);
        if (b.right < b.left || b.bottom < b.top) fail(script::errCantSet, "Can't set bounds of " + specifier() + ".");
        WriteResult r = setFrame(shared_->c, xid(), Point{double(b.left), double(b.top)},
                                 Size{double(b.right - b.left), double(b.bottom - b.top)});
        if (r == WriteResult::Gone) fail(script::errNoSuchObject, "Can't get " + specifier() + ".");
        if (r == WriteResult::Refused) fail(script::errCantSet, "Can't set bounds of " + specifier() + ".");
    }
    void close() override {
        (void)live(0);
        if (!askToClose(shared_->c, xid())) {
            fail(script::errHandlerFailed, specifier() + " can't be closed.");
        }
        waitUntilGone(shared_->c, xid());
    }

    script::ScriptableDocumentRef document() const override;
    std::string target() const override;

    std::vector<script::ScriptableTabRef> tabs() const override;
    script::ScriptableTabRef makeTab(const NewObjectProperties& properties) override;
    int64_t activeTabIndex() const override;
    void setActiveTabIndex(int64_t index) override;
    script::ScriptableTabRef currentTab() const override;
    void setCurrentTab(const script::ScriptableTabRef& tab) override;

    // The X window; a window still to be made is opened now.
    xcb_window_t xid() const;
    // Still gathering its tabs: the URLs so far, else nothing.
    std::optional<std::vector<std::string>> pendingURLs() const {
        if (!pending_) return std::nullopt;
        std::lock_guard lock(pending_->mutex);
        if (pending_->window) return std::nullopt;
        return pending_->urls;
    }
    bool setPendingURL(std::size_t index, const std::string& url) {
        if (!pending_) return false;
        std::lock_guard lock(pending_->mutex);
        if (pending_->window || index >= pending_->urls.size()) return false;
        pending_->urls[index] = url;
        return true;
    }
    BrowserTab sessionTab(int64_t index) const;
    WindowSnapshot live(unsigned fields) const {
        WindowSnapshot s = shared_->c->snapshot(xid(), fields | kPid);
        if (!s.valid || !shared_->c->isManaged(s.id)) fail(script::errNoSuchObject, "Can't get " + specifier() + ".");
        return s;
    }
    const ApplicationObject& application() const { return *app_; }

private:
    std::shared_ptr<const WindowObject> self() const { return shared_from_this(); }
    [[noreturn]] void noTabs(const std::string& what) const;

    SharedRef shared_;
    std::shared_ptr<const ApplicationObject> app_;
    xcb_window_t id_;
    std::shared_ptr<PendingWindow> pending_;
};

// A tab, by its place in its window (1 first). `made`: opened by this
// script, so it is its window's chosen tab.
class TabObject final : public script::ScriptableTab {
public:
    TabObject(std::shared_ptr<const WindowObject> window, int64_t index, std::optional<std::string> madeURL = std::nullopt)
        : window_(std::move(window)), index_(index), made_(std::move(madeURL)) {}
    std::string specifier() const override {
        if (made_) return "new tab of " + window_->specifier();
        return "tab " + std::to_string(index_) + " of " + window_->specifier();
    }
    std::string url() const override {
        if (made_) return *made_;
        if (auto urls = window_->pendingURLs()) return (*urls)[std::size_t(index_ - 1)];
        return window_->sessionTab(index_).url;
    }
    std::string name() const override {
        if (made_) return *made_;
        if (auto urls = window_->pendingURLs()) return (*urls)[std::size_t(index_ - 1)];
        return window_->sessionTab(index_).title;
    }
    // Only a tab of a window still to be made can be sent elsewhere.
    void setURL(const std::string& url) override {
        if (made_ || !const_cast<WindowObject&>(*window_).setPendingURL(std::size_t(index_ - 1), url))
            fail(script::errCantSet, "Can't set URL of " + specifier() + ".");
    }
    int64_t index() const { return index_; }
    bool made() const { return made_.has_value(); }
    const WindowObject& window() const { return *window_; }

private:
    std::shared_ptr<const WindowObject> window_;
    int64_t index_;
    std::optional<std::string> made_;
};

// The document of a window: a file the window shows, or the chosen tab of
// a browser window (which has no file).
class DocumentObject final : public script::ScriptableDocument {
public:
    DocumentObject(std::shared_ptr<const WindowObject> window, std::string name, std::optional<std::string> file)
        : window_(std::move(window)), name_(std::move(name)), file_(std::move(file)) {}
    std::string specifier() const override { return "document of " + window_->specifier(); }
    std::string name() const override { return name_; }
    std::optional<std::string> file() const override { return file_; }

private:
    std::shared_ptr<const WindowObject> window_;
    std::string name_;
    std::optional<std::string> file_;
};

class ApplicationObject final : public script::ScriptableApplication,
                                public std::enable_shared_from_this<ApplicationObject> {
public:
    ApplicationObject(SharedRef shared, std::string name, std::optional<std::string> bundleId, bool fileManager)
        : shared_(std::move(shared)), name_(std::move(name)), bundleId_(std::move(bundleId)),
          fileManager_(fileManager) {
        if (bundleId_)
            if (auto entry = entries::byId(*bundleId_)) browser_ = browserFor(shared_->c, *entry);
    }

    std::string specifier() const override { return "application " + textLiteral(name_); }
    std::string name() const override { return name_; }
    std::optional<std::string> bundleIdentifier() const override { return bundleId_; }

    std::vector<script::ScriptableWindowRef> windows() const override {
        openPendingWindows();
        std::vector<script::ScriptableWindowRef> out;
        for (const auto& w : windowSnapshots(0)) out.push_back(std::make_shared<WindowObject>(shared_, self(), w.id));
        return out;
    }

    void activate() override {
        auto windows = windowSnapshots(kState);
        if (windows.empty()) {
            if (!processes().empty()) return;  // running without a window: nothing to raise
            // A browser started on its own opens a window of its own; the
            // window the script makes next starts it instead.
            if (browser_) return;
            launch();
            return;
        }
        auto shown = std::find_if(windows.begin(), windows.end(), [](const WindowSnapshot& w) { return !w.minimized; });
        xcb_window_t target = shown != windows.end() ? shown->id : windows.front().id;
        if (activateWindow(shared_->c, target) != WriteResult::Done)
            fail(script::errHandlerFailed, specifier() + " can't be activated.");
    }

    // Every window is asked to close; the processes end on their own.
    void quit() override {
        std::vector<xcb_window_t> asked;
        bool refused = false;
        for (const auto& w : windowSnapshots(0)) {
            if (askToClose(shared_->c, w.id)) {
                asked.push_back(w.id);
            } else {
                refused = true;
            }
        }
        for (xcb_window_t w : asked) waitUntilGone(shared_->c, w);
        if (refused) fail(script::errHandlerFailed, specifier() + " has windows that can't be closed.");
    }

    void open(const std::vector<std::string>& paths, const std::optional<std::string>& usingBundleId) override {
        if (!fileManager_) notUnderstood("open");
        for (const auto& path : paths) {
            requireAbsolutePath(path);
            if (usingBundleId && !entries::byId(*usingBundleId)) {
                fail(script::errNoSuchObject, "Can't get application file id " + textLiteral(*usingBundleId) + ".");
            }
            if (!documents::openDocument(shared_->c, path, usingBundleId)) {
                fail(script::errHandlerFailed, "Can't open " + textLiteral(path) + ".");
            }
        }
    }

    // A browser window, opened with its tabs once the script needs it.
    script::ScriptableWindowRef makeWindow(const NewObjectProperties& p) override {
        if (!browser_) notUnderstood("make");
        auto pending = std::make_shared<PendingWindow>();
        if (p.url) pending->urls[0] = *p.url;
        {
            std::lock_guard lock(openedMutex_);
            pending_.push_back(pending);
        }
        return std::make_shared<WindowObject>(shared_, self(), 0, pending);
    }
    // A browser window showing the URL, opened at once.
    script::ScriptableDocumentRef makeDocument(const NewObjectProperties& p) override {
        if (!browser_) notUnderstood("make");
        xcb_window_t window = openBrowserWindow({p.url.value_or("")});
        auto object = std::make_shared<WindowObject>(shared_, self(), window);
        return object->document();
    }

    // The managed normal and dialog windows of the application's processes,
    // front to back.
    std::vector<WindowSnapshot> windowSnapshots(unsigned fields) const {
        std::vector<pid_t> pids = processes();
        std::vector<WindowSnapshot> out;
        if (pids.empty()) return out;
        for (auto& w : clientsFrontToBack(shared_->c, fields | kPid | kType)) {
            if (w.isStandard() && std::find(pids.begin(), pids.end(), w.pid) != pids.end()) out.push_back(w);
        }
        return out;
    }

    Browser* browser() const { return browser_.get(); }
    bool isFileManager() const { return fileManager_; }

    // The session's account of a window; read once for all the windows and
    // kept until this script changes something.
    BrowserWindow sessionWindow(xcb_window_t window, const std::string& what, const std::string& of) const {
        std::unique_lock lock(sessionMutex_);
        if (!session_) {
            lock.unlock();
            auto read = readSessions();
            if (!read) fail(script::errNoSuchObject, "Can't get " + what + " of " + of + ": the browser's session can't be read.");
            lock.lock();
            session_ = std::move(read);
        }
        for (const auto& w : *session_)
            if (w.window == window) return w;
        session_.reset();
        fail(script::errNoSuchObject, "Can't get " + what + " of " + of + ".");
    }
    // Each process's windows from the session of the profile that process
    // uses (a second profile runs a process of its own); a window that no
    // session holds (a private one, or one of a process whose session can't
    // be read) has no tabs. Nothing when no session can be read at all.
    std::optional<std::vector<BrowserWindow>> readSessions() const {
        auto windows = windowSnapshots(kGeometry | kState | kTitle | kClass);
        if (!browser_) return std::nullopt;
        std::vector<pid_t> pids;
        for (const auto& w : windows)
            if (std::find(pids.begin(), pids.end(), w.pid) == pids.end()) pids.push_back(w.pid);
        std::vector<BrowserWindow> out;
        bool readable = pids.empty();
        for (pid_t pid : pids) {
            std::vector<WindowSnapshot> own;
            for (const auto& w : windows)
                if (w.pid == pid) own.push_back(w);
            auto read = browser_->sessionWindows(pid, own);
            if (!read) continue;
            readable = true;
            out.insert(out.end(), read->begin(), read->end());
        }
        if (!readable) return std::nullopt;
        for (const auto& w : windows) {
            if (std::none_of(out.begin(), out.end(), [&](const BrowserWindow& b) { return b.window == w.id; }))
                out.push_back(BrowserWindow{w.id, {}, 1});
        }
        return out;
    }
    void forgetSession() const {
        std::lock_guard lock(sessionMutex_);
        session_.reset();
    }
    // The tab to choose in a window once the script's commands are over
    // (`tellEnded`); the session as this script reads it has it chosen now.
    void chosen(xcb_window_t window, int64_t index, int64_t count) const {
        std::lock_guard lock(sessionMutex_);
        if (session_)
            for (auto& w : *session_)
                if (w.window == window) w.selected = index;
        choices_[window] = Choice{index, count};
    }
    void dropChoice(xcb_window_t window) const {
        std::lock_guard lock(sessionMutex_);
        choices_.erase(window);
    }
    // Every window gets the tab chosen last for it, once.
    void tellEnded() noexcept override {
        std::map<xcb_window_t, Choice> choices;
        {
            std::lock_guard lock(sessionMutex_);
            choices.swap(choices_);
        }
        if (!browser_) return;
        for (const auto& [window, choice] : choices) {
            try {
                browser::chooseTab(shared_->c, window, choice.index, choice.count, browser_->tabDigitState());
            } catch (...) {
                // The script is over: a tab that cannot be chosen stays as it is.
            }
        }
    }
    pid_t runningPid() const {
        auto windows = windowSnapshots(0);
        if (!windows.empty()) return windows.front().pid;
        auto pids = processes();
        return pids.empty() ? 0 : pids.front();
    }
    xcb_window_t openBrowserWindow(const std::vector<std::string>& urls) const {
        // A page its command line does not open is left out, and nothing
        // else is opened for it.
        std::vector<std::string> kept;
        for (const auto& u : urls)
            if (!u.empty() && browser_->opensFromCommandLine(u)) kept.push_back(u);
        std::string error;
        xcb_window_t window = browser_->openWindow(runningPid(), kept, &error);
        if (!window) fail(script::errHandlerFailed, "Can't make a new window of " + specifier() + ": " + error + ".");
        forgetSession();
        // Each tab a script makes is chosen as it is made: the last one ends chosen.
        if (kept.size() > 1) chosen(window, int64_t(kept.size()), int64_t(kept.size()));
        // A browser that was not running is one now, before the workspace
        // has seen it.
        WindowSnapshot s = shared_->c->snapshot(window, kPid);
        std::lock_guard lock(openedMutex_);
        if (s.pid > 0) opened_.insert(s.pid);
        return window;
    }

    // A window made by this script is one of the application's windows:
    // listing them opens it.
    void openPendingWindows() const {
        std::vector<std::shared_ptr<PendingWindow>> pending;
        {
            std::lock_guard lock(openedMutex_);
            pending.swap(pending_);
        }
        for (const auto& p : pending) {
            std::vector<std::string> urls;
            {
                std::lock_guard lock(p->mutex);
                if (p->window) continue;
                urls = p->urls;
            }
            xcb_window_t window = openBrowserWindow(urls);
            std::lock_guard lock(p->mutex);
            if (!p->window) p->window = window;
        }
    }

private:
    std::shared_ptr<const ApplicationObject> self() const { return shared_from_this(); }

    bool matches(const RunningApplication& app) const {
        if (bundleId_) {
            auto id = app.bundleIdentifier();
            return id && asciiLowercase(*id) == asciiLowercase(*bundleId_);
        }
        return app.localizedName() == name_;
    }
    std::vector<pid_t> processes() const {
        std::vector<pid_t> out;
        for (const auto& app : shared_->workspace->runningApplications()) {
            if (!app->isTerminated() && matches(*app)) out.push_back(app->processIdentifier());
        }
        std::lock_guard lock(openedMutex_);
        for (pid_t pid : opened_)
            if (processAlive(pid) && std::find(out.begin(), out.end(), pid) == out.end()) out.push_back(pid);
        return out;
    }
    void launch() {
        std::optional<std::string> path = bundleId_ ? shared_->workspace->pathForApplication(*bundleId_) : std::nullopt;
        if (!path) fail(script::errAppNotRunning, "Application isn't running.");
        RunningApplicationRef app;
        LaunchError error;
        if (!shared_->workspace->launchApplication(*path, LaunchConfiguration{}, &app, &error)) {
            fail(script::errHandlerFailed, specifier() + " can't be launched: " + error.message);
        }
    }

    SharedRef shared_;
    std::string name_;
    std::optional<std::string> bundleId_;
    bool fileManager_;
    std::shared_ptr<Browser> browser_;
    mutable std::mutex sessionMutex_;
    mutable std::optional<std::vector<BrowserWindow>> session_;
    struct Choice {
        int64_t index = 1;
        int64_t count = 0;
    };
    mutable std::map<xcb_window_t, Choice> choices_;
    mutable std::mutex openedMutex_;
    mutable std::set<pid_t> opened_;
    mutable std::vector<std::shared_ptr<PendingWindow>> pending_;
};

std::string WindowObject::specifier() const {
    if (pending_) {
        std::lock_guard lock(pending_->mutex);
        if (!pending_->window) return "new window of " + app_->specifier();
        return "window id " + std::to_string(pending_->window) + " of " + app_->specifier();
    }
    return "window id " + std::to_string(id_) + " of " + app_->specifier();
}

xcb_window_t WindowObject::xid() const {
    if (!pending_) return id_;
    std::vector<std::string> urls;
    {
        std::lock_guard lock(pending_->mutex);
        if (pending_->window) return pending_->window;
        urls = pending_->urls;
    }
    xcb_window_t window = app_->openBrowserWindow(urls);
    std::lock_guard lock(pending_->mutex);
    pending_->window = window;
    return window;
}

int64_t WindowObject::index() const {
    const xcb_window_t me = xid();
    auto windows = app_->windowSnapshots(0);
    auto it = std::find_if(windows.begin(), windows.end(), [&](const WindowSnapshot& w) { return w.id == me; });
    if (it == windows.end()) fail(script::errNoSuchObject, "Can't get " + specifier() + ".");
    return int64_t(it - windows.begin()) + 1;
}

void WindowObject::setIndex(int64_t index) {
    (void)live(0);
    const xcb_window_t me = xid();
    std::vector<xcb_window_t> others;
    for (const auto& w : app_->windowSnapshots(0)) {
        if (w.id != me) others.push_back(w.id);
    }
    int64_t k = std::clamp<int64_t>(index, 1, int64_t(others.size()) + 1);
    // Raise it, then the ones that stay in front of it, the nearest last.
    WriteResult r = activateWindow(shared_->c, me);
    if (r == WriteResult::Gone) fail(script::errNoSuchObject, "Can't get " + specifier() + ".");
    if (r == WriteResult::Refused) fail(script::errCantSet, "Can't set index of " + specifier() + ".");
    for (int64_t j = k - 2; j >= 0; --j) activateWindow(shared_->c, others[std::size_t(j)]);
}

void WindowObject::noTabs(const std::string& what) const {
    if (what == "make") notUnderstood(what);
    cannotGet(what);
}

BrowserTab WindowObject::sessionTab(int64_t index) const {
    const BrowserWindow w = app_->sessionWindow(xid(), "tab " + std::to_string(index), specifier());
    if (index < 1 || index > int64_t(w.tabs.size())) cannotGet("tab " + std::to_string(index));
    return w.tabs[std::size_t(index - 1)];
}

std::vector<script::ScriptableTabRef> WindowObject::tabs() const {
    if (!app_->browser()) noTabs("every tab");
    std::size_t count = 0;
    if (auto urls = pendingURLs()) {
        count = urls->size();
    } else {
        (void)live(0);
        count = app_->sessionWindow(xid(), "every tab", specifier()).tabs.size();
    }
    std::vector<script::ScriptableTabRef> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(std::make_shared<TabObject>(self(), int64_t(i) + 1));
    return out;
}

script::ScriptableTabRef WindowObject::makeTab(const NewObjectProperties& p) {
    if (!app_->browser()) noTabs("make");
    const std::string url = p.url.value_or("");
    if (pending_) {
        std::lock_guard lock(pending_->mutex);
        if (!pending_->window) {
            pending_->urls.push_back(url);
            return std::make_shared<TabObject>(self(), int64_t(pending_->urls.size()));
        }
    }
    WindowSnapshot s = live(0);
    // A page the browser's command line does not open is left out (a
    // command naming it would open another page in a window of its own).
    if (!app_->browser()->opensFromCommandLine(url)) return std::make_shared<TabObject>(self(), 0, url);
    std::string error;
    const bool opened = app_->browser()->openTab(s.pid, s.id, url, &error);
    app_->forgetSession();
    // The browser chooses the tab it opens.
    if (opened) app_->dropChoice(s.id);
    if (!opened) fail(script::errHandlerFailed, "Can't make a new tab in " + specifier() + ": " + error + ".");
    return std::make_shared<TabObject>(self(), 0, url);
}

int64_t WindowObject::activeTabIndex() const {
    if (!app_->browser()) cannotGet("active tab index");
    if (pendingURLs()) return 1;
    return app_->sessionWindow(xid(), "active tab index", specifier()).selected;
}

void WindowObject::setActiveTabIndex(int64_t index) {
    if (!app_->browser()) cannotGet("active tab index");
    const int64_t count = int64_t(tabs().size());
    if (index < 1 || index > count) {
        fail(script::errCantSet, "Can't set active tab index of " + specifier() + " to " + std::to_string(index) + ".");
    }
    // Chosen once the script's commands to the browser are over: a script
    // that walks a window's tabs asks for many of them, and the last one
    // asked for is the one that ends chosen.
    app_->chosen(xid(), index, count);
}

script::ScriptableTabRef WindowObject::currentTab() const {
    return std::make_shared<TabObject>(self(), activeTabIndex());
}

void WindowObject::setCurrentTab(const script::ScriptableTabRef& tab) {
    if (!app_->browser()) cannotGet("current tab");
    auto* ours = dynamic_cast<const TabObject*>(tab.get());
    if (!ours || ours->window().specifier() != specifier())
        fail(script::errCantSet, "Can't set current tab of " + specifier() + ".");
    if (ours->made()) return;  // a tab opened just now is the chosen one
    setActiveTabIndex(ours->index());
}

script::ScriptableDocumentRef WindowObject::document() const {
    WindowSnapshot s = live(kTitle);
    if (app_->browser()) {
        // The chosen tab; its title is the window's, before the browser's name.
        return std::make_shared<DocumentObject>(self(), documents::titleParts(s.title).names.empty()
                                                            ? s.title
                                                            : documents::titleParts(s.title).names.front(),
                                                std::nullopt);
    }
    auto file = documents::documentOfWindow(s.pid, s.title);
    if (!file) return nullptr;
    // A window's document is a file its application takes as one: what a
    // terminal's title names is whatever runs in it, never its document.
    const std::optional<std::string> id = app_->bundleIdentifier();
    if (!id || !entries::refusalToOpen(*id, *file).empty()) return nullptr;
    return std::make_shared<DocumentObject>(self(), documents::fileName(*file), file);
}

std::string WindowObject::target() const {
    WindowSnapshot s = live(kTitle);
    if (app_->isFileManager()) {
        auto folder = documents::documentOfWindow(s.pid, s.title);
        std::error_code error;
        if (folder && fsys::is_directory(*folder, error)) return *folder;
    }
    cannotGet("target");
}


// ---- login items

class LoginItemObject final : public script::ScriptableLoginItem {
public:
    LoginItemObject(SharedRef shared, std::string file, std::string name)
        : shared_(std::move(shared)), file_(std::move(file)), name_(std::move(name)) {}
    std::string specifier() const override {
        return "login item " + textLiteral(name_) + " of application " + textLiteral(kServiceName);
    }
    std::string name() const override { return entry().name; }
    std::string path() const override { return entry().path; }
    bool hidden() const override { return entry().hidden; }
    void remove() override {
        std::lock_guard lock(shared_->loginItemsMutex);
        std::error_code error;
        if (!fsys::remove(file_, error)) fail(script::errNoSuchObject, "Can't get " + specifier() + ".");
    }

private:
    AutostartEntry entry() const {
        std::optional<AutostartEntry> e = readAutostart(file_);
        if (!e) fail(script::errNoSuchObject, "Can't get " + specifier() + ".");
        return *e;
    }
    SharedRef shared_;
    std::string file_;
    std::string name_;
};

class LoginItemsService final : public script::ScriptableApplication {
public:
    explicit LoginItemsService(SharedRef shared) : shared_(std::move(shared)) {}
    std::string specifier() const override { return "application " + textLiteral(kServiceName); }
    std::string name() const override { return kServiceName; }
    std::optional<std::string> bundleIdentifier() const override { return std::nullopt; }

    // In the order of their file names.
    std::vector<script::ScriptableLoginItemRef> loginItems() const override {
        std::lock_guard lock(shared_->loginItemsMutex);
        std::vector<std::string> files;
        std::error_code error;
        for (fsys::directory_iterator it(autostartFolder(), error), end; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".desktop") files.push_back(it->path().string());
        }
        std::sort(files.begin(), files.end());
        std::vector<script::ScriptableLoginItemRef> out;
        for (const auto& file : files) {
            if (auto entry = readAutostart(file)) out.push_back(std::make_shared<LoginItemObject>(shared_, file, entry->name));
        }
        return out;
    }

    script::ScriptableLoginItemRef makeLoginItem(const NewObjectProperties& p) override {
        if (!p.path || p.path->empty()) fail(script::errHandlerFailed, "A login item needs a path.");
        AutostartEntry entry;
        entry.path = *p.path;
        entry.hidden = p.hidden.value_or(false);
        std::string stem;
        const std::string me = ownExecutable();
        if (!me.empty() && samePath(*p.path, me)) {
            entry.name = kOwnName;
            stem = withoutDesktopSuffix(kOwnEntryFile);
            takeOverInstalledEntry(entry);
        } else if (auto desktop = entries::byProgram(*p.path)) {
            entry.name = desktop->name;
            stem = entryFileStem(desktop->id);
        } else {
            std::string base = fsys::path(*p.path).filename().string();
            auto dot = base.rfind('.');
            entry.name = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
            stem = entryFileStem(entry.name);
        }
        if (p.name) entry.name = *p.name;

        std::lock_guard lock(shared_->loginItemsMutex);
        const std::string folder = autostartFolder();
        if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
            fail(script::errHandlerFailed, "Can't make the folder " + textLiteral(folder) + ".");
        }
        // The program's own entry is rewritten in place; another item never
        // replaces an existing entry.
        std::string file = folder + "/" + stem + ".desktop";
        if (stem != withoutDesktopSuffix(kOwnEntryFile)) {
            for (int n = 2; fsys::exists(file); ++n) file = folder + "/" + stem + "-" + std::to_string(n) + ".desktop";
        }
        std::string error;
        if (!writeAutostart(file, entry, &error)) {
            fail(script::errHandlerFailed, "Can't make login item " + textLiteral(entry.name) + ": " + error);
        }
        return std::make_shared<LoginItemObject>(shared_, file, entry.name);
    }

private:
    SharedRef shared_;
};

}  // namespace

X11ScriptableSystem::X11ScriptableSystem(Connection* connection, std::shared_ptr<WorkspaceBackend> workspace)
    : shared_(std::make_shared<Shared>()) {
    shared_->c = connection;
    shared_->workspace = std::move(workspace);
}

std::string X11ScriptableSystem::pathToMe() {
    std::string path = ownExecutable();
    if (path.empty()) fail(script::errFileNotFound, "The program's own file can't be found.");
    return path;
}

script::ScriptableApplicationRef X11ScriptableSystem::applicationNamed(const std::string& name) {
    if (asciiLowercase(name) == asciiLowercase(kServiceName)) {
        return std::make_shared<LoginItemsService>(shared_);
    }
    if (name == kFileManagerName) {
        const std::string& id = shared_->fileManager();
        return std::make_shared<ApplicationObject>(shared_, name, id.empty() ? std::nullopt : std::optional(id), true);
    }
    for (const auto& app : shared_->workspace->runningApplications()) {
        if (!app->isTerminated() && app->localizedName() == name) {
            return std::make_shared<ApplicationObject>(shared_, name, app->bundleIdentifier(), false);
        }
    }
    return nullptr;
}

script::ScriptableApplicationRef X11ScriptableSystem::applicationWithId(const std::string& bundleId) {
    const std::string id = asciiLowercase(bundleId);
    const bool fileManager = !shared_->fileManager().empty() && asciiLowercase(shared_->fileManager()) == id;
    for (const auto& app : shared_->workspace->runningApplications()) {
        auto appId = app->bundleIdentifier();
        if (!app->isTerminated() && appId && asciiLowercase(*appId) == id) {
            return std::make_shared<ApplicationObject>(shared_, app->localizedName().value_or(*appId), appId,
                                                       fileManager);
        }
    }
    if (auto entry = entries::byId(bundleId)) {
        return std::make_shared<ApplicationObject>(shared_, entry->name.empty() ? entry->id : entry->name, entry->id,
                                                   fileManager);
    }
    return nullptr;
}

}  // namespace platform::x11
