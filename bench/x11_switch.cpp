// A group switch as a user makes one, on a private X server (Xvfb with
// openbox, or the manager of the test matrix that QY_BENCH_WM names): the
// program runs with a stored group of N = 1, 5, 10 and 20 running
// applications, each with one window that another client has moved away
// and, for every second one, minimised; Alt is held, Tab pressed (the group
// switcher shows), and Alt let go through the keyboard (XTest). Timed from
// the release of Alt to the moment the X server shows the last window in
// place with one of the group's windows active (watched from connections
// of the benchmark's own). Two kinds of groups: xterms only, and a mix in
// which 3 of 10 are xclocks and 3 of 10 xcalcs (an xclock takes no input).
// Each application is a program of its own (a copy of xterm, xclock or
// xcalc under its own name), as distinct applications are on a user's
// desktop.
//
// Beside it, in alternation within the same run and timed the same way:
// the same requests sent by one client of the benchmark's own
// (_NET_ACTIVE_WINDOW and _NET_MOVERESIZE_WINDOW for each window, the
// least any switch must send), and a wmctrl script (wmctrl -a and wmctrl
// -e for each window: two processes per window). Every run is printed; the
// summary gives the medians, the ratios and the switch's overhead over the
// pauses that the switching rules require (50 ms after the launch of each
// element; a window already found needs no other); goal: at most 2 ms per
// element beyond them.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/FileSystem.h"
#include "store/QYDataFile.h"
#include "store/QYDataManager.h"
#include "support/Desktop.h"
#include "support/Frames.h"

#if defined(QY_PROGRAM)

namespace {

constexpr double kLaunchPause = 0.05;  // after each element's launch
constexpr double kLimit = 60;          // seconds a switch may take before it counts as failed
constexpr uint32_t kAltKeysym = 0xffe9;  // Alt_L

using Kind = qybench::OwnApplication::Kind;

struct App {
    qybench::OwnApplication own;
    std::unique_ptr<qybench::Child> child;
    xcb_window_t window = 0;
    qybench::Frame home;  // where the group keeps it
    QYApplicationModelRef record;
};

// The running applications of the benchmark, started once: 20 terminals,
// 6 clocks and 6 calculators, each an application of its own.
std::vector<App>& pool() {
    static std::vector<App> apps;
    return apps;
}

std::string& dataHome() {
    static std::string folder;
    return folder;
}

bool installPool() {
    const std::pair<Kind, int> wants[] = {{Kind::Term, 20}, {Kind::Clock, 6}, {Kind::Calc, 6}};
    for (const auto& [kind, count] : wants) {
        for (int i = 0; i < count; ++i) {
            const char* stem = kind == Kind::Term ? "term" : kind == Kind::Clock ? "clock" : "calc";
            auto own = qybench::installOwnApplication(dataHome(), kind, stem + std::string("-") + std::to_string(i + 1));
            if (!own) return false;
            App app;
            app.own = *own;
            pool().push_back(std::move(app));
        }
    }
    return true;
}

bool startPool(qybench::Windows& windows) {
    for (App& app : pool()) app.child = std::make_unique<qybench::Child>(app.own.argv(0, 0));
    for (App& app : pool()) {
        app.window = windows.waitForClient(app.child->pid(), 20);
        if (!app.window) {
            std::printf("bench_x11_switch: %s showed no window\n", app.own.program.c_str());
            return false;
        }
    }
    // The registry's live record of each application, for the stored group.
    QYDataManager& store = QYDataManager::shared();
    const double deadline = qybench::now() + 20;
    for (App& app : pool()) {
        while (!app.record && qybench::now() < deadline) {
            store.refreshRunningApplications(std::nullopt);
            for (const auto& record : store.applications())
                if (record->pid() == app.child->pid()) app.record = record;
            if (!app.record) platform::RunLoop::main().runUntil(platform::Clock::now() + 0.05);
        }
        if (!app.record) {
            std::printf("bench_x11_switch: the registry does not list %s\n", app.own.program.c_str());
            return false;
        }
    }
    return true;
}

// The members of a group of N: terminals only, or 3 in 10 clocks and 3 in
// 10 calculators.
std::vector<App*> members(int n, bool mixed) {
    int clocks = mixed ? (n * 3 + 5) / 10 : 0, calcs = mixed ? (n * 3 + 5) / 10 : 0;
    if (mixed && n == 1) clocks = 1, calcs = 0;
    int terms = n - clocks - calcs;
    std::vector<App*> chosen;
    for (App& app : pool()) {
        int& left = app.own.kind == Kind::Term ? terms : app.own.kind == Kind::Clock ? clocks : calcs;
        if (left > 0) {
            chosen.push_back(&app);
            --left;
        }
    }
    return chosen;
}

// The data file of the program holds one group: a stored place for each
// member on a grid, keeping its size.
bool storeGroup(qybench::Windows& windows, const std::vector<App*>& apps) {
    auto group = std::make_shared<QYGroupModel>();
    group->setName("Bench");
    QYGroupElementModelList elements;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        App& app = *apps[i];
        std::optional<qybench::Frame> now = windows.frame(app.window);
        if (!now) return false;
        app.home = qybench::Frame{40 + int(i % 5) * 300, 60 + int(i / 5) * 220, now->width, now->height};
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(app.record);
        element->setRealPosition(platform::Point{double(app.home.x), double(app.home.y)});
        element->setRealSize(platform::Size{double(app.home.width), double(app.home.height)});
        elements.push_back(element);
    }
    group->setElements(elements);
    platform::Value::Dictionary root;
    root.emplace("applications", platform::Value(platform::Value::Array{}));
    root.emplace("groups", platform::Value(platform::Value::Array{platform::Value(group->dictionaryRepresentation())}));
    const std::string folder = platform::fs::joinPath(dataHome(), platform::kBundleIdentifier);
    return platform::fs::createDirectory(folder, nullptr, platform::fs::Access::OwnerOnly) &&
           qystore::writeDataFile(platform::fs::joinPath(folder, "data.plist"), platform::Value(std::move(root)));
}

