#pragma once
// The workspace on X11: running applications are the processes that own
// managed normal or dialog windows, the processes the program launched and
// the other copies of the program that its claim met, each matched to its
// desktop entry (a process that matches none is known by its executable);
// launching and opening go through GIO.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/workspace/Workspace.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Instance.h"

namespace platform::x11 {

class X11RunningApplication;

class X11WorkspaceBackend final : public WorkspaceBackend, public std::enable_shared_from_this<X11WorkspaceBackend> {
public:
    explicit X11WorkspaceBackend(Connection* connection);
    ~X11WorkspaceBackend() override;
    // Starts following the event monitor (after the object is owned by a
    // shared_ptr); the other copies that the instance's claim meets are listed.
    void start(std::shared_ptr<X11InstanceBackend> instance = nullptr);

    std::vector<RunningApplicationRef> runningApplications() override;
    RunningApplicationRef runningApplication(pid_t pid) override;
    RunningApplicationRef currentApplication() override;
    RunningApplicationRef frontmostApplication() override;
    std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) override;
    std::optional<std::string> bundleIdentifierForPath(const std::string& bundlePath) override;
    std::optional<std::string> applicationNameForPath(const std::string& bundlePath) override;
    std::optional<DocumentTypes> documentTypes(const std::string& bundlePath) override;
    ImageRef iconForFile(const std::string& path) override;
    void openApplication(const std::string& path, const LaunchConfiguration& config,
                         LaunchCompletion completion) override;
    // Says at once when the application cannot be found or started.
    bool launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config,
                           RunningApplicationRef* app, LaunchError* error) override;
    bool openURL(const std::string& url) override;
    bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) override;
    int addRunningApplicationsObserver(std::function<void(const RunningApplicationsChange&)> handler) override;
    void removeRunningApplicationsObserver(int token) override;

    Connection* connection() const { return c_; }

private:
    // Brings the list up to date with the managed windows and launched
    // processes; posts the change notices to the main run loop.
    void refresh();
    std::shared_ptr<X11RunningApplication> make(pid_t pid, const std::optional<DesktopEntry>& entry);
    // Launches the application at a path on the calling thread, or brings a
    // running one forward (then, or on a thread of its own).
    bool launch(const std::string& path, const LaunchConfiguration& config, bool reopenNow, RunningApplicationRef* app,
                LaunchError* error);

    Connection* c_;
    int listenerToken_ = 0;
    std::mutex mutex_;
    std::vector<std::shared_ptr<X11RunningApplication>> apps_;  // launch order
    std::set<pid_t> launched_;
    // The entries the launched processes were started from: a process read
    // before it has exec'd shows its parent's environment, not the entry.
    std::map<pid_t, DesktopEntry> launchedEntries_;
    std::map<int, std::function<void(const RunningApplicationsChange&)>> observers_;
    int nextToken_ = 1;
    std::shared_ptr<X11RunningApplication> current_;
    std::shared_ptr<X11InstanceBackend> instance_;
};

}  // namespace platform::x11
