// The simulated workspace: the running list, bundle look-ups, launching,
// opening files and URLs, and the change notices of the running list.

#include <algorithm>

#include "platform/sim/SimInternal.h"

namespace platform::sim {

namespace {

// The icon is made on the first call and shared by later ones, so files without an icon of their
// own get the same image.
ImageRef genericFileIcon() {
    static ImageRef icon = plainIcon(0xFFE0E0E0u, "generic document icon");
    return icon;
}

// Looks applications up in two places, the installed descriptions and the running list, and sends
// both ways of launching through start(). Methods whose work ends inside the shared state hold the
// Guard throughout; openURL and openFile let go of it before they call a handler from outside.
class SimWorkspaceBackend final : public WorkspaceBackend {
public:
    std::vector<RunningApplicationRef> runningApplications() override {
        Guard g;
        // The poll is counted before the list is read, so whatever the counting changes in the
        // list is already part of this answer.
        g.impl().countPollLocked(PendingEvent::Gate::RunningList, 0);
        return {g.impl().running.begin(), g.impl().running.end()};
    }

    RunningApplicationRef runningApplication(pid_t pid) override {
        Guard g;
        g.impl().countPollLocked(PendingEvent::Gate::RunningList, 0);
        // The program's own application is compared first, so it is found by its pid even when the
        // running list does not hold it.
        if (g.impl().current && g.impl().current->processIdentifier() == pid) return g.impl().current;
        return g.impl().runningApp(pid);
    }

    RunningApplicationRef currentApplication() override {
        Guard g;
        return g.impl().current;
    }

    RunningApplicationRef frontmostApplication() override {
        Guard g;
        auto front = g.impl().frontmost.lock();
        // The front application is held weakly, so one that no longer exists gives null by itself.
        // This check covers one that has terminated while something still refers to it.
        if (front && SimAccess::terminated(*front)) return nullptr;
        return front;
    }

    std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) override {
        Guard g;
        auto& I = g.impl();
        // An installed application comes before a running one, and its bundle path before its
        // executable. A description with neither path falls through to the running list.
        if (auto s = I.installedWithBundleId(bundleIdentifier)) {
            if (s->bundlePath) return s->bundlePath;
            if (s->executablePath) return s->executablePath;
        }
        for (const auto& a : I.running) {
            const auto& s = SimAccess::spec(*a);
            // A running application counts only with a bundle path; its executable path is not
            // used here. One without a bundle identifier never matches, as an empty optional
            // differs from any string.
            if (s.bundleIdentifier == bundleIdentifier && s.bundlePath) return s.bundlePath;
        }
        return std::nullopt;
    }

    std::optional<std::string> bundleIdentifierForPath(const std::string& bundlePath) override {
        Guard g;
        auto s = g.impl().knownForBundlePath(bundlePath);
        // Nothing is returned both for an unknown path and for a known application without a
        // bundle identifier; the caller cannot tell the two apart.
        if (!s) return std::nullopt;
        return s->bundleIdentifier;
    }

    std::optional<std::string> applicationNameForPath(const std::string& bundlePath) override {
        Guard g;
        auto s = g.impl().knownForBundlePath(bundlePath);
        // An empty name counts as no name, so a caller that gets a value can show it as it is.
        if (!s || s->name.empty()) return std::nullopt;
        return s->name;
    }

    std::optional<DocumentTypes> documentTypes(const std::string& bundlePath) override {
        Guard g;
        auto s = g.impl().knownForBundlePath(bundlePath);
        if (!s) return std::nullopt;
        return s->documentTypes;
    }

    ImageRef iconForFile(const std::string& path) override {
        Guard g;
        auto s = g.impl().knownForBundlePath(path);
        if (s && s->icon) return s->icon;
        return genericFileIcon();
    }

