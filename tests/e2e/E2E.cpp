/*
 * Sets up and drives a real X display for end-to-end tests: it prepares a private environment,
 * starts programs as child processes, and reads windows back through command-line X tools. Bounded
 * waits go through eventually(), which turns the calling thread's run loop between looks and gives
 * up early when the harness's window manager has ended. Each wait leaves its description in a
 * shared, mutex-guarded text that the watchdog thread prints when a test runs too long. What the
 * harness knows (the manager's name, pid and log) arrives in QY_E2E_ environment variables. The
 * private data home must be set before anything reads the XDG variables or starts a child, since
 * children inherit them.
 */
#include "E2E.h"
#include "support/Environment.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <regex>
#include <sstream>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Process.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/x11/X11Backend.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Events.h"

extern char** environ;

namespace e2e {

namespace {
// Empty until x11Backend() has made a backend, and still empty after a failed try. x11Backend()
// hands out a pointer into this static, so the value must not be replaced once it is set.
std::optional<platform::Backend>& storedBackend() {
    static std::optional<platform::Backend> b;
    return b;
}
}  // namespace

namespace {
// An empty path means that no private folder was made; removePrivateDataHome() depends on that to
// do nothing.
std::string& dataHome() {
    static std::string path;
    return path;
}
}  // namespace

// When the folder can't be made, the function returns before any variable is set, so the process
// keeps the environment it had. The path is stored before the browser entries are written because
// browserCommand() builds the profile path from it.
void usePrivateDataHome() {
    // mkdtemp writes the chosen name over the six X characters, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/quillary-e2e-data.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dataHome() = pattern;
    std::string applications = dataHome() + "/applications";
    mkdir(applications.c_str(), 0700);
    if (FILE* f = std::fopen((applications + "/" + kClockEntryId + ".desktop").c_str(), "w")) {
        std::fputs("[Desktop Entry]\nType=Application\nName=Test Clock\nExec=xclock\nStartupWMClass=XClock\n", f);
        std::fclose(f);
    }
    for (const char* id : {"chromium", "firefox-esr"}) {
        if (FILE* f = std::fopen((applications + "/" + id + ".desktop").c_str(), "w")) {
            std::string exec;
            // Each argument is followed by a space, so the format below can put %%U straight after
            // the command: Firefox's entry ends in "/profiles/firefox-esr %U".
            for (const auto& a : browserCommand(id)) exec += a + " ";
            std::fprintf(f,
                         "[Desktop Entry]\nType=Application\nName=%s\nExec=%s%%U\nStartupWMClass=%s\n"
                         "MimeType=text/html;x-scheme-handler/http;x-scheme-handler/https;\n",
                         std::string(id) == "chromium" ? "Chromium" : "Firefox ESR", exec.c_str(), id);
            std::fclose(f);
        }
    }
    // The types the entries handle, as the desktop's own folders list them.
    platform::Process::run("/usr/bin/update-desktop-database", {applications});
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    // The test programs' settings: a configuration folder of this run, and
    // GSettings kept in memory, so that each starts from its defaults and
    // keeps nothing (a size it remembers from another run, one that fills
    // the screen, has some managers maximise its windows).
    const std::string config = dataHome() + "/config";
    mkdir(config.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
}

// Only puts the path together; the folder is not created here.
std::string browserProfile(const std::string& entryId) { return dataHome() + "/profiles/" + entryId; }

// Every id other than "chromium" gets the Firefox command, with the id used as the name of its
// profile folder.
std::vector<std::string> browserCommand(const std::string& entryId) {
    if (entryId == "chromium")
        return {"/usr/bin/chromium", "--no-sandbox", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--password-store=basic",
                "--user-data-dir=" + browserProfile(entryId)};
    return {"/usr/bin/firefox-esr", "--profile", browserProfile(entryId)};
}

// dbus-daemon prints its address and its pid, one line each, and goes on in the background. If
// either line is missing, the environment is left as it was and pid_ stays 0, which ok() reports
// as false.
SessionBus::SessionBus() {
    // before_ stays empty when the variable was not set at all, so that the destructor can tell
    // "unset it" from "put the old value back".
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) before_ = address;
    platform::ProcessResult r =
        platform::Process::run("/usr/bin/dbus-daemon", {"--session", "--fork", "--print-address=1", "--print-pid=1"});
    std::istringstream out(r.standardOutput);
    std::string address, pid;
    if (!std::getline(out, address) || !std::getline(out, pid) || address.empty()) return;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    pid_ = pid_t(std::stol(pid));
}

SessionBus::~SessionBus() {
    // With --fork the daemon has detached itself and is no child of this process, so there is
    // nothing to reap with waitpid.
    if (pid_ > 0) ::kill(pid_, SIGTERM);
    if (before_)
        setenv("DBUS_SESSION_BUS_ADDRESS", before_->c_str(), 1);
    else
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void removePrivateDataHome() {
    // Without this check, a run whose private folder was never made would start rm with an empty
    // path.
    if (dataHome().empty()) return;
    platform::Process::run("/bin/rm", {"-rf", dataHome()});
}

namespace {
std::string& storedBackendError() {
    static std::string error;
    return error;
}
}  // namespace

// The backend is tried once per process and the outcome is kept, failure included. Later calls
// return the same pointer, or null with the reason still in backendError().
const platform::Backend* x11Backend() {
    static bool tried = false;
    if (!tried) {
        // Set before the attempt, so that a display that failed once is not tried again by every
        // helper that asks.
        tried = true;
        const char* display = std::getenv("DISPLAY");
        if (display && *display) {
            storedBackend() = platform::x11::makeBackend(&storedBackendError());
            if (!storedBackend()) std::fprintf(stderr, "e2e: no X11 backend: %s\n", storedBackendError().c_str());
        }
    }
    return storedBackend() ? &*storedBackend() : nullptr;
}

std::string backendError() { return storedBackendError(); }

// The whole text must be a positive number: "4242" gives 4242, while "4242x", "-5" and "0" give 0.
// Callers read 0 as "no manager to look after".
pid_t harnessManager() {
    const char* pid = std::getenv("QY_E2E_WM_PID");
    if (!pid || !*pid) return 0;
    char* end = nullptr;
    const long value = std::strtol(pid, &end, 10);
    return *end == '\0' && value > 0 ? pid_t(value) : 0;
}

namespace {
// A process's command line, its arguments joined by spaces (read from /proc:
// any text).
std::string commandLine(pid_t pid) {
    const auto bytes = platform::fs::readFile("/proc/" + std::to_string(pid) + "/cmdline");
    // A process that has gone gives an empty text. The kernel ends each argument with a NUL, so
    // those at the end are dropped first and the ones between arguments then become spaces: sleep
    // NUL 600 NUL reads "sleep 600".
    std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    while (!text.empty() && text.back() == '\0') text.pop_back();
    for (char& ch : text)
        if (ch == '\0' || static_cast<unsigned char>(ch) < 0x20) ch = ' ';
    // The cut keeps a failure message readable: a line of 500 characters becomes its first 200 and
    // three dots.
    return text.size() > 200 ? text.substr(0, 200) + "..." : text;
}
}  // namespace

std::vector<std::string> foreignClients() {
    auto* c = platform::x11::Connection::shared();
    if (!c) return {};
    const pid_t manager = harnessManager();
    std::vector<std::string> names;
    for (const auto& w : platform::x11::clientsFrontToBack(c, platform::x11::kPid | platform::x11::kTitle |
                                                                  platform::x11::kClass)) {
        // Outside the harness manager is 0 and no window is skipped here. A window without a known
        // pid has pid 0, so it can't be mistaken for the manager's.
        if (manager && w.pid == manager) continue;
        // A window without a class is named by its hexadecimal id instead. A typical result is:
        // XClock "xclock" (pid 4242: xclock -geometry 200x200+0+0).
        std::string name = (w.wmClass.empty() ? hexId(w.id) : w.wmClass) + " \"" + w.title + "\" (pid " +
                           (w.pid ? std::to_string(w.pid) + ": " + commandLine(w.pid) : std::string("unknown")) + ")";
        names.push_back(name);
    }
    return names;
}

namespace {
// Nothing here sets it back to false, so once a test has ended the manager itself, managerEnded()
// stays silent for the rest of the process.
std::atomic<bool> gManagerEndsOnPurpose{false};
}  // namespace

void managerEndsOnPurpose() { gManagerEndsOnPurpose = true; }

// The checks run from the cheapest and most certain to the least: the test's own word, whether a
// harness is there at all, the harness's finished explanation, and last whether the pid still
// lives.
std::optional<std::string> managerEnded() {
    if (gManagerEndsOnPurpose) return std::nullopt;
    const char* wm = std::getenv("QY_E2E_WM");
    if (!wm || !*wm) return std::nullopt;
    // The harness's own text wins over the pid check, and covers a manager for which no usable pid
    // was passed.
    if (const char* ended = std::getenv("QY_E2E_WM_ENDED"); ended && *ended) return std::string(ended);
    const pid_t manager = harnessManager();
    if (!manager || platform::x11::processAlive(manager)) return std::nullopt;
    std::string words;
    if (const char* log = std::getenv("QY_E2E_WM_LOG"))
        if (auto bytes = platform::fs::readFile(log)) {
            // Its last few lines, as text.
            std::vector<std::string> lines;
            std::istringstream in(std::string(bytes->begin(), bytes->end()));
            for (std::string l; std::getline(in, l);)
                if (!l.empty()) lines.push_back(l);
            // The comparison comes before the subtraction because the sizes are unsigned: five
            // lines start at index 2, while two lines start at 0 instead of wrapping round to a
            // huge number.
            for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
                words += " " + lines[i].substr(0, 200);
            for (char& ch : words)
                if (static_cast<unsigned char>(ch) < 0x20) ch = ' ';
        }
    return std::string(wm) + " (pid " + std::to_string(manager) + ") has ended" +
           (words.empty() ? std::string() : "; its last words:" + words);
}

bool reducedServer() {
    const char* args = std::getenv("QY_E2E_XVFB_ARGS");
    return args && *args;
}

// No display at all gives an empty answer, as there is nothing to judge. The backend comes first
// because the list of foreign clients is read through its connection; a dead manager is named
// before the clients, which are looked up through what a manager publishes.
std::string displayUnfit() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return {};
    if (!x11Backend()) return std::string("the X11 backend did not start on ") + display + ": " + backendError();
    if (auto ended = managerEnded()) return "the window manager does not run: " + *ended;
    std::string clients;
    for (const auto& name : foreignClients()) clients += "\n  " + name;
    if (!clients.empty()) return std::string("the display ") + display + " holds other clients:" + clients;
    return {};
}

std::string displayUnfitAfterTest() {
    if (auto ended = managerEnded()) return "the window manager ended during the test: " + *ended;
    return {};
}

void installX11() {
    if (auto* b = x11Backend()) platform::installBackend(*b);
}

namespace {
// Guards gWaiting, which the test's thread changes and the watchdog's thread reads.
std::mutex gWaitingMutex;
std::string gWaiting;
}  // namespace

// Waits nest: with "A" current, a new "B" makes the text "A, within it: B". Each object puts back
// the text it found, so they must end in the reverse order of their making, as local variables do.
Waiting::Waiting(std::string what) {
    std::lock_guard<std::mutex> lock(gWaitingMutex);
    before_ = gWaiting;
    gWaiting = before_.empty() ? std::move(what) : before_ + ", within it: " + what;
}

Waiting::~Waiting() {
    std::lock_guard<std::mutex> lock(gWaitingMutex);
    gWaiting = before_;
}

std::string Waiting::current() {
    std::lock_guard<std::mutex> lock(gWaitingMutex);
    // The copy is made while the lock is still held, so the caller gets a text that no later wait
    // can change.
    return gWaiting;
}

namespace {

// Google Test's events set the fields under mutex_ and wake one thread, which sleeps until the
// current test's deadline. That one thread serves all the tests; it starts with the first and is
// joined when the test program ends.
class Watchdog : public ::testing::EmptyTestEventListener {
public:
    explicit Watchdog(double seconds) : seconds_(seconds) {}
    void OnTestStart(const ::testing::TestInfo& test) override {
        std::lock_guard<std::mutex> lock(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        started_ = std::chrono::steady_clock::now();
        running_ = true;
        // Made while mutex_ is held: the new thread stops at its own lock until this method
        // returns, and so sees the name, the start time and running_ complete.
        if (!thread_.joinable()) thread_ = std::thread([this] { watch(); });
        wake_.notify_all();
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        wake_.notify_all();
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            over_ = true;
            wake_.notify_all();
        }
        // The lock is released before the join, because watch() must take the mutex again to leave
        // its wait and see over_; joining under the lock would never return.
        if (thread_.joinable()) thread_.join();
    }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!over_) {
            // Between tests there is no deadline, so the thread sleeps until a test starts or the
            // program ends. The loop checks the flags again after each wake-up, which also covers
            // spurious ones.
            if (!running_) {
                wake_.wait(lock);
                continue;
            }
            // Worked out anew on each turn, since a wake-up may mean that another test has started
            // and moved started_.
            const auto deadline = started_ + std::chrono::duration<double>(seconds_);
            if (wake_.wait_until(lock, deadline) != std::cv_status::timeout || !running_ || over_) continue;
            // A test may end and the next begin after the timeout but before this thread has the
            // mutex back. With a bound of 60 s, a first test started at 0 and a second at 59.99,
            // the wake-up at 60 finds the new deadline at 119.99 and goes on waiting instead of
            // blaming the second test.
            if (std::chrono::steady_clock::now() < started_ + std::chrono::duration<double>(seconds_)) continue;
            // Takes the mutex of the waits while mutex_ is held. Waiting never takes mutex_, so
            // the two can't lock each other out; keep that order.
            const std::string waiting = Waiting::current();
            std::fprintf(stdout, "\n[  TIMEOUT ] %s has not ended after %.0f s; it waits for %s\n", name_.c_str(),
                         seconds_, waiting.empty() ? "nothing the helpers know of (a call that does not return)"
                                                   : waiting.c_str());
            std::fflush(stdout);
            // Ends the process without destructors or exit handlers, which could block on the very
            // thing that hangs. It need not flush stdio either, hence the explicit fflush before
            // it.
            std::_Exit(1);
        }
    }

