/*
 * Gives benchmarks of a real X11 desktop their surroundings and their arithmetic. onPrivateDisplay
 * comes first: it replaces the process with a copy of itself under a private X server, and the
 * other calls then work on that display. Programs start through one spawn helper, are timed with
 * the steady clock of now(), and are reaped either by polling in waitFor or by a kill followed by
 * a blocking waitpid. A TrayWatch has to exist before the program it watches, since it learns of
 * the icon from X events. The process-wide state is the tray host's pid and the list of temporary
 * folders, both cleaned up by one exit handler, and the goal lines, held until printGoals.
 */
#include "support/Desktop.h"
#include "support/Environment.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "model/QYGroupModel.h"
#include "platform/Platform.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/x11/X11Backend.h"
#include "platform/foundation/FileSystem.h"
#include "store/QYDataFile.h"

extern char** environ;

namespace qybench {

namespace {

// Allocated once and never deleted, so the list still exists when atExit walks it, whatever the
// order in which static objects are destroyed.
std::vector<std::string>& foldersToRemove() {
    static auto* folders = new std::vector<std::string>();
    return *folders;
}

// Summary texts with their verdicts, in the order goalLine added them. printGoals prints and
// empties the list.
std::vector<std::pair<std::string, bool>>& goals() {
    static auto* lines = new std::vector<std::pair<std::string, bool>>();
    return *lines;
}

// Set only for a trayer that this process spawned, and -1 otherwise. A tray host that was already
// running is never recorded here, so atExit leaves it alone.
pid_t gTrayHost = -1;

void atExit() {
    if (gTrayHost > 0) {
        ::kill(gTrayHost, SIGTERM);
        // Reaps the tray host and holds the exit until it has really ended.
        waitpid(gTrayHost, nullptr, 0);
        gTrayHost = -1;
    }
    // The overload with an error code reports failures without throwing; an exception leaving an
    // exit handler would terminate the process.
    std::error_code ec;
    for (const auto& folder : foldersToRemove()) std::filesystem::remove_all(folder, ec);
}

// Called by everything that leaves something to clean up. The once flag keeps atExit registered a
// single time however many folders are made.
void registerAtExit() {
    static std::once_flag once;
    std::call_once(once, [] { std::atexit(atExit); });
}

using qytest::environmentWith;

// Builds the null-terminated array that posix_spawnp expects. The pointers lead into the strings
// of the argument, so that vector must stay alive and unchanged for as long as the result is used.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> p;
    for (auto& t : texts) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Spawns argv[0] (looked up on PATH) with the environment; stdout to `out`
// (or /dev/null when -1), stderr and stdin to /dev/null.
pid_t spawn(std::vector<std::string> argv, std::vector<std::string> env, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The duplicate made by dup2 does not inherit close-on-exec, so the child keeps the pipe as
    // its standard output even though both original descriptors close at exec.
    if (out >= 0)
        posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // argv and env are this function's own copies, which is why the arrays may point into them
    // until posix_spawnp returns.
    auto args = pointers(argv);
    auto envp = pointers(env);
    pid_t pid = -1;
    // posix_spawnp returns an error number, and the pid is unspecified after a failure, so it is
    // reset to the -1 that callers test for.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Polls about once a millisecond. A normal end gives the exit status, a death by signal 128 plus
// the signal number, so SIGKILL (9) gives 137. On a timeout the child is still running and not
// reaped, and the caller has to deal with it. The first check comes before the deadline is looked
// at, so even a timeout of 0 notices a child that has already ended.
std::optional<int> waitFor(pid_t pid, double timeout) {
    const double deadline = now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (r < 0 || now() > deadline) return std::nullopt;
        usleep(1000);
    }
}

// Creates the atom when the server does not know it yet, and costs one round trip. A failed
// request gives XCB_ATOM_NONE.
xcb_atom_t intern(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

}  // namespace

// The zero point of this clock is arbitrary, so only differences between two calls mean anything.
// Changes to the wall clock do not disturb them.
double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string sourcePath(const std::string& relative) { return std::string(QY_SOURCE_DIR) + "/" + relative; }

bool onPrivateDisplay(int argc, char** argv, const char* name) {
    // The variable marks the second entry, after the execv below. Without it the program would
    // wrap itself again and again.
    if (std::getenv("QY_BENCH_UNDER_XVFB")) {
        const char* display = std::getenv("DISPLAY");
        if (display && *display) return true;
        std::printf("%s: skipped: the private X server gave no display\n", name);
        return false;
    }
    std::string wrapper = sourcePath("tests/e2e/run-under-xvfb");
    if (access(wrapper.c_str(), X_OK) != 0) {
        std::printf("%s: skipped: %s is missing\n", name, wrapper.c_str());
        return false;
    }
    setenv("QY_BENCH_UNDER_XVFB", "1", 1);
    // The wrapper gives the run a session bus of its own, stopped with it.
    // openbox, as the figures of the goals were taken, unless QY_BENCH_WM
    // names another manager of the test matrix.
    const char* named = std::getenv("QY_BENCH_WM");
    std::string wm = named && *named ? named : "openbox";
    // A run of "bench --x" becomes "run-under-xvfb --wm openbox bench --x". The pointers lead into
    // wrapper and wm, which live until execv has replaced the process.
    std::vector<char*> args{const_cast<char*>(wrapper.c_str()), const_cast<char*>("--wm"), wm.data()};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    std::printf("%s: running on a private Xvfb with %s\n", name, wm.c_str());
    // execv discards whatever stdio still holds in its buffer, so the line has to be written out
    // first.
    std::fflush(stdout);
    // Returns only when it fails, so what follows is the failure path.
    execv(wrapper.c_str(), args.data());
    std::printf("%s: skipped: cannot run %s\n", name, wrapper.c_str());
    return false;
}

// ---- Child -------------------------------------------------------------------

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    int fds[2];
    // Close-on-exec keeps both ends of the pipe out of this child and of programs spawned later.
    // If there is no pipe, nothing is spawned and started() stays false.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = spawn(argv, environmentWith(environment), fds[1]);
    // The parent has to give up its writing end; while it stayed open, reading would never report
    // the end of the output.
    close(fds[1]);
    out_ = fds[0];
    // Affects the reading end alone. The child's standard output still blocks when the pipe is
    // full.
    fcntl(out_, F_SETFL, O_NONBLOCK);
}

Child::~Child() {
    kill();
    if (out_ >= 0) close(out_);
}

// Output gathers in output_ and is never trimmed, so a text printed before the call, or split over
// two reads, is still found. It also means that waiting again for the same text succeeds at once.
// The match does not wait for the end of the line.
bool Child::waitForLine(const std::string& text, double timeout) {
    const double deadline = now() + timeout;
    for (;;) {
        if (output_.find(text) != std::string::npos) return true;
        double left = deadline - now();
        if (left <= 0 || out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        // The extra millisecond rounds up: with 0.4 ms left the cast gives 0, and poll would
        // return immediately and spin until the deadline.
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n == 0) return output_.find(text) != std::string::npos;  // the program closed its output
        // A negative result, such as a read with nothing ready, adds nothing, and the loop tries
        // again until the deadline.
        if (n > 0) output_.append(buffer, static_cast<size_t>(n));
    }
}

std::optional<int> Child::wait(double timeout) {
    if (pid_ <= 0) return std::nullopt;
    std::optional<int> status = waitFor(pid_, timeout);
    // Once reaped, the pid may be given to an unrelated process. Forgetting it turns kill() and
    // the destructor's call of it into no-ops. After a timeout the pid is kept, so the child can
    // still be waited for or killed.
    if (status) pid_ = -1;
    return status;
}

void Child::kill() {
    // This guard matters: a pid of -1 passed to ::kill would signal every process this user may
    // signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

long Child::residentKilobytes() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    // The value follows the six characters of "VmRSS:". strtol skips the blanks and stops at the
    // unit, so "VmRSS:   5120 kB" gives 5120. Without a live child the path is /proc/-1/status,
    // which does not open, and the result is 0.
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

std::optional<double> timedRun(const std::vector<std::string>& argv, double timeout) {
    const double start = now();
    pid_t pid = spawn(argv, environmentWith({}), -1);
    if (pid <= 0) return std::nullopt;
    std::optional<int> status = waitFor(pid, timeout);
    // Taken before any clean-up, so killing a program that overran is not counted. The figure
    // includes the spawn itself and up to about a millisecond of polling delay.
    const double seconds = now() - start;
    if (!status) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return std::nullopt;
    }
    // Covers deaths by signal too, since waitFor reports those as 128 or more.
    if (*status != 0) return std::nullopt;
    return seconds;
}

// ---- Tray host and tray items ------------------------------------------------------

namespace {
// A tray host announces itself by owning the tray selection of its screen, so an owner means that
// icons can dock.
bool trayOwned(xcb_connection_t* c, xcb_atom_t selection) {
    auto* reply = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    std::free(reply);
    return owned;
}
}  // namespace

bool startTrayHost() {
    registerAtExit();
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect never returns null. A failed connection is still an object that has to be
    // released with xcb_disconnect.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_atom_t selection = intern(c, "_NET_SYSTEM_TRAY_S0");
    bool owned = trayOwned(c, selection);
    // A host started by someone else is accepted as it is. If an earlier call already spawned
    // trayer, no second one is started, and the result is simply whether the selection is owned
    // now.
    if (!owned && gTrayHost <= 0) {
        gTrayHost = spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                           "--SetDockType", "true", "--expand", "true"},
                          environmentWith({}), -1);
        // The spawn returns long before trayer has claimed the selection, so its ownership is
        // checked every 20 ms for up to ten seconds.
        const double deadline = now() + 10;
        while (gTrayHost > 0 && !owned && now() < deadline) {
            usleep(20000);
            owned = trayOwned(c, selection);
        }
    }
    xcb_disconnect(c);
    return owned;
}

