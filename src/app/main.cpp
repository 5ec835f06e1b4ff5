// Quillary's entry point: installs the X11 desktop backend, starts the Qt
// application with the main run loop driven by Qt's loop, and runs.

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/Platform.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Memory.h"
#include "platform/ui/QtMainLoop.h"
#include "platform/workspace/Instance.h"
#include "platform/x11/X11Backend.h"
#include "shell/AppDelegate.h"
#include "shell/QYPreferencesWindowAdapter.h"
#include "shell/QYTerminationSignals.h"

int main(int argc, char** argv) {
    platform::memory::mergeFreedBlocksAtOnce();
    platform::Thread::setMainThread();

    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        std::fprintf(stderr,
                     "Quillary: no X11 display is set (DISPLAY is empty)%s. Quillary arranges windows through X11; "
                     "start it on an X11 desktop, or with `make run`, which starts a private one.\n",
                     wayland && *wayland ? " and this Wayland desktop offers no X11" : "");
        return 1;
    }
    std::string error;
    auto backend = platform::x11::makeBackend(&error);
    if (!backend) {
        std::fprintf(stderr, "Quillary: %s\n", error.c_str());
        return 1;
    }
    platform::installBackend(std::move(*backend));
    // This copy takes the program's lock and the display; when another copy
    // holds them, the workspace lists it and the start-up below ends this one.
    platform::instance::claim();
    if (std::optional<std::string> refusal = platform::instance::startRefusal()) {
        std::fprintf(stderr, "Quillary: cannot start: %s\n", refusal->c_str());
        return 1;
    }
    // Without an EWMH window manager windows cannot be arranged; the check
    // says why on standard error.
    bool trusted = platform::ax::isProcessTrusted();

    QApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QY_VERSION));
    application.setQuitOnLastWindowClosed(false);
    platform::QtMainLoop mainLoop;
    AppDelegate delegate(std::make_unique<QYPreferencesWindowAdapter>());
    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&delegate] { delegate.applicationWillTerminate(); });
    delegate.applicationDidFinishLaunching();
    if (delegate.terminatedAtStart()) return 0;  // another copy runs
    // Said once the start-up is done: the hot keys are in place from here.
    std::printf("Quillary is running on display %s%s\n", display, trusted ? "" : " (window control unavailable)");
    std::fflush(stdout);
    // SIGTERM, SIGHUP and Ctrl-C quit through the loop, so the shutdown saves
    // the data; so does the toolkit's exit when the X server goes away.
    QYTerminationSignals::install([](int) { QCoreApplication::quit(); });
    QYTerminationSignals::ExitSave exitSave([&delegate] { delegate.applicationWillTerminate(); });
    return application.exec();
}