    const double seconds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::string name_;
    // Has a meaning only while running_ is true.
    std::chrono::steady_clock::time_point started_;
    bool running_ = false;
    bool over_ = false;
};

}  // namespace

// The listener list takes ownership of the watchdog and deletes it. It must be appended before the
// tests run, or it misses their start events.
void startWatchdog(double seconds) {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Watchdog(seconds));
}

// The condition is looked at once before any time is checked, so one that already holds succeeds
// even with a timeout of 0. It runs many times on the calling thread, and so must bear being
// repeated.
bool eventually(const std::function<bool()>& pred, double timeout, const char* file, int line) {
    const char* base = std::strrchr(file, '/');
    Waiting waiting("a condition at " + std::string(base ? base + 1 : file) + ":" + std::to_string(line) + " (bound " +
                    std::to_string(int(timeout)) + " s)");
    const double deadline = platform::Clock::now() + timeout;
    // Without the manager most conditions never come: the wait ends once it
    // has ended (the run then fails, naming it).
    const bool managed = harnessManager() != 0;
    // Due at once, so a manager that is already gone ends the wait in its first round. After that
    // the look is taken at most every 0.25 s, or about every 25th turn of 0.01 s, as it costs more
    // than a turn should.
    double nextLook = platform::Clock::now();
    while (!pred()) {
        // One last look, because the turn of the run loop just before may have brought what the
        // condition waits for.
        if (platform::Clock::now() >= deadline) return pred();
        if (managed && platform::Clock::now() >= nextLook) {
            if (managerEnded()) return pred();
            nextLook = platform::Clock::now() + 0.25;
        }
        // A short, bounded turn of this thread's run loop between looks.
        platform::RunLoop::current().runUntil(platform::Clock::now() + 0.01);
    }
    return true;
}

