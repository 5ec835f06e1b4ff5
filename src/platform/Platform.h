#pragma once
// Installs the desktop backend that answers the platform calls. main()
// installs one before anything else runs; tests install the simulated one.

#include <memory>

#include "platform/ax/AX.h"
#include "platform/script/Script.h"
#include "platform/ui/UI.h"
#include "platform/windows/Windows.h"
#include "platform/workspace/Instance.h"
#include "platform/workspace/Workspace.h"

namespace platform {

struct Backend {
    std::shared_ptr<ax::AXBackend> ax;
    std::shared_ptr<WorkspaceBackend> workspace;
    std::shared_ptr<WindowsBackend> windows;
    std::shared_ptr<ScriptBackend> script;
    WellKnownApplications wellKnown;
    // Optional: without one the platform::ui calls fall back to their defaults.
    std::shared_ptr<UIBackend> ui;
    // Optional: without one every claim succeeds and the data file may be written.
    std::shared_ptr<InstanceBackend> instance;
};

void installBackend(Backend backend);
// The installed backend; aborts with a message when none is installed.
const Backend& backend();
bool hasBackend();

}  // namespace platform
