// A group switch under i3 as it tiles by default beside the same switch
// with the window floating, in one run on one private X server (Xvfb with
// i3, tests/e2e/run-under-xvfb --wm i3-tiling): the window is made floating
// or tiled through i3's own command (i3-msg) in alternation. The group has
// one element of one document shown in an xterm, whose stored frame differs
// from where the window is. A floating window takes the frame; a tiled one
// stays where i3 puts it, and each frame write is refused.
//
// Timed from the switch's start until the switch queue is empty. Goal: the
// tiled switch within 1 s of the floating one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Libraries/AXBridge/UIElement.h"
#include "engine/QYApplicationsManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/x11/X11AX.h"
#include "store/QYDataManager.h"
#include "support/Desktop.h"
#include "support/Frames.h"

namespace {

constexpr double kLimit = 120;  // seconds a switch may take before it counts as failed

struct Terminal {
    std::unique_ptr<qybench::Child> child;
    xcb_window_t window = 0;
    QYApplicationModelRef record;
};

Terminal& terminal() {
    static Terminal t;
    return t;
}

bool startTerminal(qybench::Windows& windows) {
    Terminal& t = terminal();
    t.child = std::make_unique<qybench::Child>(
        std::vector<std::string>{"xterm", "-T", "notes.txt", "-geometry", "60x15+0+0", "-e", "sleep", "3600"});
    // i3 publishes no frame extents: a viewable managed window will do.
    const double deadline = qybench::now() + 20;
    while (!t.window && qybench::now() < deadline) {
        for (xcb_window_t w : windows.clientsOf(t.child->pid()))
            if (windows.viewable(w)) t.window = w;
        if (!t.window) platform::RunLoop::main().runUntil(platform::Clock::now() + 0.05);
    }
    if (!t.window) return false;
    QYDataManager& store = QYDataManager::shared();
    while (!t.record && qybench::now() < deadline) {
        store.refreshRunningApplications(std::nullopt);
        for (const auto& record : store.applications())
            if (record->pid() == t.child->pid()) t.record = record;
        if (!t.record) platform::RunLoop::main().runUntil(platform::Clock::now() + 0.05);
    }
    return t.record != nullptr;
}

// i3 makes the window floating (at a place of its own) or tiles it.
bool setFloating(qybench::Windows& windows, bool floating) {
    const Terminal& t = terminal();
    const std::string command =
        qybench::format("[id=\"%u\"] floating %s", t.window, floating ? "enable" : "disable");
    if (!qybench::timedRun({"i3-msg", "-q", command})) return false;
    // Settled once the window's frame stops changing.
    std::optional<qybench::Frame> last;
    for (int i = 0; i < 40; ++i) {
        platform::RunLoop::main().runUntil(platform::Clock::now() + 0.05);
        std::optional<qybench::Frame> now = windows.frame(t.window);
        if (now && last && *now == *last) return true;
        last = now;
    }
    return false;
}

// One element with one document shown in the terminal, stored elsewhere
// than the window is.
QYGroupModelRef makeGroup(qybench::Windows& windows) {
    const Terminal& t = terminal();
    std::optional<qybench::Frame> now = windows.frame(t.window);
    if (!now) return nullptr;
    // No path: nothing opens it, and the frame step is what differs.
    auto document = std::make_shared<QYApplicationDocumentModel>();
    document->setName("notes.txt");
    document->setRealPosition(platform::Point{double(now->x + 120), double(now->y + 80)});
    document->setRealSize(platform::Size{double(now->width), double(now->height)});
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(t.record);
    element->setDocuments({document});
    auto group = std::make_shared<QYGroupModel>();
    group->setName("Tiling");
    group->setElements({element});
    return group;
}

std::optional<double> timedSwitch(qybench::Windows& windows, bool floating) {
    if (!setFloating(windows, floating)) return std::nullopt;
    QYGroupModelRef group = makeGroup(windows);
    if (!group) return std::nullopt;
    // The document's window is known, as the show step finds it.
    auto document = group->elements().front()->documents().front();
    document->setAxWindow(
        UIElement::create(platform::x11::makeWindowElement(terminal().child->pid(), terminal().window)));
    auto& manager = QYApplicationsManager::shared();
    const double start = qybench::now();
    manager.showGroup(group);
    if (!platform::RunLoop::main().runUntil([&] { return manager.operationQueue().operationCount() == 0; }, kLimit))
        return std::nullopt;
    return qybench::now() - start;
}

void BM_SwitchTiledBesideFloating(benchmark::State& state) {
    qybench::Windows windows;
    std::vector<double> tiled, floating;
    if (!qybench::alternate(
            state, [&] { return timedSwitch(windows, true); }, "the floating switch did not end",
            [&] { return timedSwitch(windows, false); }, "the tiled switch did not end", &floating, &tiled))
        return;
    const qybench::Medians m = qybench::recordPair(state, "tiled", tiled, "floating", floating);
    const double difference = m.ours - m.theirs;
    state.counters["difference_ms"] = difference * 1000;
    qybench::goalLine(qybench::format("switch to one document element under i3: tiled %.0f ms, floating %.0f ms, "
                                      "difference %.0f ms (goal: at most 1000)",
                                      m.ours * 1000, m.theirs * 1000, difference * 1000),
                      difference <= 1.0);
}

BENCHMARK(BM_SwitchTiledBesideFloating)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // i3 as it tiles by default, whatever manager the other benchmarks run under.
    setenv("QY_BENCH_WM", "i3-tiling", 1);
    if (!qybench::onPrivateDisplay(argc, argv, "bench_x11_tiling")) return 0;
    const std::string dataHome = qybench::temporaryFolder("tiling");
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    if (!qybench::installX11Backend("bench_x11_tiling")) return 0;
    qybench::Windows windows;
    if (!windows.connected() || !startTerminal(windows)) {
        std::printf("bench_x11_tiling: skipped: the terminal showed no window\n");
        terminal().child.reset();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qybench::printGoals();
    terminal().child.reset();
    return 0;
}
