// Group switches on the switch queue, the application switch, the group
// quit scripts and the main-window capture.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/QYConcurrentOperation.h"
#include "platform/foundation/NotificationCenter.h"
#include "store/QYDataManager.h"
#include "support/CaseName.h"

namespace {

using platform::Rect;

// Runs group and application switches, quit scripts and window captures against a simulated
// desktop and judges them mainly by what reached its journal, the script recorder and the usage
// log. The fixture builds groups of running applications and turns journal entries into positions,
// so that a test can say that one step came after another. A typical test builds its group, clears
// the journal, starts the switch, drains the queue and then compares positions. Parameterised
// fixtures derived from it cover late launches, application switches and captures. The tests at
// the end drive QYConcurrentOperation directly, without the desktop.
class QYApplicationsManagerTest : public qytest::EngineTest {
protected:
    // A group of running applications, one window each.
    QYGroupModelRef groupOf(const std::vector<std::string>& names) {
        auto g = std::make_shared<QYGroupModel>();
        QYGroupElementModelList elements;
        int i = 0;
        for (const std::string& name : names) {
            auto sim = desktop().launch(spec(name, "org.example." + name));
            sim->addWindow(name + " window", Rect{0, 0, 100, 100});
            // The counter goes up before use, so the target frames start at x = 10, 20, 30. They
            // differ from the 0, 0, 100, 100 the windows open with, which gives the layout
            // something to write.
            elements.push_back(element(record(sim), Rect{10.0 * ++i, 20, 500, 400}));
        }
        g->setElements(elements);
        return g;
    }
    // Where in the journal each application was first launched and last framed.
    std::ptrdiff_t firstLaunch(const std::string& name) { return firstIndex("launch", name); }
    // Finds writes by window title, so it only works for windows called "<name> window". The
    // result is -1 when there was no write; otherwise it is a journal position that can be
    // compared with firstLaunch.
    std::ptrdiff_t lastFrameWrite(const std::string& name) {
        return lastIndex("setAttributeValue", name + " window");
    }
    // Gives the clock time of the first launch entry for that name, not its position, and -1 when
    // there is none.
    double launchTime(const std::string& name) {
        for (const auto& e : desktop().journal("launch"))
            if (e.target == name) return e.time;
        return -1;
    }
};

TEST_F(QYApplicationsManagerTest, elementsAreShownOneAfterAnotherInElementOrder) {
    auto g = groupOf({"Alpha", "Beta", "Gamma"});
    int refreshed = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, QYDataManager::Notifications::groupsDataRefreshed, nullptr,
        [&](const platform::Notification&) { ++refreshed; });
    // Building the group has already launched its applications on the desktop. Clearing here makes
    // the positions below speak of the switch alone.
    desktop().clearJournal();
    manager().showGroup(g);
    // Removed as soon as showGroup returns and before the queue is drained. The count of one
    // therefore means that the notice arrives during the call itself, not when the switch ends.
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(refreshed, 1);
    // The last group and its selection date are also checked before the drain: both are set when
    // the switch is requested, not once its elements are shown.
    EXPECT_EQ(manager().lastGroupShown(), g);
    EXPECT_TRUE(g->selectedDate().has_value());
    ASSERT_TRUE(drain());
    std::vector<std::string> names = {"Alpha", "Beta", "Gamma"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_GE(firstLaunch(names[i]), 0) << names[i];
        EXPECT_GE(lastFrameWrite(names[i]), 0) << names[i] << " was not laid out";
        if (i > 0) {
            // Strictly serial order: Beta may be launched only after the last write to Alpha's
            // window, and Gamma only after the last write to Beta's.
            EXPECT_GT(firstLaunch(names[i]), lastFrameWrite(names[i - 1]));
        }
    }
    auto events = usage->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Group Switched");
    EXPECT_FALSE(events[0].attributes.has_value());
}

