// A group switch on a private X server (Xvfb with openbox): N = 1, 5, 10 and
// 20 running applications, each with one window that another client has
// moved away and, for every second one, minimised; the switch puts every
// window back at its stored place, on screen. Two kinds of groups: xterms
// only, and a mix in which 3 of 10 are xclocks and 3 of 10 xcalcs (an
// xclock takes no input). Each application is a program of its own (a copy
// of xterm, xclock or xcalc under its own name), as distinct applications
// are on a user's desktop.
//
// Timed from the switch's start to the moment the X server shows the last
// window in place (watched from a connection of the benchmark's own),
// beside a wmctrl script making the same moves and un-minimising the same
// windows, in alternation within the same run (medians). Each reports its
// overhead over the pauses that the switching rules require (50 ms after
// the launch of each element; a window already found needs no other);
// goal: at most 2 ms per element beyond them.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/QYApplicationsManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "store/QYDataManager.h"
#include "support/Desktop.h"
#include "support/Frames.h"

namespace {

constexpr double kLaunchPause = 0.05;  // after each element's launch
constexpr double kLimit = 180;         // seconds a switch may take before it counts as failed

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

bool installPool(const std::string& dataHome) {
    const std::pair<Kind, int> wants[] = {{Kind::Term, 20}, {Kind::Clock, 6}, {Kind::Calc, 6}};
    for (const auto& [kind, count] : wants) {
        for (int i = 0; i < count; ++i) {
            const char* stem = kind == Kind::Term ? "term" : kind == Kind::Clock ? "clock" : "calc";
            auto own = qybench::installOwnApplication(dataHome, kind, stem + std::string("-") + std::to_string(i + 1));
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
    // The registry's live record of each application.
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

// A stored place for each member on a grid, keeping its size.
QYGroupModelRef makeGroup(qybench::Windows& windows, const std::vector<App*>& apps) {
    auto group = std::make_shared<QYGroupModel>();
    group->setName("Bench");
    QYGroupElementModelList elements;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        App& app = *apps[i];
        std::optional<qybench::Frame> now = windows.frame(app.window);
        if (!now) return nullptr;
        app.home = qybench::Frame{40 + int(i % 5) * 300, 60 + int(i / 5) * 220, now->width, now->height};
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(app.record);
        element->setRealPosition(platform::Point{double(app.home.x), double(app.home.y)});
        element->setRealSize(platform::Size{double(app.home.width), double(app.home.height)});
        elements.push_back(element);
    }
    group->setElements(elements);
    return group;
}

// Moves every member away from its place and minimises every second one,
// as another client would, and waits until the server shows it.
bool scatter(qybench::Windows& windows, const std::vector<App*>& apps) {
    std::vector<qybench::FrameWatch::Target> moved;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        qybench::Frame away = apps[i]->home;
        away.x += 150;
        away.y += 90;
        moved.push_back({apps[i]->window, away});
    }
    {
        qybench::FrameWatch watch(moved);
        for (const auto& t : moved) windows.move(t.window, t.frame->x, t.frame->y);
        windows.flush();
        if (!watch.waitUntilPlaced(10)) return false;
    }
    std::vector<qybench::FrameWatch::Target> hidden = moved;
    for (std::size_t i = 0; i < apps.size(); i += 2) hidden[i].frame.reset();
    qybench::FrameWatch watch(hidden);
    for (std::size_t i = 0; i < apps.size(); i += 2) windows.minimise(apps[i]->window);
    windows.flush();
    return watch.waitUntilPlaced(10).has_value();
}

std::vector<qybench::FrameWatch::Target> homes(const std::vector<App*>& apps) {
    std::vector<qybench::FrameWatch::Target> targets;
    for (App* app : apps) targets.push_back({app->window, app->home});
    return targets;
}

// The same moves by wmctrl: each window activated (which un-minimises it)
// and moved, one command after another in one script.
std::optional<double> wmctrlSwitch(const std::vector<App*>& apps) {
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
    std::optional<double> placed = watch.waitUntilPlaced(kLimit);
    if (!ran || !placed) return std::nullopt;
    return std::max(*placed - start, *ran);
}

std::optional<double> programSwitch(const QYGroupModelRef& group, const std::vector<App*>& apps) {
    auto& manager = QYApplicationsManager::shared();
    qybench::FrameWatch watch(homes(apps));
    const double start = qybench::now();
    manager.showGroup(group);
    platform::RunLoop::main().runUntil([&] { return manager.operationQueue().operationCount() == 0; }, kLimit);
    std::optional<double> placed = watch.waitUntilPlaced(kLimit);
    if (!placed) return std::nullopt;
    return *placed - start;
}

void BM_Switch(benchmark::State& state, bool mixed) {
    const int n = static_cast<int>(state.range(0));
    qybench::Windows windows;
    std::vector<App*> apps = members(n, mixed);
    QYGroupModelRef group = makeGroup(windows, apps);
    if (!group || int(apps.size()) != n) {
        state.SkipWithError("the group's windows are not there");
        return;
    }
    std::vector<double> program, wmctrl;
    if (!qybench::alternate(
            state, [&] { return scatter(windows, apps) ? wmctrlSwitch(apps) : std::nullopt; },
            "the wmctrl script did not place every window",
            [&] { return scatter(windows, apps) ? programSwitch(group, apps) : std::nullopt; },
            "the switch did not place every window", &wmctrl, &program))
        return;
    const qybench::Medians m = qybench::recordPair(state, "switch", program, "wmctrl", wmctrl);
    const double pauses = n * kLaunchPause, perElement = (m.ours - pauses) / n * 1000;
    state.counters["pauses_ms"] = pauses * 1000;
    state.counters["ms_per_element_beyond_pauses"] = perElement;
    qybench::goalLine(qybench::format("switch to %d %s, moved and half minimised: %.0f ms; the pauses %.0f ms; wmctrl "
                                      "%.0f ms; ratio %.2f; %.1f ms per element beyond the pauses (goal: at most 2)",
                                      n, mixed ? "windows (xterm, xclock, xcalc)" : "xterms", m.ours * 1000,
                                      pauses * 1000, m.theirs * 1000, m.ratio(), perElement),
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
    // The store's data file and the programs' desktop entries stay out of the user's folders.
    const std::string dataHome = qybench::temporaryFolder("switch");
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    if (!installPool(dataHome)) {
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
