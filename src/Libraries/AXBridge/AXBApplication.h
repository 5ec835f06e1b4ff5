#pragma once
// The accessibility element of one running application: made from a
// running-application object or a process id; class-level lookups of the
// running applications; the application's windows and main window; and an
// AXBObserver for its process.

#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Libraries/AXBridge/AXBObserver.h"
#include "Libraries/AXBridge/UIElement.h"
#include "platform/workspace/Workspace.h"

class AXBApplication;
using AXBApplicationRef = std::shared_ptr<AXBApplication>;

class AXBApplication : public UIElement {
public:
    // Wraps the element (messagingTimeout 0). Never fails.
    explicit AXBApplication(platform::ax::AXUIElementRef element);

    // None for a terminated application or a negative process id.
    static AXBApplicationRef create(const platform::RunningApplicationRef& runningApplication);
    // None when no running application has the process id.
    static AXBApplicationRef create(pid_t pid);

    // The running applications in the workspace's order, without the
    // prohibited ones (regular and accessory stay).
    static std::vector<AXBApplicationRef> runningApplications();
    // The running applications whose bundle identifier equals the argument
    // exactly (letter case counts), in the workspace's order.
    static std::vector<AXBApplicationRef> runningApplications(const std::string& bundleIdentifier);

    // "AXWindows" as new plain UIElements, in order; none when it has no
    // value or is unsupported; other codes are thrown as AXError.
    std::optional<std::vector<UIElementRef>> windows();
    // "AXMainWindow" as an element, same rules.
    UIElementRef mainWindow();

    // An observer of this application's process, its source on the calling
    // thread's run loop; none when it cannot be made (kAXErrorInvalidUIElement
    // silently, any other code with a line on standard error).
    std::shared_ptr<AXBObserver> createObserver(AXBObserver::Callback callback);
    std::shared_ptr<AXBObserver> createObserverWithInfo(AXBObserver::CallbackWithInfo callback);

    UIElementRef elementAtPosition(float x, float y) override;
};