// The window manager goes away while the fourth of ten applications starts:
// the switch still launches every one of them, once each, and ends; the
// windows of those that start without window control are not arranged.
TEST_F(QYApplicationsManagerTest, aSwitchThatLosesWindowControlStillLaunchesEveryApplication) {
    auto g = std::make_shared<QYGroupModel>();
    QYGroupElementModelList elements;
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("App" + std::to_string(i));
        auto s = spec(names.back(), "org.example.app" + std::to_string(i));
        s.windows.push_back(window(names.back() + " window", Rect{0, 0, 100, 100}));
        // Installed but not launched, unlike the applications of groupOf, so each of the ten has
        // to be started by the switch itself.
        desktop().installApplication(s);
        elements.push_back(element(record(s), Rect{10.0 * i, 20, 500, 400}));
    }
    g->setElements(elements);
    desktop().clearJournal();
    // This local hides the fixture's manager() for the rest of the test, which is why the switch
    // below goes through QYApplicationsManager::shared().
    platform::OperationQueue manager("the window manager");
    // Runs beside the switch and polls the cleared journal until it holds four launches, App0 to
    // App3, before window control is withdrawn.
    manager.addOperation([&] {
        while (desktop().journal("launch").size() < 4) platform::sleepFor(0.01);
        desktop().setTrusted(false);
    });
    QYApplicationsManager::shared().showGroup(g);
    ASSERT_TRUE(drain()) << "the switch did not end";
    manager.waitUntilAllOperationsAreFinished();
    for (const std::string& name : names) {
        std::size_t launches = 0;
        // The comparison adds 1 for a match and 0 otherwise, so the sum is the number of launches
        // of this application.
        for (const auto& e : desktop().journal("launch")) launches += e.target == name;
        EXPECT_EQ(launches, 1u) << name << " was launched " << launches << " times";
    }
    // Starts at App4, the first one launched after control was withdrawn. App3 is not checked
    // either way, because the withdrawal can fall before or after its layout.
    for (std::size_t i = 4; i < names.size(); ++i)
        EXPECT_EQ(lastFrameWrite(names[i]), -1) << names[i] << " was arranged without window control";
}

TEST_F(QYApplicationsManagerTest, anEmptyGroupAndAnElementWithoutApplication) {
    auto empty = std::make_shared<QYGroupModel>();
    manager().showGroup(empty);
    // Nothing is queued for a group without elements, yet the group still becomes the last one
    // shown and gets its date.
    EXPECT_EQ(manager().operationQueue().operationCount(), 0u);
    EXPECT_EQ(manager().lastGroupShown(), empty);
    EXPECT_TRUE(empty->selectedDate().has_value());

    auto g = groupOf({"After"});
    auto elements = g->elements();
    // The element without an application goes in front, so "After" is laid out only if the queue
    // gets past it.
    elements.insert(elements.begin(), element(nullptr));
    g->setElements(elements);
    manager().showGroup(g);
    ASSERT_TRUE(drain());
    EXPECT_GE(lastFrameWrite("After"), 0);
    // One event for each showGroup call: the empty group counts as a switch too.
    EXPECT_EQ(usage->events().size(), 2u);
}

TEST_F(QYApplicationsManagerTest, theGroupIsKeptWhenItsHolderReloadsOnTheNotification) {
    // The group switcher hands over an entry of its list and rebuilds that
    // list on "QYDataManager:GroupsDataRefreshed", while the switch is still
    // under way: the switch must go on with the group it was given.
    std::vector<QYGroupModelRef> tiles{groupOf({"Kept"})};
    const QYGroupModelRef chosen = tiles.front();
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        nullptr, QYDataManager::Notifications::groupsDataRefreshed, nullptr,
        [&](const platform::Notification&) { tiles.assign({std::make_shared<QYGroupModel>()}); });
    desktop().clearJournal();
    // Passes the list entry itself, not the copy in `chosen`. The observer overwrites that entry
    // during the call, so a switch holding on to the entry alone would end up with the empty
    // replacement group.
    manager().showGroup(tiles.front());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(manager().lastGroupShown(), chosen);
    ASSERT_TRUE(drain());
    EXPECT_GE(lastFrameWrite("Kept"), 0) << "the chosen group's element was not shown";
}

TEST_F(QYApplicationsManagerTest, aNewSwitchCancelsTheElementsStillQueued) {
    auto first = groupOf({"One", "Two", "Three"});
    auto second = groupOf({"Four", "Five"});
    // "One" answers no accessibility request for its first second, so its
    // show step is still polling for windows when the second switch comes.
    auto one = desktop().applicationWithBundleId("org.example.One");
    ASSERT_TRUE(one);
    one->setUnresponsiveUntil(platform::Clock::now() + 1.0);
    desktop().clearJournal();
    manager().showGroup(first);
    // Switch again while the first element is being shown.
    platform::RunLoop::main().runFor(0.25);
    // These two checks establish the starting point: after 0.25 s of the unresponsive second,
    // "One" has been launched but not laid out. Otherwise the second switch would not meet a
    // running element.
    ASSERT_GE(firstLaunch("One"), 0);
    ASSERT_LT(lastFrameWrite("One"), 0);
    manager().showGroup(second);
    ASSERT_TRUE(drain());
    // The expected journal order is One launched, One framed, Four launched, Four framed, Five
    // launched. Cancelling drops what is still waiting, while the new group waits for the step
    // already running.
    EXPECT_GE(lastFrameWrite("One"), 0) << "the running element must run to its end";
    EXPECT_LT(firstLaunch("Two"), 0);
    EXPECT_LT(firstLaunch("Three"), 0);
    EXPECT_GT(firstLaunch("Four"), lastFrameWrite("One"));
    EXPECT_GT(firstLaunch("Five"), lastFrameWrite("Four"));
    EXPECT_EQ(manager().lastGroupShown(), second);
}

