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
// at the end of the run.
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
// it starts; stopped and unset at the end.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    bool ok() const { return pid_ > 0; }

private:
    pid_t pid_ = 0;
};

// The X11 backend of this run; null without a display.
const platform::Backend* x11Backend();
void installX11();

// Waits (bounded, real clock) until pred holds, running this thread's run
// loop meanwhile so that observer callbacks and posted notices arrive.
bool eventually(const std::function<bool()>& pred, double timeout = 10.0);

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
    // The client's first managed window (waits for it); 0 when none came.
    uint32_t waitForWindow(double timeout = 10.0);
    void kill();

private:
    pid_t pid_ = -1;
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
// of a variable of the same name), standard output on a pipe, standard input
// from /dev/null, in a process group of its own (ended with it). `launcher`
// runs before it (for example run-under-xvfb, for a display of its own).
class Program {
public:
    // The program that the tests start; "" when it was not built.
    static std::string path();
    // run-under-xvfb: the command after it runs on a private display.
    static std::string privateDisplay();

    explicit Program(const std::vector<std::string>& environment, const std::vector<std::string>& launcher = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    pid_t pid() const { return pid_; }
    // What it wrote to standard output so far.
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
// a delay is given, so that its window comes after the process).
std::vector<std::string> xtermArgs(const std::string& title, double delay = 0);

// An xclock at a place on the screen (its desktop entry is kClockEntryId).
std::vector<std::string> xclockArgs(int x, int y);

// Whether a program is installed (executable at that path).
bool installed(const std::string& program);
// Moves and sizes a window with xdotool, as another client would, until its
// frame's outer rectangle (client geometry and frame extents) is `frame`.
void placeFrame(uint32_t window, const platform::Rect& frame);

// Runs a tool and returns its standard output.
std::string tool(const std::string& program, const std::vector<std::string>& args);
// The frame window's outer rectangle as xwininfo reports it.
std::optional<platform::Rect> xwininfoFrame(uint32_t client);

}  // namespace e2e