// Kept out of the header so that users of TrayWatch need not include the xcb headers.
struct TrayWatch::Impl {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = 0;

    // Reads _NET_WM_PID, which the client sets on its own window. A window without it gives -1,
    // which matches no real process.
    pid_t ownerOf(xcb_window_t window) {
        auto* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        pid_t pid = -1;
        if (reply && xcb_get_property_value_length(reply) >= 4)
            pid = static_cast<pid_t>(*static_cast<uint32_t*>(xcb_get_property_value(reply)));
        std::free(reply);
        return pid;
    }
    bool mapped(xcb_window_t window) {
        auto* reply = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        // A window that is mapped below an unmapped ancestor counts as mapped here, since only the
        // unmapped state is excluded.
        bool viewable = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(reply);
        return viewable;
    }
};

TrayWatch::TrayWatch() : impl_(new Impl) {
    impl_->c = xcb_connect(nullptr, nullptr);
    // The failed connection stays in impl_->c: waitForItem sees its error and returns false, and
    // the destructor releases it.
    if (xcb_connection_has_error(impl_->c)) return;
    impl_->root = xcb_setup_roots_iterator(xcb_get_setup(impl_->c)).data->root;
    impl_->pidAtom = intern(impl_->c, "_NET_WM_PID");
    // Selected on the root window, this mask reports its children being reparented, which is how a
    // docking icon shows itself.
    uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(impl_->c, impl_->root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so that the selection is in place before anything starts.
    std::free(xcb_get_input_focus_reply(impl_->c, xcb_get_input_focus(impl_->c), nullptr));
    xcb_flush(impl_->c);
}

TrayWatch::~TrayWatch() {
    if (impl_->c) xcb_disconnect(impl_->c);
    delete impl_;
}

// Works in two stages: first it finds a window of the process that leaves the root for another
// parent, then it waits until that window is mapped. The docked window is remembered only within
// one call.
bool TrayWatch::waitForItem(pid_t pid, double timeout) {
    xcb_connection_t* c = impl_->c;
    if (!c || xcb_connection_has_error(c)) return false;
    const double deadline = now() + timeout;
    xcb_window_t docked = XCB_WINDOW_NONE;
    int fd = xcb_get_file_descriptor(c);
    for (;;) {
        // Drains the queue of xcb before polling the socket. The round trips in ownerOf and mapped
        // can read events into that queue, and poll would not wake for those.
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The top bit only tells that an event was sent by another client, so it is masked off
            // before the types are compared.
            uint8_t type = e->response_type & 0x7f;
            if (type == XCB_REPARENT_NOTIFY && !docked) {
                auto* r = reinterpret_cast<xcb_reparent_notify_event_t*>(e);
                if (r->event == impl_->root && r->parent != impl_->root && impl_->ownerOf(r->window) == pid) {
                    docked = r->window;
                    uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
                    xcb_change_window_attributes(c, docked, XCB_CW_EVENT_MASK, &mask);
                    // Asked after the map events were selected, so no moment is missed: a window
                    // mapped earlier is seen by this query, and one mapped later sends an event.
                    if (impl_->mapped(docked)) {
                        std::free(e);
                        return true;
                    }
                }
            } else if (type == XCB_MAP_NOTIFY && docked) {
                auto* m = reinterpret_cast<xcb_map_notify_event_t*>(e);
                // The mask on the root also delivers map events of other windows, so the window
                // has to be compared.
                if (m->window == docked) {
                    std::free(e);
                    return true;
                }
            }
            std::free(e);
        }
        double left = deadline - now();
        if (left <= 0 || xcb_connection_has_error(c)) return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left * 1000) + 1);
    }
}