// The pointer arrays for the spawn point into argv and extra, so neither vector may change between
// filling the arrays and the call. When the spawn fails pid_ stays -1, and the other methods then
// do nothing or return 0.
Client::Client(std::vector<std::string> argv, const std::vector<std::string>& environment) {
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> extra(environment);
    std::vector<char*> env;
    // Compares up to and including the equals sign: "PATH=/x" replaces the inherited "PATH=" entry
    // but leaves "PATHEXT=" alone. An addition without an equals sign replaces nothing.
    auto overridden = [&](const char* entry) {
        for (const auto& e : extra)
            if (auto eq = e.find('='); eq != std::string::npos && std::strncmp(entry, e.c_str(), eq + 1) == 0)
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) env.push_back(*e);
    for (auto& e : extra) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env.data()) == 0) pid_ = pid;
    if (!argv.empty()) name_ = argv.front();
}

Client::~Client() { kill(); }

// waitpid reaps the child, so no zombie is left and the pid stays reserved until then. Setting
// pid_ to -1 makes a second call harmless, which the destructor needs after a test has called this
// itself.
void Client::kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

uint32_t Client::waitForWindow(double timeout) {
    auto* c = platform::x11::Connection::shared();
    if (!c || pid_ <= 0) return 0;
    Waiting waiting("a managed window of " + name_ + " (pid " + std::to_string(pid_) + ")");
    uint32_t found = 0;
    eventually(
        [&] {
            // Matches windows by the pid of the spawned process, so a command that goes through a
            // shell must exec the real program to keep that pid, as xtermArgs() does.
            auto windows = platform::x11::applicationWindows(c, pid_, platform::x11::kGeometry);
            // Managed (listed by the manager), mapped and in the Normal state;
            // frame extents are not waited for: not every manager publishes them.
            for (const auto& w : windows)
                if (w.viewable && tool("xprop", {"-id", hexId(w.id), "WM_STATE"}).find("window state: Normal") !=
                                      std::string::npos)
                    found = w.id;
            return found != 0;
        },
        timeout);
    return found;
}

