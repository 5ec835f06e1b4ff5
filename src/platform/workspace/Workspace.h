#pragma once
// The workspace: running applications (one stable object per running
// application while it runs), launching, bundle look-ups, icons, opening URLs
// and the change notices of the running-application list.
//
// On Linux a bundle identifier is a desktop-entry id without ".desktop", a
// bundle path is the .desktop file, and a bundle's document types are its
// entry's MimeType with the extensions of those types. A program that no
// entry describes is known by its executable (programIdentifier), has no
// bundle path, and is launched by running that executable.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/foundation/Image.h"
#include "platform/foundation/Value.h"

namespace platform {

enum class ActivationPolicy { Regular = 0, Accessory = 1, Prohibited = 2 };

// NSApplicationActivationOptions
enum ActivationOptions : unsigned {
    ActivateAllWindows = 1u << 0,
    ActivateIgnoringOtherApps = 1u << 1,
};

class RunningApplication {
public:
    virtual ~RunningApplication() = default;
    virtual pid_t processIdentifier() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::optional<std::string> localizedName() const = 0;
    // file:// URL text of the executable, percent-encoded.
    virtual std::optional<std::string> executableURL() const = 0;
    // file:// URL text of the bundle (the .desktop file on Linux).
    virtual std::optional<std::string> bundleURL() const = 0;
    virtual ImageRef icon() const = 0;
    virtual ActivationPolicy activationPolicy() const = 0;
    virtual bool isTerminated() const = 0;
    virtual bool isFinishedLaunching() const = 0;
    virtual bool isActive() const = 0;
    virtual bool isHidden() const = 0;
    virtual bool activate(unsigned options) = 0;
    virtual bool hide() = 0;
    virtual bool unhide() = 0;
    virtual bool terminate() = 0;
};
using RunningApplicationRef = std::shared_ptr<RunningApplication>;

// A change of the running list, as key-value observation reports it.
struct RunningApplicationsChange {
    enum class Kind { Setting = 1, Insertion = 2, Removal = 3, Replacement = 4 };
    Kind kind = Kind::Setting;
    std::vector<RunningApplicationRef> newApplications;  // inserted (Insertion)
    std::vector<RunningApplicationRef> oldApplications;  // removed (Removal)
    std::vector<std::size_t> indexes;
};

struct LaunchConfiguration {
    bool activates = true;
    std::vector<std::string> arguments;
};
struct LaunchError {
    std::string message;
};
using LaunchCompletion = std::function<void(RunningApplicationRef app, std::optional<LaunchError> error)>;

// The document types a bundle declares.
struct DocumentTypes {
    std::vector<std::string> extensions;    // "txt", "md"
    std::vector<std::string> contentTypes;  // "text/plain"
};

class WorkspaceBackend {
public:
    virtual ~WorkspaceBackend() = default;
    // In the workspace's order (launch order).
    virtual std::vector<RunningApplicationRef> runningApplications() = 0;
    virtual RunningApplicationRef runningApplication(pid_t pid) = 0;
    virtual RunningApplicationRef currentApplication() = 0;
    virtual RunningApplicationRef frontmostApplication() = 0;
    // The bundle path (a .desktop file) for a bundle identifier.
    virtual std::optional<std::string> pathForApplication(const std::string& bundleIdentifier) = 0;
    virtual std::optional<std::string> bundleIdentifierForPath(const std::string& bundlePath) = 0;
    virtual std::optional<std::string> applicationNameForPath(const std::string& bundlePath) = 0;
    virtual std::optional<DocumentTypes> documentTypes(const std::string& bundlePath) = 0;
    virtual ImageRef iconForFile(const std::string& path) = 0;
    // Launches the application at a bundle or executable path; a running one
    // is brought forward. The completion (which may be empty) runs on some
    // thread.
    virtual void openApplication(const std::string& path, const LaunchConfiguration& config,
                                 LaunchCompletion completion) = 0;
    // launchApplicationAtURL: launches the application at a bundle or
    // executable path (or its file:// URL) and returns at once. A running one
    // is brought forward. True when the launch was started; *app is the
    // running application when it is already known (else nothing: it is
    // still starting). False when it cannot be launched, with *error.
    // The default starts openApplication and answers true.
    virtual bool launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config,
                                   RunningApplicationRef* app, LaunchError* error);
    virtual bool openURL(const std::string& url) = 0;
    // Opens a file with the application of a bundle identifier.
    virtual bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier) = 0;
    // Change notices, delivered on the main thread's run loop.
    virtual int addRunningApplicationsObserver(std::function<void(const RunningApplicationsChange&)> handler) = 0;
    virtual void removeRunningApplicationsObserver(int token) = 0;
};

// The bundle identifiers the system singles out (the system compares bundle
// identifiers with them after lower-casing both). The simulated backend
// answers with the ones the system was written for.
struct WellKnownApplications {
    std::string fileManager;  // "com.apple.finder"
    std::string safari;       // "com.apple.safari"
    std::string chrome;       // "com.google.chrome"
    std::string terminal;     // "com.googlecode.iterm2"
};

namespace workspace {
// The bundle identifier of a program that no desktop entry describes: the
// absolute path of its executable. Two instances of one program agree,
// distinct programs differ, and it stays the same across runs; a
// desktop-entry id never holds a "/", so the two kinds never meet. None
// for a path that is not absolute.
std::optional<std::string> programIdentifier(const std::string& executablePath);

std::vector<RunningApplicationRef> runningApplications();
RunningApplicationRef runningApplication(pid_t pid);
RunningApplicationRef currentApplication();
RunningApplicationRef frontmostApplication();
std::optional<std::string> pathForApplication(const std::string& bundleIdentifier);
std::optional<std::string> bundleIdentifierForPath(const std::string& bundlePath);
std::optional<std::string> applicationNameForPath(const std::string& bundlePath);
std::optional<DocumentTypes> documentTypes(const std::string& bundlePath);
ImageRef iconForFile(const std::string& path);
void openApplication(const std::string& path, const LaunchConfiguration& config, LaunchCompletion completion);
bool launchApplication(const std::string& pathOrURL, const LaunchConfiguration& config = {},
                       RunningApplicationRef* app = nullptr, LaunchError* error = nullptr);
bool openURL(const std::string& url);
bool openFile(const std::string& path, const std::optional<std::string>& bundleIdentifier);
int addRunningApplicationsObserver(std::function<void(const RunningApplicationsChange&)> handler);
void removeRunningApplicationsObserver(int token);
const WellKnownApplications& wellKnown();
}  // namespace workspace

}  // namespace platform
