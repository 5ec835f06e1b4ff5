// Frame writes with retries, full screen, the main window and the frame of an
// element without documents, on the virtual clock.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "platform/sim/SimDesktop.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;
using platform::sim::SimDesktop;

std::string pointText(Point p) { return "AXPosition=" + SimDesktop::valueText(Value(platform::AXValue::ofPoint(p))); }
std::string sizeText(Size s) { return "AXSize=" + SimDesktop::valueText(Value(platform::AXValue::ofSize(s))); }
std::string fullScreenText(bool b) { return "AXFullScreen=" + SimDesktop::valueText(Value(b)); }

class QYWindowFramesTest : public qytest::EngineTest {
protected:
    platform::sim::SimWindowRef openWindow(const std::string& title, Rect frame, bool fullScreen = false) {
        if (!app) app = desktop().launch(spec("Editor", "org.example.editor"));
        platform::sim::WindowSpec w;
        w.title = title;
        w.frame = frame;
        w.fullScreen = fullScreen;
        auto window = app->addWindow(w);
        desktop().clearJournal();
        return window;
    }
    platform::sim::SimApplicationRef app;
};

TEST_F(QYWindowFramesTest, frameLoopWritesPositionBeforeSizeAndRetriesEvery100ms) {
    const Point target{300, 200};
    const Size size{640, 480};
    struct Case {
        const char* name;
        Rect initial;
        int failingPositionWrites;
        int attempts;
        int positionWrites;
        int sizeWrites;
        double elapsed;
    } cases[] = {
        {"in place", Rect{target, size}, 0, 15, 0, 0, 0.0},
        {"size only", Rect{target, Size{500, 400}}, 0, 15, 0, 1, 0.0},
        {"both", Rect{10, 10, 100, 100}, 0, 15, 1, 1, 0.0},
        {"two refusals", Rect{10, 10, 100, 100}, 2, 15, 3, 1, 0.2},
        {"refuses every write, 15", Rect{10, 10, 100, 100}, -1, 15, 14, 0, 1.4},
        {"refuses every write, 1", Rect{10, 10, 100, 100}, -1, 1, 1, 0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openWindow(c.name, c.initial);
        if (c.failingPositionWrites != 0) window->failWrites("AXPosition", c.failingPositionWrites);
        const double start = platform::Clock::now();
        QYApplicationsManager::applyFrame(window->element(), target, size, false, c.attempts, std::nullopt);
        EXPECT_NEAR(platform::Clock::now() - start, c.elapsed, 1e-9);
        auto w = writes(c.name);
        std::vector<std::string> expected(c.positionWrites, pointText(target));
        expected.insert(expected.end(), c.sizeWrites, sizeText(size));
        EXPECT_EQ(w, expected);
        // Every pause follows a failed write: time advances only between them.
        auto e = entries("setAttributeValue", c.name);
        for (std::size_t i = 1; i < e.size(); ++i)
            if (e[i - 1].result != 0) {
                EXPECT_NEAR(e[i].time - e[i - 1].time, 0.1, 1e-9);
            }
        if (c.failingPositionWrites == 0 && c.positionWrites + c.sizeWrites > 0) {
            EXPECT_EQ(window->position(), target);
            EXPECT_EQ(window->size(), size);
        }
        window->close();
    }
}

TEST_F(QYWindowFramesTest, fullScreenIsLeftBeforeAndEnteredAfterTheFrame) {
    const Rect target{320, 180, 800, 500};
    const Rect screenFrame{0, 0, 1440, 900};
    struct Case {
        const char* name;
        Rect initial;
        bool initiallyFullScreen;
        bool wanted;
        std::optional<Rect> stored;  // none: the target
        std::vector<std::string> writes;
        double elapsed;
    } cases[] = {
        {"enter", Rect{10, 10, 300, 300}, false, true, std::nullopt,
         {pointText(target.origin), sizeText(target.size), fullScreenText(true)}, 0.5},
        {"stay windowed", Rect{10, 10, 300, 300}, false, false, std::nullopt,
         {pointText(target.origin), sizeText(target.size)}, 0.0},
        {"stay full screen on the same frame", screenFrame, true, true, screenFrame, {}, 0.0},
        {"full screen on another frame", screenFrame, true, true, std::nullopt,
         {fullScreenText(false), pointText(target.origin), sizeText(target.size), fullScreenText(true)}, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openWindow(c.name, c.initial, c.initiallyFullScreen);
        const Rect stored = c.stored.value_or(target);
        const double start = platform::Clock::now();
        QYApplicationsManager::applyFrame(window->element(), stored.origin, stored.size, c.wanted, 15, std::nullopt);
        EXPECT_NEAR(platform::Clock::now() - start, c.elapsed, 1e-9);
        EXPECT_EQ(writes(c.name), c.writes);
        desktop().settle();
        EXPECT_EQ(window->isFullScreen(), c.wanted);
        window->close();
    }
}

TEST_F(QYWindowFramesTest, leavingFullScreenPausesOneSecondThenFramesTheMainWindow) {
    auto other = openWindow("Other", Rect{0, 0, 200, 200});
    auto window = openWindow("Full", Rect{0, 0, 1440, 900}, true);
    const Rect target{50, 60, 700, 400};
    const double start = platform::Clock::now();
    QYApplicationsManager::applyFrame(window->element(), target.origin, target.size, false, 15, app->processIdentifier());
    auto e = entries("setAttributeValue");
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[0].detail + "=" + e[0].value, fullScreenText(false));
    EXPECT_NEAR(e[0].time, start, 1e-9);
    EXPECT_NEAR(e[1].time - start, 1.0, 1e-9);
    desktop().settle();
    EXPECT_FALSE(window->isFullScreen());
    auto main = app->mainWindow();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frame(), target);
    (void)other;
}