    void openApplication(const std::string& path, const LaunchConfiguration& config,
                         LaunchCompletion completion) override {
        Guard g;
        // The result of start() is dropped here; success or failure reaches the caller through the
        // completion alone.
        start(g.impl(), path, config, std::move(completion), nullptr);
    }

    bool launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config,
                           RunningApplicationRef* app, LaunchError* error) override {
        Guard g;
        // start() calls this function before it returns, which is why capturing the caller's
        // pointers by reference is sound. On failure, or while the application is still starting,
        // *app becomes null; *error is written only when there is an error.
        return start(g.impl(), pathOrURL, config, nullptr, [&](RunningApplicationRef a, std::optional<LaunchError> e) {
            if (app) *app = a;
            if (e && error) *error = *e;
        });
    }

    bool openURL(const std::string& url) override {
        SimDesktop::OpenHandler handler;
        {
            Guard g;
            auto& I = g.impl();
            I.journalLocked(JournalEntry{0, "openURL", 0, "", url, "", ax::kAXErrorSuccess});
            handler = I.openHandler;
        }
        // Called outside the lock on a copy of the handler, so replacing the handler meanwhile
        // does not disturb this call. Without a handler the URL counts as opened.
        return handler ? handler(url, std::nullopt) : true;
    }

    bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) override {
        SimDesktop::OpenHandler handler;
        {
            Guard g;
            auto& I = g.impl();
            I.journalLocked(JournalEntry{0, "openFile", 0, bundleIdentifier.value_or(""), path, "",
                                         ax::kAXErrorSuccess});
            handler = I.openHandler;
            // openDocumentLocked works on the shared state and needs the lock, so this case
            // returns from inside the block; only an outside handler runs after it.
            if (!handler) return I.openDocumentLocked(path, bundleIdentifier);
        }
        return handler(path, bundleIdentifier);
    }

    int addRunningApplicationsObserver(std::function<void(const RunningApplicationsChange&)> handler) override {
        Guard g;
        // The counter only moves forward here, so a token that was removed is not handed out again
        // and a late second removal cannot hit a newer observer.
        int token = g.impl().nextObserverToken++;
        g.impl().workspaceObservers[token] = std::move(handler);
        return token;
    }

    void removeRunningApplicationsObserver(int token) override {
        Guard g;
        g.impl().workspaceObservers.erase(token);
    }