// Moves every member away from its place and minimises every second one,
// as another client would, and waits until the server shows it; what did
// not show so in `why` when it did not.
bool scatter(qybench::Windows& windows, const std::vector<App*>& apps, std::string* why) {
    std::vector<qybench::FrameWatch::Target> moved;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        qybench::Frame away = apps[i]->home;
        away.x += 150;
        away.y += 90;
        moved.push_back({apps[i]->window, away});
    }
    {
        qybench::FrameWatch watch(moved);
        // A window a failed run left minimised is shown again first.
        for (const auto& t : moved)
            if (windows.minimised(t.window)) windows.activate(t.window);
        for (const auto& t : moved) windows.move(t.window, t.frame->x, t.frame->y);
        windows.flush();
        if (!watch.waitUntilPlaced(10)) {
            *why = "the windows were not moved away: " + watch.unplaced();
            return false;
        }
    }
    std::vector<qybench::FrameWatch::Target> hidden = moved;
    for (std::size_t i = 0; i < apps.size(); i += 2) hidden[i].frame.reset();
    qybench::FrameWatch watch(hidden);
    for (std::size_t i = 0; i < apps.size(); i += 2) windows.minimise(apps[i]->window);
    windows.flush();
    if (watch.waitUntilPlaced(10)) return true;
    *why = "the windows were not minimised: " + watch.unplaced();
    return false;
}

std::vector<qybench::FrameWatch::Target> homes(const std::vector<App*>& apps) {
    std::vector<qybench::FrameWatch::Target> targets;
    for (App* app : apps) targets.push_back({app->window, app->home});
    return targets;
}

// The moment (now()) one of the members' windows is the active one, or nothing.
std::optional<double> waitUntilActive(qybench::Windows& windows, const std::vector<App*>& apps, double timeout) {
    std::set<xcb_window_t> ours;
    for (App* app : apps) ours.insert(app->window);
    const double deadline = qybench::now() + timeout;
    do {
        if (ours.count(windows.activeWindow())) return qybench::now();
        usleep(500);
    } while (qybench::now() < deadline);
    return std::nullopt;
}

// Seconds from `start` until every window is in place and one of them
// active, or nothing, with what was not so in `why`.
std::optional<double> settled(qybench::Windows& windows, qybench::FrameWatch& watch, const std::vector<App*>& apps,
                              double start, std::string* why) {
    std::optional<double> placed = watch.waitUntilPlaced(kLimit);
    if (!placed) {
        *why = watch.unplaced();
        return std::nullopt;
    }
    std::optional<double> active = waitUntilActive(windows, apps, 10);
    if (!active) {
        *why = qybench::format("the active window is 0x%x, none of the group's", windows.activeWindow());
        return std::nullopt;
    }
    return std::max(*placed, *active) - start;
}