TEST_F(QYWindowFramesTest, unreadableStateLeavesTheWindowOrFallsBack) {
    const Rect target{30, 40, 500, 300};
    // No full-screen value: untouched.
    auto untouched = openWindow("No value", Rect{0, 0, 100, 100});
    desktop().setAnswer(untouched->element(), "AXFullScreen",
                        platform::sim::ScriptedAnswer::ofError(platform::ax::kAXErrorNoValue));
    QYApplicationsManager::applyFrame(untouched->element(), target.origin, target.size, true, 15, std::nullopt);
    EXPECT_TRUE(writes("No value").empty());
    // A failing title read: the fallback still writes the frame.
    auto fallback = openWindow("Broken title", Rect{0, 0, 100, 100});
    desktop().setAnswer(fallback->element(), "AXTitle",
                        platform::sim::ScriptedAnswer::ofError(platform::ax::kAXErrorCannotComplete));
    QYApplicationsManager::applyFrame(fallback->element(), target.origin, target.size, false, 15, std::nullopt);
    EXPECT_EQ(writes("Broken title"), (std::vector<std::string>{pointText(target.origin), sizeText(target.size)}));
}

TEST_F(QYWindowFramesTest, everyWindowIsActivatedThenFramedThenTheApplicationMadeFrontmost) {
    auto first = openWindow("One", Rect{0, 0, 100, 100});
    auto second = openWindow("Two", Rect{5, 5, 100, 100});
    auto other = desktop().launch(spec("Other", "org.example.other"));
    desktop().clearJournal();
    const Rect target{100, 120, 900, 600};
    auto appRecord = record(app);
    EXPECT_TRUE(QYApplicationsManager::activateAndApplyFrame(appRecord, target.size, target.origin, false));
    std::vector<std::string> calls;
    for (const auto& e : desktop().journal()) {
        if (e.call == "activate") calls.push_back("activate " + e.detail);
        if (e.call == "setAttributeValue" && e.detail != "AXFrontmost") calls.push_back(e.target + " " + e.detail);
    }
    ASSERT_EQ(calls.size(), 6u);
    // "AXWindows" is front to back: the later window first.
    EXPECT_EQ(calls[1], "Two AXPosition");
    EXPECT_EQ(calls[2], "Two AXSize");
    EXPECT_EQ(calls[4], "One AXPosition");
    EXPECT_EQ(calls[5], "One AXSize");
    EXPECT_EQ(calls[0], "activate ignoringOtherApps");
    EXPECT_EQ(calls[3], "activate ignoringOtherApps");
    EXPECT_EQ(first->frame(), target);
    EXPECT_EQ(second->frame(), target);
    (void)other;

    // No pid or no running application: nothing at all.
    desktop().clearJournal();
    auto noPid = record(app);
    noPid->setPid(std::nullopt);
    EXPECT_FALSE(QYApplicationsManager::activateAndApplyFrame(noPid, target.size, target.origin, false));
    auto notRunning = record(app);
    notRunning->setRunningApplication(nullptr);
    EXPECT_FALSE(QYApplicationsManager::activateAndApplyFrame(notRunning, target.size, target.origin, false));
    EXPECT_TRUE(desktop().journal().empty());
}

TEST_F(QYWindowFramesTest, anApplicationWithoutWindowsIsStillMadeFrontmost) {
    app = desktop().launch(spec("Bare", "org.example.bare"));
    desktop().launch(spec("Front", "org.example.front"))->setFrontmost();
    desktop().clearJournal();
    EXPECT_TRUE(QYApplicationsManager::activateAndApplyFrame(record(app), Size{1, 1}, Point{1, 1}, false));
    EXPECT_TRUE(entries("activate").empty());
    auto w = entries("setAttributeValue");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].detail, "AXFrontmost");
    EXPECT_EQ(w[0].value, "true");
}

}  // namespace