// root is set last, once both folders exist and the defaults are written, and made() reads nothing
// else. After a failure on the way the folder is removed here, since the destructor leaves alone a
// home that was not made.
ProgramHome::ProgramHome() {
    char pattern[] = "/tmp/quillary-e2e-program.XXXXXX";
    if (!mkdtemp(pattern)) return;
    dataHome = std::string(pattern) + "/data";
    configHome = std::string(pattern) + "/config";
    if (mkdir(dataHome.c_str(), 0700) == 0 && mkdir(configHome.c_str(), 0700) == 0) {
        platform::UserDefaults defaults(configHome + "/" + platform::kBundleIdentifier + "/defaults.plist");
        defaults.setBool("firstLaunchSetupCompletedKey", true);
        if (defaults.synchronize()) root = pattern;
    }
    if (!made()) platform::Process::run("/bin/rm", {"-rf", pattern});
}

ProgramHome::~ProgramHome() {
    if (made()) platform::Process::run("/bin/rm", {"-rf", root});
}

std::vector<std::string> ProgramHome::environment() const {
    return {"XDG_DATA_HOME=" + dataHome, "XDG_CONFIG_HOME=" + configHome};
}

// Fixed when the tests are built. With an empty path the constructor of Program starts nothing and
// pid() stays -1.
std::string Program::path() {
#ifdef QY_E2E_PROGRAM
    return QY_E2E_PROGRAM;
#else
    return "";
#endif
}