// ---- Applications of their own --------------------------------------------------------

std::optional<OwnApplication> installOwnApplication(const std::string& dataHome, OwnApplication::Kind kind,
                                                    const std::string& name) {
    const char* system = kind == OwnApplication::Kind::Term    ? "/usr/bin/xterm"
                         : kind == OwnApplication::Kind::Clock ? "/usr/bin/xclock"
                                                               : "/usr/bin/xcalc";
    std::error_code ec;
    std::filesystem::create_directories(dataHome + "/programs", ec);
    std::filesystem::create_directories(dataHome + "/applications", ec);
    // With the name "clock1" the copy is programs/clock1 and the entry
    // applications/bench-clock1.desktop, both below dataHome.
    OwnApplication app{kind, name, dataHome + "/programs/" + name};
    // Overwriting lets the same name be installed again. This call also resets ec, so a folder
    // that could not be created shows up as a failed copy.
    std::filesystem::copy_file(system, app.program, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return std::nullopt;
    std::filesystem::permissions(app.program, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::ofstream entry(dataHome + "/applications/bench-" + name + ".desktop");
    entry << "[Desktop Entry]\nType=Application\nName=Bench " << name << "\nExec=" << app.program
          << "\nStartupWMClass=" << name << "\n";
    // The stream also carries a failure to open the file, so one check after the writes is enough.
    if (!entry) return std::nullopt;
    return app;
}

std::vector<std::string> OwnApplication::argv(int x, int y) const {
    const std::string at = "+" + std::to_string(x) + "+" + std::to_string(y);
    // The sizes differ in unit: xterm counts 60x12 in character cells, xclock 120x120 in pixels,
    // and xcalc keeps its own default size. The sleep keeps the terminal open for up to an hour.
    switch (kind) {
        // A class of its own: the system's xterm entry claims the class XTerm.
        case Kind::Term: return {program, "-class", name, "-geometry", "60x12" + at, "-e", "sleep", "3600"};
        case Kind::Clock: return {program, "-geometry", "120x120" + at};
        case Kind::Calc: return {program, "-geometry", at};
    }
    return {program};
}

// ---- Figures ---------------------------------------------------------------------

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    // Sorts the function's own copy, so the caller's order survives. {3, 1, 2} gives 2, and {4, 1,
    // 3, 2} gives (2 + 3) / 2 = 2.5.
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Medians recordPair(benchmark::State& state, const std::string& oursName, const std::vector<double>& ours,
                   const std::string& theirsName, const std::vector<double>& theirs) {
    // Empty lists give medians of 0, and a baseline of 0 gives a ratio of 0 instead of a division
    // by zero.
    Medians m{median(ours), median(theirs)};
    state.counters[oursName + "_ms"] = m.ours * 1000;
    state.counters[theirsName + "_ms"] = m.theirs * 1000;
    state.counters["ratio"] = m.ratio();
    return m;
}

bool alternate(benchmark::State& state, const Timed& baseline, const char* baselineFailure, const Timed& measure,
               const char* measureFailure, std::vector<double>* theirs, std::vector<double>* ours) {
    // Taking the two in turn, rather than in two blocks, lets a slow drift of the machine's load
    // touch both alike.
    for (auto _ : state) {
        std::optional<double> b = baseline();
        // The measure does not run when the baseline failed, so an empty a stands for either
        // failure, and b tells which text to report.
        std::optional<double> a = b ? measure() : std::nullopt;
        if (!a) {
            state.SkipWithError(!b ? baselineFailure : measureFailure);
            return false;
        }
        // Both lists grow together and only after both succeeded, so equal indexes belong to the
        // same iteration.
        theirs->push_back(*b);
        ours->push_back(*a);
        // Google Benchmark uses this time only for benchmarks registered with UseManualTime.
        state.SetIterationTime(*a);
    }
    return true;
}

bool installX11Backend(const char* name) {
    platform::Clock::installReal();
    platform::Thread::setMainThread();
    std::string error;
    auto backend = platform::x11::makeBackend(&error);
    if (!backend) {
        std::printf("%s: skipped: %s\n", name, error.c_str());
        return false;
    }
    platform::installBackend(std::move(*backend));
    // Asked of the backend just installed. When the answer is no, the backend stays installed, and
    // the caller is expected to skip.
    if (!platform::ax::isProcessTrusted()) {
        std::printf("%s: skipped: no EWMH window manager\n", name);
        return false;
    }
    return true;
}

std::string format(const char* pattern, ...) {
    // Longer results are cut to 511 characters; vsnprintf still terminates them.
    char text[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(text, sizeof text, pattern, args);
    va_end(args);
    return text;
}

void goalLine(const std::string& text, bool met) { goals().emplace_back(text, met); }

void printGoals() {
    if (goals().empty()) return;
    std::printf("\n");
    for (const auto& [text, met] : goals()) std::printf("%s: %s\n", text.c_str(), met ? "met" : "NOT met");
    std::fflush(stdout);
    // A second call prints nothing unless new lines were added in between.
    goals().clear();
}

std::string temporaryFolder(const char* label) {
    registerAtExit();
    std::string pattern = std::string("/tmp/quillary-bench-") + label + "-XXXXXX";
    // mkdtemp replaces the six X characters in place, so pattern then holds the real path. On
    // failure the result is an empty string and nothing is listed for removal.
    if (!mkdtemp(pattern.data())) return "";
    foldersToRemove().push_back(pattern);
    return pattern;
}

// ---- The data file of many groups ----------------------------------------------------

std::string dataFilePath(const std::string& dataHome) {
    return platform::fs::joinPath(platform::fs::joinPath(dataHome, platform::kBundleIdentifier), "data.plist");
}

bool writeGroupsFile(const std::string& dataHome, int groups, int elements, int documents) {
    // Installed applications, so that loading finds their entries and icons
    // as it does on a user's desktop.
    struct App {
        const char* name;
        const char* id;
        const char* program;
    };
    static const App apps[] = {
        {"XTerm", "debian-xterm", "/usr/bin/xterm"},
        {"Mousepad", "org.xfce.mousepad", "/usr/bin/mousepad"},
        {"Thunar", "thunar", "/usr/bin/thunar"},
        {"Firefox ESR", "firefox-esr", "/usr/lib/firefox-esr/firefox-esr"},
        {"Chromium", "chromium", "/usr/lib/chromium/chromium"},
    };
    const platform::Rect screen{0, 0, 1920, 1080};
    // Stores each frame twice, in pixels and as fractions of the screen between 0 and 1, and the
    // two have to agree. The third element (e = 2) sits at x = 80, y = 32, stored also as 80 /
    // 1920 = 0.042 and 32 / 1080 = 0.030.
    auto frame = [&](QYSimpleWindowModel& record, double x, double y, double w, double h) {
        record.setScreenRect(screen);
        record.setRealPosition(platform::Point{x, y});
        record.setRealSize(platform::Size{w, h});
        record.setPercentPosition(platform::Point{x / 1920, y / 1080});
        record.setPercentSize(platform::Size{w / 1920, h / 1080});
    };
    platform::Value::Array applicationList, groupList;
    // Lists each application once, independent of the counts asked for. The elements below repeat
    // the same values in records of their own.
    for (const App& app : apps) {
        QYApplicationModel record(app.name, "file://" + std::string(app.program), nullptr, std::nullopt, nullptr,
                                  std::string(app.id));
        record.setStoredBundlePath(std::string("/usr/share/applications/") + app.id + ".desktop");
        applicationList.emplace_back(record.dictionaryRepresentation());
    }
    // The file grows with the product of the counts: 10 groups of 5 elements with 3 documents hold
    // 150 documents. A count of 0 leaves the matching list empty.
    for (int g = 0; g < groups; ++g) {
        QYGroupModel group;
        group.setName("Group " + std::to_string(g + 1));
        QYGroupElementModelList list;
        for (int e = 0; e < elements; ++e) {
            // Cycles through the five applications: element 6 takes index 6 % 5 = 1, Mousepad.
            const App& app = apps[static_cast<std::size_t>(e) % std::size(apps)];
            auto element = std::make_shared<QYGroupElementModel>();
            frame(*element, 40.0 * e, 30.0 + e, 800, 600);
            auto record = std::make_shared<QYApplicationModel>(app.name, "file://" + std::string(app.program), nullptr,
                                                               std::nullopt, nullptr, std::string(app.id));
            record->setStoredBundlePath(std::string("/usr/share/applications/") + app.id + ".desktop");
            element->setApplication(record);
            QYApplicationDocumentModelList docs;
            for (int d = 0; d < documents; ++d) {
                // The names and paths repeat across the elements of a group; only the folder
                // differs from group to group.
                std::string name = "Notes " + std::to_string(d + 1) + ".txt";
                auto doc = std::make_shared<QYApplicationDocumentModel>(
                    name, "/home/user/Documents/group " + std::to_string(g + 1) + "/" + name, false, d);
                frame(*doc, 100.0 + 30 * d, 80.0 + 20 * d, 640, 480);
                docs.push_back(doc);
            }
            element->setDocuments(docs);
            list.push_back(element);
        }
        group.setElements(list);
        groupList.emplace_back(group.dictionaryRepresentation());
    }
    platform::Value::Dictionary root;
    root.emplace("applications", platform::Value(std::move(applicationList)));
    root.emplace("groups", platform::Value(std::move(groupList)));
    const std::string path = dataFilePath(dataHome);
    std::error_code ec;
    std::filesystem::create_directories(platform::fs::deletingLastPathComponent(path), ec);
    std::string error;
    if (!qystore::writeDataFile(path, platform::Value(std::move(root)), &error)) {
        std::printf("cannot write %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace qybench
