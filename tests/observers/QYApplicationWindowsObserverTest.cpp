#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "Libraries/AXBridge/SimApps.h"
#include "observers/QYApplicationWindowsObserver.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/SimTest.h"

namespace ax = platform::ax;
using platform::Clock;
using platform::RunLoop;

namespace {

class WindowsObserverTest : public qytest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        app = desktop().launch(qytest::appSpec("Mail", "com.example.mail"));
        pid = app->processIdentifier();
    }
    std::shared_ptr<QYApplicationWindowsObserver> makeObserver() {
        start = Clock::now();
        return QYApplicationWindowsObserver::create(app, [this](const std::shared_ptr<QYApplicationWindowsObserver>&) {
            std::lock_guard<std::mutex> lock(mutex);
            reports.push_back(Clock::now() - start);
            onMainThread = onMainThread || platform::Thread::isMainThread();
        });
    }
    // Runs the main loop until `seconds` after the windows observer was made.
    void runUntil(double seconds) { RunLoop::main().runUntil(start + seconds); }
    std::vector<double> reportTimes() {
        std::lock_guard<std::mutex> lock(mutex);
        return reports;
    }

    platform::sim::SimApplicationRef app;
    pid_t pid = 0;
    double start = 0;
    std::mutex mutex;
    std::vector<double> reports;
    bool onMainThread = false;
};

void expectTimes(const std::vector<double>& got, const std::vector<double>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "report " << i;
}

}  // namespace

TEST_F(WindowsObserverTest, RegistersFourNotificationsAndReportsOnItsOwnQueue) {
    auto observer = makeObserver();
    EXPECT_EQ(desktop().registeredNotifications(pid),
              (std::vector<std::string>{"AXApplicationHidden", "AXApplicationActivated", "AXUIElementDestroyed",
                                        "AXWindowCreated"}));
    EXPECT_EQ(observer->tries(), 0);
    runUntil(5);
    expectTimes(reportTimes(), {1.0});
    EXPECT_FALSE(onMainThread);
}

TEST_F(WindowsObserverTest, NotificationsWithinASecondGiveOneReportASecondAfterTheLast) {
    auto observer = makeObserver();
    runUntil(3);
    app->setHidden(true);
    runUntil(3.3);
    auto window = app->addWindow("New");
    runUntil(3.6);
    window->close();
    runUntil(10);
    expectTimes(reportTimes(), {1.0, 4.6});
}

TEST_F(WindowsObserverTest, WithoutAnAccessibilityObserverItReportsOnce) {
    desktop().setObserverCreateResult(pid, ax::kAXErrorCannotComplete);
    testing::internal::CaptureStderr();
    auto observer = makeObserver();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(observer->observer(), nullptr);
    runUntil(3);
    app->setHidden(true);
    runUntil(10);
    expectTimes(reportTimes(), {1.0});
}

TEST_F(WindowsObserverTest, FailedRegistrationIsRetriedFiveTimesASecondApart) {
    desktop().addNotificationFailure({"AXApplicationActivated", ax::kAXErrorCannotComplete, {}, pid});
    auto observer = makeObserver();
    std::vector<int> attempts;
    for (int second = 0; second <= 7; ++second) {
        runUntil(second + 0.5);
        attempts.push_back(desktop().notificationAttempts(pid, "AXApplicationActivated"));
    }
    EXPECT_EQ(attempts, (std::vector<int>{1, 2, 3, 4, 5, 6, 6, 6}));
    EXPECT_EQ(observer->tries(), 5);
    EXPECT_EQ(desktop().notificationAttempts(pid, "AXUIElementDestroyed"), 0);
    EXPECT_EQ(desktop().notificationAttempts(pid, "AXWindowCreated"), 0);
    EXPECT_TRUE(reportTimes().empty());

    // The one notification that did get registered still triggers a report.
    runUntil(20);
    app->setHidden(true);
    runUntil(25);
    expectTimes(reportTimes(), {21.0});
}

TEST_F(WindowsObserverTest, ARetryThatSucceedsReportsASecondLater) {
    desktop().addNotificationFailure({"AXUIElementDestroyed", ax::kAXErrorCannotComplete, {1, 2}, pid});
    auto observer = makeObserver();
    runUntil(6);
    EXPECT_EQ(observer->tries(), 2);
    expectTimes(reportTimes(), {3.0});
    EXPECT_EQ(desktop().notificationAttempts(pid, "AXWindowCreated"), 1);
}

TEST_F(WindowsObserverTest, ADestroyedWindowsObserverNeverReports) {
    auto observer = makeObserver();
    std::weak_ptr<QYApplicationWindowsObserver> weak = observer;
    observer.reset();
    EXPECT_TRUE(weak.expired());
    runUntil(3);
    EXPECT_EQ(desktop().fireNotification(app, "AXApplicationHidden"), 0);
    runUntil(6);
    EXPECT_TRUE(reportTimes().empty());
}

TEST_F(WindowsObserverTest, StopObservingSilencesNotificationsButNotTheQueuedCheck) {
    auto observer = makeObserver();
    runUntil(0.5);
    observer->stopObserving();
    app->setHidden(true);
    runUntil(5);
    expectTimes(reportTimes(), {1.0});

    // A later handler is the one called; none means nothing is reported.
    observer->setObservationHandler(nullptr);
    observer->scheduleWindowCheck();
    runUntil(8);
    EXPECT_EQ(reportTimes().size(), 1u);
}

TEST_F(WindowsObserverTest, AnApplicationThatHasQuitIsNeverObserved) {
    desktop().terminate(app);
    auto observer = makeObserver();
    EXPECT_EQ(observer->application(), nullptr);
    EXPECT_EQ(desktop().observerCount(pid), 0);
    runUntil(5);
    EXPECT_TRUE(reportTimes().empty());
}

TEST_F(WindowsObserverTest, ChangingTheApplicationDoesNotMoveTheObservation) {
    auto other = desktop().launch(qytest::appSpec("Notes", "com.example.notes"));
    auto observer = makeObserver();
    runUntil(3);
    observer->setRunningApplication(other);
    EXPECT_EQ(observer->runningApplication(), other);
    other->setHidden(true);
    runUntil(5);
    app->setHidden(true);
    runUntil(10);
    expectTimes(reportTimes(), {1.0, 6.0});
}

TEST_F(WindowsObserverTest, AHandlerMayDropTheLastReference) {
    std::shared_ptr<QYApplicationWindowsObserver> holder;
    std::mutex m;
    int calls = 0;
    holder = QYApplicationWindowsObserver::create(app, [&](const std::shared_ptr<QYApplicationWindowsObserver>&) {
        std::lock_guard<std::mutex> lock(m);
        ++calls;
        holder.reset();  // the check's own reference is now the last one
    });
    start = Clock::now();
    runUntil(3);
    app->setHidden(true);
    runUntil(6);
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(holder, nullptr);
}
