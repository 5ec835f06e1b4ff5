#pragma once
// Window-manager operations shared by the X11 backend's areas: the managed
// windows of an application front to back, its main window, and the
// requests that change a window and wait (bounded) until the X server shows
// the change. What they read comes from the event monitor's records, which
// follow the server's notices; the server is asked only about a window the
// monitor does not follow.

#include <functional>
#include <optional>
#include <sys/types.h>
#include <vector>

#include "platform/x11/X11Connection.h"

namespace platform::x11 {

// How long a write waits for the window manager to carry it out.
constexpr double kWriteTimeout = 2.0;

bool processAlive(pid_t pid);

// Every managed client, front to back as the server stacks them. `fields`:
// what the caller reads (the monitor's records hold them all; without a
// monitor the server is asked for those, windows that are gone left out).
std::vector<WindowSnapshot> clientsFrontToBack(Connection* c, unsigned fields);
// The normal and dialog windows of a process, front to back.
std::vector<WindowSnapshot> applicationWindows(Connection* c, pid_t pid, unsigned fields);
// The active window when it belongs to the process, else its topmost
// window that is not minimised; 0 when there is none.
xcb_window_t mainWindowOf(Connection* c, pid_t pid);
// The window as the monitor follows it, else as the server shows it (not
// valid when it is gone).
WindowSnapshot currentWindow(Connection* c, xcb_window_t window, unsigned fields);
xcb_window_t activeWindow(Connection* c);
// The owner of the active window; 0 when there is none.
pid_t activeProcess(Connection* c);

// The window is mapped, not minimised and nothing covers it: no other
// standard window that is on screen, not kept above the others, overlaps
// its frame and stacks above it. `frontToBack`: the managed clients.
bool raisedAndMapped(const std::vector<WindowSnapshot>& frontToBack, xcb_window_t window);

// Re-reads the window until `done` holds for it, the window is gone, or the
// timeout passes (waiting on the server's change notices, not polling).
// Returns the last snapshot.
WindowSnapshot waitForWindow(Connection* c, xcb_window_t window, unsigned fields,
                             const std::function<bool(const WindowSnapshot&)>& done, double timeout = kWriteTimeout);

// What a write came to: the server shows the window as asked, the window
// is gone, or the manager did not carry the request out within the timeout
// (a tiling manager that places windows itself, say). A refused write costs
// one timeout, whatever it waited for.
enum class WriteResult { Done, Gone, Refused };

// Writes; each returns once the server shows the change, or the timeout
// passed. `known`: a snapshot (geometry, state, size hints) the caller just
// read. Position and size are the frame's (EWMH); the one left out stays.
WriteResult setFrame(Connection* c, xcb_window_t window, std::optional<Point> position, std::optional<Size> size,
                     const WindowSnapshot* known = nullptr);
WriteResult setMinimized(Connection* c, xcb_window_t window, bool minimized);
WriteResult setFullScreen(Connection* c, xcb_window_t window, bool fullScreen);
// Done once the window is the active one; a window that takes no input,
// which no manager makes active, once it is raised and mapped.
WriteResult activateWindow(Connection* c, xcb_window_t window);
// Done once the window is on the desktop the user is on (_NET_WM_DESKTOP
// asked by client message), or when it already was, shows on every desktop
// or the manager has no desktops at all.
WriteResult moveToCurrentDesktop(Connection* c, xcb_window_t window);

// Applications: activation raises the main window (all windows with
// `allWindows`); hiding minimises the application's windows and showing
// restores the ones hiding minimised. False: the process ended, or the
// manager refused a write.
bool activateApplication(Connection* c, pid_t pid, bool allWindows);
bool hideApplication(Connection* c, pid_t pid);
bool unhideApplication(Connection* c, pid_t pid);
// Hidden: it has standard windows and every one is minimised.
bool applicationHidden(Connection* c, pid_t pid);

}  // namespace platform::x11
