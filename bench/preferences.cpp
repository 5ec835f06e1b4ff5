// Opening the preferences window on its Groups pane, on a private X server
// (Xvfb with openbox, through Qt's xcb platform, as a user's desktop draws
// it) with the simulated desktop beneath the program: 10,000 groups beside
// the same window with 10 groups, in alternation within the same run. Timed
// from the request to the window shown with its list drawn and every
// pending event handled; the longest stretch in which the main thread (and
// with it the hot keys) answered nothing is printed beside it. Each opening
// is a new window, as the program makes one each time the menu asks for it.
// Goal: at most 100 ms at 10,000 groups, and the main thread answering
// within 100 ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimDesktop.h"
#include "preferences/QYMainWindowController.h"
#include "preferences/QYPreferencesSupport.h"
#include "store/QYDataManager.h"
#include "support/Desktop.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYWindowController.h"

namespace {

class Store : public QYDataManager {
public:
    using QYDataManager::setGroups;
};

std::vector<QYGroupModelRef> makeGroups(int count) {
    std::vector<QYGroupModelRef> groups;
    for (int i = 0; i < count; ++i) {
        auto group = std::make_shared<QYGroupModel>();
        group->setName("Group " + std::to_string(i + 1));
        groups.push_back(group);
    }
    return groups;
}

struct Opening {
    double seconds = 0;  // to the window drawn and idle
    double longestStall = 0;
};

// One opening of a new preferences window on the Groups pane, with a timer
// that notes how long the main thread goes without answering.
std::optional<Opening> open(Store& store) {
    QElapsedTimer clock;
    double lastTick = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = clock.nsecsElapsed() / 1e9;
        longest = std::max(longest, now - lastTick);
        lastTick = now;
    });
    clock.start();
    ticker.start();
    auto controller = std::make_unique<QYMainWindowController>(&store);
    controller->showWindow();
    controller->showGroups();
    QYWindow* window = controller->window();
    if (!window) return std::nullopt;
    // Shown on the server and drawn: every event that the opening caused is handled.
    const double deadline = 10;
    while (!window->isVisible() || !window->windowHandle() || !window->windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (clock.nsecsElapsed() / 1e9 > deadline) return std::nullopt;
    }
    QApplication::sendPostedEvents();
    QApplication::processEvents();
    QApplication::sendPostedEvents();
    Opening result;
    result.seconds = clock.nsecsElapsed() / 1e9;
    // The stall that the opening caused, the first tick after it included.
    while (clock.nsecsElapsed() / 1e9 < result.seconds + 0.02) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    result.longestStall = std::max(longest, clock.nsecsElapsed() / 1e9 - lastTick);
    ticker.stop();
    window->close();
    controller.reset();
    QApplication::processEvents();
    return result;
}

void BM_OpenPreferences(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    Store many, few;
    many.setGroups(makeGroups(groups));
    few.setGroups(makeGroups(10));
    std::vector<double> ours, theirs, stalls;
    for (auto _ : state) {
        std::optional<Opening> small = open(few), large = small ? open(many) : std::nullopt;
        if (!large) {
            state.SkipWithError("the preferences window did not show");
            return;
        }
        theirs.push_back(small->seconds);
        ours.push_back(large->seconds);
        stalls.push_back(large->longestStall);
        state.SetIterationTime(large->seconds);
    }
    const qybench::Medians m = qybench::recordPair(state, "open", ours, "open_10_groups", theirs);
    double stall = 0;
    for (double s : stalls) stall = std::max(stall, s);
    state.counters["longest_stall_ms"] = stall * 1000;
    qybench::goalLine(qybench::format("preferences window opened on the Groups pane with %d groups: %.0f ms; with 10 "
                                      "groups %.0f ms; ratio %.2f; the main thread answered nothing for at most %.0f "
                                      "ms (goal: at most 100 ms, and answering within 100 ms)",
                                      groups, m.ours * 1000, m.theirs * 1000, m.ratio(), stall * 1000),
                      m.ours <= 0.1 && stall <= 0.1);
}
BENCHMARK(BM_OpenPreferences)->Arg(10000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qybench::onPrivateDisplay(argc, argv, "bench_preferences")) return 0;
    const std::string home = qybench::temporaryFolder("preferences");
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    QApplication application(argc, argv);
    platform::sim::SimDesktop::shared().install();
    platform::UserDefaults::resetStandard(home + "/defaults.plist");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qybench::printGoals();
    return 0;
}