private:
    using Immediate = std::function<void(RunningApplicationRef, std::optional<LaunchError>)>;

    // Launching a running application brings it forward as opening it again
    // would: when every one of its windows is minimised, the front one comes
    // back, then the application is activated.
    static void reopenLocked(SimDesktop::Impl& I, const SimApplicationRef& app) {
        const auto& windows = SimAccess::windows(*app);
        // all_of is true for an empty list, so the check for emptiness is what keeps front() below
        // from being called without windows. With one of two windows minimised nothing is
        // restored, and the application is just activated.
        if (!windows.empty() && std::all_of(windows.begin(), windows.end(), [](const SimWindowRef& w) {
                return SimAccess::spec(*w).minimized;
            })) {
            // A reference of its own keeps the window alive whatever the call below does to the
            // application's list.
            SimWindowRef front = windows.front();
            I.setMinimizedLocked(front, false);
        }
        I.activateLocked(app);
    }

    // A launch from the system. A running application of that bundle (or
    // executable) is brought forward; an installed one is started as its description
    // says. `immediate` hears what is known before returning (the running
    // application, or nothing while it is still starting, or the error).
    static bool start(SimDesktop::Impl& I, const std::string& pathOrURL, const LaunchConfiguration& config,
                      LaunchCompletion completion, Immediate immediate) {
        std::string path = pathFromPathOrURL(pathOrURL);
        JournalEntry entry{0, "launch", 0, "", path, "", ax::kAXErrorSuccess};
        // May be nothing although the application runs: a running one can still be matched by its
        // path alone.
        std::optional<ApplicationSpec> spec = I.installedFor(path);
        SimApplicationRef runningOne;
        for (const auto& a : I.running) {
            const auto& s = SimAccess::spec(*a);
            bool samePath = (s.bundlePath && *s.bundlePath == path) || (s.executablePath && *s.executablePath == path);
            // The identifier must be present before it is compared, since two empty optionals are
            // equal and would make unrelated applications without identifiers look the same.
            bool sameBundle = spec && spec->bundleIdentifier && s.bundleIdentifier == spec->bundleIdentifier;
            if (samePath || sameBundle) {
                runningOne = a;
                break;
            }
        }
        if (runningOne) {
            entry.pid = runningOne->processIdentifier();
            entry.target = SimAccess::spec(*runningOne).name;
            // The entry is moved away here, so its pid and target have to be filled in first.
            I.journalLocked(std::move(entry));
            if (config.activates) reopenLocked(I, runningOne);
            // The completion is handed to defer with its own copies of what it needs, as the
            // locals of this call are gone by the time a deferred call runs. The copied reference
            // also keeps the application alive until then.
            if (completion) I.defer([completion, runningOne] { completion(runningOne, std::nullopt); });
            if (immediate) immediate(runningOne, std::nullopt);
            return true;
        }
        // Reached only when nothing matching runs, so launchFails does not stop a running
        // application from being brought forward. An unknown path and a refused launch both fail,
        // with different messages.
        if (!spec || spec->launchFails) {
            entry.target = spec ? spec->name : "";
            entry.result = ax::kAXErrorFailure;
            I.journalLocked(std::move(entry));
            LaunchError error{spec ? "The application could not be launched." : "The application cannot be found."};
            if (completion) I.defer([completion, error] { completion(nullptr, error); });
            if (immediate) immediate(nullptr, error);
            return false;
        }
        entry.target = spec->name;
        I.journalLocked(std::move(entry));
        // The size tells whether the launch adds the application at once. Going from 3 to 4 makes
        // back() the new one; staying at 3 means that it is still starting, and immediate hears
        // null without an error.
        std::size_t before = I.running.size();
        I.systemLaunchLocked(*spec, completion, config.activates);
        if (immediate) immediate(I.running.size() > before ? I.running.back() : nullptr, std::nullopt);
        // True means that the launch was accepted, not that the application is running already.
        return true;
    }
};

// The program's lock on the simulated desktop: another copy of the program
// is a running application with the program's own bundle identifier, and it
// holds the lock and the desktop, as the first copy does on a real one.
class SimInstanceBackend final : public InstanceBackend {
public:
    bool claim() override {
        Guard g;
        auto& I = g.impl();
        // Decided once and then kept: a second claim gives the same answer even if the other copy
        // has quit or a new one has started since.
        if (!I.claimed) {
            std::optional<std::string> own = I.current ? I.current->bundleIdentifier() : std::nullopt;
            // Without a bundle identifier of its own the program has nothing to compare, and the
            // claim succeeds. Otherwise a single application in the running list with the same
            // identifier that has not terminated is enough to refuse it.
            I.claimed = !own || std::none_of(I.running.begin(), I.running.end(), [&](const SimApplicationRef& a) {
                return !SimAccess::terminated(*a) && SimAccess::spec(*a).bundleIdentifier == own;
            });
        }
        return *I.claimed;
    }

    bool mayWriteDataFile() override {
        Guard g;
        // Before any claim has been made writing is allowed; afterwards the answer of the claim
        // decides.
        return g.impl().claimed.value_or(true);
    }
};

}  // namespace

// The backends made here have no fields of their own and reach the desktop through Guard, so
// several of them work on the same state.
std::shared_ptr<WorkspaceBackend> makeSimWorkspaceBackend() { return std::make_shared<SimWorkspaceBackend>(); }
std::shared_ptr<InstanceBackend> makeSimInstanceBackend() { return std::make_shared<SimInstanceBackend>(); }

}  // namespace platform::sim
