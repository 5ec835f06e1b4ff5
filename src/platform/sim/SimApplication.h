#pragma once
// A running simulated application. It is itself the workspace's running
// application object: the same object for as long as the application runs,
// and isTerminated() once it has quit.
//
// Safe from any thread (the desktop's lock guards every field).

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/sim/SimWindow.h"
#include "platform/workspace/Workspace.h"

namespace platform::sim {

struct ApplicationSpec;
struct ScriptedAnswer;
using SimWindowRef = std::shared_ptr<SimWindow>;

class SimApplication : public RunningApplication, public std::enable_shared_from_this<SimApplication> {
public:
    // RunningApplication
    pid_t processIdentifier() const override { return pid_; }
    std::optional<std::string> bundleIdentifier() const override;
    std::optional<std::string> localizedName() const override;  // none for an empty name
    std::optional<std::string> executableURL() const override;
    std::optional<std::string> bundleURL() const override;
    ImageRef icon() const override;
    ActivationPolicy activationPolicy() const override;
    bool isTerminated() const override;
    bool isFinishedLaunching() const override;
    bool isActive() const override;
    bool isHidden() const override;
    // Platform calls: journaled ("activate", "hide", "unhide", "terminate").
    bool activate(unsigned options) override;
    bool hide() override;
    bool unhide() override;
    bool terminate() override;

    // The model, for tests.
    std::string name() const;
    ApplicationSpec spec() const;
    // Opens a window in front of the others: fires "AXWindowCreated".
    SimWindowRef addWindow(const WindowSpec& spec);
    SimWindowRef addWindow(const std::string& title, const Rect& frame = Rect{100, 100, 800, 600});
    // The open windows, front to back.
    std::vector<SimWindowRef> windows() const;
    // The first open window with that title.
    SimWindowRef window(const std::string& title) const;
    // The frontmost window that is not minimised, if any.
    SimWindowRef mainWindow() const;
    // Test-side changes (not journaled), with their notifications.
    void setHidden(bool hidden);   // "AXApplicationHidden" / "AXApplicationShown"
    void setFrontmost();           // "AXApplicationActivated"

    // Unresponsive to accessibility requests (kAXErrorCannotComplete) until
    // the virtual time, or for the next `calls` requests.
    void setUnresponsiveUntil(Seconds time);
    void setUnresponsiveForCalls(int calls);
    // Accessibility requests made to this application's elements so far.
    int accessibilityRequestCount() const;

    // The application's accessibility element.
    ElementRef element() const;
    void setAnswer(const std::string& attribute, const ScriptedAnswer& answer);
    void clearAnswer(const std::string& attribute);
    void failWrites(const std::string& attribute, int times, ax::AXErrorCode code = ax::kAXErrorCannotComplete);

    SimApplication(pid_t pid, const ApplicationSpec& spec);
    ~SimApplication() override;

private:
    friend struct SimAccess;
    const pid_t pid_;
    std::unique_ptr<ApplicationSpec> spec_;
    ImageRef icon_;
    std::vector<SimWindowRef> windows_;  // front to back
    bool terminated_ = false;
    bool hidden_ = false;
    Seconds unresponsiveUntil_ = -1;
    int unresponsiveCalls_ = 0;
    int requests_ = 0;
};

}  // namespace platform::sim
