#pragma once
// Helpers of the end-to-end tests: the X11 backend made once per run, real
// X clients started and stopped by the tests, X tools run for independent
// checks, and bounded waits through the platform's clock.

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/Platform.h"

namespace e2e {

// Points XDG_DATA_HOME at a fresh folder for this process (before anything
// reads it) holding the desktop entry of the clock, kClockEntryId; removed
// at the end of the run. The programs the tests start get a configuration
// folder below it and settings in memory: nothing of the user's or of other
// runs is read or kept.
void usePrivateDataHome();
void removePrivateDataHome();
inline constexpr const char* kClockEntryId = "quillary-e2e-clock";
// The private data folder also holds desktop entries that take the place of
// the browsers' own (same ids, so the program's choice of browsers stays
// the desktop's), starting them with a fresh profile of their own below
// this folder, and Chromium with the flags it needs to start as root in a
// test: its sandbox off, no first-run pages, no network of its own.
std::string browserProfile(const std::string& entryId);
// The browser's command from that entry, without its field code.
std::vector<std::string> browserCommand(const std::string& entryId);

// A session bus of this test's own (Firefox talks to a running copy
// through it), set in the environment of this process and every program
// it starts; stopped at the end, and the bus set before (run-under-xvfb's)
// set again.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    bool ok() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
    std::optional<std::string> before_;
};

// The X11 backend of this run; null without a display, or when it did not
// start on the display that is set (backendError() says why).
const platform::Backend* x11Backend();
std::string backendError();
void installX11();

// What the harness (run-under-xvfb) tells the tests: the pid of the window
// manager it started on the display (0 when not run under it).
pid_t harnessManager();
// Why the manager the harness started no longer runs (it ended, with the
// last lines it wrote; or it could not run on this server at all), or
// nothing while it runs or outside the harness, or once a test said that it
// ends the manager itself (managerEndsOnPurpose).
std::optional<std::string> managerEnded();
void managerEndsOnPurpose();
// The server lacks extensions the tests asked it to leave out (the harness
// started it with QY_E2E_XVFB_ARGS): a manager may not run on it.
bool reducedServer();
// The managed client windows on the display that are not the manager's
// own, each as "class "title" (pid N: command)"; the display a test starts
// on holds none.
std::vector<std::string> foreignClients();
// Why the display is not fit for a test, or empty: the display is set but
// the backend did not start on it, the manager the harness started has
// ended, or foreign clients are on it.
std::string displayUnfit();
// Under the harness, the display the test ran on is no longer fit for it:
// its manager ended during the test (the failure names it).
std::string displayUnfitAfterTest();

// Waits (bounded, real clock) until pred holds, running this thread's run
// loop meanwhile so that observer callbacks and posted notices arrive.
// While it waits, the place it was called from is the test's current wait
// (what the watchdog names). It ends early when the window manager that the
// harness started ends.
// (The place comes from the compiler's built-ins: clang 14 with this
// standard library has no std::source_location.)
bool eventually(const std::function<bool()>& pred, double timeout = 10.0, const char* file = __builtin_FILE(),
                int line = __builtin_LINE());

// What the test waits for now (empty when it does not wait), set for the
// time of a wait by the helpers; the watchdog prints it when a test does
// not end in time.
class Waiting {
public:
    explicit Waiting(std::string what);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    static std::string current();

private:
    std::string before_;
};
// A test that has not ended `seconds` after it started fails: the watchdog
// prints the test, how long it ran and what it waited for, and ends the
// process (status 1), so that a hang shows where it waits before the test
// runner's own timeout kills it without a word.
void startWatchdog(double seconds);

// Launches the application at a path through the workspace and waits
// (bounded) for its completion, which reaches this thread through the main
// run loop. False when no completion came; else *app and *error are the
// completion's.
bool openApplication(const std::string& path, platform::RunningApplicationRef* app,
                     std::optional<platform::LaunchError>* error = nullptr);

