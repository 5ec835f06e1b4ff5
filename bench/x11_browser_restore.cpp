// The tab restore of one Chromium window of 50 tabs (local pages) on a
// private X server (Xvfb with openbox), with the program's own application
// switcher holding Ctrl+Tab as it does on a user's desktop:
//   - cold: Chromium is not running; from the restore's start until its
//     window shows at the group's frame with the last tab chosen;
//   - running: the window has been moved away by another client; from the
//     restore's start until it is back at its frame with the last tab
//     chosen and the restore's work is over.
// Both in alternation within one run (medians). During the running restore
// a probe thread asks the main queue for a block every 10 ms: the longest
// wait for one is the main queue's latency, as a tray click would meet it.
// Goals: a running restore within 2 s, the main queue answering within
// 100 ms during it.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/UI.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/QYDataManager.h"
#include "support/Desktop.h"
#include "support/Frames.h"

namespace {

namespace fsys = std::filesystem;
using platform::x11::WindowSnapshot;

constexpr int kTabs = 50;
constexpr double kLimit = 60;  // seconds a restore may take before it counts as failed
const qybench::Frame kHome{60, 40, 900, 700};

std::string gProfile;
std::vector<std::string> gURLs;

std::vector<std::string> chromiumCommand() {
    std::vector<std::string> argv{"/usr/bin/chromium"};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");
    for (const char* flag : {"--no-first-run", "--disable-background-networking", "--disable-component-update",
                             "--disable-sync", "--password-store=basic"})
        argv.push_back(flag);
    argv.push_back("--user-data-dir=" + gProfile);
    return argv;
}

bool installEntry(const std::string& dataHome) {
    fsys::create_directories(dataHome + "/applications");
    std::string exec;
    for (const auto& a : chromiumCommand()) exec += a + " ";
    std::ofstream(dataHome + "/applications/chromium.desktop")
        << "[Desktop Entry]\nType=Application\nName=Chromium\nExec=" << exec
        << "%U\nStartupWMClass=chromium\nMimeType=text/html;x-scheme-handler/http;\n";
    // The types it handles, as the desktop's own folders list them.
    return qybench::timedRun({"/usr/bin/update-desktop-database", dataHome + "/applications"}).has_value();
}

std::vector<WindowSnapshot> chromiumWindows() {
    std::vector<WindowSnapshot> out;
    for (const auto& w : platform::x11::clientsFrontToBack(
             platform::x11::Connection::shared(),
             platform::x11::kPid | platform::x11::kType | platform::x11::kClass | platform::x11::kTitle |
                 platform::x11::kGeometry)) {
        if (w.isStandard() && w.viewable && (w.wmClass == "chromium" || w.wmClass == "Chromium")) out.push_back(w);
    }
    return out;
}

bool atHome(const WindowSnapshot& w) {
    const platform::Rect f = w.frame();
    return f == platform::Rect(kHome.x, kHome.y, kHome.width, kHome.height);
}

// The last tab is the chosen one: the window's title is its page's.
bool showsLastTab(const WindowSnapshot& w) { return w.title.rfind("Page " + std::to_string(kTabs) + " ", 0) == 0; }

bool waitFor(const std::function<bool()>& condition, double timeout) {
    return platform::RunLoop::main().runUntil(condition, timeout) || condition();
}

bool restoreQueueIdle() { return QYAppleScriptManager::tabRestoreQueue().operationCount() == 0; }

// Ends every Chromium the benchmark or the restore started, and waits.
void quitChromium() {
    std::vector<pid_t> pids;
    for (const auto& w : chromiumWindows())
        if (w.pid > 0 && std::find(pids.begin(), pids.end(), w.pid) == pids.end()) pids.push_back(w.pid);
    for (pid_t pid : pids) ::kill(pid, SIGTERM);
    waitFor([] { return chromiumWindows().empty(); }, 30);
    for (pid_t pid : pids) waitFor([pid] { return !platform::x11::processAlive(pid); }, 30);
    // A clean end leaves no session to bring back; the next start is a cold one.
    std::error_code error;
    fsys::remove_all(gProfile + "/Default/Sessions", error);
}

QYApplicationModelRef gRecord;
QYApplicationDocumentModelList gTabs;

// The group: the 50 tabs as the store lists them from the running browser.
bool captureGroup() {
    auto child = std::make_unique<qybench::Child>([] {
        auto argv = chromiumCommand();
        argv.push_back("--new-window");
        argv.insert(argv.end(), gURLs.begin(), gURLs.end());
        return argv;
    }());
    if (!waitFor([] { return chromiumWindows().size() == 1; }, 60)) return false;
    qybench::Windows windows;
    const xcb_window_t window = chromiumWindows().front().id;
    windows.move(window, kHome.x, kHome.y);
    windows.flush();
    // The size comes from the group's frame through the restore itself.
    QYDataManager& store = QYDataManager::shared();
    const bool listed = waitFor(
        [&] {
            store.refreshRunningApplications(std::nullopt);
            for (const auto& a : store.applications()) {
                if (a->bundleId() != "chromium" || !a->runningApplication()) continue;
                auto tabs = a->documents();
                if (tabs && int(tabs->size()) == kTabs) {
                    gRecord = a;
                    gTabs = *tabs;
                    return true;
                }
            }
            return false;
        },
        60);
    if (!listed) {
        for (const auto& a : store.applications()) {
            auto tabs = a->bundleId() == "chromium" ? a->documents() : std::nullopt;
            std::printf("bench_x11_browser_restore: %s running %d, %d tabs listed\n", a->bundleId().value_or("?").c_str(),
                        a->runningApplication() != nullptr, tabs ? int(tabs->size()) : -1);
        }
        return false;
    }
    for (const auto& tab : gTabs) {
        tab->setRealPosition(platform::Point{double(kHome.x), double(kHome.y)});
        tab->setRealSize(platform::Size{double(kHome.width), double(kHome.height)});
        tab->setPercentPosition(std::nullopt);
        tab->setPercentSize(std::nullopt);
    }
    quitChromium();
    child.reset();
    return true;
}

std::optional<double> coldRestore() {
    quitChromium();
    const double start = qybench::now();
    QYAppleScriptManager::restoreBrowserTabs(gRecord, gTabs);
    const bool done = waitFor(
        [] {
            auto windows = chromiumWindows();
            return restoreQueueIdle() && windows.size() == 1 && atHome(windows.front()) &&
                   showsLastTab(windows.front());
        },
        kLimit);
    if (!done) return std::nullopt;
    return qybench::now() - start;
}

double gWorstLatency = 0;

std::optional<double> runningRestore() {
    auto windows = chromiumWindows();
    if (windows.size() != 1) return std::nullopt;
    // Another tab chosen and the window moved away, as the user left it.
    const std::string id = std::to_string(windows.front().id);
    if (!qybench::timedRun({"xdotool", "windowactivate", "--sync", id, "key", "ctrl+1"}, 10)) return std::nullopt;
    qybench::Windows other;
    other.move(windows.front().id, kHome.x + 200, kHome.y + 120);
    other.flush();
    if (!waitFor(
            [] {
                auto w = chromiumWindows();
                return w.size() == 1 && !atHome(w.front()) && w.front().title.rfind("Page 1 ", 0) == 0;
            },
            10))
        return std::nullopt;

    std::atomic<bool> probing{true};
    std::mutex m;
    double worst = 0;
    std::thread probe([&] {
        while (probing) {
            const double asked = qybench::now();
            auto answered = std::make_shared<std::atomic<bool>>(false);
            platform::OperationQueue::main().addOperation([answered] { *answered = true; });
            while (!*answered && probing) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            {
                std::lock_guard lock(m);
                worst = std::max(worst, qybench::now() - asked);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const double start = qybench::now();
    QYAppleScriptManager::restoreBrowserTabs(gRecord, gTabs);
    const bool done = waitFor(
        [] {
            auto w = chromiumWindows();
            return restoreQueueIdle() && w.size() == 1 && atHome(w.front()) && showsLastTab(w.front());
        },
        kLimit);
    const double took = qybench::now() - start;
    probing = false;
    // The probe's last block runs on this loop.
    platform::RunLoop::main().runUntil(platform::Clock::now() + 0.05);
    probe.join();
    gWorstLatency = std::max(gWorstLatency, worst);
    if (!done) return std::nullopt;
    return took;
}

void BM_RestoreFiftyTabs(benchmark::State& state) {
    std::vector<double> cold, running;
    if (!qybench::alternate(state, coldRestore, "the cold restore did not bring the window back", runningRestore,
                            "the running restore did not bring the window back", &cold, &running))
        return;
    const qybench::Medians m = qybench::recordPair(state, "running", running, "cold", cold);
    state.counters["main_queue_worst_ms"] = gWorstLatency * 1000;
    qybench::goalLine(qybench::format("running restore of a %d-tab window: %.0f ms (goal: at most 2000); cold %.0f "
                                      "ms; ratio %.2f",
                                      kTabs, m.ours * 1000, m.theirs * 1000, m.ratio()),
                      m.ours <= 2.0);
    qybench::goalLine(qybench::format("the main queue during it answers within %.0f ms at worst (goal: at most 100)",
                                      gWorstLatency * 1000),
                      gWorstLatency <= 0.1);
}

BENCHMARK(BM_RestoreFiftyTabs)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qybench::onPrivateDisplay(argc, argv, "bench_x11_browser_restore")) return 0;
    if (access("/usr/bin/chromium", X_OK) != 0) {
        std::printf("bench_x11_browser_restore: skipped: no /usr/bin/chromium\n");
        return 0;
    }
    const std::string dataHome = qybench::temporaryFolder("browser-restore");
    gProfile = dataHome + "/profile";
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    for (int i = 1; i <= kTabs; ++i) {
        const std::string file = dataHome + "/page" + std::to_string(i) + ".html";
        std::ofstream(file) << "<html><head><title>Page " << i << " </title></head><body>" << i << "</body></html>\n";
        gURLs.push_back("file://" + file);
    }
    if (!installEntry(dataHome) || !qybench::installX11Backend("bench_x11_browser_restore")) return 0;
    // The application switcher's key, held as the program holds it.
    if (!platform::ui::registerHotKey(platform::keys::tab, platform::keys::controlMask, [] {})) {
        std::printf("bench_x11_browser_restore: skipped: Ctrl+Tab cannot be held\n");
        return 0;
    }
    if (!captureGroup()) {
        std::printf("bench_x11_browser_restore: skipped: Chromium's 50 tabs were not listed\n");
        quitChromium();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    qybench::printGoals();
    quitChromium();
    return 0;
}
