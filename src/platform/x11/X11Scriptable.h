#pragma once
// Scriptable applications of the X11 desktop, for the script interpreter.
//
//   - "System Events" is the login-items service: its login items are the
//     XDG autostart entries ($XDG_CONFIG_HOME/autostart/*.desktop), named by
//     their Name. Making one writes an entry (Type=Application, Name, Exec of
//     the path, Hidden and X-GNOME-Autostart-enabled for `hidden`); the
//     program's own item is "app.quillary.Quillary.desktop" named
//     "Quillary"; where the program runs installed, that item starts what
//     the installed desktop entry starts (its Exec, TryExec, Icon and
//     Comment), from anywhere else the program's own path. Deleting one
//     removes its file.
//   - "Finder" (and the user's file manager by its id) opens files and
//     folders: a file or folder that its application already shows brings
//     that window forward; otherwise a folder for the file manager opens
//     through FileManager1 where it is provided, and anything else with
//     `using application file id` through that desktop entry, without it
//     through the file's default handler (GIO). A file-manager window's
//     `target` is the folder its title names in full.
//   - Any other application is addressed by its name or desktop-entry id:
//     its windows are the managed normal and dialog windows of its
//     processes, front to back (index 1 = frontmost); a window's bounds are
//     its frame's outer rectangle, as "AXPosition" and "AXSize" report it.
//     A window's `document` is the file it shows (X11Documents), named by
//     the file's name; missing value when none is known.
//     `activate` raises the frontmost window (an application that is not
//     running is launched); `close` and `quit` ask the windows to close
//     (WM_DELETE_WINDOW); no application is ever sent a signal.
//   - Chromium, Google Chrome and Firefox (X11Browser) have tabs, read from
//     their session files; `make new window` gathers the tabs a script gives
//     it and opens them in one window when the script first needs the
//     window; `make new document` opens a window showing its URL;
//     `make new tab`, `active tab index` and `current tab` act on a live
//     window; the tab a script chooses (the last one it set, or the last one
//     it made) is chosen once its `tell` block to the browser ends, with
//     keys that the program holds as no hot key. Each process's windows come
//     from the session of its own profile; a window that no session holds
//     (a private one) has no tabs. A page the browser's command line does
//     not open is left out. A browser that is not running is started by the
//     first window a script makes, not by `activate` (it would open a window
//     of its own).
//     A command handed to a running browser that does not end in time is
//     stopped (it is the program's own child, not the browser).
// What an application cannot answer is a run-time error; a session that
// cannot be read is one too, never a wrong list.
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
