// Frame writes with retries, full screen, the main window and the frame of an
// element without documents, on the virtual clock.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "platform/sim/SimDesktop.h"
#include "support/CaseName.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;
using platform::sim::SimDesktop;

// Checks how the static calls of QYApplicationsManager move, size and activate windows, by
// comparing the writes journalled by the simulated desktop with an expected list. The three
// helpers here build the expected entries as attribute=value, using the desktop's own value text
// so that both sides are formatted alike. A typical test opens its window, which empties the
// journal, reads the clock, makes one call and then compares writes, pauses and the resulting
// frame. Tables hold the starting states and failures, so a changed pause or order of writes has
// to be changed in their rows.
std::string pointText(Point p) { return "AXPosition=" + SimDesktop::valueText(Value(platform::AXValue::ofPoint(p))); }
std::string sizeText(Size s) { return "AXSize=" + SimDesktop::valueText(Value(platform::AXValue::ofSize(s))); }
std::string fullScreenText(bool b) { return "AXFullScreen=" + SimDesktop::valueText(Value(b)); }

class QYWindowFramesTest : public qytest::EngineTest {
protected:
    // Launches the application on the first call and reuses it later. The journal is emptied last,
    // after the window exists, so that a test sees just the calls it makes itself; opening a
    // second window therefore drops what was recorded before it.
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

const Point kTarget{300, 200};
const Size kTargetSize{640, 480};

// failingWrites counts from the first write of the failing attribute: 0 lets all succeed, 2 fails
// two, -1 fails each one. attempts is what the call is allowed, and the next two counts are the
// writes it makes, failed ones included.
struct FrameLoopCase {
    const char* name;
    Rect initial;
    const char* failing;  // the attribute whose writes fail
    int failingWrites;
    platform::ax::AXErrorCode code;
    int attempts;
    int positionWrites;
    int sizeWrites;
    double elapsed;
};

class QYFrameLoopTest : public QYWindowFramesTest, public ::testing::WithParamInterface<FrameLoopCase> {};

TEST_P(QYFrameLoopTest, writesPositionBeforeSizeRetriesFailuresEvery100msAndStopsAtARefusal) {
    const FrameLoopCase& c = GetParam();
    auto window = openWindow(c.name, c.initial);
    if (c.failingWrites != 0) window->failWrites(c.failing, c.failingWrites, c.code);
    const double start = platform::Clock::now();
    const bool framed =
        QYApplicationsManager::applyFrame(window->element(), kTarget, kTargetSize, false, c.attempts, std::nullopt);
    EXPECT_NEAR(platform::Clock::now() - start, c.elapsed, 1e-9);
    // False is expected for a refusal alone. When plain failures use up the attempts the call
    // still returns true, so true does not prove that the window has the frame.
    EXPECT_EQ(framed, c.failingWrites == 0 || c.code != platform::ax::kAXErrorCannotComplete);
    // Positions come first in each row because no window here shrinks; a part that already matches
    // is not written, which is how SizeOnly gets a single entry.
    std::vector<std::string> expected(c.positionWrites, pointText(kTarget));
    expected.insert(expected.end(), c.sizeWrites, sizeText(kTargetSize));
    EXPECT_EQ(writes(c.name), expected);
    // Every pause follows a failed write: time advances only between them.
    auto e = entries("setAttributeValue", c.name);
    for (std::size_t i = 1; i < e.size(); ++i)
        if (e[i - 1].result != 0) {
            EXPECT_NEAR(e[i].time - e[i - 1].time, 0.1, 1e-9);
        }
    if (c.failingWrites == 0 && c.positionWrites + c.sizeWrites > 0) {
        EXPECT_EQ(window->position(), kTarget);
        EXPECT_EQ(window->size(), kTargetSize);
    }
}

// The code decides what follows a failed write: kFailure is tried again after 100 ms, kRefused
// ends the loop at once.
constexpr auto kFailure = platform::ax::kAXErrorFailure;
constexpr auto kRefused = platform::ax::kAXErrorCannotComplete;

// TwoFailures traced: two failed positions at 0.1 s each, a third that lands, then one size, hence
// 3, 1 and 0.2 s. Fifteen attempts give 14 failing writes, 14 pauses and 1.4 s, while a single
// attempt still makes its one write and pauses after it.
INSTANTIATE_TEST_SUITE_P(
    Windows, QYFrameLoopTest,
    ::testing::Values(
        FrameLoopCase{"InPlace", Rect{kTarget, kTargetSize}, "AXPosition", 0, kFailure, 15, 0, 0, 0.0},
        FrameLoopCase{"SizeOnly", Rect{kTarget, Size{500, 400}}, "AXPosition", 0, kFailure, 15, 0, 1, 0.0},
        FrameLoopCase{"Both", Rect{10, 10, 100, 100}, "AXPosition", 0, kFailure, 15, 1, 1, 0.0},
        FrameLoopCase{"TwoFailures", Rect{10, 10, 100, 100}, "AXPosition", 2, kFailure, 15, 3, 1, 0.2},
        FrameLoopCase{"FailsEveryWriteOf15Attempts", Rect{10, 10, 100, 100}, "AXPosition", -1, kFailure, 15, 14, 0,
                      1.4},
        FrameLoopCase{"FailsTheOneWriteOf1Attempt", Rect{10, 10, 100, 100}, "AXPosition", -1, kFailure, 1, 1, 0, 0.1},
        // The desktop did not carry the write out: asked once, no pause.
        FrameLoopCase{"ARefusedPositionEndsTheLoop", Rect{10, 10, 100, 100}, "AXPosition", -1, kRefused, 15, 1, 0,
                      0.0},
        FrameLoopCase{"ARefusedSizeEndsTheLoop", Rect{10, 10, 100, 100}, "AXSize", -1, kRefused, 15, 1, 1, 0.0},
        FrameLoopCase{"OneRefusalIsNotRetried", Rect{10, 10, 100, 100}, "AXPosition", 1, kRefused, 15, 1, 0, 0.0}),
    qytest::CaseName());

const Rect kFullScreenTarget{320, 180, 800, 500};
const Rect kScreenFrame{0, 0, 1440, 900};

struct FullScreenCase {
    const char* name;
    Rect initial;
    bool initiallyFullScreen;
    bool wanted;
    std::optional<Rect> stored;  // none: the target
    std::vector<std::string> writes;
    double elapsed;
};

class QYFullScreenFrameTest : public QYWindowFramesTest, public ::testing::WithParamInterface<FullScreenCase> {};

TEST_P(QYFullScreenFrameTest, isLeftBeforeAndEnteredAfterTheFrame) {
    const FullScreenCase& c = GetParam();
    auto window = openWindow(c.name, c.initial, c.initiallyFullScreen);
    const Rect stored = c.stored.value_or(kFullScreenTarget);
    const double start = platform::Clock::now();
    QYApplicationsManager::applyFrame(window->element(), stored.origin, stored.size, c.wanted, 15, std::nullopt);
    EXPECT_NEAR(platform::Clock::now() - start, c.elapsed, 1e-9);
    EXPECT_EQ(writes(c.name), c.writes);
    // A change of full screen may still be under way when the call returns, so the desktop is
    // settled before the state is read.
    desktop().settle();
    EXPECT_EQ(window->isFullScreen(), c.wanted);
}

// On another frame the window leaves full screen, is framed and enters again. It goes from 1440 by
// 900 to 800 by 500, smaller both ways, so its size is written first; the 300 by 300 windows grow
// and move first. A full-screen window already on its frame gets no write.
INSTANTIATE_TEST_SUITE_P(
    Windows, QYFullScreenFrameTest,
    ::testing::Values(
        FullScreenCase{"Enter", Rect{10, 10, 300, 300}, false, true, std::nullopt,
                       {pointText(kFullScreenTarget.origin), sizeText(kFullScreenTarget.size), fullScreenText(true)},
                       0.5},
        FullScreenCase{"StayWindowed", Rect{10, 10, 300, 300}, false, false, std::nullopt,
                       {pointText(kFullScreenTarget.origin), sizeText(kFullScreenTarget.size)}, 0.0},
        FullScreenCase{"StayFullScreenOnTheSameFrame", kScreenFrame, true, true, kScreenFrame, {}, 0.0},
        FullScreenCase{"FullScreenOnAnotherFrame", kScreenFrame, true, true, std::nullopt,
                       {fullScreenText(false), sizeText(kFullScreenTarget.size),
                        pointText(kFullScreenTarget.origin), fullScreenText(true)},
                       1.0}),
    qytest::CaseName());

// A window that shrinks takes its size before it moves: at its larger size
// the new place may not hold it, and a manager that keeps windows on the
// screen would put it elsewhere. One that grows moves first.
TEST_F(QYWindowFramesTest, aWindowThatShrinksTakesItsSizeBeforeItMoves) {
    // Size goes first when both width and height shrink, as from 796 by 1000 to 620 by 440.
    // WiderButShorter loses height, 900 to 440, but gains width, 500 to 620, and that is enough to
    // make it move first.
    const Rect target{760, 300, 620, 440};
    struct OrderCase {
        const char* name;
        Rect initial;
        std::vector<std::string> writes;
    } cases[] = {
        {"Shrinks", Rect{0, 0, 796, 1000}, {sizeText(target.size), pointText(target.origin)}},
        {"Grows", Rect{0, 0, 300, 200}, {pointText(target.origin), sizeText(target.size)}},
        {"WiderButShorter", Rect{0, 0, 500, 900}, {pointText(target.origin), sizeText(target.size)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = openWindow(c.name, c.initial);
        EXPECT_EQ(QYApplicationsManager::writeWindowFrame(window->element(), target.origin, target.size),
                  QYApplicationsManager::FrameWrite::Done);
        EXPECT_EQ(writes(c.name), c.writes);
        EXPECT_EQ(window->frame(), target);
    }
}

TEST_F(QYWindowFramesTest, leavingFullScreenPausesOneSecondThenFramesTheMainWindow) {
    auto other = openWindow("Other", Rect{0, 0, 200, 200});
    auto window = openWindow("Full", Rect{0, 0, 1440, 900}, true);
    const Rect target{50, 60, 700, 400};
    const double start = platform::Clock::now();
    // A process id is passed here, unlike in the tables above: after the pause the frame is for
    // that process's main window, so the check below asks the application for it instead of using
    // the window passed in.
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

const Rect kFallbackTarget{30, 40, 500, 300};

// writes and writeTimes run in parallel, one time for each write; both empty means the window is
// left untouched.
struct UnreadableCase {
    const char* name;
    const char* attribute;  // the read that fails
    platform::ax::AXErrorCode code;
    bool wanted;
    std::vector<std::string> writes;
    std::vector<double> writeTimes;  // from the call
};

class QYUnreadableWindowTest : public QYWindowFramesTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(QYUnreadableWindowTest, isLeftAloneOrFramedByTheFallback) {
    const UnreadableCase& c = GetParam();
    auto window = openWindow(c.name, Rect{0, 0, 100, 100});
    desktop().setAnswer(window->element(), c.attribute, platform::sim::ScriptedAnswer::ofError(c.code));
    const double start = platform::Clock::now();
    QYApplicationsManager::applyFrame(window->element(), kFallbackTarget.origin, kFallbackTarget.size, c.wanted, 15,
                                      std::nullopt);
    EXPECT_EQ(writes(c.name), c.writes);
    std::vector<double> times;
    for (const auto& e : entries("setAttributeValue", c.name)) times.push_back(e.time - start);
    ASSERT_EQ(times.size(), c.writeTimes.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.writeTimes[i], 1e-9) << i;
    const double lastWrite = c.writeTimes.empty() ? 0.0 : c.writeTimes.back();
    EXPECT_NEAR(platform::Clock::now() - start, lastWrite, 1e-9);
}

// In the last row entering full screen has enlarged the window by the time the frame is written at
// 1.0 s, so 500 by 300 is a shrink and the size goes first. In the row before, the window is still
// 100 by 100 and moves first.
INSTANTIATE_TEST_SUITE_P(
    Reads, QYUnreadableWindowTest,
    ::testing::Values(
        // No full-screen value: untouched.
        UnreadableCase{"NoFullScreenValue", "AXFullScreen", platform::ax::kAXErrorNoValue, true, {}, {}},
        // A failing title read: the fallback still writes the frame.
        UnreadableCase{"TitleReadFails",
                       "AXTitle",
                       platform::ax::kAXErrorCannotComplete,
                       false,
                       {pointText(kFallbackTarget.origin), sizeText(kFallbackTarget.size)},
                       {0.0, 0.0}},
        // The fallback enters the wanted full screen first, then pauses 1 s
        // before the frame.
        UnreadableCase{"TitleReadFailsWantingFullScreen",
                       "AXTitle",
                       platform::ax::kAXErrorCannotComplete,
                       true,
                       {fullScreenText(true), sizeText(kFallbackTarget.size), pointText(kFallbackTarget.origin)},
                       {0.0, 1.0, 1.0}}),
    qytest::CaseName());

// Two processes of one program, as two terminals are: the frame was read
// from one window of the first and the record now names the second.
struct OneWindowCase {
    const char* name;
    bool captured;          // the element knows the window it was read from
    bool closeCaptured;     // that window is closed before the switch
    bool quitFirst;         // the first process ends before the switch
    const char* framed;     // the only window that gets the frame
    pid_t activated;        // 0: the first process, 1: the second
};

class QYOneWindowFrameTest : public QYWindowFramesTest, public ::testing::WithParamInterface<OneWindowCase> {};

// The window to frame is chosen in steps: the captured window, then the main window of the process
// it came from, then the main window of the record's process.
TEST_P(QYOneWindowFrameTest, theFrameGoesToTheWindowItWasReadFromElseAMainWindowOfThatProcess) {
    const OneWindowCase& c = GetParam();
    auto first = desktop().launch(spec("Term", "org.example.term"));
    auto firstOther = first->addWindow(window("first other", Rect{20, 20, 100, 100}));
    // Added last, so it is its process's main window; once it is closed, "first other" takes that
    // place. The second process is built the same way.
    auto firstCaptured = first->addWindow(window("first captured", Rect{0, 0, 100, 100}));
    auto second = desktop().launch(spec("Term", "org.example.term"));
    auto secondBack = second->addWindow(window("second back", Rect{40, 40, 100, 100}));
    auto secondMain = second->addWindow(window("second main", Rect{60, 60, 100, 100}));
    second->setFrontmost();
    const pid_t firstPid = first->processIdentifier();
    if (c.closeCaptured) firstCaptured->close();
    if (c.quitFirst) desktop().terminate(first);
    // The windows were opened on another desktop, so a framed window found on desktop 1 must have
    // been brought there.
    desktop().setCurrentDesktop(1);
    desktop().clearJournal();

    const Rect target{100, 120, 900, 600};
    // Made after the closing and quitting, so in those rows it stands for a window that no longer
    // exists.
    UIElementRef captured = c.captured ? UIElement::create(firstCaptured->element()) : nullptr;
    // This call takes size before origin, the other way round from applyFrame.
    EXPECT_TRUE(QYApplicationsManager::activateAndApplyFrame(record(second), target.size, target.origin, false,
                                                             captured, c.captured ? std::optional<int>(firstPid)
                                                                                  : std::nullopt));
    for (const auto& w : {firstOther, firstCaptured, secondBack, secondMain}) {
        if (!w->isOpen()) continue;
        if (w->title() == c.framed) {
            EXPECT_EQ(w->frame(), target) << w->title();
            EXPECT_EQ(w->desktop(), 1u) << w->title() << " was not brought to the current desktop";
        } else {
            EXPECT_TRUE(writes(w->title()).empty()) << w->title() << " is not the element's window";
        }
    }
    // One activation, of the framed window's process, after the window came
    // to the current desktop and before its frame.
    const pid_t activated = c.activated == 0 ? firstPid : second->processIdentifier();
    // Boils the journal down to the steps whose order matters. The digit after activate is 1 when
    // the expected process was activated and 0 otherwise, and a frame is counted by its position
    // write, so it appears once.
    std::vector<std::string> calls;
    for (const auto& e : desktop().journal()) {
        if (e.call == "activate") calls.push_back("activate " + std::to_string(e.pid == activated));
        if (e.call == "bringToCurrentDesktop") calls.push_back("bring " + e.target);
        if (e.call == "setAttributeValue" && e.detail == "AXPosition") calls.push_back("frame " + e.target);
    }
    const std::string framed = c.framed;
    EXPECT_EQ(calls, (std::vector<std::string>{"bring " + framed, "activate 1", "frame " + framed}));
}

// With the captured window closed, the first process still wins over the record; once that process
// has ended too, the record's second process is all that is left.
INSTANTIATE_TEST_SUITE_P(
    Windows, QYOneWindowFrameTest,
    ::testing::Values(OneWindowCase{"TheCapturedWindow", true, false, false, "first captured", 0},
                      OneWindowCase{"ItsProcessesMainWindowOnceItIsClosed", true, true, false, "first other", 0},
                      OneWindowCase{"TheRecordsMainWindowOnceItsProcessEnded", true, true, true, "second main", 1},
                      OneWindowCase{"TheRecordsMainWindowWithoutACapture", false, false, false, "second main", 1}),
    qytest::CaseName());

// Each record lacks one of the two, a pid or a running application, and keeps the other; either
// gap returns false before a call reaches the desktop.
TEST_F(QYWindowFramesTest, withoutAPidOrARunningApplicationNothingIsDone) {
    openWindow("One", Rect{0, 0, 100, 100});
    const Rect target{100, 120, 900, 600};
    auto noPid = record(app);
    noPid->setPid(std::nullopt);
    EXPECT_FALSE(QYApplicationsManager::activateAndApplyFrame(noPid, target.size, target.origin, false));
    auto notRunning = record(app);
    notRunning->setRunningApplication(nullptr);
    EXPECT_FALSE(QYApplicationsManager::activateAndApplyFrame(notRunning, target.size, target.origin, false));
    EXPECT_TRUE(desktop().journal().empty());
}

TEST_F(QYWindowFramesTest, aRefusedActivationIsNotAskedForAgain) {
    auto s = spec("Stuck", "org.example.stuck");
    s.refusesActivation = true;
    app = desktop().launch(s);
    app->addWindow(window("stuck", Rect{0, 0, 100, 100}));
    desktop().launch(spec("Front", "org.example.front"))->setFrontmost();
    desktop().clearJournal();
    const Rect target{100, 120, 900, 600};
    // The refusal does not change the result: the call returns true and goes on to the frame.
    EXPECT_TRUE(QYApplicationsManager::activateAndApplyFrame(record(app), target.size, target.origin, false));
    EXPECT_EQ(entries("activate").size(), 1u);
    for (const auto& e : entries("setAttributeValue")) EXPECT_NE(e.detail, "AXFrontmost") << "asked again";
    EXPECT_EQ(app->windows().front()->frame(), target) << "the frame is still written";
}

// With no window to bring forward, the application is made frontmost by a write of AXFrontmost in
// place of an activate call. It is the single write, so the 1 by 1 frame goes nowhere.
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
