// Showing an element: the launch, the process and window polls, document
// openings and the reveal step, on the virtual clock.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "platform/foundation/OperationQueue.h"
#include "support/CaseName.h"

namespace {

using platform::Rect;

class QYShowElementTest : public qytest::EngineTest {};

struct LaunchCase {
    const char* name;
    bool running;        // already running, its pid in the record
    double launchDelay;  // joins the running list this long after a launch
    bool windows;        // opens a window when it starts
    int launches;        // workspace launches made
    double elapsed;
    bool gotPid;
};

class QYShowElementLaunchTest : public QYShowElementTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(QYShowElementLaunchTest, pollsForThePidAndTheMainWindow) {
    const LaunchCase& c = GetParam();
    auto s = spec("App", "org.example.app");
    s.launchDelay = c.launchDelay;
    if (c.windows) {
        s.windows.push_back(window("Main", Rect{0, 0, 400, 300}));
        s.windows.push_back(window("Docked", Rect{9, 9, 400, 300}, true));
    }
    desktop().installApplication(s);
    QYApplicationModelRef app = c.running ? record(desktop().launch(s)) : record(s);
    desktop().clearJournal();
    const double start = platform::Clock::now();
    manager().showElement(app, {}, false);
    EXPECT_NEAR(platform::Clock::now() - start, c.elapsed, 1e-9);
    auto launches = entries("launch");
    ASSERT_EQ(launches.size(), static_cast<std::size_t>(c.launches));
    EXPECT_EQ(app->pid().has_value(), c.gotPid);
    if (c.launches == 3) {
        EXPECT_NEAR(launches[1].time - start, 0.05 + 23 * 0.1, 1e-9);
        EXPECT_NEAR(launches[2].time - start, 0.05 + 24 * 0.1, 1e-9);
    }
    if (c.gotPid && c.windows) {
        auto sim = desktop().application(*app->pid());
        ASSERT_TRUE(sim);
        for (const auto& w : sim->windows()) EXPECT_FALSE(w->isMinimized()) << w->title() << " was not revealed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Applications, QYShowElementLaunchTest,
    ::testing::Values(
        // One launch, the 50 ms pause, one main-window poll.
        LaunchCase{"RunningWithAMainWindow", true, 0, true, 1, 0.05, true},
        // 25 main-window polls of 100 ms; launched again in polls 23 and 24.
        LaunchCase{"NeverShowsAWindow", true, 0, false, 3, 0.05 + 25 * 0.1, true},
        // The pid turns up in the third 500 ms poll.
        LaunchCase{"LatePid", false, 1.2, true, 1, 0.05 + 3 * 0.5, true},
        // 24 polls of 500 ms, then nothing more.
        LaunchCase{"NoPidEver", false, 100, true, 1, 0.05 + 24 * 0.5, false}),
    qytest::CaseName());

TEST_F(QYShowElementTest, aRefusedLaunchSaysErrorAndWaitsForNothing) {
    auto s = spec("Refused", "org.example.refused");
    s.launchFails = true;
    desktop().installApplication(s);
    auto app = record(s);
    testing::internal::CaptureStdout();
    const double start = platform::Clock::now();
    manager().showElement(app, {}, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"error\"\n");
    EXPECT_DOUBLE_EQ(platform::Clock::now() - start, 0.0);
    auto launches = entries("launch");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(launches[0].result, platform::ax::kAXErrorSuccess);
    EXPECT_FALSE(app->pid().has_value());
}

TEST_F(QYShowElementTest, aRefusedRelaunchSaysErrorAndEndsTheMainWindowWait) {
    // Running without a window, it quits after 1 s and cannot be started
    // again: the launch of main-window poll 23 is refused.
    auto s = spec("Quitter", "org.example.quitter");
    s.launchFails = true;
    desktop().installApplication(s);
    auto sim = desktop().launch(s);
    auto app = record(sim);
    platform::OperationQueue quitter("quitter");
    quitter.addOperation([&] {
        platform::sleepFor(1.0);
        desktop().terminate(sim);
    });
    desktop().clearJournal();
    testing::internal::CaptureStdout();
    const double start = platform::Clock::now();
    manager().showElement(app, {}, false);
    const double elapsed = platform::Clock::now() - start;
    quitter.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"error\"\n");
    // Polls 0 to 22 pause 100 ms each; poll 23's refused launch ends the wait.
    EXPECT_NEAR(elapsed, 0.05 + 23 * 0.1, 1e-9);
    auto launches = entries("launch");
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].result, platform::ax::kAXErrorSuccess);
    EXPECT_NEAR(launches[0].time, start, 1e-9);
    EXPECT_NE(launches[1].result, platform::ax::kAXErrorSuccess);
    EXPECT_NEAR(launches[1].time - start, 0.05 + 23 * 0.1, 1e-9);
}

