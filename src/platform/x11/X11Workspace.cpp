/*
 * Keeps a list of application objects in step with the running processes, and answers lookups,
 * icons and launches from it. Window and process events, the instance's notice of copies and a
 * successful launch lead to refresh(), which rebuilds apps_, keeps the objects of processes still
 * listed, and posts the differences to the main run loop. A launch first looks for a live match in
 * that list and starts a process if there is none. mutex_ guards the list, the launched processes
 * and the observers, and is released before handlers or launches run. start() needs the object to
 * be held by a shared_ptr already, since its callbacks keep weak pointers to it.
 */
#include "platform/x11/X11Workspace.h"

#include "platform/x11/X11Documents.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <thread>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/RunLoop.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/X11Icons.h"

namespace platform::x11 {

namespace {

std::string executableOf(pid_t pid) { return entries::processExecutable(pid); }

// Resolves symbolic links. When realpath fails, for instance because the file is missing, the path
// comes back unchanged, so the result is empty only for an empty path.
std::string realPathOf(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}

// Linux cuts the comm name to 15 characters, so a longer program name arrives shortened. If the
// process has gone, the read fails and the name is empty.
std::string commandName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

// Prefers the main window, and falls back to the first window listed for the process. Null means
// no window or no readable icon, and icon() then goes on to the generic one.
ImageRef windowIcon(Connection* c, pid_t pid) {
    xcb_window_t w = mainWindowOf(c, pid);
    if (!w) {
        auto windows = applicationWindows(c, pid, 0);
        if (windows.empty()) return nullptr;
        w = windows.front().id;
    }
    auto image = std::make_shared<Image>();
    if (!c->readIcon(w, &image->width, &image->height, &image->pixels)) return nullptr;
    image->source = "_NET_WM_ICON";
    return image;
}

}  // namespace

// Who a running application is: this program, another copy of it, or
// another program.
enum class Identity { Own, OtherCopy, Program };

// One process as an application. Apart from terminated_, its fields are set in the constructor and
// stay as they are, so an object taken from the list can be used after the workspace's lock is
// released.
class X11RunningApplication final : public RunningApplication {
public:
    X11RunningApplication(Connection* c, pid_t pid, std::optional<DesktopEntry> entry, std::string fallbackName,
                          Identity identity)
        : c_(c), pid_(pid), entry_(std::move(entry)), fallbackName_(std::move(fallbackName)), identity_(identity) {
        // An identifier is derived from the executable only when no desktop entry supplies one. If
        // the executable cannot be read either, programId_ stays unset and bundleIdentifier()
        // returns nothing.
        if (identity_ == Identity::Program && !entry_) {
            // Known by the program it runs, the same in every instance and run.
            std::string exe = executableOf(pid);
            if (!exe.empty()) programId_ = workspace::programIdentifier(exe);
        }
        // The program named by the entry takes precedence over the executable of the process. With
        // an interpreted program, for example, the two can differ. If neither is known,
        // executable_ stays empty and executableURL() returns nothing.
        if (entry_ && !entry_->program.empty()) executable_ = entries::fileURL(entry_->program);
        if (executable_.empty()) {
            std::string exe = executableOf(pid);
            if (!exe.empty()) executable_ = entries::fileURL(exe);
        }
    }

