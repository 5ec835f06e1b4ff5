// SIGTERM and SIGINT reach the handler through the Qt event loop, once each.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <csignal>
#include <vector>

#include "shell/QYTerminationSignals.h"
#include "switcher/ShellTest.h"

namespace {

TEST(QYTerminationSignals, EachSignalWakesTheLoopOnceThenTakesItsDefaultAction) {
    qytest::shellApplication();
    std::vector<int> received;
    ASSERT_TRUE(QYTerminationSignals::install([&received](int signal) { received.push_back(signal); }));

    for (int signal : {SIGTERM, SIGINT}) {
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
    EXPECT_EQ(received, (std::vector<int>{SIGTERM, SIGINT}));
}

}  // namespace