// Without window control (the window manager went away mid-switch) the
// application is still launched and its documents still opened, at once:
// no window is waited for or revealed.
TEST_F(QYShowElementTest, withoutTrustTheApplicationIsLaunchedAndItsDocumentsOpenedWithoutWaiting) {
    auto editor = spec("Editor", "org.example.editor");
    editor.windows.push_back(window("Main", Rect{0, 0, 400, 300}));
    desktop().installApplication(editor);
    auto launched = record(editor);
    auto running = record(desktop().launch(spec("Viewer", "org.example.viewer")));
    desktop().setTrusted(false);
    desktop().clearJournal();
    scripts->setRule([](const std::string&) { return false; });  // the open script fails: the open tool opens
    const double start = platform::Clock::now();
    manager().showElement(launched, {}, false);
    manager().showElement(running, {document("/tmp/a.txt"), document("/tmp/b.txt")}, false);
    EXPECT_DOUBLE_EQ(platform::Clock::now() - start, 0.0) << "something was waited for";
    ASSERT_EQ(entries("launch").size(), 1u);
    EXPECT_EQ(scripts->scripts().size(), 2u);
    auto calls = runner->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{"-b", "org.example.viewer", "/tmp/a.txt"}));
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"-b", "org.example.viewer", "/tmp/b.txt"}));
    EXPECT_TRUE(entries("setAttributeValue").empty()) << "a window was revealed";
    EXPECT_EQ(desktop().trustPromptRequests(), 2);
}

struct OpeningCase {
    const char* name;
    const char* bundleId;
    std::optional<bool> scriptAnswer;  // none: the script fails
    bool scriptRuns;
    bool openTool;
};