    pid_t processIdentifier() const override { return pid_; }
    // This process and its other copies share one identifier, so a launch by that identifier can
    // match a copy that is already running.
    std::optional<std::string> bundleIdentifier() const override {
        if (identity_ != Identity::Program) return std::string(kBundleIdentifier);
        if (entry_) return entry_->id;
        return programId_;
    }
    std::optional<std::string> localizedName() const override {
        if (identity_ != Identity::Program) return std::string("Quillary");
        if (entry_ && !entry_->name.empty()) return entry_->name;
        if (!fallbackName_.empty()) return fallbackName_;
        return std::nullopt;
    }
    std::optional<std::string> executableURL() const override {
        if (executable_.empty()) return std::nullopt;
        return executable_;
    }
    std::optional<std::string> bundleURL() const override {
        if (!entry_ || entry_->path.empty()) return std::nullopt;
        return entries::fileURL(entry_->path);
    }
    // The entry's icon; an application without one shows its windows' icon,
    // else the desktop's generic one.
    ImageRef icon() const override {
        // Own and OtherCopy objects are built without an entry, so they start from the window
        // icon.
        if (entry_ && identity_ == Identity::Program)
            if (auto image = icons::forEntry(*entry_)) return image;
        if (auto image = windowIcon(c_, pid_)) return image;
        return icons::genericApplication();
    }
    ActivationPolicy activationPolicy() const override { return ActivationPolicy::Regular; }
    // The flag comes first and is not cleared again: an object dropped from the list stays
    // terminated even if the system later gives its pid to a new process. The live check covers
    // the time between an exit and the next refresh.
    bool isTerminated() const override { return terminated_.load() || !processAlive(pid_); }
    bool isFinishedLaunching() const override { return true; }
    bool isActive() const override { return activeWindow(c_) && activeProcess(c_) == pid_; }
    bool isHidden() const override { return applicationHidden(c_, pid_); }
    bool activate(unsigned options) override {
        if (isTerminated()) return false;
        return activateApplication(c_, pid_, (options & ActivateAllWindows) != 0);
    }
    bool hide() override { return !isTerminated() && hideApplication(c_, pid_); }
    bool unhide() override { return !isTerminated() && unhideApplication(c_, pid_); }
    bool terminate() override {
        // The program ends only itself, and another copy only on its own.
        if (isTerminated() || identity_ != Identity::Program) return false;
        // Ask politely: close every window; a process without windows gets SIGTERM.
        auto windows = applicationWindows(c_, pid_, 0);
        // Closing is a request, and the program may put up a dialog or refuse. The true returned
        // below therefore means that the windows were asked to close, not that the process has
        // ended.
        for (const auto& w : windows) c_->close(w.id);
        if (windows.empty()) return ::kill(pid_, SIGTERM) == 0;
        return true;
    }

    // Launching a running application brings it forward as opening it again
    // would: when every one of its windows is minimised, the front one comes
    // back, then the application is activated.
    void reopen() {
        // One window that is not minimised is enough to leave the others alone: with three
        // windows, two of them minimised, nothing is restored before activation. The empty check
        // matters because all_of is true for an empty list, and front() would then have no
        // element.
        if (isTerminated()) return;
        auto windows = applicationWindows(c_, pid_, kState);
        if (!windows.empty() &&
            std::all_of(windows.begin(), windows.end(), [](const WindowSnapshot& w) { return w.minimized; }))
            setMinimized(c_, windows.front().id, false);
        activate(ActivateIgnoringOtherApps);
    }

