#pragma once
// Scriptable applications of the X11 desktop, for the script interpreter.
//
//   - "System Events" is the login-items service: its login items are the
//     XDG autostart entries ($XDG_CONFIG_HOME/autostart/*.desktop), named by
//     their Name. Making one writes an entry (Type=Application, Name, Exec of
//     the path, Hidden and X-GNOME-Autostart-enabled for `hidden`); the
//     program's own item is "app.quillary.Quillary.desktop" named
//     "Quillary". Deleting one removes its file.
//   - "Finder" (and the user's file manager by its id) opens files: with
//     `using application file id` through that desktop entry, without it
//     through the file's default handler (GIO).
//   - Any other application is addressed by its name or desktop-entry id:
//     its windows are the managed normal and dialog windows of its
//     processes, front to back (index 1 = frontmost); a window's bounds are
//     its frame's outer rectangle, as "AXPosition" and "AXSize" report it.
//     `activate` raises the frontmost window (an application that is not
//     running is launched); `close` and `quit` ask the windows to close
//     (WM_DELETE_WINDOW); no process is ever sent a signal.
// What no application here can answer (tabs, documents, a folder's target)
// is a run-time error.
//
// Safe from any thread.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/script/Scriptable.h"
#include "platform/workspace/Workspace.h"
#include "platform/x11/X11Connection.h"

namespace platform::x11 {

// The autostart folder: $XDG_CONFIG_HOME/autostart, else ~/.config/autostart
// (read anew on every call).
std::string autostartFolder();

class X11ScriptableSystem final : public script::ScriptableSystem {
public:
    X11ScriptableSystem(Connection* connection, std::shared_ptr<WorkspaceBackend> workspace);

    script::ScriptableApplicationRef applicationNamed(const std::string& name) override;
    script::ScriptableApplicationRef applicationWithId(const std::string& bundleId) override;
    // The program's executable.
    std::string pathToMe() override;

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace platform::x11
