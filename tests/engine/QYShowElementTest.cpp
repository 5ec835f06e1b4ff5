// Showing an element: the launch, the process and window polls, document
// openings and the reveal step, on the virtual clock.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"

namespace {

using platform::Rect;

class QYShowElementTest : public qytest::EngineTest {};

TEST_F(QYShowElementTest, launchPathPollsForThePidAndTheMainWindow) {
    struct Case {
        const char* name;
        bool running;         // already running, its pid in the record
        double launchDelay;   // joins the running list this long after a launch
        bool windows;         // opens a window when it starts
        int launches;         // workspace launches made
        double elapsed;
        bool gotPid;
    } cases[] = {
        // One launch, the 50 ms pause, one main-window poll.
        {"running with a main window", true, 0, true, 1, 0.05, true},
        // 25 main-window polls of 100 ms; launched again in polls 23 and 24.
        {"never shows a window", true, 0, false, 3, 0.05 + 25 * 0.1, true},
        // The pid turns up in the third 500 ms poll.
        {"late pid", false, 1.2, true, 1, 0.05 + 3 * 0.5, true},
        // 24 polls of 500 ms, then nothing more.
        {"no pid ever", false, 100, true, 1, 0.05 + 24 * 0.5, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        auto s = spec("App" + std::to_string(n), "org.example.app" + std::to_string(n));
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
        EXPECT_EQ(entries("launch").size(), static_cast<std::size_t>(c.launches));
        EXPECT_EQ(app->pid().has_value(), c.gotPid);
        if (c.launches == 3) {
            auto l = entries("launch");
            EXPECT_NEAR(l[1].time - start, 0.05 + 23 * 0.1, 1e-9);
            EXPECT_NEAR(l[2].time - start, 0.05 + 24 * 0.1, 1e-9);
        }
        if (c.gotPid && c.windows) {
            auto sim = desktop().application(*app->pid());
            ASSERT_TRUE(sim);
            for (const auto& w : sim->windows()) EXPECT_FALSE(w->isMinimized()) << w->title() << " was not revealed";
        }
    }
}

TEST_F(QYShowElementTest, withoutTrustNothingHappens) {
    desktop().setTrusted(false);
    auto app = record(desktop().launch(spec("Editor", "org.example.editor")));
    desktop().clearJournal();
    manager().showElement(app, {document("/tmp/a.txt")}, false);
    manager().showElement(app, {}, false);
    EXPECT_TRUE(desktop().journal().empty());
    EXPECT_TRUE(scripts->scripts().empty());
    EXPECT_TRUE(runner->calls().empty());
    EXPECT_EQ(desktop().trustPromptRequests(), 2);
}

TEST_F(QYShowElementTest, documentsAreOpenedByTheirApplicationsRules) {
    struct Case {
        const char* bundleId;
        std::optional<bool> scriptAnswer;  // none: the script fails
        bool scriptRuns;
        bool openTool;
    } cases[] = {
        {"com.apple.finder", true, false, true},
        {"COM.Apple.Finder", true, false, true},
        {"com.googlecode.iterm2", true, true, false},
        {"com.googlecode.iTerm2", false, true, true},
        {"org.example.editor", true, true, false},
        {"org.example.editor", std::nullopt, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.bundleId) + (c.scriptAnswer ? (*c.scriptAnswer ? " true" : " false") : " fails"));
        desktop().reset();
        desktop().install();
        desktop().setScriptHost([s = scripts](const std::string& source) { return s->answer(source); });
        auto sim = desktop().launch(spec("App", c.bundleId));
        // The document's window exists already, so nothing is waited for.
        auto window = sim->addWindow("Folder A", Rect{0, 0, 300, 300});
        auto doc = document("/home/u/Folder A");
        doc->setAxWindow(UIElement::create(window->element()));
        scripts->setRule([&](const std::string&) { return c.scriptAnswer; });
        const std::size_t scriptsBefore = scripts->scripts().size();
        const std::size_t callsBefore = runner->calls().size();
        manager().showElement(record(sim), {doc}, false);
        EXPECT_EQ(scripts->scripts().size() - scriptsBefore, c.scriptRuns ? 1u : 0u);
        auto calls = runner->calls();
        ASSERT_EQ(calls.size() - callsBefore, c.openTool ? 1u : 0u);
        if (c.openTool) {
            EXPECT_EQ(calls.back().arguments, (std::vector<std::string>{"-b", c.bundleId, "/home/u/Folder A"}));
        }
    }
}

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
    // Each: 50 ms, then 100 ms polls until the window is up 300 ms later.
    EXPECT_NEAR(platform::Clock::now() - start, 2 * (0.05 + 0.3), 0.1 + 1e-9);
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
