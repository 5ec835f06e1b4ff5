/*
 * Builds the desktop backend in one pass: the display connection and the event monitor must both
 * come up, or nothing is returned and no backend is made. The backends then share that connection
 * or take its display name.
 */
#include "platform/x11/X11Backend.h"

#include "platform/x11/X11AX.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Events.h"
#include "platform/x11/X11Instance.h"
#include "platform/script/interp/Interpreter.h"
#include "platform/x11/X11Scriptable.h"
#include "platform/x11/X11UI.h"
#include "platform/x11/X11Windows.h"
#include "platform/x11/X11Workspace.h"

namespace platform::x11 {

std::optional<Backend> makeBackend(std::string* error) {
    Connection* c = Connection::open(error);
    if (!c) return std::nullopt;
    // Tested before any backend is made, so a display whose events cannot be followed ends here
    // with a reason.
    if (!EventMonitor::shared()) {
        if (error) *error = "cannot follow the events of the X11 display " + c->displayName();
        return std::nullopt;
    }
    Backend b;
    b.ax = std::make_shared<X11AXBackend>(c);
    auto workspace = std::make_shared<X11WorkspaceBackend>(c);
    auto instance = std::make_shared<X11InstanceBackend>(c->displayName());
    workspace->start(instance);
    b.workspace = workspace;
    b.instance = instance;
    b.windows = std::make_shared<X11WindowsBackend>(c);
    // The scripting system gets the same workspace object as b.workspace, already started above,
    // not a second one.
    b.script = std::make_shared<script::Interpreter>(std::make_shared<X11ScriptableSystem>(c, workspace));
    b.wellKnown = entries::wellKnown();
    // Without it the hot keys stay unregistered; the rest works.
    b.ui = X11UIBackend::open(c->displayName(), nullptr);
    return b;
}

}  // namespace platform::x11
