// The whole program started on a private X server with a tray host
// (trayer), beside the smallest Qt program with a tray item, started
// alternately in the same run (medians of the pairs):
//  - start to the tray item with 0, 100 and 1,000 groups (goal with 100
//    groups: at most 100 ms);
//  - start to the "running" line with 1,000 and 10,000 groups of 5
//    elements with 2 documents each, beside the same work at its least: a
//    parse-only libplist read of the same data file plus the tray
//    program's own start to its line (goal: at most 1.0 times that);
//  - resident memory once started and idle, with 0 and 1,000 groups (goal
//    with 1,000 groups: at most 60 MB).
// Each start has its own data and settings folders; the first start of
// each has done the first-run set-up before anything is measured.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/Desktop.h"

#if defined(QY_PROGRAM) && defined(QY_TRAY_BASELINE) && defined(QY_PARSE_BASELINE)

namespace {

constexpr const char* kRunningLine = "Quillary is running";
constexpr const char* kBaselineLine = "tray program is running";
constexpr double kStartLimit = 120;  // seconds a start may take before it counts as failed

// The data and settings folders of the program for one number of groups.
struct Home {
    std::string data, config;
    std::vector<std::string> environment() const { return {"XDG_DATA_HOME=" + data, "XDG_CONFIG_HOME=" + config}; }
};

const Home& homeWith(int groups) {
    static std::map<int, Home> homes;
    auto it = homes.find(groups);
    if (it != homes.end()) return it->second;
    std::string root = qybench::temporaryFolder("start");
    Home home{root + "/data", root + "/config"};
    if (groups > 0) qybench::writeGroupsFile(home.data, groups, 5, 2);
    // The first start does the first-run set-up; later ones are ordinary starts.
    qybench::Child first({QY_PROGRAM}, home.environment());
    first.waitForLine(kRunningLine, kStartLimit);
    return homes.emplace(groups, home).first->second;
}

// Seconds from the start of a program to its tray item; nothing when none came.
std::optional<double> startToTrayItem(const std::string& program, const std::vector<std::string>& environment) {
    qybench::TrayWatch watch;
    const double start = qybench::now();
    qybench::Child child({program}, environment);
    if (!child.started() || !watch.waitForItem(child.pid(), kStartLimit)) return std::nullopt;
    return qybench::now() - start;
}

std::optional<double> startToLine(const std::string& program, const std::vector<std::string>& environment,
                                  const char* line) {
    const double start = qybench::now();
    qybench::Child child({program}, environment);
    if (!child.started() || !child.waitForLine(line, kStartLimit)) return std::nullopt;
    return qybench::now() - start;
}


void BM_StartToTrayItem(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    const Home& home = homeWith(groups);
    std::vector<double> program, baseline;
    if (!qybench::alternate(
            state, [] { return startToTrayItem(QY_TRAY_BASELINE, {}); },
            "the tray program showed no tray item", [&] { return startToTrayItem(QY_PROGRAM, home.environment()); },
            "the program showed no tray item", &baseline, &program))
        return;
    const qybench::Medians m = qybench::recordPair(state, "program", program, "tray_program", baseline);
    const std::string text = qybench::format("start to tray item, %d groups: %.0f ms; the tray program %.0f ms; ratio %.2f",
                                              groups, m.ours * 1000, m.theirs * 1000, m.ratio());
    if (groups == 100)
        qybench::goalLine(text + " (goal: at most 100 ms)", m.ours <= 0.1);
    else
        qybench::goalLine(text + " (no goal of its own)", true);
}
BENCHMARK(BM_StartToTrayItem)->Arg(0)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToTrayItem)->Arg(100)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartToTrayItem)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StartToRunningLine(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    const Home& home = homeWith(groups);
    const std::string data = qybench::dataFilePath(home.data);
    std::vector<double> program, baseline, parses, tray;
    // The same work at its least: the data file parsed once by libplist,
    // and the smallest tray program started to its line.
    auto parseAndTrayProgram = [&]() -> std::optional<double> {
        std::optional<double> parse = qybench::timedRun({QY_PARSE_BASELINE, data});
        std::optional<double> start = startToLine(QY_TRAY_BASELINE, {}, kBaselineLine);
        if (!parse || !start) return std::nullopt;
        parses.push_back(*parse);
        tray.push_back(*start);
        return *parse + *start;
    };
    if (!qybench::alternate(
            state, parseAndTrayProgram, "the parse or the tray program failed",
            [&] { return startToLine(QY_PROGRAM, home.environment(), kRunningLine); }, "the program did not start",
            &baseline, &program))
        return;
    const qybench::Medians m = qybench::recordPair(state, "program", program, "parse_and_tray_program", baseline);
    const double parse = qybench::median(parses), start = qybench::median(tray);
    state.counters["parse_ms"] = parse * 1000;
    state.counters["tray_program_ms"] = start * 1000;
    qybench::goalLine(qybench::format("start to running line, %d groups x 5 elements x 2 documents: %.0f ms; a "
                                      "parse-only read %.0f ms + the tray program %.0f ms = %.0f ms; ratio %.2f (goal: "
                                      "at most 1.0)",
                                      groups, m.ours * 1000, parse * 1000, start * 1000, m.theirs * 1000, m.ratio()),
                      m.theirs > 0 && m.ratio() <= 1.0);
}
BENCHMARK(BM_StartToRunningLine)->Arg(1000)->Arg(10000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// Resident memory of the program started and left alone: after the running
// line and the tray item's tooltip (shown 1 s after start, for 7 s).
void BM_IdleResidentMemory(benchmark::State& state) {
    const int groups = static_cast<int>(state.range(0));
    const Home& home = homeWith(groups);
    constexpr double kSettle = 3.0;
    std::vector<double> program, baseline;
    for (auto _ : state) {
        qybench::Child tray({QY_TRAY_BASELINE});
        qybench::Child child({QY_PROGRAM}, home.environment());
        if (!tray.waitForLine(kBaselineLine, kStartLimit) || !child.waitForLine(kRunningLine, kStartLimit)) {
            state.SkipWithError("a program did not start");
            return;
        }
        usleep(static_cast<useconds_t>(kSettle * 1e6));
        program.push_back(static_cast<double>(child.residentKilobytes()) / 1024);
        baseline.push_back(static_cast<double>(tray.residentKilobytes()) / 1024);
        state.SetIterationTime(kSettle);
    }
    const double p = qybench::median(program), b = qybench::median(baseline);
    state.counters["program_MB"] = p;
    state.counters["tray_program_MB"] = b;
    state.counters["ratio"] = b > 0 ? p / b : 0;
    const std::string text =
        qybench::format("resident memory at idle, %d groups: %.1f MB; the tray program %.1f MB; ratio %.2f", groups, p,
                        b, b > 0 ? p / b : 0.0);
    if (groups == 1000)
        qybench::goalLine(text + " (goal: at most 60 MB)", p <= 60);
    else
        qybench::goalLine(text + " (no goal of its own)", true);
}
BENCHMARK(BM_IdleResidentMemory)->Arg(0)->Arg(1000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qybench::onPrivateDisplay(argc, argv, "bench_startup")) return 0;
    if (!qybench::startTrayHost()) {
        std::printf("bench_startup: skipped: trayer did not take the tray\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qybench::printGoals();
    return 0;
}

#else

int main() {
    std::printf("bench_startup: skipped: built without the program\n");
    return 0;
}

#endif