// A real X client started by a test and ended with it.
class Client {
public:
    // argv[0] is looked up on PATH; `environment` ("NAME=value") is added
    // to this process's own, in place of a variable of the same name.
    explicit Client(std::vector<std::string> argv, const std::vector<std::string>& environment = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    pid_t pid() const { return pid_; }
    // The client's first managed window (waits until the manager lists it,
    // it is viewable and its WM_STATE is Normal); 0 when none came.
    uint32_t waitForWindow(double timeout = 10.0);
    void kill();

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A private home for the program started as a child: a data folder and a
// configuration folder whose defaults say that the first-run set-up was done
// (so the user's own autostart entries are never touched). Removed with it.
struct ProgramHome {
    ProgramHome();
    ~ProgramHome();
    ProgramHome(const ProgramHome&) = delete;
    ProgramHome& operator=(const ProgramHome&) = delete;
    bool made() const { return !root.empty(); }
    // XDG_DATA_HOME and XDG_CONFIG_HOME for the program.
    std::vector<std::string> environment() const;
    std::string root, dataHome, configHome;
};

// The whole program as a child: its own environment ("NAME=value", in place
// of a variable of the same name), standard output on a pipe (standard error
// too with `withErrors`), standard input from /dev/null, in a process group
// of its own (ended with it). `launcher` runs before it (for example
// run-under-xvfb, for a display of its own).
class Program {
public:
    // The program that the tests start; "" when it was not built.
    static std::string path();
    // run-under-xvfb: the command after it runs on a private display.
    static std::string privateDisplay();

    explicit Program(const std::vector<std::string>& environment, const std::vector<std::string>& launcher = {},
                     bool withErrors = false);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t pid() const { return pid_; }
    // What it wrote to standard output (and error, with `withErrors`) so far.
    const std::string& output();
    // The exit status once it ended, else nothing (does not wait).
    std::optional<int> exited();
    void signal(int number);
    // Waits (bounded) until it says it runs or ends; true when it runs.
    bool waitUntilRunning(double timeout = 30);

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
    std::optional<int> status_;
};

// An xterm with a title (started with `sh -c "sleep DELAY; exec xterm"` when
// a delay is given, so that its window comes after the process), at the
// geometry it asks for.
std::vector<std::string> xtermArgs(const std::string& title, double delay = 0,
                                   const std::string& geometry = "80x24+40+40");

// An xclock at a place on the screen (its desktop entry is kClockEntryId).
std::vector<std::string> xclockArgs(int x, int y);

// Whether a program is installed (executable at that path).
bool installed(const std::string& program);
// Moves and sizes a window with xdotool, as another client would, until its
// frame's outer rectangle (client geometry and frame extents) is `frame`
// (bounded); a window that does not get there fails the test, saying where
// it is, and false is returned. With `mayAdjust`, a window the manager puts
// at a frame of its own idea is no failure (still false).
bool placeFrame(uint32_t window, const platform::Rect& frame, bool mayAdjust = false);

// Runs a tool and returns its standard output.
std::string tool(const std::string& program, const std::vector<std::string>& args);

// What the X server shows of a client window, by EWMH and ICCCM alone (never
// by one window manager's habits), read with the X tools (xwininfo, xprop)
// rather than through the backend under test.
// The frame: the client's rectangle, its own border included, grown by
// _NET_FRAME_EXTENTS (none when the manager publishes none); nothing when
// the window is gone.
std::optional<platform::Rect> frameOf(uint32_t client);
// Minimised: WM_STATE Iconic or _NET_WM_STATE_HIDDEN, mapped or not.
bool minimised(uint32_t client);
// On screen: viewable and not minimised.
bool onScreen(uint32_t client);
// The active window the manager names (_NET_ACTIVE_WINDOW), 0 for none.
uint32_t activeWindow();
// Activates a window as a pager would (xdotool), and waits (bounded) until
// the manager names it active; false when it does not.
bool activate(uint32_t client);
// The client takes input (ICCCM: WM_HINTS input, or WM_TAKE_FOCUS).
bool takesInput(uint32_t client);
// _NET_WM_STATE holds the atom (for instance "_NET_WM_STATE_FULLSCREEN").
bool hasState(uint32_t client, const std::string& atom);
// The client's properties and geometry as the tools print them, for
// failure messages.
std::string report(uint32_t client);
// The window manager the tests run under: QY_E2E_WM (set by
// run-under-xvfb), else the name the manager gives itself.
std::string windowManager();
// What the manager draws for a client: the rectangle of the root's child
// that holds it (its frame window: decorations, and invisible borders where
// the manager has them), for checks of pixels; frames are frameOf's.
std::optional<platform::Rect> decoratedArea(uint32_t client);
// The part of the screen the manager leaves to windows (_NET_WORKAREA);
// outside it are its own panels.
std::optional<platform::Rect> workArea();
// The name of the compositing manager that runs (_NET_WM_CM_S0 owned), or
// empty.
std::string compositingManager();

// What some window managers cannot do by their nature, and why: the tests
// that need it are skipped there (GTEST_SKIP with the reason), or leave that
// step out and say so.
enum class Ability {
    Minimise,              // keep a window minimised (i3 has no such state)
    MinimiseWithoutInput,  // minimise a window that takes no input (KWin refuses)
    Place,                 // move and resize windows (a tiling manager places them itself)
};
// Empty when the manager can; else the reason, naming the manager.
std::string cannot(Ability ability);
// Prints that a step is left out under this manager, and why.
void leaveOut(const std::string& step, const std::string& why);

// "0x..." as the X tools take a window id.
std::string hexId(uint32_t window);

}  // namespace e2e
