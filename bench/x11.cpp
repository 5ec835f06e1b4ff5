// The X11 backend against the X server:
//  - one frame write confirmed by the server through the accessibility call,
//    beside the same move made directly with xcb (goal: ratio <= 1.5);
//  - the backend with observers registered and nothing happening on the
//    desktop (goal: under 10 ms of CPU in 10 s).
// Runs on a private X server (Xvfb with openbox).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Platform.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "support/Desktop.h"
#include "support/Frames.h"

// posix_spawnp takes the environment explicitly; passing this one gives xterm the same DISPLAY as
// the benchmark.
extern char** environ;

using namespace platform;
using namespace platform::ax;

namespace {

pid_t gTerm = -1;
// Both are set by startTerm() before the benchmarks run: the window id for the raw xcb side, the
// accessibility element for the platform side.
uint32_t gWindow = 0;
AXUIElementRef gElement;

// User plus system time of the whole process, so work on other threads counts too.
double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// Starts an xterm and waits up to 10 s for its window, then finds the same window through the
// accessibility calls. The sleep of 600 s keeps the terminal open and so bounds how long the
// benchmarks can use it.
bool startTerm() {
    const char* argv[] = {"xterm", "-T", "bench", "-geometry", "80x24+40+40", "-e", "sleep", "600", nullptr};
    if (posix_spawnp(&gTerm, "xterm", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
    auto* c = x11::Connection::shared();
    Seconds deadline = Clock::now() + 10;
    while (Clock::now() < deadline) {
        // A top extent above 0 shows that the window manager has put its title bar on, so the
        // frame to be moved exists.
        for (const auto& w : x11::applicationWindows(c, gTerm, x11::kGeometry))
            if (w.viewable && w.extTop > 0) gWindow = w.id;
        if (gWindow) break;
        sleepFor(0.02);
    }
    if (!gWindow) return false;
    gElement = nullptr;
    Value windows;
    if (copyAttributeValue(createApplication(gTerm), "AXWindows", &windows) == kAXErrorSuccess && windows.array() &&
        !windows.array()->empty())
        gElement = windows.array()->front().element();
    return gElement != nullptr;
}

// The same move as the platform call makes, straight through xcb: the
// window manager's move request, then the frame's configure notice.
class RawMover {
public:
    RawMover() {
        // Notices on the root name its direct children, so move() compares against the frame
        // around the terminal, not the terminal's own window.
        uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(windows_.connection(), windows_.root(), XCB_CW_EVENT_MASK, &mask);
        frame_ = x11::Connection::shared()->topLevelAncestor(gWindow);
        windows_.flush();
    }
    void move(int x, int y) {
        windows_.move(gWindow, x, y);
        windows_.flush();
        // Blocks until the frame is reported at exactly x,y, so the target must differ from the
        // present position or no such notice may come. A broken connection returns null and ends
        // the loop.
        while (xcb_generic_event_t* e = xcb_wait_for_event(windows_.connection())) {
            bool done = false;
            // The mask strips the bit that marks events sent by another client.
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY) {
                auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                // The position is compared because this connection also receives the notices of
                // the platform's write just before, which must not end the wait.
                done = cn->window == frame_ && cn->x == x && cn->y == y;
            }
            std::free(e);
            if (done) break;
        }
    }

private:
    qybench::Windows windows_;
    xcb_window_t frame_ = 0;
};

// Times both ways in turn within one iteration, so drift in the server's speed touches both alike.
void BM_FrameWriteAgainstRawXcb(benchmark::State& state) {
    RawMover raw;
    double platformSeconds = 0, rawSeconds = 0;
    int i = 0;
    for (auto _ : state) {
        // The platform goes to 100,100 and raw xcb to 150,150, then 300,200 and 350,250, and round
        // again. Each write is thus a real move, which the wait in RawMover needs.
        int x = 100 + (i % 2) * 200, y = 100 + (i % 2) * 100;
        ++i;
        auto t0 = std::chrono::steady_clock::now();
        AXErrorCode code = setAttributeValue(gElement, "AXPosition", AXValue::ofPoint({double(x), double(y)}));
        auto t1 = std::chrono::steady_clock::now();
        raw.move(x + 50, y + 50);
        auto t2 = std::chrono::steady_clock::now();
        if (code != kAXErrorSuccess) state.SkipWithError("the platform write failed");
        platformSeconds += std::chrono::duration<double>(t1 - t0).count();
        rawSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    double n = static_cast<double>(state.iterations());
    // Mean time of one write: 0.1 s over 200 iterations gives 500 us.
    state.counters["platform_us"] = platformSeconds / n * 1e6;
    state.counters["raw_xcb_us"] = rawSeconds / n * 1e6;
    state.counters["ratio"] = rawSeconds > 0 ? platformSeconds / rawSeconds : 0;
    std::printf("frame write through the platform / raw xcb: %.2f (goal <= 1.5)\n",
                rawSeconds > 0 ? platformSeconds / rawSeconds : 0);
}
BENCHMARK(BM_FrameWriteAgainstRawXcb)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Registers four notifications on the application and one on its window, then measures the CPU
// time used while the run loop turns for 10 s.
void BM_IdleCpuWithObservers(benchmark::State& state) {
    AXObserverRef observer;
    // The callback does nothing, so the figure holds the cost of the backend alone.
    observerCreate(gTerm, [](const AXObserverRef&, const AXUIElementRef&, const std::string&, void*) {}, &observer);
    RunLoop::current().addSource(observerGetRunLoopSource(observer));
    AXUIElementRef app = createApplication(gTerm);
    for (const char* n : {"AXWindowCreated", "AXUIElementDestroyed", "AXApplicationActivated", "AXApplicationHidden"})
        observerAddNotification(observer, app, n, nullptr);
    observerAddNotification(observer, gElement, "AXWindowMoved", nullptr);
    RunLoop::current().runFor(0.5);  // let the writes of the benchmark above settle
    double cpu = 0;
    for (auto _ : state) {
        double before = cpuSeconds();
        // The loop must run here, since the observer's source is served by it; a plain sleep would
        // leave that work out.
        RunLoop::current().runFor(10.0);
        cpu = cpuSeconds() - before;
    }
    RunLoop::current().removeSource(observerGetRunLoopSource(observer));
    state.counters["cpu_ms_in_10s"] = cpu * 1000;
    std::printf("CPU with observers registered, idle for 10 s: %.2f ms (goal < 10 ms)\n", cpu * 1000);
}
// One iteration is enough, as it already lasts 10 s.
BENCHMARK(BM_IdleCpuWithObservers)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A false from either of these checks ends the run with status 0, so an unsuitable machine
    // does not count as a failure.
    if (!qybench::onPrivateDisplay(argc, argv, "bench_x11")) return 0;
    if (!qybench::installX11Backend("bench_x11")) return 0;
    if (!startTerm()) {
        std::printf("bench_x11: skipped: no xterm window\n");
        // gTerm starts at -1, and kill() with -1 would signal every process the user may signal.
        if (gTerm > 0) kill(gTerm, SIGTERM);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kill(gTerm, SIGTERM);
    // Reaps the terminal, so it does not remain as a zombie.
    waitpid(gTerm, nullptr, 0);
    return 0;
}