std::string Program::privateDisplay() {
#ifdef QY_E2E_RUN_UNDER_XVFB
    return QY_E2E_RUN_UNDER_XVFB;
#else
    return "";
#endif
}

Program::Program(const std::vector<std::string>& environment, const std::vector<std::string>& launcher,
                 bool withErrors) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the child, and out of any other
    // program started meanwhile. The copies that adddup2 makes on standard output and error lack
    // the flag and stay open.
    if (path().empty() || pipe2(fds, O_CLOEXEC) != 0) return;
    std::vector<std::string> env = qytest::environmentWith(environment);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The program becomes the launcher's last argument; without a launcher it is argv[0] itself.
    // posix_spawn does not search PATH, so whichever comes first must be given as a path.
    std::vector<std::string> args(launcher);
    args.push_back(path());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (withErrors) posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's own pid, which is why a kill of -pid_
    // reaches the launcher, the program and what they start in that group.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data()) == 0) pid_ = pid;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of the write end, or the pipe would never report its end after the
    // child has gone.
    close(fds[1]);
    out_ = fds[0];
    // Lets output() take what is there and return, instead of blocking until the child writes
    // again.
    fcntl(out_, F_SETFL, O_NONBLOCK);
}

// After exited() has seen the end, pid_ is -1 and only the pipe is left to close. Otherwise the
// whole group is killed first and the child then reaped.
Program::~Program() {
    if (pid_ > 0) {
        ::kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

// Reads until the pipe is empty or closed and adds to what earlier calls gathered. Text written
// just before the end can still be read after exited(). The returned reference is to the growing
// member, so a later call changes what it shows.
const std::string& Program::output() {
    char buffer[4096];
    ssize_t n;
    while (out_ >= 0 && (n = read(out_, buffer, sizeof buffer)) > 0) output_.append(buffer, size_t(n));
    return output_;
}

// The status is kept, because a child can be reaped only once; later calls answer from it. A
// program that never started has no pid and no status, and so gives nothing for ever.
std::optional<int> Program::exited() {
    if (pid_ <= 0) return status_;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
    // What it started in its group (a private display) goes with it.
    ::kill(-pid_, SIGKILL);
    pid_ = -1;
    // Follows the shell's convention: an exit with 3 gives 3, and an end by SIGKILL, signal 9,
    // gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

// Goes to the started process alone and not to its group; with a launcher, that process is the
// launcher.
void Program::signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
}

bool Program::waitUntilRunning(double timeout) {
    Waiting waiting("the program (pid " + std::to_string(pid_) + ") to say it runs");
    // exited() counts here by whether it holds a value, so an end with status 0 stops the wait
    // too. The line below asks both questions again, since a program may say it runs and then end
    // at once.
    eventually([&] { return output().find("Quillary is running") != std::string::npos || exited(); }, timeout);
    return output().find("Quillary is running") != std::string::npos && !exited();
}

std::vector<std::string> xtermArgs(const std::string& title, double delay, const std::string& geometry) {
    std::vector<std::string> xterm{"xterm", "-T", title, "-geometry", geometry, "-e", "sleep", "600"};
    if (delay <= 0) return xterm;
    // exec lets xterm take over the shell's pid, so that Client finds the window by the pid it
    // spawned. A delay of 1.5 gives: sleep 1.500000; exec 'xterm' '-T' and so on. The single
    // quotes hold a title with spaces together, but a title must not contain one itself.
    std::string cmd = "sleep " + std::to_string(delay) + "; exec";
    for (const auto& a : xterm) cmd += " '" + a + "'";
    return {"sh", "-c", cmd};
}

std::vector<std::string> xclockArgs(int x, int y) {
    return {"xclock", "-geometry", "200x200+" + std::to_string(x) + "+" + std::to_string(y)};
}

// The exit status is dropped, so a tool that fails shows itself only by output that lacks what the
// caller searches for.
std::string tool(const std::string& program, const std::vector<std::string>& args) {
    std::string path = "/usr/bin/" + program;
    return platform::Process::run(path, args).standardOutput;
}

bool openApplication(const std::string& path, platform::RunningApplicationRef* app,
                     std::optional<platform::LaunchError>* error) {
    struct Outcome {
        bool done = false;
        platform::RunningApplicationRef app;
        std::optional<platform::LaunchError> error;
    };
    // Shared with the callback, because the completion may still come after the wait has given up
    // and this function has returned; a local variable would be gone by then.
    auto outcome = std::make_shared<Outcome>();
    Waiting waiting("the completion of the launch of " + path);
    platform::workspace::openApplication(
        path, platform::LaunchConfiguration{},
        [outcome](platform::RunningApplicationRef a, std::optional<platform::LaunchError> e) {
            platform::RunLoop::main().perform([outcome, a, e] {
                outcome->app = a;
                outcome->error = e;
                outcome->done = true;
            });
        });
    // After a timeout *app and *error are left untouched. The outcome arrives through the main run
    // loop while eventually() turns the current one, so the call belongs on the main thread.
    if (!eventually([&] { return outcome->done; })) return false;
    if (app) *app = outcome->app;
    if (error) *error = outcome->error;
    return true;
}

bool installed(const std::string& program) { return ::access(program.c_str(), X_OK) == 0; }

namespace {
std::string text(const platform::Rect& r) {
    char out[96];
    std::snprintf(out, sizeof out, "(%g, %g, %g x %g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return out;
}
}  // namespace

// Each of the three tries asks for the frame and gives it up to 5 s to appear. Success needs both
// the server and the backend's own record to show exactly this rectangle, so the wanted frame has
// to be in whole pixels.
bool placeFrame(uint32_t window, const platform::Rect& frame, bool mayAdjust) {
    auto* c = platform::x11::Connection::shared();
    const std::string id = std::to_string(window);
    Waiting waiting("window " + hexId(window) + " to take the frame " + text(frame));
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Read again for each try, as a manager may publish the extents only after the first one.
        auto s = c->snapshot(window, platform::x11::kGeometry);
        // The tools size the client without its decorations: a frame of 800 x 600 with extents of
        // 1 left, 1 right, 24 above and 1 below asks for 798 x 575.
        const int width = int(frame.size.width) - s.extLeft - s.extRight,
                  height = int(frame.size.height) - s.extTop - s.extBottom;
        if (attempt == 0 || !installed("/usr/bin/wmctrl")) {
            tool("xdotool", {"windowsize", id, std::to_string(width), std::to_string(height)});
            tool("xdotool", {"windowmove", id, std::to_string(int(frame.origin.x)), std::to_string(int(frame.origin.y))});
        } else {
            // A client whose gravity is static (Chromium) is moved by its own
            // corner, not its frame's, by a plain move: EWMH's request with
            // north-west gravity names the frame's corner.
            tool("wmctrl", {"-i", "-r", hexId(window), "-e",
                            "1," + std::to_string(int(frame.origin.x)) + "," + std::to_string(int(frame.origin.y)) + "," +
                                std::to_string(width) + "," + std::to_string(height)});
        }
        if (eventually([&] { return c->snapshot(window, platform::x11::kGeometry).frame() == frame; }, 5)) {
            // The backend answers from the notices it follows: the desktop a
            // user switches from has settled once its record shows the move
            // too (a notice on its way would otherwise read as the old frame).
            auto* monitor = platform::x11::EventMonitor::shared();
            if (!monitor || eventually([&] {
                    auto known = monitor->window(window);
                    return known && known->frame() == frame;
                }, 5))
                return true;
            ADD_FAILURE() << "the backend's record of window " << hexId(window) << " does not show the frame "
                          << text(frame) << " that the server shows";
            return false;
        }
    }
    const auto now = frameOf(window);
    // A manager's own choice is accepted only while the window still has a frame; a window that
    // has gone fails the test even with mayAdjust.
    if (mayAdjust && now) return false;
    ADD_FAILURE() << "window " << hexId(window) << " did not take the frame " << text(frame) << " (three tries); it is at "
                  << (now ? text(*now) : std::string("no frame: gone")) << ":\n"
                  << report(window);
    return false;
}

std::string hexId(uint32_t window) {
    char id[32];
    std::snprintf(id, sizeof id, "0x%x", window);
    return id;
}

namespace {

// The integer after "name:" in the text.
std::optional<int> field(const std::string& text, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(name + ":\\s*(-?[0-9]+)"))) return std::nullopt;
    return std::stoi(m[1]);
}

// xwininfo on a window id; never on 0, where xwininfo waits for a click.
std::string xwininfo(uint32_t window) { return window ? tool("xwininfo", {"-id", hexId(window)}) : std::string(); }

std::string xprop(uint32_t window, const std::vector<std::string>& properties) {
    // Without a window id to name, there is nothing to ask, and callers get an empty text in which
    // their searches find nothing.
    if (!window) return {};
    std::vector<std::string> args{"-id", hexId(window)};
    args.insert(args.end(), properties.begin(), properties.end());
    return tool("xprop", args);
}

}  // namespace

