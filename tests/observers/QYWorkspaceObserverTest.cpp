#include <gtest/gtest.h>

#include "Libraries/AXBridge/SimApps.h"
#include "observers/QYWorkspaceObserver.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/SimTest.h"

namespace ax = platform::ax;
using platform::Clock;
using platform::RunLoop;
using qytest::appSpec;

namespace {

struct Report {
    double time;
    std::optional<std::vector<pid_t>> pids;  // none: a termination
    bool onMainThread;
    bool duringAssignment;
};

class WorkspaceObserverTest : public qytest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        start = Clock::now();
    }
    QYWorkspaceObserver::ObservationHandler recorder() {
        return [this](const std::shared_ptr<QYWorkspaceObserver>& observer,
                      const std::optional<QYWorkspaceObserver::ApplicationList>& apps) {
            Report r{Clock::now() - start, std::nullopt, platform::Thread::isMainThread(), assigning};
            if (apps) {
                r.pids.emplace();
                for (const auto& a : *apps) r.pids->push_back(a->processIdentifier());
            }
            reports.push_back(r);
        };
    }
    void setHandler(QYWorkspaceObserver& observer) {
        assigning = true;
        observer.setObservationHandler(recorder());
        assigning = false;
    }
    void runUntil(double seconds) { RunLoop::main().runUntil(start + seconds); }

    double start = 0;
    bool assigning = false;
    std::vector<Report> reports;
};

}  // namespace

TEST_F(WorkspaceObserverTest, WithoutAFilterLaunchesAndTerminationsAreReportedAtOnce) {
    auto observer = QYWorkspaceObserver::create();
    setHandler(*observer);
    EXPECT_TRUE(reports.empty());
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    auto tool = desktop().launch(appSpec("Tool", std::nullopt));
    runUntil(0.5);
    desktop().terminate(mail);
    runUntil(1);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0].pids, std::vector<pid_t>{mail->processIdentifier()});
    EXPECT_EQ(reports[1].pids, std::vector<pid_t>{tool->processIdentifier()});
    EXPECT_FALSE(reports[2].pids.has_value());
    for (const auto& r : reports) EXPECT_TRUE(r.onMainThread);
    EXPECT_EQ(observer->timer(), nullptr);
}

TEST_F(WorkspaceObserverTest, ARunningApplicationThatRespondsIsReportedWhileTheHandlerIsSet) {
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    desktop().launch(appSpec("Notes", "com.example.notes"));
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    setHandler(*observer);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].duringAssignment);
    EXPECT_EQ(reports[0].pids, std::vector<pid_t>{mail->processIdentifier()});
    ASSERT_NE(observer->timer(), nullptr);
    runUntil(1.5);
    EXPECT_EQ(observer->timer(), nullptr);  // the next tick dropped the probe and stopped
    EXPECT_TRUE(observer->checkingWindows().empty());
    runUntil(5);
    EXPECT_EQ(reports.size(), 1u);
    // The probe's throw-away observer is gone.
    EXPECT_EQ(desktop().observerCount(mail->processIdentifier()), 0);
}

TEST_F(WorkspaceObserverTest, ProbesRunOnceASecondUntilTheApplicationResponds) {
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    setHandler(*observer);
    runUntil(0.5);
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    mail->setUnresponsiveUntil(start + 3.2);  // ticks at 1.5 and 2.5 fail, 3.5 succeeds
    runUntil(0.6);
    ASSERT_EQ(observer->checkingWindows().size(), 1u);
    EXPECT_TRUE(reports.empty());  // no report from the notice itself
    runUntil(10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].time, 3.5, 1e-9);
    EXPECT_TRUE(reports[0].onMainThread);
    EXPECT_EQ(reports[0].pids, std::vector<pid_t>{mail->processIdentifier()});
    EXPECT_EQ(observer->timer(), nullptr);
}