    // Called by refresh() under the workspace's mutex, while other threads may ask isTerminated()
    // without it. That is why the flag is atomic.
    void markTerminated() { terminated_.store(true); }
    const std::optional<DesktopEntry>& entry() const { return entry_; }
    const std::string& executable() const { return executable_; }

private:
    Connection* c_;
    pid_t pid_;
    std::optional<DesktopEntry> entry_;
    std::string fallbackName_;
    Identity identity_;
    std::optional<std::string> programId_;
    std::string executable_;
    std::atomic<bool> terminated_{false};
};

// The object for this process is made once and kept apart from apps_, because refresh() leaves the
// own pid out. It is not replaced later, so it can be read without the lock.
X11WorkspaceBackend::X11WorkspaceBackend(Connection* connection) : c_(connection) {
    current_ = std::make_shared<X11RunningApplication>(c_, ::getpid(), std::nullopt, "Quillary", Identity::Own);
}

// A token of 0 means that no listener was added. The shared monitor is looked up again, as it may
// no longer exist at this point.
X11WorkspaceBackend::~X11WorkspaceBackend() {
    if (listenerToken_)
        if (auto* monitor = EventMonitor::shared()) monitor->removeListener(listenerToken_);
}

// The callbacks registered here hold weak pointers, so neither the instance nor the monitor keeps
// the workspace alive, and a late call after its end does nothing.
void X11WorkspaceBackend::start(std::shared_ptr<X11InstanceBackend> instance) {
    std::weak_ptr<X11WorkspaceBackend> weak = weak_from_this();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        instance_ = instance;
    }
    if (instance)
        instance->setCopiesFound([weak] {
            if (auto self = weak.lock()) self->refresh();
        });
    auto* monitor = EventMonitor::shared();
    if (!monitor) return;
    // The listener is added before the first refresh, so a window that appears in between still
    // leads to an update.
    listenerToken_ = monitor->addListener([weak](const DesktopEvent& e) {
        using K = DesktopEvent::Kind;
        // Only these three kinds can change which processes belong in the list. Focus, title and
        // similar events would cost a full rebuild for nothing.
        if (e.kind != K::WindowCreated && e.kind != K::WindowDestroyed && e.kind != K::ProcessExited) return;
        if (auto self = weak.lock()) self->refresh();
    });
    refresh();
}

// Builds the object for a process new to the list. refresh() calls it with mutex_ held, which
// covers the reading of instance_; taking the lock in here would deadlock.
std::shared_ptr<X11RunningApplication> X11WorkspaceBackend::make(pid_t pid, const std::optional<DesktopEntry>& known) {
    std::optional<DesktopEntry> entry = known;
    std::string fallback;
    auto windows = applicationWindows(c_, pid, kClass);
    std::string gtkId, instance, cls;
    if (!windows.empty()) {
        gtkId = windows.front().gtkApplicationId;
        instance = windows.front().wmInstance;
        cls = windows.front().wmClass;
        fallback = cls;
    }
    // Checked before any entry lookup, so another copy keeps the program's own name and identifier
    // whatever its windows or environment say.
    if (instance_ && instance_->isOtherCopy(pid))
        return std::make_shared<X11RunningApplication>(c_, pid, std::nullopt, "Quillary", Identity::OtherCopy);
    // An entry remembered from the launch wins. Otherwise the first window's application id and
    // class, read above, help to find one; without a window these strings are empty.
    if (!entry) entry = entries::forProcess(pid, gtkId, instance, cls);
    // The display name falls back from the window class to the kernel's command name, for
    // processes that have no window yet.
    if (fallback.empty()) fallback = cleanText(commandName(pid));
    return std::make_shared<X11RunningApplication>(c_, pid, entry, fallback, Identity::Program);
}

