// SIGTERM, SIGHUP and SIGINT reach the handler through the Qt event loop,
// once each; an exit() of the process runs the exit save while it is set.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <string>
#include <fstream>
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

// The exit save's mark: a file in this test's private home, written by the
// save in the child that a death test starts (whose own home is another:
// the path goes to it in the environment).
std::string exitSaveMark() {
    if (!std::getenv("QY_EXIT_SAVE_MARK"))
        ::setenv("QY_EXIT_SAVE_MARK", (std::string(std::getenv("HOME")) + "/exit-save-mark").c_str(), 1);
    return std::getenv("QY_EXIT_SAVE_MARK");
}
void markSaved() { std::ofstream(exitSaveMark()) << "saved"; }
bool saved() {
    std::ifstream in(exitSaveMark());
    std::string text;
    std::getline(in, text);
    std::remove(exitSaveMark().c_str());
    return text == "saved";
}

TEST(QYTerminationSignals, AnExitOfTheProcessRunsTheExitSaveWhileItIsSet) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::remove(exitSaveMark().c_str());
    // The toolkit's exit when the X connection breaks, main's objects alive:
    // the save runs, and the status stays the toolkit's.
    EXPECT_EXIT(
        {
            static QYTerminationSignals::ExitSave* kept = new QYTerminationSignals::ExitSave(markSaved);
            (void)kept;
            std::exit(1);
        },
        ::testing::ExitedWithCode(1), "");
    EXPECT_TRUE(saved());

    // Once main's objects are gone (the guard with them), exit runs nothing.
    EXPECT_EXIT(
        {
            { QYTerminationSignals::ExitSave save(markSaved); }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_FALSE(saved());

    // An exit from another thread than the main one saves nothing there.
    EXPECT_EXIT(
        {
            static QYTerminationSignals::ExitSave* kept = new QYTerminationSignals::ExitSave(markSaved);
            (void)kept;
            std::thread([] { std::exit(2); }).join();
        },
        ::testing::ExitedWithCode(2), "");
    EXPECT_FALSE(saved());
}

}  // namespace