// launchDelay is in seconds from the launch request until the application is up.
struct LateCase {
    const char* name;
    double launchDelay;
    double nextAfter;  // the next element's show step, from the switch
    bool laidOut;
};

class QYApplicationsManagerLateTest : public QYApplicationsManagerTest,
                                      public ::testing::WithParamInterface<LateCase> {};

TEST_P(QYApplicationsManagerLateTest, aLateApplicationHoldsTheQueueUntilItIsLaidOut) {
    const LateCase& c = GetParam();
    auto s = spec("Late", "org.example.late");
    s.launchDelay = c.launchDelay;
    s.windows.push_back(window("Late window", Rect{0, 0, 100, 100}));
    desktop().installApplication(s);
    auto g = groupOf({"Next"});
    auto elements = g->elements();
    // "Late" goes in front of "Next", which is already running, so the launch time of "Next" shows
    // how long "Late" held the queue.
    elements.insert(elements.begin(), element(record(s), Rect{70, 80, 300, 200}));
    g->setElements(elements);
    desktop().clearJournal();
    const double start = platform::Clock::now();
    manager().showGroup(g);
    ASSERT_TRUE(drain());
    // The tolerance is tiny because the simulated clock moves in exact steps: "Next" is due 16 s
    // after the switch in the first case and 72.05 s after it in the second.
    EXPECT_NEAR(launchTime("Next") - start, c.nextAfter, 1e-9);
    EXPECT_EQ(lastFrameWrite("Late") >= 0, c.laidOut);
    if (c.laidOut) {
        EXPECT_LT(lastFrameWrite("Late"), firstLaunch("Next"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Launches, QYApplicationsManagerLateTest,
    ::testing::Values(
        // Past the show step's 12.05 s of pid polls; up at 15 s, found by the
        // layout operation's next probe at 16 s and laid out at once.
        LateCase{"UpAfterTheShowStep", 15, 16, true},
        // Never up: 12.05 s of polls, then the layout operation's 60 s limit.
        LateCase{"NeverUp", 10000, 12.05 + 60, false}),
    qytest::CaseName());

// An answer of true means that the script brought the document forward, false that it did not find
// it, and no value that the script failed. An empty list means that no document script is expected
// at all.
struct SwitchCase {
    const char* name;
    std::string bundleId;
    std::size_t documents;
    std::vector<std::optional<bool>> answers;  // per document script
    bool shows;
};

class QYApplicationSwitchTest : public QYApplicationsManagerTest,
                                public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(QYApplicationSwitchTest, fallsBackToShowingTheElement) {
    const SwitchCase& c = GetParam();
    auto sim = desktop().launch(spec("App", c.bundleId));
    sim->addWindow("w", Rect{0, 0, 100, 100});
    QYApplicationDocumentModelList docs;
    for (std::size_t i = 0; i < c.documents; ++i) docs.push_back(document("/home/u/doc" + std::to_string(i)));
    auto e = element(record(sim), std::nullopt, docs);
    std::size_t asked = 0;
    // Hands out the listed answers in order and then reports failure without counting. `asked`
    // therefore cannot exceed the list; further scripts show up only in the recorder's size, which
    // is used below.
    scripts->setRule(
        [&](const std::string&) { return asked < c.answers.size() ? c.answers[asked++] : std::optional<bool>(); });
    desktop().clearJournal();
    manager().showApplication(e);
    EXPECT_EQ(asked, c.answers.size()) << "every document's script runs";
    // Showing the element can leave its trace in three places: a launch in the journal, a call to
    // the command runner, or a script beyond those for the documents.
    const bool showed = !entries("launch").empty() || !runner->calls().empty() ||
                        scripts->scripts().size() > c.answers.size();
    EXPECT_EQ(showed, c.shows);
    EXPECT_TRUE(e->selectedDate().has_value());
    auto events = usage->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "Application Switched");
}

// Only the case where every document script answers true avoids the fallback. One failure among
// two, a false, or no document scripts at all each lead to showing the element. The file manager's
// identifier is in capitals because it has to be recognised regardless of case.
INSTANTIATE_TEST_SUITE_P(
    Elements, QYApplicationSwitchTest,
    ::testing::Values(SwitchCase{"EveryDocumentBroughtForward", "org.example.editor", 2, {true, true}, false},
                      SwitchCase{"SecondScriptFails", "org.example.editor", 2, {true, std::nullopt}, true},
                      SwitchCase{"TerminalNotFound", "com.googlecode.iterm2", 1, {false}, true},
                      SwitchCase{"FileManagerFolders", "COM.APPLE.FINDER", 1, {}, true},
                      SwitchCase{"NoDocuments", "org.example.plain", 0, {}, true}),
    qytest::CaseName());

TEST_F(QYApplicationsManagerTest, anApplicationSwitchWithoutApplicationDoesNothing) {
    manager().showApplication(element(nullptr));
    EXPECT_TRUE(usage->events().empty());
    EXPECT_TRUE(desktop().journal().empty());
}

// Five elements give three scripts: the one without an application and the one without an
// identifier are skipped. The file manager is told to close its windows instead of quitting. In
// the last identifier the quote and the backslash are each escaped, so that they stay inside the
// script's string literal.
TEST_F(QYApplicationsManagerTest, quittingAGroupSendsOneScriptPerApplication) {
    auto g = std::make_shared<QYGroupModel>();
    auto app = [](std::optional<std::string> id) {
        return std::make_shared<QYApplicationModel>("x", "", nullptr, std::nullopt, nullptr, id);
    };
    g->setElements({element(app("COM.APPLE.FINDER")), element(nullptr), element(app(std::nullopt)),
                    element(app("org.example.a")), element(app("odd\"id\\x"))});
    manager().terminateGroup(g);
    EXPECT_EQ(scripts->scripts(), (std::vector<std::string>{
                                      "tell application \"Finder\" to close every window",
                                      "tell application id \"org.example.a\"\nquit\nend tell",
                                      "tell application id \"odd\\\"id\\\\x\"\nquit\nend tell",
                                  }));
}

struct CaptureCase {
    const char* name;
    std::string title;
    bool window;
    bool titleReadFails;
    bool captured;  // axWindow present afterwards
    std::string expectedName;
    bool frameStored;
};

class QYCaptureMainWindowTest : public QYApplicationsManagerTest,
                                public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(QYCaptureMainWindowTest, copiesFrameTitleAndWindow) {
    const CaptureCase& c = GetParam();
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    auto app = record(sim);
    platform::sim::SimWindowRef window;
    // Without a window in the case, `window` stays null and the application runs with none to
    // capture.
    if (c.window) {
        window = sim->addWindow(c.title, Rect{100, 200, 800, 600});
        if (c.titleReadFails)
            desktop().setAnswer(window->element(), "AXTitle",
                                platform::sim::ScriptedAnswer::ofError(platform::ax::kAXErrorCannotComplete));
    }
    auto doc = document("/tmp/old");
    doc->setName("old");
    // The document starts with a name and a window element of its own, so the cases can tell a
    // value that was kept from one that was cleared or replaced.
    doc->setAxWindow(UIElement::create(sim->element()));
    testing::internal::CaptureStdout();
    auto out = manager().captureMainWindow(doc, app);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, doc);
    EXPECT_EQ(doc->axWindow() != nullptr, c.captured);
    if (c.captured) {
        EXPECT_TRUE(shows(doc->axWindow(), window));
    }
    EXPECT_EQ(doc->name(), c.expectedName);
    EXPECT_EQ(doc->realPosition().has_value(), c.frameStored);
    if (c.frameStored) {
        EXPECT_EQ(doc->realPosition(), (platform::Point{100, 200}));
        EXPECT_EQ(doc->realSize(), (platform::Size{800, 600}));
    }
    // A failed title read prints the error name on standard output; the other cases must print
    // nothing.
    EXPECT_EQ(printed, c.titleReadFails ? "AXError.CannotComplete\n" : "");
}

// An empty title leaves the old name in place but still captures the window. When the title read
// fails, the frame is already stored, yet the window is cleared and the name kept. Without a main
// window there is no frame, and the old window element is cleared as well.
INSTANTIATE_TEST_SUITE_P(
    Windows, QYCaptureMainWindowTest,
    ::testing::Values(CaptureCase{"Titled", "Report", true, false, true, "Report", true},
                      CaptureCase{"Untitled", "", true, false, true, "old", true},
                      CaptureCase{"NoMainWindow", "", false, false, false, "old", false},
                      CaptureCase{"TitleReadFails", "Report", true, true, false, "old", true}),
    qytest::CaseName());

TEST_F(QYApplicationsManagerTest, captureWithoutPidLeavesTheDocumentAlone) {
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    sim->addWindow("Report", Rect{100, 200, 800, 600});
    auto noPid = record(sim);
    noPid->setPid(std::nullopt);
    auto doc = document("/tmp/keep");
    auto keep = UIElement::create(sim->element());
    doc->setAxWindow(keep);
    // Unlike the case without a main window, a missing pid ends the capture before anything
    // changes: the previous window element stays.
    manager().captureMainWindow(doc, noPid);
    EXPECT_EQ(doc->axWindow(), keep);
    EXPECT_FALSE(doc->realPosition().has_value());
    EXPECT_EQ(doc->name(), "keep");
}

struct RawStateCase {
    const char* name;
    std::string raw;
    std::optional<QYConcurrentOperation::State> state;
};

class QYConcurrentOperationRawState : public ::testing::TestWithParam<RawStateCase> {};

// The text has to match exactly, including case; a key path such as "isReady" is not a raw value
// and gives no state.
TEST_P(QYConcurrentOperationRawState, fromRawValue) {
    EXPECT_EQ(QYConcurrentOperation::stateFromRawValue(GetParam().raw), GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, QYConcurrentOperationRawState,
    ::testing::Values(RawStateCase{"Ready", "Ready", QYConcurrentOperation::State::Ready},
                      RawStateCase{"Executing", "Executing", QYConcurrentOperation::State::Executing},
                      RawStateCase{"Finished", "Finished", QYConcurrentOperation::State::Finished},
                      RawStateCase{"LowerCase", "ready", std::nullopt}, RawStateCase{"Empty", "", std::nullopt},
                      RawStateCase{"KeyPath", "isReady", std::nullopt}),
    qytest::CaseName());

TEST(QYConcurrentOperation, statesAndTheirNotices) {
    using State = QYConcurrentOperation::State;
    EXPECT_EQ(QYConcurrentOperation::keyPath(State::Executing), "isExecuting");

    struct Probe : QYConcurrentOperation {
        int mains = 0;
        // Only counts its calls and never finishes the operation, so the test has to move the
        // state itself.
        void main() override { ++mains; }
    };
    auto op = std::make_shared<Probe>();
    std::vector<std::string> notices;
    op->addKeyObserver([&](platform::Operation&, const std::string& key, bool prior) {
        notices.push_back((prior ? "will " : "did ") + key);
    });
    op->start();
    EXPECT_EQ(op->mains, 1);
    EXPECT_TRUE(op->isReady());
    EXPECT_FALSE(op->isExecuting());
    op->setState(State::Finished);
    // Setting the same state again is deliberate: notices are sent even when nothing changes.
    op->setState(State::Finished);
    // Each change announces the new state's key outside and the old one's inside. The first four
    // notices come from start(), which sets Ready over Ready, so both keys are isReady. Ready to
    // Finished then gives will isFinished, will isReady, did isReady, did isFinished. The repeated
    // Finished gives isFinished in all four places.
    EXPECT_EQ(notices, (std::vector<std::string>{"will isReady", "will isReady", "did isReady", "did isReady",
                                                 "will isFinished", "will isReady", "did isReady", "did isFinished",
                                                 "will isFinished", "will isFinished", "did isFinished",
                                                 "did isFinished"}));
    auto blocked = std::make_shared<Probe>();
    auto dependency = std::make_shared<Probe>();
    blocked->addDependency(dependency);
    // Readiness also depends on the dependencies: one that has not finished is enough to hold the
    // operation back.
    EXPECT_FALSE(blocked->isReady());
    auto cancelled = std::make_shared<Probe>();
    cancelled->cancel();
    // Starting a cancelled operation skips main() but still takes it to Finished.
    cancelled->start();
    EXPECT_EQ(cancelled->mains, 0);
    EXPECT_TRUE(cancelled->isFinished());
}

}  // namespace