// Gathers the wanted pids, splits the old list into kept and removed, appends the new ones, then
// posts the changes. Removal indexes refer to the old list and insertion indexes to the new one.
// With A, B, C listed, B gone and D new, the removal is at 1, the list becomes A, C, and D is
// inserted at 2.
void X11WorkspaceBackend::refresh() {
    RunningApplicationsChange inserted{RunningApplicationsChange::Kind::Insertion, {}, {}, {}};
    RunningApplicationsChange removed{RunningApplicationsChange::Kind::Removal, {}, {}, {}};
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<pid_t> pids;
        const pid_t own = ::getpid();
        if (auto* monitor = EventMonitor::shared())
            for (const auto& c : monitor->clients())
                if (c.facts.isStandard() && c.facts.pid > 0 && c.facts.pid != own &&
                    std::find(pids.begin(), pids.end(), c.facts.pid) == pids.end())
                    pids.push_back(c.facts.pid);
        // Other copies of the program are running applications too, with
        // or without a window, so that a copy started later sees the first.
        if (instance_)
            for (pid_t copy : instance_->otherCopies())
                if (copy != own && std::find(pids.begin(), pids.end(), copy) == pids.end()) pids.push_back(copy);
        // A launched process stays listed while it lives, even before its first window or after
        // its last. A dead one is forgotten together with its entry, so that a later process given
        // the same pid is not taken for that application.
        for (auto it = launched_.begin(); it != launched_.end();) {
            if (!processAlive(*it)) {
                launchedEntries_.erase(*it);
                it = launched_.erase(it);
                continue;
            }
            if (std::find(pids.begin(), pids.end(), *it) == pids.end()) pids.push_back(*it);
            ++it;
        }
        // Kept objects move over in their old order, so callers holding one see the same object
        // after a refresh. A live process that has left all the sources is dropped too, and gets a
        // new object if it returns.
        std::vector<std::shared_ptr<X11RunningApplication>> next;
        for (std::size_t i = 0; i < apps_.size(); ++i) {
            const auto& app = apps_[i];
            if (std::find(pids.begin(), pids.end(), app->processIdentifier()) != pids.end() &&
                processAlive(app->processIdentifier())) {
                next.push_back(app);
            } else {
                app->markTerminated();
                removed.oldApplications.push_back(app);
                removed.indexes.push_back(i);
            }
        }
        for (pid_t pid : pids) {
            bool known = std::any_of(next.begin(), next.end(), [&](const auto& a) { return a->processIdentifier() == pid; });
            // The process may have exited since its pid was gathered, so it is checked again
            // before an object is made for it.
            if (known || !processAlive(pid)) continue;
            auto entry = launchedEntries_.find(pid);
            auto app = make(pid, entry != launchedEntries_.end() ? std::optional<DesktopEntry>(entry->second)
                                                                  : std::nullopt);
            inserted.indexes.push_back(next.size());
            inserted.newApplications.push_back(app);
            next.push_back(app);
        }
        apps_ = std::move(next);
    }
    // Many window events change nothing here, such as a second window of a listed process, and
    // then no notice is posted.
    if (removed.oldApplications.empty() && inserted.newApplications.empty()) return;
    std::weak_ptr<X11WorkspaceBackend> weak = weak_from_this();
    // The changes are captured by value, since the handlers run later on the main loop, when apps_
    // may have moved on.
    RunLoop::main().perform([weak, inserted, removed] {
        auto self = weak.lock();
        if (!self) return;
        // Removals go first because the insertion indexes count positions in a list from which the
        // removed items are already gone.
        for (const auto* change : {&removed, &inserted}) {
            if (change->indexes.empty()) continue;
            std::vector<std::function<void(const RunningApplicationsChange&)>> handlers;
            {
                std::lock_guard<std::mutex> lock(self->mutex_);
                // The handlers are copied and called outside the lock, so one of them may add or
                // remove observers or read the list without deadlocking on mutex_.
                for (auto& [token, h] : self->observers_) handlers.push_back(h);
            }
            for (auto& h : handlers) h(*change);
        }
    });
}

// apps_ changes only in refresh(), so a process that has exited since then is filtered out here.
// This program is not in the result; currentApplication() gives it.
std::vector<RunningApplicationRef> X11WorkspaceBackend::runningApplications() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RunningApplicationRef> out;
    for (const auto& a : apps_)
        if (!a->isTerminated()) out.push_back(a);
    return out;
}

// The own pid is answered first because apps_ does not contain it. Null means that the process is
// not listed or has ended.
RunningApplicationRef X11WorkspaceBackend::runningApplication(pid_t pid) {
    if (pid == ::getpid()) return current_;
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& a : apps_)
        if (a->processIdentifier() == pid && !a->isTerminated()) return a;
    return nullptr;
}

RunningApplicationRef X11WorkspaceBackend::currentApplication() { return current_; }

// Null when no window is active, when its owner is unknown, or when the owner is not a listed
// application.
RunningApplicationRef X11WorkspaceBackend::frontmostApplication() {
    if (!activeWindow(c_)) return nullptr;
    const pid_t pid = activeProcess(c_);
    if (pid <= 0) return nullptr;
    return runningApplication(pid);
}

