// SIGTERM, SIGHUP and SIGINT reach the handler through the Qt event loop,
// once each; an exit() of the process runs the exit save while it is set.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "shell/QYTerminationSignals.h"
#include "switcher/ShellTest.h"

namespace {

TEST(QYTerminationSignals, EachSignalWakesTheLoopOnceThenTakesItsDefaultAction) {
    qytest::shellApplication();
    std::vector<int> received;
    ASSERT_TRUE(QYTerminationSignals::install([&received](int signal) { received.push_back(signal); }));

    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ASSERT_EQ(::raise(signal), 0);
        EXPECT_TRUE(received.empty() || received.back() != signal) << "handled inside the signal";
        // The pipe is written by the time raise returns: events are due now.
        for (int turn = 0; turn < 100 && (received.empty() || received.back() != signal); ++turn)
            QCoreApplication::processEvents();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back(), signal);
        struct sigaction now = {};
        ASSERT_EQ(::sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << "a second " << signal << " is not caught";
    }
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGHUP, SIGINT}));
}

// What a child process wrote to its pipe before it ended, and how it ended.
struct ChildEnd {
    std::string said;
    int status = -1;
};

template <class Body>
ChildEnd inChild(Body body) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        body(fds[1]);
        ::_exit(99);  // the body ends the child itself
    }
    ::close(fds[1]);
    ChildEnd end;
    char buffer[64];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) end.said.append(buffer, std::size_t(n));
    ::close(fds[0]);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

TEST(QYTerminationSignals, AnExitOfTheProcessRunsTheExitSaveWhileItIsSet) {
    // The toolkit's exit when the X connection breaks: the save runs, once,
    // and the status is the toolkit's.
    ChildEnd broken = inChild([](int out) {
        static int fd;
        fd = out;
        // As main's own object: alive, never destroyed, when exit is called.
        static QYTerminationSignals::ExitSave* kept =
            new QYTerminationSignals::ExitSave([] { [[maybe_unused]] ssize_t n = ::write(fd, "saved;", 6); });
        (void)kept;
        std::exit(1);
    });
    EXPECT_EQ(broken.said, "saved;");
    EXPECT_EQ(broken.status, 1);

    // Once main's objects are gone (the guard with them), exit runs nothing.
    ChildEnd returned = inChild([](int out) {
        static int fd;
        fd = out;
        { QYTerminationSignals::ExitSave save([] { [[maybe_unused]] ssize_t n = ::write(fd, "saved;", 6); }); }
        std::exit(0);
    });
    EXPECT_EQ(returned.said, "");
    EXPECT_EQ(returned.status, 0);

    // An exit from another thread than the main one saves nothing there.
    ChildEnd elsewhere = inChild([](int out) {
        static int fd;
        fd = out;
        // As main's own object: alive, never destroyed, when exit is called.
        static QYTerminationSignals::ExitSave* kept =
            new QYTerminationSignals::ExitSave([] { [[maybe_unused]] ssize_t n = ::write(fd, "saved;", 6); });
        (void)kept;
        std::thread([] { std::exit(2); }).join();
    });
    EXPECT_EQ(elsewhere.said, "");
    EXPECT_EQ(elsewhere.status, 2);
}

}  // namespace
