// The data store on a private X server (Xvfb with openbox), with the X11
// desktop backend:
//  - loading the data file of 1,000 groups of 5 elements with 2 documents
//    each (with the running applications scanned and linked, as every load
//    with window control does), beside plistutil converting the same file
//    to XML, in alternation within the same run (goal: at most 0.5 times
//    plistutil);
//  - saving it, beside the same plistutil run (libplist 2.2's binary
//    writer takes minutes on a file this size, so its reader and XML
//    writer stand in);
//  - a registry scan with 50 windows of 50 running applications (copies of
//    xterm, xclock and xcalc, each with a desktop entry of its own), beside
//    reading the same windows' facts (client list, owners, state, frames)
//    straight from the server with xcb (goal: under 3 ms). The two do not
//    do the same work: the scan reads the backend's copy of those facts,
//    which its event monitor keeps from the server's notices, and sends no
//    request; the baseline asks the server for all of them (7 requests per
//    window, all in flight at once). Its line says so: the ratio is what a
//    scan costs beside asking the server once.

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Memory.h"
#include "platform/foundation/RunLoop.h"
#include "store/QYDataManager.h"
#include "support/Desktop.h"
#include "support/Frames.h"

namespace {

constexpr int kGroups = 1000, kElements = 5, kDocuments = 2, kWindows = 50;

class Store : public QYDataManager {
public:
    using QYDataManager::setGroups;
};

Store& store() {
    static Store* s = new Store();
    return *s;
}

std::string& dataHome() {
    static std::string path;
    return path;
}

std::optional<double> plistutilToXML() {
    static const std::string xml = qybench::temporaryFolder("xml") + "/data.xml";
    return qybench::timedRun({"plistutil", "-i", qybench::dataFilePath(dataHome()), "-o", xml});
}

void drainMainQueue() {
    while (platform::RunLoop::main().runOnce()) {
    }
}

void report(benchmark::State& state, const char* what, const std::vector<double>& ours,
            const std::vector<double>& theirs, double goal) {
    const qybench::Medians m = qybench::recordPair(state, "store", ours, "plistutil", theirs);
    const std::string text =
        qybench::format("%s of %d groups x %d elements x %d documents on X11: %.0f ms; plistutil to XML %.0f ms; ratio %.2f",
                        what, kGroups, kElements, kDocuments, m.ours * 1000, m.theirs * 1000, m.ratio());
    if (goal > 0)
        qybench::goalLine(text + qybench::format(" (goal: at most %.1f)", goal), m.theirs > 0 && m.ratio() <= goal);
    else
        qybench::goalLine(text + " (no goal of its own)", true);
}

void BM_LoadOnX11(benchmark::State& state) {
    std::vector<double> ours, theirs;
    auto load = [&]() -> std::optional<double> {
        const double start = qybench::now();
        store().loadData();
        const double seconds = qybench::now() - start;
        drainMainQueue();
        if (store().groups().size() != std::size_t(kGroups)) return std::nullopt;
        return seconds;
    };
    if (qybench::alternate(state, plistutilToXML, "plistutil failed", load, "the store did not load every group",
                           &theirs, &ours))
        report(state, "load", ours, theirs, 0.5);
}
BENCHMARK(BM_LoadOnX11)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveOnX11(benchmark::State& state) {
    std::vector<double> ours, theirs;
    auto save = []() -> std::optional<double> {
        const double start = qybench::now();
        store().saveData();
        return qybench::now() - start;
    };
    if (qybench::alternate(state, plistutilToXML, "plistutil failed", save, "", &theirs, &ours))
        report(state, "save", ours, theirs, 0);
}
BENCHMARK(BM_SaveOnX11)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- The registry scan ------------------------------------------------------------

std::vector<std::unique_ptr<qybench::Child>>& clients() {
    static std::vector<std::unique_ptr<qybench::Child>> c;
    return c;
}

// 50 applications of their own (a third each terminals, clocks and
// calculators), installed before the backend reads the desktop entries.
std::vector<qybench::OwnApplication>& applications() {
    static std::vector<qybench::OwnApplication> apps;
    return apps;
}

bool installApplications() {
    using Kind = qybench::OwnApplication::Kind;
    for (int i = 0; i < kWindows; ++i) {
        Kind kind = i % 3 == 0 ? Kind::Term : i % 3 == 1 ? Kind::Clock : Kind::Calc;
        auto own = qybench::installOwnApplication(dataHome(), kind, "scan-" + std::to_string(i + 1));
        if (!own) return false;
        applications().push_back(*own);
    }
    return true;
}

bool startClients() {
    qybench::Windows windows;
    for (int i = 0; i < kWindows; ++i)
        clients().push_back(std::make_unique<qybench::Child>(
            applications()[std::size_t(i)].argv(20 * (i % 40), 40 + 120 * (i % 7))));
    for (auto& c : clients())
        if (!windows.waitForClient(c->pid(), 30)) return false;
    return true;
}

// The same facts straight from the server: the client list, and for each
// client its owner, state and frame, all requests in flight at once.
class RawScan {
public:
    RawScan() {
        c_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        for (const char* name : {"_NET_CLIENT_LIST_STACKING", "_NET_WM_PID", "WM_STATE", "_NET_WM_STATE", "_NET_FRAME_EXTENTS"}) {
            auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
            atoms_.push_back(r ? r->atom : 0);
            std::free(r);
        }
    }
    ~RawScan() { xcb_disconnect(c_); }
    std::size_t scan() {
        auto* list = xcb_get_property_reply(c_, xcb_get_property(c_, 0, root_, atoms_[0], XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (!list) return 0;
        auto* w = static_cast<xcb_window_t*>(xcb_get_property_value(list));
        const int n = xcb_get_property_value_length(list) / 4;
        std::vector<unsigned> cookies;
        for (int i = 0; i < n; ++i) {
            cookies.push_back(xcb_get_property(c_, 0, w[i], atoms_[1], XCB_ATOM_CARDINAL, 0, 1).sequence);
            cookies.push_back(xcb_get_property(c_, 0, w[i], atoms_[2], atoms_[2], 0, 2).sequence);
            cookies.push_back(xcb_get_property(c_, 0, w[i], atoms_[3], XCB_ATOM_ATOM, 0, 32).sequence);
            cookies.push_back(xcb_get_property(c_, 0, w[i], atoms_[4], XCB_ATOM_CARDINAL, 0, 4).sequence);
            cookies.push_back(xcb_get_geometry(c_, w[i]).sequence);
            cookies.push_back(xcb_translate_coordinates(c_, w[i], root_, 0, 0).sequence);
            cookies.push_back(xcb_get_window_attributes(c_, w[i]).sequence);
        }
        std::size_t replies = 0;
        for (unsigned sequence : cookies) {
            xcb_generic_error_t* error = nullptr;
            void* reply = xcb_wait_for_reply(c_, sequence, &error);
            replies += reply != nullptr;
            std::free(reply);
            std::free(error);
        }
        std::free(list);
        requests_ = cookies.size() + 1;
        return replies;
    }
    std::size_t requests() const { return requests_; }

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::vector<xcb_atom_t> atoms_;
    std::size_t requests_ = 0;
};

void BM_RegistryScanOnX11(benchmark::State& state) {
    Store scanner;
    scanner.refreshRunningApplications(std::nullopt);
    drainMainQueue();
    RawScan raw;
    std::vector<double> ours, theirs;
    auto direct = [&]() -> std::optional<double> {
        const double start = qybench::now();
        benchmark::DoNotOptimize(raw.scan());
        return qybench::now() - start;
    };
    auto scan = [&]() -> std::optional<double> {
        const double start = qybench::now();
        scanner.refreshRunningApplications(std::nullopt);
        const double seconds = qybench::now() - start;
        drainMainQueue();
        return seconds;
    };
    if (!qybench::alternate(state, direct, "", scan, "", &theirs, &ours)) return;
    const qybench::Medians m = qybench::recordPair(state, "scan", ours, "xcb", theirs);
    state.counters["records"] = double(scanner.applications().size());
    qybench::goalLine(qybench::format("registry scan on X11, %d windows of %zu applications: %.2f ms from the event "
                                      "monitor's copy of the server's state, no request sent; the same facts asked of "
                                      "the server by xcb (%zu requests) %.2f ms; ratio %.1f (goal: under 3 ms)",
                                      kWindows, scanner.applications().size(), m.ours * 1000, raw.requests(),
                                      m.theirs * 1000, m.ratio()),
                      m.ours < 0.003);
}
BENCHMARK(BM_RegistryScanOnX11)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qybench::onPrivateDisplay(argc, argv, "bench_x11_store")) return 0;
    platform::memory::mergeFreedBlocksAtOnce();  // as the program's main does
    dataHome() = qybench::temporaryFolder("store");
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    if (!qybench::writeGroupsFile(dataHome(), kGroups, kElements, kDocuments) || !installApplications()) return 1;
    if (!qybench::installX11Backend("bench_x11_store")) return 0;
    if (!startClients()) {
        std::printf("bench_x11_store: skipped: the clients showed no windows\n");
        clients().clear();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qybench::printGoals();
    clients().clear();
    return 0;
}