std::optional<platform::Rect> frameOf(uint32_t client) {
    std::string info = xwininfo(client);
    auto x = field(info, "Absolute upper-left X"), y = field(info, "Absolute upper-left Y");
    auto w = field(info, "Width"), h = field(info, "Height"), border = field(info, "Border width");
    if (!x || !y || !w || !h || !border) return std::nullopt;
    // xwininfo's absolute position is the client's outer corner (its border
    // included: ICCCM's reference point); its size leaves the border out.
    int left = 0, right = 0, top = 0, bottom = 0;
    std::smatch m;
    std::string extents = xprop(client, {"_NET_FRAME_EXTENTS"});
    // A manager that publishes no extents leaves all four at 0, and the frame is then the client
    // with its border. The property's order is left, right, top, bottom.
    if (std::regex_search(extents, m, std::regex("= (-?[0-9]+), (-?[0-9]+), (-?[0-9]+), (-?[0-9]+)"))) {
        left = std::stoi(m[1]);
        right = std::stoi(m[2]);
        top = std::stoi(m[3]);
        bottom = std::stoi(m[4]);
    }
    // A client of 798 x 575 at (41, 64), without a border and with extents 1, 1, 24, 1, gives the
    // frame (40, 40, 800 x 600).
    return platform::Rect(*x - left, *y - top, *w + 2 * *border + left + right,
                          *h + 2 * *border + top + bottom);
}

