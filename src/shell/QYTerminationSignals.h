#pragma once
// Ends the program in order on SIGTERM, SIGHUP (the session's terminal or
// login going away) and SIGINT (Ctrl-C): the signal only wakes the Qt event
// loop, which then runs the handler (the program quits its loop, so that the
// shutdown saves the data). Each signal is caught once: a second one of the
// same kind ends the program at once, should the shutdown hang.
//
// The toolkit ends the process with exit() when the X server's connection
// breaks (logout, a crashed server), past the loop's shutdown: an ExitSave
// runs its save then, on the main thread, before the process goes.

#include <functional>

struct QYTerminationSignals {
    QYTerminationSignals() = delete;
    // Installs the handlers once (a later call replaces the handler). Needs a
    // QCoreApplication; false when the signals cannot be caught.
    static bool install(std::function<void(int signal)> handler);

    // While it lives, an exit() of the process made on the main thread runs
    // `save` first (once); made after the objects the save needs, so that a
    // normal return from main, which ends it first, runs nothing. One at a time.
    class ExitSave {
    public:
        explicit ExitSave(std::function<void()> save);
        ~ExitSave();
        ExitSave(const ExitSave&) = delete;
        ExitSave& operator=(const ExitSave&) = delete;
    };
};
