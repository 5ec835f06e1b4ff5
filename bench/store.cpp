// The data store's speed: loading and saving 1,000 groups (10 elements with
// 3 documents each) beside libplist's own parse and write of the same file,
// and a registry scan of 200 running applications with 2,000 windows.
// Prints the load and save ratios (goal: at most 2) at the end.
//
// Loading is compared with libplist's plist_from_bin + plist_free of the same
// file. libplist 2.2's binary writer takes time growing with the square of the
// number of distinct objects (well over a minute for this file), so the save
// baseline is libplist writing the same tree as XML through the same atomic
// file write; the printed line says so.

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "model/QYApplicationDocumentModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "platform/sim/SimDesktop.h"
#include "platform/windows/Windows.h"
#include "store/QYDataManager.h"

namespace {

class BenchStore : public QYDataManager {
public:
    using QYDataManager::setGroups;
};

std::vector<QYGroupModelRef> makeGroups(int count) {
    std::vector<QYGroupModelRef> groups;
    for (int g = 0; g < count; ++g) {
        auto group = std::make_shared<QYGroupModel>();
        group->setName("Group " + std::to_string(g + 1));
        QYGroupElementModelList elements;
        for (int e = 0; e < 10; ++e) {
            auto element = std::make_shared<QYGroupElementModel>();
            element->setFrame({10.0 * e, 20.0 * e}, {800, 600});
            element->setApplication(std::make_shared<QYApplicationModel>(platform::Value::Dictionary{
                {"name", platform::Value("App " + std::to_string(e))},
                {"executablePath", platform::Value("file:///usr/bin/app" + std::to_string(e))},
                {"bundleId", platform::Value("org.example.app" + std::to_string(e))}}));
            QYApplicationDocumentModelList documents;
            for (int d = 0; d < 3; ++d) {
                auto document = std::make_shared<QYApplicationDocumentModel>(
                    "Document " + std::to_string(d) + ".txt",
                    "/home/user/Documents/g" + std::to_string(g) + "/Document " + std::to_string(d) + ".txt", false, d);
                document->setFrame({5.0 * d, 40}, {640, 480});
                documents.push_back(document);
            }
            element->setDocuments(documents);
            elements.push_back(element);
        }
        group->setElements(elements);
        groups.push_back(group);
    }
    return groups;
}

BenchStore& store() {
    static BenchStore* s = [] {
        auto* made = new BenchStore();
        made->loadData();
        made->setGroups(makeGroups(1000));
        made->saveData();
        return made;
    }();
    return *s;
}

std::string dataFile() { return *store().dataFilePath(); }

void drainMainQueue() {
    while (platform::RunLoop::main().runOnce()) {
    }
}

void BM_LoadData(benchmark::State& state) {
    BenchStore& s = store();
    for (auto _ : state) s.loadData();
    state.counters["groups"] = static_cast<double>(s.groups().size());
}
BENCHMARK(BM_LoadData)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LibplistParse(benchmark::State& state) {
    const std::string path = dataFile();
    for (auto _ : state) {
        auto bytes = platform::fs::readFile(path);
        plist_t root = nullptr;
        plist_from_bin(reinterpret_cast<const char*>(bytes->data()), static_cast<uint32_t>(bytes->size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
}
BENCHMARK(BM_LibplistParse)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveData(benchmark::State& state) {
    BenchStore& s = store();
    for (auto _ : state) s.saveData();
}
BENCHMARK(BM_SaveData)->Unit(benchmark::kMillisecond)->Iterations(3);

// libplist writes the tree of the same file as XML, through the same atomic
// file write (its binary writer is far too slow on a tree this size).
void BM_LibplistWriteXML(benchmark::State& state) {
    const std::string path = dataFile();
    auto bytes = platform::fs::readFile(path);
    plist_t root = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes->data()), static_cast<uint32_t>(bytes->size()), &root);
    if (!root) {
        state.SkipWithError("libplist did not parse the data file");
        return;
    }
    const std::string xmlPath = path + ".xml";
    for (auto _ : state) {
        char* out = nullptr;
        uint32_t length = 0;
        plist_to_xml(root, &out, &length);
        std::vector<uint8_t> written(out, out + length);
        plist_to_xml_free(out);
        platform::fs::writeFileAtomically(xmlPath, written);
    }
    plist_free(root);
}
BENCHMARK(BM_LibplistWriteXML)->Unit(benchmark::kMillisecond)->Iterations(3);

// A full scan of 200 running applications with 10 windows each, once the
// registry has met them (the steady state of every trusted load).
void BM_RegistryScan(benchmark::State& state) {
    auto& desktop = platform::sim::SimDesktop::shared();
    desktop.reset();
    for (int a = 0; a < 200; ++a) {
        platform::sim::ApplicationSpec spec;
        spec.name = "App " + std::to_string(a);
        spec.bundleIdentifier = "org.example.scan" + std::to_string(a);
        spec.executablePath = "/usr/bin/scan" + std::to_string(a);
        auto app = desktop.launch(spec);
        for (int w = 0; w < 10; ++w) app->addWindow("Window " + std::to_string(w));
    }
    drainMainQueue();
    BenchStore scanner;
    scanner.setGroups(makeGroups(20));
    scanner.refreshRunningApplications(std::nullopt);
    drainMainQueue();
    for (auto _ : state) {
        scanner.refreshRunningApplications(std::nullopt);
        state.PauseTiming();
        drainMainQueue();
        state.ResumeTiming();
    }
    state.counters["records"] = static_cast<double>(scanner.applications().size());
    state.counters["observers"] = static_cast<double>(scanner.applicationObservers().size());
}
BENCHMARK(BM_RegistryScan)->Unit(benchmark::kMillisecond);

// The platform's share of a scan: reading the full window list once.
void BM_WindowListAlone(benchmark::State& state) {
    for (auto _ : state) {
        auto list = platform::windows::copyWindowInfo(platform::WindowListOption::All, platform::kCGNullWindowID);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_WindowListAlone)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.iterations > 0 && !run.error_occurred) seconds[run.run_name.function_name] = run.real_accumulated_time / run.iterations;
        }
    }
    std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
    platform::memory::mergeFreedBlocksAtOnce();  // as the program's main does
    char pattern[] = "/tmp/quillary-bench-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (!home) return 1;
    ::setenv("XDG_DATA_HOME", home, 1);
    platform::Thread::setMainThread();
    auto& desktop = platform::sim::SimDesktop::shared();
    desktop.reset();
    desktop.install();
    desktop.setTrusted(false);  // loads read the file only

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* ours, const char* theirs, const char* note) {
        auto a = reporter.seconds.find(ours), b = reporter.seconds.find(theirs);
        if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) return;
        std::printf("%s / %s = %.1f ms / %.1f ms = %.2f (goal: at most 2)%s\n", ours, theirs, a->second * 1e3,
                    b->second * 1e3, a->second / b->second, note);
    };
    ratio("BM_LoadData", "BM_LibplistParse", "");
    ratio("BM_SaveData", "BM_LibplistWriteXML",
          " -- against libplist's XML writer: libplist 2.2's binary writer grows with the square of the object count");
    if (auto scan = reporter.seconds.find("BM_RegistryScan"); scan != reporter.seconds.end()) {
        auto found = reporter.seconds.find("BM_WindowListAlone");
        const double list = found == reporter.seconds.end() ? 0.0 : found->second;
        std::printf("registry scan of 200 applications with 2000 windows: %.3f ms, of which %.3f ms read the window "
                    "list; ratio to the list alone %.2f (goal: under 3 ms)\n",
                    scan->second * 1000, list * 1000, list > 0 ? scan->second / list : 0.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return 0;
}
