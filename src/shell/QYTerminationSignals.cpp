/*
 * Carries a termination signal out of signal context through a non-blocking pipe, whose read end a
 * socket notifier watches on the Qt event loop, where the installed handler runs. A separate path
 * through atexit runs one stored save as the process exits. Both keep their callback in a
 * function-local static that a later call replaces.
 */
#include "shell/QYTerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "platform/foundation/Clock.h"

namespace {

int wakeFds[2] = {-1, -1};

std::function<void(int)>& signalHandler() {
    static std::function<void(int)> handler;
    return handler;
}

// Runs in the signal's context: only writes the signal number to the pipe.
void onSignal(int signal) {
    // The write may change errno, which the interrupted code may be about to read.
    int saved = errno;
    unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] ssize_t n = ::write(wakeFds[1], &byte, 1);
    errno = saved;
}

bool openPipe() {
    // A later install reuses the pipe and its notifier.
    if (wakeFds[0] >= 0) return true;
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return false;
    }
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        unsigned char byte = 0;
        // Signals that queued up before the loop woke get one handler call each; the empty pipe
        // ends the loop instead of blocking.
        while (::read(wakeFds[0], &byte, 1) == 1)
            if (signalHandler()) signalHandler()(byte);
    });
    return true;
}

}  // namespace

bool QYTerminationSignals::install(std::function<void(int)> handler) {
    if (!QCoreApplication::instance() || !openPipe()) return false;
    signalHandler() = std::move(handler);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action on first delivery; SA_RESTART resumes interrupted
    // system calls that can be restarted.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGHUP, &action, nullptr) == 0 &&
           ::sigaction(SIGINT, &action, nullptr) == 0;
}

namespace {

std::function<void()>& exitSave() {
    static std::function<void()> save;
    return save;
}

void runExitSave() {
    if (!exitSave() || !platform::Thread::isMainThread()) return;
    // Taken out and cleared before the call, so the save cannot run twice.
    std::function<void()> save = std::move(exitSave());
    exitSave() = nullptr;
    save();
}

}  // namespace

QYTerminationSignals::ExitSave::ExitSave(std::function<void()> save) {
    // The holder first, so that it outlives the handler at exit (which ends
    // the two in the reverse order of their making).
    exitSave();
    static const bool registered = std::atexit(runExitSave) == 0;
    (void)registered;
    exitSave() = std::move(save);
}

QYTerminationSignals::ExitSave::~ExitSave() { exitSave() = nullptr; }