TEST_F(WorkspaceObserverTest, AProbeThatNeverSucceedsRunsSixtyOneTimes) {
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    mail->setUnresponsiveUntil(1e9);
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    setHandler(*observer);  // the first probe runs at once
    auto attempts = [&] {
        auto probes = observer->checkingWindows();
        return probes.empty() ? -1 : probes[0].timerAttempts;
    };
    EXPECT_EQ(attempts(), 1);
    runUntil(59.5);
    EXPECT_EQ(attempts(), 60);
    runUntil(60.5);
    EXPECT_EQ(attempts(), 61);
    EXPECT_NE(observer->timer(), nullptr);
    runUntil(61.5);
    EXPECT_EQ(attempts(), -1);
    EXPECT_EQ(observer->timer(), nullptr);
    runUntil(70);
    EXPECT_TRUE(reports.empty());
    // Failed probes leave no observer behind.
    EXPECT_EQ(desktop().observerCount(mail->processIdentifier()), 0);
}

TEST_F(WorkspaceObserverTest, AFailedRegistrationFailsTheProbeAndLeavesNoObserver) {
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    desktop().addNotificationFailure({"AXWindowCreated", ax::kAXErrorCannotComplete, {1, 2}, 0});
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    setHandler(*observer);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(desktop().observerCount(mail->processIdentifier()), 0);
    runUntil(3);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NEAR(reports[0].time, 2.0, 1e-9);
    EXPECT_EQ(desktop().notificationAttempts(mail->processIdentifier(), "AXWindowCreated"), 3);
    EXPECT_EQ(desktop().observerCount(mail->processIdentifier()), 0);
}

TEST_F(WorkspaceObserverTest, FilteredLaunchesAreProbedOncePerIdentifier) {
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    setHandler(*observer);
    auto first = desktop().launch(appSpec("Mail", "com.example.mail"));
    auto second = desktop().launch(appSpec("Mail again", "com.example.mail"));
    desktop().launch(appSpec("Notes", "com.example.notes"));
    desktop().launch(appSpec("Tool", std::nullopt));
    runUntil(0.5);
    EXPECT_EQ(observer->checkingWindows().size(), 1u);
    runUntil(5);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].pids, std::vector<pid_t>{first->processIdentifier()});

    // Terminations of any application are reported, without a list.
    desktop().terminate(second);
    runUntil(6);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].pids.has_value());
}

TEST_F(WorkspaceObserverTest, WithoutAHandlerProbesStillRunAndNothingIsReported) {
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    mail->setUnresponsiveUntil(1e9);
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    observer->setObservationHandler(nullptr);
    ASSERT_EQ(observer->checkingWindows().size(), 1u);
    EXPECT_EQ(observer->checkingWindows()[0].timerAttempts, 1);
    runUntil(3.5);
    EXPECT_EQ(observer->checkingWindows()[0].timerAttempts, 4);
    desktop().terminate(mail);
    runUntil(4);
    EXPECT_TRUE(reports.empty());
}

TEST_F(WorkspaceObserverTest, NoticesOfAnotherObservationAreIgnored) {
    auto observer = QYWorkspaceObserver::create();
    setHandler(*observer);
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    runUntil(0.5);
    ASSERT_EQ(reports.size(), 1u);
    QYWorkspaceObserver::KeyValueChange launch{QYWorkspaceObserver::ApplicationList{mail}, std::nullopt};
    int otherContext = 0;
    observer->observeValue("runningApplications", nullptr, launch, &otherContext);
    observer->observeValue("runningApplications", nullptr, launch, nullptr);
    observer->observeValue("runningApplications", nullptr, {}, observer->observationContext());
    EXPECT_EQ(reports.size(), 1u);
    observer->observeValue("runningApplications", nullptr, launch, observer->observationContext());
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(WorkspaceObserverTest, DroppingAFilteredObserverStopsItsTimerAndObservationAtOnce) {
    auto mail = desktop().launch(appSpec("Mail", "com.example.mail"));
    mail->setUnresponsiveUntil(1e9);
    auto observer = QYWorkspaceObserver::create(std::vector<std::string>{"com.example.mail"});
    setHandler(*observer);
    auto timer = observer->timer();
    ASSERT_NE(timer, nullptr);
    std::weak_ptr<QYWorkspaceObserver> weak = observer;
    observer.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(timer->isValid());
    int requests = mail->accessibilityRequestCount();
    desktop().launch(appSpec("Notes", "com.example.notes"));
    desktop().terminate(mail);
    runUntil(5);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(mail->accessibilityRequestCount(), requests);
}