std::optional<std::string> X11WorkspaceBackend::pathForApplication(const std::string& bundleIdentifier) {
    if (auto e = entries::byId(bundleIdentifier)) return e->path;
    return std::nullopt;
}

std::optional<std::string> X11WorkspaceBackend::bundleIdentifierForPath(const std::string& bundlePath) {
    if (auto e = entries::byPath(bundlePath)) return e->id;
    return std::nullopt;
}

std::optional<std::string> X11WorkspaceBackend::applicationNameForPath(const std::string& bundlePath) {
    if (auto e = entries::byPath(bundlePath)) return e->name;
    return std::nullopt;
}

std::optional<DocumentTypes> X11WorkspaceBackend::documentTypes(const std::string& bundlePath) {
    auto e = entries::byPath(bundlePath);
    if (!e) return std::nullopt;
    DocumentTypes types;
    types.contentTypes = e->mimeTypes;
    types.extensions = entries::extensionsForTypes(e->mimeTypes);
    return types;
}

// Tries the file's own entry, then a running application started from it, then the generic or
// document icon. An empty path after conversion gives null.
ImageRef X11WorkspaceBackend::iconForFile(const std::string& path) {
    std::string p = entries::pathFromPathOrURL(path);
    if (p.empty()) return nullptr;
    // An application's own file: its entry's icon.
    bool isEntry = p.size() > 8 && p.compare(p.size() - 8, 8, ".desktop") == 0;
    if (isEntry) {
        if (auto e = entries::byPath(p))
            if (auto image = icons::forEntry(*e)) return image;
    } else if (::access(p.c_str(), X_OK) == 0) {
        if (auto e = entries::byProgram(p))
            if (auto image = icons::forEntry(*e)) return image;
    }
    // A running application whose entry or program is that file shows its windows' icon.
    std::string url = entries::fileURL(p);
    std::shared_ptr<X11RunningApplication> running;
    {
        // Only the match is taken under the lock. Its icon() may have to read from the X server,
        // which would otherwise hold up other users of the list.
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& a : apps_)
            if (a->bundleURL() == url || a->executable() == url) {
                running = a;
                break;
            }
    }
    if (running)
        if (auto image = running->icon()) return image;
    // An application without an icon of its own: the desktop's generic one.
    struct stat st {};
    // Execute permission alone is not enough: a directory that can be searched has it too. The
    // regular file test sends folders on to the document icon.
    const bool program = ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
    if (isEntry || program) return icons::genericApplication();
    // A document: its default application's icon, else its type's.
    return icons::forDocument(p);
}

