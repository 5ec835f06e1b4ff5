// The Qt event loop driving the main run loop: posted work from another
// thread wakes it, and a run-loop timer fires at its deadline.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <thread>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/QtMainLoop.h"

namespace {

using platform::Clock;
using platform::RunLoop;
using platform::Thread;
using platform::Timer;

class QtMainLoopTest : public ::testing::Test {
protected:
    // Runs Qt's loop until quit; a generous real-time net only for a failure.
    bool execWithSafetyNet(QCoreApplication& app) {
        bool timedOut = false;
        QTimer net;
        net.setSingleShot(true);
        QObject::connect(&net, &QTimer::timeout, &app, [&] {
            timedOut = true;
            app.quit();
        });
        net.start(10000);
        app.exec();
        return !timedOut;
    }
    int argc_ = 1;
    char arg0_[8] = "qytest";
    char* argv_[2] = {arg0_, nullptr};
};

TEST_F(QtMainLoopTest, WorkPostedFromAnotherThreadRunsInQtsLoop) {
    QCoreApplication app(argc_, argv_);
    platform::QtMainLoop adapter;
    std::vector<int> order;
    bool onMain = false;
    std::thread poster = Thread::spawn("poster", [&] {
        for (int i = 0; i < 3; ++i) {
            RunLoop::main().perform([&, i] {
                order.push_back(i);
                onMain = Thread::isMainThread();
                if (i == 2) QCoreApplication::quit();
            });
        }
    });
    EXPECT_TRUE(execWithSafetyNet(app));
    Thread::join(poster);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(onMain);
}

TEST_F(QtMainLoopTest, RunLoopTimerFiresAtItsDeadline) {
    // Qt's own timers run on real time, so this one case does too (briefly).
    Clock::installReal();
    {
        QCoreApplication app(argc_, argv_);
        platform::QtMainLoop adapter;
        platform::Seconds start = Clock::now();
        platform::Seconds firedAfter = -1;
        auto timer = Timer::scheduled(0.02, false, [&](Timer&) {
            firedAfter = Clock::now() - start;
            QCoreApplication::quit();
        });
        EXPECT_TRUE(execWithSafetyNet(app));
        EXPECT_GE(firedAfter, 0.02);
        EXPECT_FALSE(timer->isValid());
    }
    Clock::installVirtual();
}

}  // namespace
