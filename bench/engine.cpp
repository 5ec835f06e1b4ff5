// A group switch on the simulated desktop with the real clock, beside the
// pauses that the switching rules themselves require for that group:
//  - 3 running applications, 2 windows each (no documents): per element the
//    50 ms pause after the launch; the main window is there at once and
//    every frame write succeeds, so nothing else waits;
//  - 3 applications with 2 documents each whose windows are still open: no
//    wait in the show step, and per document the 500 ms pause after its
//    re-opening in the layout.
// The counters give the measured switch, the required pauses and the
// engine's own time per element beyond those pauses (goal: at most 5 ms).

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/QYApplicationsManager.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::Rect;
using platform::sim::SimDesktop;

// The open tool on the simulated desktop: opens (or brings forward) the file.
class SimOpenTool : public QYCommandRunner {
protected:
    std::optional<std::string> runProgram(const std::string&, const std::vector<std::string>& arguments,
                                          std::string*) override {
        if (arguments.size() == 3 && SimDesktop::shared().openDocument(arguments[2], arguments[1]))
            return std::string();
        return std::string("failed\n");
    }
};

constexpr int kElements = 3;
constexpr double kLaunchPause = 0.05;    // after the workspace launch
constexpr double kReopenPause = 0.5;     // after each document's re-opening

QYGroupModelRef makeGroup(bool withDocuments) {
    SimDesktop& desktop = SimDesktop::shared();
    desktop.reset();
    desktop.install();
    // The file manager's open scripts succeed; the documents' windows are
    // already open.
    desktop.setScriptHost([](const std::string&) {
        platform::ScriptResult r;
        r.descriptor = platform::AppleEventDescriptor::descriptorWithBoolean(true);
        return r;
    });
    auto group = std::make_shared<QYGroupModel>();
    QYGroupElementModelList elements;
    for (int i = 0; i < kElements; ++i) {
        platform::sim::ApplicationSpec spec;
        spec.name = "App" + std::to_string(i);
        spec.bundleIdentifier = "org.example.bench" + std::to_string(i);
        spec.executablePath = "/usr/bin/bench" + std::to_string(i);
        auto sim = desktop.launch(spec);
        auto app = std::make_shared<QYApplicationModel>(spec.name, "file://" + *spec.executablePath, nullptr,
                                                        std::nullopt, nullptr, spec.bundleIdentifier);
        app->refresh(sim);
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(app);
        QYApplicationDocumentModelList documents;
        for (int w = 0; w < 2; ++w) {
            const std::string title = "doc" + std::to_string(w) + ".txt";
            platform::sim::WindowSpec windowSpec;
            windowSpec.title = title;
            windowSpec.frame = Rect{10.0 * w, 10, 300, 200};
            windowSpec.document = "file:///home/u/" + title;
            auto window = sim->addWindow(windowSpec);
            if (!withDocuments) continue;
            auto doc = QYApplicationDocumentModel::withPath("/home/u/" + title);
            doc->setRealPosition(platform::Point{100.0 + 50 * w, 80});
            doc->setRealSize(platform::Size{640, 480});
            doc->setAxWindow(UIElement::create(window->element()));
            documents.push_back(doc);
        }
        element->setRealPosition(platform::Point{40.0 * i, 30});
        element->setRealSize(platform::Size{800, 600});
        element->setDocuments(documents);
        elements.push_back(element);
    }
    group->setElements(elements);
    QYApplicationsManager::shared().setCommandRunner(std::make_shared<SimOpenTool>());
    return group;
}

void runSwitch(benchmark::State& state, bool withDocuments, double requiredPauses) {
    QYGroupModelRef group = makeGroup(withDocuments);
    auto& manager = QYApplicationsManager::shared();
    double total = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        SimDesktop::shared().clearJournal();
        const auto start = std::chrono::steady_clock::now();
        manager.showGroup(group);
        platform::RunLoop::main().runUntil([&] { return manager.operationQueue().operationCount() == 0; }, 120);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        ++runs;
    }
    const double mean = runs ? total / static_cast<double>(runs) : 0;
    state.counters["switch_ms"] = mean * 1000;
    state.counters["pauses_ms"] = requiredPauses * 1000;
    state.counters["engine_ms_per_element"] = (mean - requiredPauses) * 1000 / kElements;
    state.counters["goal_ms_per_element"] = 5;
}

void BM_SwitchRunningWindows(benchmark::State& state) {
    runSwitch(state, false, kElements * kLaunchPause);
}
void BM_SwitchDocuments(benchmark::State& state) {
    runSwitch(state, true, kElements * 2 * kReopenPause);
}

BENCHMARK(BM_SwitchRunningWindows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchDocuments)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
    platform::Clock::installReal();
    platform::Thread::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
