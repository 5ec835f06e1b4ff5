// The workspace calls, forwarded to the installed backend.

#include "platform/workspace/Workspace.h"

#include "platform/Platform.h"

namespace platform {

// The completion passed on is empty, so a launch that fails later is not reported through this
// call. Neither *app nor *error is written: a caller that reads them afterwards finds whatever it
// put there itself. A backend that can tell early that a launch is impossible has to override
// this.
bool WorkspaceBackend::launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config,
                                         RunningApplicationRef* app, LaunchError* error) {
    openApplication(pathOrURL, config, LaunchCompletion());
    return true;
}

}  // namespace platform

namespace platform::workspace {

namespace {
// Dereferences the workspace pointer without a test, so the calls below that go through it need a
// backend with a workspace installed first.
WorkspaceBackend& ws() { return *platform::backend().workspace; }
}  // namespace

std::optional<std::string> programIdentifier(const std::string& executablePath) {
    // The empty test has to come first, as front() on an empty string is undefined. "/usr/bin/foo"
    // comes back unchanged, while "foo" and "./foo" give nothing.
    if (executablePath.empty() || executablePath.front() != '/') return std::nullopt;
    return executablePath;
}

std::vector<RunningApplicationRef> runningApplications() { return ws().runningApplications(); }
RunningApplicationRef runningApplication(pid_t pid) { return ws().runningApplication(pid); }
RunningApplicationRef currentApplication() { return ws().currentApplication(); }
RunningApplicationRef frontmostApplication() { return ws().frontmostApplication(); }
std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) {
    return ws().pathForApplication(bundleIdentifier);
}
std::optional<std::string> bundleIdentifierForPath(const std::string& bundlePath) {
    return ws().bundleIdentifierForPath(bundlePath);
}
std::optional<std::string> applicationNameForPath(const std::string& bundlePath) {
    return ws().applicationNameForPath(bundlePath);
}
std::optional<DocumentTypes> documentTypes(const std::string& bundlePath) { return ws().documentTypes(bundlePath); }
ImageRef iconForFile(const std::string& path) { return ws().iconForFile(path); }
void openApplication(const std::string& path, const LaunchConfiguration& config, LaunchCompletion completion) {
    // The completion was taken by value, so it is moved on rather than copied with everything it
    // captured.
    ws().openApplication(path, config, std::move(completion));
}
bool launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config, RunningApplicationRef* app,
                       LaunchError* error) {
    return ws().launchApplication(pathOrURL, config, app, error);
}
bool openURL(const std::string& url) { return ws().openURL(url); }
bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) {
    return ws().openFile(path, bundleIdentifier);
}
int addRunningApplicationsObserver(std::function<void(const RunningApplicationsChange&)> handler) {
    return ws().addRunningApplicationsObserver(std::move(handler));
}
void removeRunningApplicationsObserver(int token) { ws().removeRunningApplicationsObserver(token); }
// Read from the backend record itself and not through ws(), so this works without a workspace
// object. The caller gets a reference and no copy.
const WellKnownApplications& wellKnown() { return platform::backend().wellKnown; }

}  // namespace platform::workspace
