#pragma once
// Ends the program in order on SIGTERM and SIGINT (Ctrl-C): the signal only
// wakes the Qt event loop, which then runs the handler (the program quits
// its loop, so that the shutdown saves the data). Each signal is caught
// once: a second one of the same kind ends the program at once, should the
// shutdown hang.

#include <functional>

struct QYTerminationSignals {
    QYTerminationSignals() = delete;
    // Installs the handlers once (a later call replaces the handler). Needs a
    // QCoreApplication; false when the signals cannot be caught.
    static bool install(std::function<void(int signal)> handler);
};