// Returns false with a message in error, if given, when nothing could be started. Both app and
// error may be null. It must be called without mutex_, which it takes several times.
bool X11WorkspaceBackend::launch(const std::string& path, const LaunchConfiguration& config, bool reopenNow,
                                 RunningApplicationRef* app, LaunchError* error) {
    auto fail = [&](std::string message) {
        if (error) error->message = std::move(message);
        return false;
    };
    std::string file = entries::pathFromPathOrURL(path);
    if (file.empty() || ::access(file.c_str(), F_OK) != 0)
        return fail("The application \"" + path + "\" cannot be found.");
    // The name must be longer than the 8 characters of the suffix: a.desktop has 9 and counts as
    // an entry, while a file called just .desktop does not.
    bool isEntry = file.size() > 8 && file.compare(file.size() - 8, 8, ".desktop") == 0;
    std::optional<DesktopEntry> entry = isEntry ? entries::byPath(file) : entries::byProgram(file);
    if (isEntry && !entry) return fail("The desktop entry \"" + file + "\" cannot be read.");
    // A running instance is brought forward instead of starting another.
    std::string wantedURL = entry ? entries::fileURL(entry->path) : entries::fileURL(realPathOf(file));
    std::vector<std::shared_ptr<X11RunningApplication>> known;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A copy of the list, so that the process checks and the reopening below run without the
        // lock.
        known = apps_;
    }
    for (const auto& x : known) {
        // With an entry the identifiers are compared. Without one the executable is compared with
        // the requested file after its symbolic links are resolved, so a link and its target count
        // as the same program.
        bool same = entry ? (x->bundleIdentifier() == entry->id) : (x->executable() == wantedURL);
        // Whether a process still runs is asked of the system: only of the one that matches.
        if (!same || x->isTerminated()) continue;
        // From here on no second process is started. If the configuration does not ask for
        // activation, the running application is returned untouched.
        RunningApplicationRef running = x;
        if (config.activates) {
            // Bringing it forward waits for the window manager: the caller
            // (the main thread, maybe) does not wait with it.
            if (reopenNow) {
                x->reopen();
            } else {
                // The captured reference keeps the application object alive until the detached
                // thread is done. The cast is valid because the reference was made from x.
                std::thread([running] { static_cast<X11RunningApplication*>(running.get())->reopen(); }).detach();
            }
        }
        if (app) *app = running;
        return true;
    }
    pid_t pid = 0;
    std::string message;
    bool ok = entry ? entries::launch(entry->path, config.arguments, &pid, &message)
                    : entries::spawn(file, config.arguments, &pid, &message);
    if (!ok) return fail(message);
    if (pid <= 0) return fail("the launched application reported no process");
    {
        // The pid and entry are recorded before refresh(), which needs them to list a process
        // without windows under the right entry. The lock ends with this block because refresh()
        // takes it again.
        std::lock_guard<std::mutex> lock(mutex_);
        launched_.insert(pid);
        if (entry) launchedEntries_[pid] = *entry;
    }
    // Watched so that its exit brings a ProcessExited event, even if it never opens a window.
    if (auto* monitor = EventMonitor::shared()) monitor->watchProcess(pid);
    refresh();
    // This can be null although the launch succeeded, if the process has already exited.
    if (app) *app = runningApplication(pid);
    return true;
}

bool X11WorkspaceBackend::launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config,
                                            RunningApplicationRef* app, LaunchError* error) {
    return launch(pathOrURL, config, false, app, error);
}

// Returns at once. The launch and the completion run on a detached thread, so a completion that
// needs the main thread has to get there itself.
void X11WorkspaceBackend::openApplication(const std::string& path, const LaunchConfiguration& config,
                                          LaunchCompletion completion) {
    std::weak_ptr<X11WorkspaceBackend> weak = weak_from_this();
    std::thread([weak, path, config, completion = std::move(completion)] {
        RunningApplicationRef app;
        LaunchError error;
        // The strong reference keeps the workspace alive during the launch. If it went away before
        // the thread began, the completion still gets an error.
        auto self = weak.lock();
        bool ok = false;
        if (self) {
            // Reopening directly is fine here, as this thread has nobody waiting on it.
            ok = self->launch(path, config, true, &app, &error);
        } else {
            error.message = "the workspace is gone";
        }
        if (completion) completion(ok ? app : nullptr, ok ? std::nullopt : std::optional<LaunchError>(error));
    }).detach();
}

bool X11WorkspaceBackend::openURL(const std::string& url) { return entries::openURL(url); }

bool X11WorkspaceBackend::openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) {
    return documents::openDocument(c_, path, bundleIdentifier);
}

// Tokens start at 1 and count up, so one is not given out again after removal. A new observer
// hears of later changes, not of the applications already listed.
int X11WorkspaceBackend::addRunningApplicationsObserver(std::function<void(const RunningApplicationsChange&)> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    int token = nextToken_++;
    observers_[token] = std::move(handler);
    return token;
}

void X11WorkspaceBackend::removeRunningApplicationsObserver(int token) {
    std::lock_guard<std::mutex> lock(mutex_);
    observers_.erase(token);
}

}  // namespace platform::x11