bool minimised(uint32_t client) {
    std::string state = xprop(client, {"WM_STATE", "_NET_WM_STATE"});
    return state.find("window state: Iconic") != std::string::npos ||
           state.find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

bool onScreen(uint32_t client) {
    return xwininfo(client).find("Map State: IsViewable") != std::string::npos && !minimised(client);
}

uint32_t activeWindow() {
    std::smatch m;
    // Kept in a variable because the match refers to the characters of the searched text, which
    // must outlive it.
    const std::string active = tool("xprop", {"-root", "_NET_ACTIVE_WINDOW"});
    if (!std::regex_search(active, m, std::regex("# (0x[0-9a-f]+)"))) return 0;
    return static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
}

bool activate(uint32_t client) {
    Waiting waiting("window " + hexId(client) + " to be the active one");
    tool("xdotool", {"windowactivate", std::to_string(client)});
    return eventually([&] { return activeWindow() == client; });
}

// A missing input hint counts as taking input; only an explicit False without WM_TAKE_FOCUS makes
// the answer no.
bool takesInput(uint32_t client) {
    std::string hints = xprop(client, {"WM_HINTS", "WM_PROTOCOLS"});
    return hints.find("accepts input or input focus: False") == std::string::npos ||
           hints.find("WM_TAKE_FOCUS") != std::string::npos;
}

bool hasState(uint32_t client, const std::string& atom) {
    std::string state = xprop(client, {"_NET_WM_STATE"});
    std::smatch m;
    // The separators on both sides make it match whole atoms: "_NET_WM_STATE_MAXIMIZED" is not
    // found in "_NET_WM_STATE_MAXIMIZED_VERT".
    return std::regex_search(state, m, std::regex("[ ,]" + atom + "(,|$|\n)"));
}

std::string report(uint32_t client) {
    return xprop(client, {"WM_STATE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS"}) + xwininfo(client);
}

std::string windowManager() {
    if (const char* name = std::getenv("QY_E2E_WM"); name && *name) return name;
    std::smatch m;
    // The root names a small window that the manager owns, and that window carries the manager's
    // name; if either step finds nothing, the result is empty.
    std::string check = tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (!std::regex_search(check, m, std::regex("# (0x[0-9a-f]+)"))) return {};
    std::string name = tool("xprop", {"-id", m[1], "_NET_WM_NAME"});
    if (!std::regex_search(name, m, std::regex("= \"(.*)\""))) return {};
    return m[1];
}

std::optional<platform::Rect> decoratedArea(uint32_t client) {
    // Up the tree with xwininfo until the parent is the root.
    uint32_t window = client;
    // Climbs one parent per turn and stops with window at the root's direct child. The bound of 16
    // keeps a tree that changes meanwhile from holding the loop.
    for (int depth = 0; window && depth < 16; ++depth) {
        std::string tree = tool("xwininfo", {"-tree", "-id", hexId(window)});
        std::smatch m;
        if (!std::regex_search(tree, m, std::regex("Parent window id: (0x[0-9a-f]+)"))) return std::nullopt;
        if (tree.find("Parent window id: " + std::string(m[1]) + " (the root window)") != std::string::npos) break;
        window = static_cast<uint32_t>(std::stoul(m[1], nullptr, 16));
    }
    std::string info = xwininfo(window);
    auto x = field(info, "Absolute upper-left X"), y = field(info, "Absolute upper-left Y");
    auto w = field(info, "Width"), h = field(info, "Height"), border = field(info, "Border width");
    if (!x || !y || !w || !h || !border) return std::nullopt;
    // X gives sizes without the border, so it is added on both sides: a width of 200 with a border
    // of 2 covers 204 pixels.
    return platform::Rect(*x, *y, *w + 2 * *border, *h + 2 * *border);
}

std::optional<platform::Rect> workArea() {
    std::smatch m;
    std::string area = tool("xprop", {"-root", "_NET_WORKAREA"});
    // The property holds four numbers per desktop; the pattern takes the first four, which are
    // those of the first desktop.
    if (!std::regex_search(area, m, std::regex("= ([0-9]+), ([0-9]+), ([0-9]+), ([0-9]+)"))) return std::nullopt;
    return platform::Rect(std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]));
}