// The least a switch must send, from one client: each window activated
// (which un-minimises it) and moved, in one flush.
std::optional<double> rawSwitch(qybench::Windows& windows, const std::vector<App*>& apps, std::string* why) {
    qybench::FrameWatch watch(homes(apps));
    const double start = qybench::now();
    for (App* app : apps) {
        windows.activate(app->window);
        windows.move(app->window, app->home.x, app->home.y);
    }
    windows.flush();
    return settled(windows, watch, apps, start, why);
}

// The same by wmctrl: each window activated and moved, one command after
// another in one script.
std::optional<double> wmctrlSwitch(qybench::Windows& windows, const std::vector<App*>& apps, std::string* why) {
    std::string script;
    for (App* app : apps) {
        char line[160];
        std::snprintf(line, sizeof line, "wmctrl -i -a 0x%x && wmctrl -i -r 0x%x -e 1,%d,%d,-1,-1 && ", app->window,
                      app->window, app->home.x, app->home.y);
        script += line;
    }
    script += "true";
    qybench::FrameWatch watch(homes(apps));
    const double start = qybench::now();
    std::optional<double> ran = qybench::timedRun({"sh", "-c", script}, kLimit);
    if (!ran) {
        *why = "the script failed";
        return std::nullopt;
    }
    std::optional<double> took = settled(windows, watch, apps, start, why);
    if (!took) return std::nullopt;
    return std::max(*took, *ran);
}

// Whether a switcher panel of the program shows (a viewable utility window).
bool panelShows(pid_t pid) {
    std::string ids;
    char command[160];
    std::snprintf(command, sizeof command, "xdotool search --all --onlyvisible --pid %d --class . 2>/dev/null",
                  static_cast<int>(pid));
    if (FILE* out = popen(command, "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, out)) ids += buffer;
        pclose(out);
    }
    for (std::size_t at = 0; at < ids.size();) {
        std::size_t end = ids.find('\n', at);
        if (end == std::string::npos) end = ids.size();
        const std::string id = ids.substr(at, end - at);
        at = end + 1;
        if (id.empty()) continue;
        std::string type;
        std::string query = "xprop -id " + id + " _NET_WM_WINDOW_TYPE 2>/dev/null";
        if (FILE* out = popen(query.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, out)) type += buffer;
            pclose(out);
        }
        if (type.find("_NET_WM_WINDOW_TYPE_UTILITY") != std::string::npos) return true;
    }
    return false;
}

// The program's switch: Alt held and Tab pressed until the switcher shows,
// then timed from the release of Alt.
std::optional<double> programSwitch(qybench::Windows& windows, pid_t program, const std::vector<App*>& apps,
                                    bool firstPress, std::string* why) {
    // The first press selects the group; after a switch the next press
    // moves on to the tile after it ("Create New Group"), and one more Tab
    // comes back to the group.
    std::system(firstPress ? "xdotool keydown alt key Tab" : "xdotool keydown alt key Tab Tab");
    const double shownBy = qybench::now() + 10;
    while (!panelShows(program)) {
        if (qybench::now() > shownBy) {
            windows.key(kAltKeysym, false);
            windows.flush();
            *why = "the group switcher did not show";
            return std::nullopt;
        }
        usleep(10000);
    }
    qybench::FrameWatch watch(homes(apps));
    const double start = qybench::now();
    windows.key(kAltKeysym, false);
    windows.flush();
    return settled(windows, watch, apps, start, why);
}

