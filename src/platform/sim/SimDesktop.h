#pragma once
// The simulated desktop: one object that a test configures and inspects
// (screens, applications, windows, scripts, trust, the call journal). It
// answers every platform call through the simulated backend.
//
// All of it is safe from any thread. Geometry of windows is in accessibility
// coordinates (top-left origin); screen frames are bottom-left, as the
// platform gives them.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/Platform.h"

namespace platform::sim {

class SimApplication;
class SimWindow;
using SimApplicationRef = std::shared_ptr<SimApplication>;
using SimWindowRef = std::shared_ptr<SimWindow>;

// A scripted answer for one attribute of one element: a value, no value,
// unsupported, any error code, or a value of the wrong kind (just a value).
struct ScriptedAnswer {
    ax::AXErrorCode code = ax::kAXErrorSuccess;
    Value value;
    static ScriptedAnswer ofValue(Value v) { return {ax::kAXErrorSuccess, std::move(v)}; }
    static ScriptedAnswer ofError(ax::AXErrorCode c) { return {c, Value()}; }
};

// One entry of the journal of platform calls, with its virtual time.
struct JournalEntry {
    double time = 0;
    std::string call;    // "setAttributeValue", "activate", "launch", "openFile", "runScript", ...
    pid_t pid = 0;
    std::string target;  // window title or element description
    std::string detail;  // attribute name, value text, options
};

struct ApplicationSpec {
    std::string name;
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> bundlePath;      // a .desktop path
    std::optional<std::string> executablePath;  // a file path
    ActivationPolicy policy = ActivationPolicy::Regular;
    DocumentTypes documentTypes;
};

class SimDesktop {
public:
    static SimDesktop& shared();
    // Back to an empty desktop: no applications, one 1440x900 screen, trust granted.
    void reset();
    // Installs the simulated backend for every platform area.
    void install();

    // Screens (bottom-left frames), the primary first. Empty: none.
    void setScreens(std::vector<Screen> screens);
    // The main screen; -1: none.
    void setMainScreenIndex(int index);
    std::vector<Screen> screens() const;

    // Trust
    void setTrusted(bool trusted);
    int trustPromptCount() const;

    // Installed applications (bundles that can be launched) and running ones.
    void installApplication(const ApplicationSpec& spec);
    SimApplicationRef launch(const ApplicationSpec& spec);  // starts a running application now
    void terminate(const SimApplicationRef& app);
    std::vector<SimApplicationRef> applications() const;  // running, in launch order
    SimApplicationRef application(pid_t pid) const;
    SimApplicationRef applicationWithBundleId(const std::string& bundleId) const;

    // Scripts: until a real interpreter runs them, each script goes to this
    // host, which records it and answers.
    using ScriptHost = std::function<ScriptResult(const std::string& source)>;
    void setScriptHost(ScriptHost host);
    std::vector<std::string> scriptsRun() const;

    // Window images: the image createImage answers (none by default).
    void setWindowImage(ImageRef image);

    // Window list: derived from the running applications' windows unless
    // overridden; nothing models "no list at all".
    void setWindowListOverride(std::optional<std::optional<Value::Array>> list);

    // The journal of every call that changes something, with its time.
    std::vector<JournalEntry> journal() const;
    void clearJournal();
    void record(JournalEntry entry);

    struct Impl;
    Impl& impl();

private:
    SimDesktop();
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::sim