std::string compositingManager() {
    auto* c = platform::x11::Connection::shared();
    if (!c) return {};
    // By convention a compositing manager owns the selection named after its screen, for example
    // _NET_WM_CM_S0, so an owner means that one runs. The name returned is the window manager's.
    const std::string name = "_NET_WM_CM_S" + std::to_string(c->screenNumber());
    const xcb_atom_t atom = platform::x11::internAtoms(c->xcb(), {name}).front();
    auto owner = platform::x11::reply(c->xcb(), xcb_get_selection_owner_reply, xcb_get_selection_owner(c->xcb(), atom));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return {};
    std::string wm = windowManager();
    return wm.empty() ? "a compositing manager" : wm;
}

std::string cannot(Ability ability) {
    const std::string wm = windowManager();
    // Both names share the missing minimised state, but only "i3-tiling" is also barred from Place
    // below.
    const bool i3 = wm == "i3" || wm == "i3-tiling";
    switch (ability) {
        case Ability::Minimise:
            if (i3) return "i3 has no minimised windows (it ignores WM_CHANGE_STATE)";
            break;
        case Ability::MinimiseWithoutInput:
            if (i3) return "i3 has no minimised windows (it ignores WM_CHANGE_STATE)";
            if (wm == "kwin" || wm == "KWin") return "KWin does not minimise a window that takes no input";
            break;
        case Ability::Place:
            if (wm == "i3-tiling") return "i3 tiles every window: it does not move or resize one on request";
            break;
    }
    return {};
}

void leaveOut(const std::string& step, const std::string& why) {
    std::printf("[  LEFT OUT ] %s: %s\n", step.c_str(), why.c_str());
    // Flushed at once, so that the note keeps its place in the output and is not lost if the
    // process is ended without clean-up.
    std::fflush(stdout);
}

}  // namespace e2e