void BM_Switch(benchmark::State& state, bool mixed) {
    const int n = static_cast<int>(state.range(0));
    qybench::Windows windows;
    std::vector<App*> apps = members(n, mixed);
    if (int(apps.size()) != n || !storeGroup(windows, apps)) {
        state.SkipWithError("the group's windows are not there");
        return;
    }
    // The program, with the data file of this one group.
    const std::string config = qybench::temporaryFolder("switch-config");
    qybench::Child program({QY_PROGRAM}, {"XDG_DATA_HOME=" + dataHome(), "XDG_CONFIG_HOME=" + config});
    if (!program.started() || !program.waitForLine("Quillary is running", 60)) {
        state.SkipWithError("the program did not start");
        return;
    }
    std::vector<double> ours, raw, wmctrl;
    int run = 0;
    for (auto _ : state) {
        // Each of the three from the windows moved away and half minimised;
        // on a failure, what failed and what the server showed.
        std::string failure, why;
        auto fromScattered = [&](const char* what, const std::function<std::optional<double>()>& attempt) {
            std::optional<double> took;
            if (!failure.empty()) return took;
            if (!scatter(windows, apps, &why)) failure = why;
            else if (!(took = attempt()))
                failure = std::string(what) + " did not place every window with one of them active: " + why;
            return took;
        };
        std::optional<double> w = fromScattered("the wmctrl script", [&] { return wmctrlSwitch(windows, apps, &why); });
        std::optional<double> r = fromScattered("the raw requests", [&] { return rawSwitch(windows, apps, &why); });
        std::optional<double> p = fromScattered(
            "the switch", [&] { return programSwitch(windows, program.pid(), apps, run == 0, &why); });
        if (!p) {
            std::printf("bench_x11_switch: %d %s, run %d: %s\n", n, mixed ? "mixed" : "xterms", run + 1,
                        failure.c_str());
            std::fflush(stdout);
            state.SkipWithError(failure.substr(0, failure.find(':')).c_str());
            return;
        }
        ours.push_back(*p);
        raw.push_back(*r);
        wmctrl.push_back(*w);
        state.SetIterationTime(*p);
        std::printf("bench_x11_switch: %d %s, run %d: switch %.1f ms, raw EWMH %.1f ms, wmctrl %.1f ms\n", n,
                    mixed ? "mixed" : "xterms", ++run, *p * 1000, *r * 1000, *w * 1000);
        std::fflush(stdout);
    }
    const qybench::Medians m = qybench::recordPair(state, "switch", ours, "raw", raw);
    const double wmctrlMedian = qybench::median(wmctrl);
    const double pauses = n * kLaunchPause, perElement = (m.ours - pauses) / n * 1000;
    state.counters["wmctrl_ms"] = wmctrlMedian * 1000;
    state.counters["pauses_ms"] = pauses * 1000;
    state.counters["ms_per_element_beyond_pauses"] = perElement;
    qybench::goalLine(
        qybench::format("switch from the Alt release to %d %s, moved and half minimised: %.0f ms; the pauses %.0f ms; "
                        "raw EWMH requests %.1f ms (ratio %.1f); wmctrl %.0f ms (ratio %.2f); %.1f ms per element "
                        "beyond the pauses (goal: at most 2)",
                        n, mixed ? "windows (xterm, xclock, xcalc)" : "xterms", m.ours * 1000, pauses * 1000,
                        m.theirs * 1000, m.ratio(), wmctrlMedian * 1000, wmctrlMedian > 0 ? m.ours / wmctrlMedian : 0,
                        perElement),
        perElement <= 2);
}

void BM_SwitchTerminals(benchmark::State& state) { BM_Switch(state, false); }
void BM_SwitchWithWindowsWithoutInput(benchmark::State& state) { BM_Switch(state, true); }

BENCHMARK(BM_SwitchTerminals)->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchWithWindowsWithoutInput)
    ->Arg(1)->Arg(5)->Arg(10)->Arg(20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qybench::onPrivateDisplay(argc, argv, "bench_x11_switch")) return 0;
    // The data file and the programs' desktop entries stay out of the
    // user's folders; the program started below reads the same ones.
    dataHome() = qybench::temporaryFolder("switch");
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    if (!installPool()) {
        std::printf("bench_x11_switch: skipped: cannot install the programs\n");
        return 0;
    }
    if (!qybench::installX11Backend("bench_x11_switch")) return 0;
    qybench::Windows windows;
    if (!windows.connected() || !startPool(windows)) {
        std::printf("bench_x11_switch: skipped: the programs showed no windows\n");
        pool().clear();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qybench::printGoals();
    pool().clear();
    return 0;
}

#else

int main() {
    std::printf("bench_x11_switch: skipped: the program was not built\n");
    return 0;
}

#endif