class QYShowElementOpeningTest : public QYShowElementTest, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(QYShowElementOpeningTest, documentsAreOpenedByTheirApplicationsRules) {
    const OpeningCase& c = GetParam();
    auto sim = desktop().launch(spec("App", c.bundleId));
    // The document's window exists already, so nothing is waited for.
    auto window = sim->addWindow("Folder A", Rect{0, 0, 300, 300});
    auto doc = document("/home/u/Folder A");
    doc->setAxWindow(UIElement::create(window->element()));
    scripts->setRule([&](const std::string&) { return c.scriptAnswer; });
    manager().showElement(record(sim), {doc}, false);
    EXPECT_EQ(scripts->scripts().size(), c.scriptRuns ? 1u : 0u);
    auto calls = runner->calls();
    ASSERT_EQ(calls.size(), c.openTool ? 1u : 0u);
    if (c.openTool) {
        EXPECT_EQ(calls.back().arguments, (std::vector<std::string>{"-b", c.bundleId, "/home/u/Folder A"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Applications, QYShowElementOpeningTest,
    ::testing::Values(OpeningCase{"FileManager", "com.apple.finder", true, false, true},
                      OpeningCase{"FileManagerInCapitals", "COM.Apple.Finder", true, false, true},
                      OpeningCase{"TerminalFindsTheWindow", "com.googlecode.iterm2", true, true, false},
                      OpeningCase{"TerminalInCapitalsFindsNone", "com.googlecode.iTerm2", false, true, true},
                      OpeningCase{"EditorScriptOpens", "org.example.editor", true, true, false},
                      OpeningCase{"EditorScriptFails", "org.example.editor", std::nullopt, true, true}),
    qytest::CaseName());

TEST_F(QYShowElementTest, eachNewDocumentTakesTheNextFrontWindow) {
    auto s = spec("Editor", "org.example.editor");
    s.documentDelay = 0.3;
    auto sim = desktop().launch(s);
    auto a = document("/home/u/a.txt");
    auto b = document("/home/u/b.txt");
    const double start = platform::Clock::now();
    manager().showElement(record(sim), {a, b}, false);  // scripts fail: the open tool opens them
    ASSERT_TRUE(a->axWindow());
    ASSERT_TRUE(b->axWindow());
    EXPECT_TRUE(shows(a->axWindow(), sim->window("a.txt")));
    EXPECT_TRUE(shows(b->axWindow(), sim->window("b.txt")));
    // Each: 50 ms, then 100 ms polls; the window is up 300 ms after the
    // opening and found by the poll at 350 ms.
    EXPECT_NEAR(platform::Clock::now() - start, 2 * (0.05 + 0.3), 1e-9);
}

TEST_F(QYShowElementTest, aStillOpenWindowIsNotWaitedForAndIsRevealed) {
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    auto notesWindow = sim->addWindow(window("notes.txt", Rect{0, 0, 300, 300}, true));
    auto other = sim->addWindow(window("plan.txt", Rect{9, 9, 300, 300}, true));
    auto known = document("/home/u/notes.txt");
    known->setAxWindow(UIElement::create(notesWindow->element()));
    // Matched by its title in the reveal step; its opening is refused by the
    // tool, so it is not waited for either.
    auto byTitle = document("/home/u/plan.txt");
    runner->setOutput(std::string("refused\n"));
    scripts->setRule([](const std::string& source) {
        return std::optional<bool>(source.find("notes.txt") != std::string::npos);
    });
    const double start = platform::Clock::now();
    manager().showElement(record(sim), {known, byTitle}, false);
    EXPECT_EQ(scripts->scripts().size(), 2u);
    EXPECT_EQ(runner->calls().size(), 1u);
    EXPECT_FALSE(byTitle->axWindow());
    EXPECT_DOUBLE_EQ(platform::Clock::now() - start, 0.0);
    EXPECT_FALSE(notesWindow->isMinimized());
    EXPECT_FALSE(other->isMinimized());
    EXPECT_TRUE(shows(known->axWindow(), notesWindow));
}

TEST_F(QYShowElementTest, aWindowWhoseTitleCannotBeReadSaysErrorAndIsNotRevealed) {
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    auto plan = sim->addWindow(window("plan.txt", Rect{0, 0, 300, 300}, true));
    auto broken = sim->addWindow(window("plan.txt", Rect{9, 9, 300, 300}, true));
    desktop().setAnswer(broken->element(), "AXTitle",
                        platform::sim::ScriptedAnswer::ofError(platform::ax::kAXErrorCannotComplete));
    runner->setOutput(std::string("refused\n"));  // not opened, so not waited for
    testing::internal::CaptureStdout();
    manager().showElement(record(sim), {document("/home/u/plan.txt")}, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"error\"\n");
    EXPECT_FALSE(plan->isMinimized());
    EXPECT_TRUE(broken->isMinimized());
}

struct NeverUpCase {
    const char* name;
    bool mainWindowTitleReads;
    const char* output;
};

class QYShowElementNeverUpTest : public QYShowElementTest, public ::testing::WithParamInterface<NeverUpCase> {};

// The opening of the second document brings up no window: the frontmost one
// stays the first document's, so all 50 polls fail; the main window is then
// taken when it reads without an error, and the document keeps what it had
// otherwise.
TEST_P(QYShowElementNeverUpTest, afterFiftyPollsTheMainWindowIsTaken) {
    const NeverUpCase& c = GetParam();
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    auto known = sim->addWindow("notes.txt", Rect{0, 0, 300, 300});
    if (!c.mainWindowTitleReads)
        desktop().setAnswer(known->element(), "AXTitle",
                            platform::sim::ScriptedAnswer::ofError(platform::ax::kAXErrorCannotComplete));
    auto notes = document("/home/u/notes.txt");
    notes->setAxWindow(UIElement::create(known->element()));
    auto closed = sim->addWindow("plan.txt", Rect{9, 9, 300, 300});
    closed->close();
    auto plan = document("/home/u/plan.txt");
    const UIElementRef stale = UIElement::create(closed->element());
    plan->setAxWindow(stale);
    runner->setOutput(std::string());  // the tool opens nothing and says nothing
    testing::internal::CaptureStdout();
    const double start = platform::Clock::now();
    manager().showElement(record(sim), {notes, plan}, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_NEAR(platform::Clock::now() - start, 0.05 + 50 * 0.1, 1e-9);
    ASSERT_EQ(runner->calls().size(), 2u);
    EXPECT_TRUE(shows(notes->axWindow(), known));
    if (c.mainWindowTitleReads) {
        EXPECT_TRUE(shows(plan->axWindow(), known));
    } else {
        EXPECT_EQ(plan->axWindow(), stale);
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindows, QYShowElementNeverUpTest,
    ::testing::Values(NeverUpCase{"Readable", true, ""},
                      // The reveal step reads the title once more and says so.
                      NeverUpCase{"TitleCannotBeRead", false, "\"error\"\n"}),
    qytest::CaseName());

TEST_F(QYShowElementTest, aDocumentApplicationWithoutPidGivesUpAfter49Polls) {
    auto s = spec("Slow", "org.example.slow");
    s.launchDelay = 1000;
    desktop().installApplication(s);
    auto app = record(s);
    scripts->setRule([](const std::string&) { return std::optional<bool>(true); });
    testing::internal::CaptureStdout();
    const double start = platform::Clock::now();
    manager().showElement(app, {document("/tmp/a.txt"), document("/tmp/b.txt")}, false);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(platform::Clock::now() - start, 0.05 + 49 * 0.5, 1e-9);
    EXPECT_EQ(scripts->scripts().size(), 1u) << "the second document must not be opened";
    std::size_t lines = 0;
    for (std::size_t p = out.find(" str value "); p != std::string::npos; p = out.find(" str value ", p + 1)) ++lines;
    EXPECT_EQ(lines, 49u);
    EXPECT_NE(out.find("org.example.slow"), std::string::npos);
}

TEST_F(QYShowElementTest, browserTabsGoToTheTabRestoreWithoutWaiting) {
    auto sim = desktop().launch(spec("Browser", "com.apple.Safari"));
    auto tab = document("https://example.org/", Rect{0, 0, 800, 600});
    tab->setIsTab(true);
    manager().showElement(record(sim), {tab, document("/tmp/x.html")}, true);
    platform::RunLoop::main().runFor(1);
    EXPECT_TRUE(scripts->scripts().empty()) << "skipped tabs must not be restored";
    const double before = platform::Clock::now();
    manager().showElement(record(sim), {tab}, false);
    EXPECT_DOUBLE_EQ(platform::Clock::now() - before, 0.0);
    platform::RunLoop::main().runFor(1);
    EXPECT_FALSE(scripts->scripts().empty()) << "the tab restore did not run on the main queue";
    EXPECT_TRUE(runner->calls().empty());
}

}  // namespace
