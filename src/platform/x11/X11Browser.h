#pragma once
// What the scriptable browsers of the X11 desktop share: a browser's windows
// as its own session file describes them, paired with the live X windows,
// and the ways of opening windows and tabs that its command line offers.
// One implementation per kind of browser (X11Chromium, X11Firefox).
//
// The session files are the browsers' own and are read as hostile input:
// a file that is missing, unreadable, or that does not describe the windows
// on screen gives no answer at all, never a wrong one.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DesktopEntries.h"

namespace platform::x11 {

struct BrowserTab {
    std::string url;
    std::string title;
};

struct BrowserWindow {
    xcb_window_t window = 0;
    std::vector<BrowserTab> tabs;  // in the window's order
    int64_t selected = 1;          // 1-based
};

class Browser {
public:
    virtual ~Browser() = default;
    // The tabs of the process's windows, given front to back; nothing when
    // the session cannot be read or does not describe every one of them.
    virtual std::optional<std::vector<BrowserWindow>> sessionWindows(pid_t pid,
                                                                     const std::vector<WindowSnapshot>& windows) = 0;
    // Opens one new window showing the URLs as tabs, in order, in the
    // running browser `pid` (0: the browser is started). The new X window;
    // 0 when none came, with the reason in *error.
    virtual xcb_window_t openWindow(pid_t pid, const std::vector<std::string>& urls, std::string* error) = 0;
    // Opens a URL as a new tab of a window of the running browser.
    virtual bool openTab(pid_t pid, xcb_window_t window, const std::string& url, std::string* error) = 0;
};

// The kinds of browser whose sessions can be read: Chromium and Google
// Chrome (the same session format) take the tab browser's role of the
// scripts, Firefox the document browser's.
enum class BrowserKind { None, Chromium, Firefox };
BrowserKind browserKind(const DesktopEntry& entry);

// The browser of a desktop entry, or null for any other program.
std::shared_ptr<Browser> browserFor(Connection* c, const DesktopEntry& entry);

namespace browser {

// The program and arguments of an entry's Exec line without its field
// codes; empty when the line cannot be read.
std::vector<std::string> execArguments(const DesktopEntry& entry);
// The arguments of a running process (/proc/PID/cmdline).
std::vector<std::string> processArguments(pid_t pid);
// The value of an option given as "--name=value" or "--name value" (also
// with one dash); nothing when absent.
std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& name);
// Runs a program with /dev/null as its input and output and waits (bounded)
// until it has ended; false when it could not start, failed, or still ran at
// the bound (it is then stopped).
bool runToEnd(const std::vector<std::string>& argv, double timeout, std::string* error);
// Starts a program that keeps running (the browser itself); its pid.
bool start(const std::vector<std::string>& argv, pid_t* pid, std::string* error);
// Waits (bounded) for a new standard window that is not in `before` and
// that `wanted` accepts (its snapshot has the pid, title and class); with
// `active`, one that is also the active window. 0 when none came.
xcb_window_t waitForNewWindow(Connection* c, const std::function<bool(const WindowSnapshot&)>& wanted,
                              const std::vector<xcb_window_t>& before, bool active, double timeout);
// The standard windows of any process, for `waitForNewWindow`'s `before`.
std::vector<xcb_window_t> standardWindows(Connection* c);

// How long a session read waits for the browser to write a session that
// matches the windows on screen (they write within seconds of a change).
inline constexpr double kSessionWait = 5.0;

// A URL that can go on a browser's command line: one that does not begin
// with "-", which the browser would take for an option (some options run
// programs). URLs come from stored groups and session files: outside input.
bool isSafeURL(const std::string& url);
// The windows with every tab's URL and title cleaned (platform/foundation
// Text.h): a session file may hold NUL characters or bytes that are not
// UTF-8, which the data file cannot keep.
std::vector<BrowserWindow> cleaned(std::vector<BrowserWindow> windows);
// Reads a session until it describes the windows on screen or
// kSessionWait has passed (bounded; `read` answers nothing while it does
// not). What it answers is cleaned.
std::optional<std::vector<BrowserWindow>> readUntilItFits(
    const std::function<std::optional<std::vector<BrowserWindow>>()>& read);
// Runs a browser command that opens a window: handed to the running
// browser `pid` (bounded), or starting it (pid 0). The new window of that
// browser (any of the entry's class when it was started); with `active`,
// once it is also the active window. 0 when none came, with *error.
xcb_window_t openNewWindow(Connection* c, const DesktopEntry& entry, pid_t pid, const std::vector<std::string>& argv,
                           bool active, std::string* error);
// Runs a browser command that opens a tab in the window that was active
// last: activates the window first, then waits (bounded) for its title to
// follow the new tab.
bool openInWindow(Connection* c, xcb_window_t window, const std::vector<std::string>& argv, std::string* error);
// Chooses a window's tab (1-based) as its user does with the keyboard
// (Ctrl+1 to Ctrl+8, then Ctrl+Tab), sent through the XTest extension to
// the window once it is active. False when the window is gone or the
// server has no XTest.
bool chooseTab(Connection* c, xcb_window_t window, int64_t index);
// A folder given to a process, made absolute against its working folder.
std::string absoluteFor(pid_t pid, const std::string& folder);

}  // namespace browser
}  // namespace platform::x11
