// Element layout and the layout operation: document windows by title, the
// late launch with its 60 s limit, and a limit that passes mid-layout.

#include <gtest/gtest.h>

#include "engine/EngineTestSupport.h"
#include "engine/QYElementLayoutOperation.h"
#include "support/CaseName.h"

namespace {

using platform::Rect;

// Lays out elements on a simulated desktop and checks which windows took a frame, which window
// each document holds afterwards and how far the virtual clock moved. A test launches an
// application, adds windows, builds an element from a record and a frame or documents, and hands
// it to layoutElement or to a QYElementLayoutOperation. The clock is read directly before the
// call, since the expected times are the sum of the pauses inside it. Operation tests go through
// runLayoutOperation, which turns the main loop until the operation ends.
class QYElementLayoutTest : public qytest::EngineTest {};

// A document is matched by the last part of its path, letter for letter: notes.txt takes both
// twins, while plan.txt takes neither Plan.txt nor the window with the empty title.
TEST_F(QYElementLayoutTest, documentsFindTheirWindowsByExactTitle) {
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    auto twinA = sim->addWindow("notes.txt", Rect{0, 0, 100, 100});
    auto twinB = sim->addWindow("notes.txt", Rect{10, 10, 100, 100});
    auto wrongCase = sim->addWindow("Plan.txt", Rect{20, 20, 100, 100});
    auto untitled = sim->addWindow("", Rect{30, 30, 100, 100});
    const Rect notesFrame{100, 100, 600, 400};
    const Rect planFrame{200, 200, 500, 300};
    auto notes = document("/home/u/notes.txt", notesFrame);
    auto plan = document("/home/u/plan.txt", planFrame);
    auto e = element(record(sim), std::nullopt, {notes, plan});
    // The script answers true, which counts as opened, so the open tool is not needed as well.
    scripts->setRule([](const std::string&) { return std::optional<bool>(true); });
    const double start = platform::Clock::now();
    EXPECT_TRUE(manager().layoutElement(e));
    EXPECT_EQ(twinA->frame(), notesFrame);
    EXPECT_EQ(twinB->frame(), notesFrame);
    EXPECT_EQ(wrongCase->frame(), (Rect{20, 20, 100, 100}));
    EXPECT_EQ(untitled->frame(), (Rect{30, 30, 100, 100}));
    // Both twins matched, each after a re-opening and 500 ms; the document
    // keeps the later one ("AXWindows" runs front to back).
    EXPECT_NEAR(platform::Clock::now() - start, 1.0, 1e-9);
    // One script for each twin; plan.txt matched no window and is not opened.
    EXPECT_EQ(scripts->scripts().size(), 2u);
    ASSERT_TRUE(notes->axWindow());
    EXPECT_TRUE(shows(notes->axWindow(), twinA));
    EXPECT_FALSE(plan->axWindow());
}

TEST_F(QYElementLayoutTest, aWindowWhoseTitleCannotBeReadSaysErrorAndIsSkipped) {
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    auto readable = sim->addWindow("notes.txt", Rect{0, 0, 100, 100});
    auto broken = sim->addWindow("notes.txt", Rect{10, 10, 100, 100});
    // The broken window lies in front and is read first, so the error must not end the search for
    // the one behind it.
    desktop().setAnswer(broken->element(), "AXTitle",
                        platform::sim::ScriptedAnswer::ofError(platform::ax::kAXErrorCannotComplete));
    const Rect frame{100, 100, 600, 400};
    auto notes = document("/home/u/notes.txt", frame);
    scripts->setRule([](const std::string&) { return std::optional<bool>(true); });
    testing::internal::CaptureStdout();
    const double start = platform::Clock::now();
    EXPECT_TRUE(manager().layoutElement(element(record(sim), std::nullopt, {notes})));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\"error\"\n");
    EXPECT_EQ(readable->frame(), frame);
    EXPECT_EQ(broken->frame(), (Rect{10, 10, 100, 100}));
    EXPECT_TRUE(shows(notes->axWindow(), readable));
    // One re-opening and its pause, for the window that matched.
    EXPECT_EQ(scripts->scripts().size(), 1u);
    EXPECT_NEAR(platform::Clock::now() - start, 0.5, 1e-9);
}

// The frame goes to the window that is main after the pause, not to the one the document knew:
// folder starts with old and ends with front, though the title "Projects 2" is not its own.
TEST_F(QYElementLayoutTest, aKnownWindowIsReopenedThenTheMainWindowTakesTheFrame) {
    auto sim = desktop().launch(spec("Files", "com.apple.finder"));
    auto old = sim->addWindow("Projects", Rect{0, 0, 100, 100});
    auto front = sim->addWindow("Projects 2", Rect{5, 5, 100, 100});
    const Rect frame{50, 60, 700, 500};
    auto folder = document("/home/u/Projects", frame);
    folder->setAxWindow(UIElement::create(old->element()));
    runner->setOutput(std::string());  // the tool opens nothing, says nothing
    const double start = platform::Clock::now();
    EXPECT_TRUE(manager().layoutElement(element(record(sim), std::nullopt, {folder})));
    ASSERT_EQ(runner->calls().size(), 1u);
    EXPECT_EQ(runner->calls()[0].arguments, (std::vector<std::string>{"-b", "com.apple.finder", "/home/u/Projects"}));
    EXPECT_NEAR(runner->calls()[0].time, start, 1e-9);
    EXPECT_EQ(front->frame(), frame);
    EXPECT_TRUE(shows(folder->axWindow(), front));
    EXPECT_NEAR(entries("setAttributeValue", "Projects 2").front().time - start, 0.5, 1e-9);
}

// The result separates two outcomes: no record, or a record whose application is not running,
// counts as done, while a running application without a pid gives false.
TEST_F(QYElementLayoutTest, nothingToLayOutWithoutARunningApplication) {
    EXPECT_TRUE(manager().layoutElement(element(nullptr)));
    auto s = spec("Gone", "org.example.gone");
    EXPECT_TRUE(manager().layoutElement(element(record(s), Rect{1, 1, 2, 2})));
    auto sim = desktop().launch(spec("Editor", "org.example.editor"));
    sim->addWindow("w", Rect{0, 0, 10, 10});
    auto noPid = record(sim);
    noPid->setPid(std::nullopt);
    // The set-up leaves entries such as the launch, so the journal is emptied to show that the
    // call itself reaches nothing.
    desktop().clearJournal();
    EXPECT_FALSE(manager().layoutElement(element(noPid, Rect{1, 1, 200, 200})));
    EXPECT_TRUE(desktop().journal().empty());
}

// Runs one layout operation on a queue of its own; returns when it finished.
double runLayoutOperation(const std::shared_ptr<QYElementLayoutOperation>& op) {
    platform::OperationQueue queue("layout");
    // Stays -1 when the completion block has not run, which no expected time can match.
    double finishedAt = -1;
    std::mutex m;
    // The block stores the finishing time itself, because the clock may have moved on before the
    // main loop notices. It may run on another thread, hence the lock, and it refers to locals of
    // this function.
    op->setCompletionBlock([&] {
        std::lock_guard<std::mutex> lock(m);
        finishedAt = platform::Clock::now();
    });
    queue.addOperation(op);
    // The launch timer and the operation's ticks need the main loop, so it has to turn here before
    // the queue is waited for.
    platform::RunLoop::main().runUntil([&] { return op->isFinished(); }, 1000);
    queue.waitUntilAllOperationsAreFinished();
    std::lock_guard<std::mutex> lock(m);
    return finishedAt;
}

// Both times are in seconds from just before the operation is queued; laidOut also says whether
// the application runs at the end.
struct LateLaunchCase {
    const char* name;
    double launchAfter;  // -1: never
    double finishedAfter;
    bool laidOut;
};

class QYElementLayoutLateLaunchTest : public QYElementLayoutTest,
                                      public ::testing::WithParamInterface<LateLaunchCase> {};

// The record is made before any launch, so the operation starts without a pid. With a launch at 5
// s the probe finds the application at 6 s and the layout ends the operation; without one the
// limit ends it at 60 s.
TEST_P(QYElementLayoutLateLaunchTest, theLayoutOperationWaitsAtMostItsLimit) {
    const LateLaunchCase& c = GetParam();
    auto s = spec("Late", "org.example.late");
    s.windows.push_back(window("Main", Rect{0, 0, 100, 100}));
    desktop().installApplication(s);
    const Rect frame{40, 50, 640, 480};
    auto e = element(record(s), frame);
    auto op = std::make_shared<QYElementLayoutOperation>(e, 60.0);
    const double start = platform::Clock::now();
    std::shared_ptr<platform::Timer> launcher;
    if (c.launchAfter >= 0) {
        launcher = platform::Timer::scheduled(c.launchAfter, false, [&](platform::Timer&) { desktop().launch(s); });
    }
    const double finished = runLayoutOperation(op);
    EXPECT_NEAR(finished - start, c.finishedAfter, 1e-6);
    // Both endings, found or timed out, must release the observer and the timer.
    EXPECT_EQ(op->observer(), nullptr);
    EXPECT_EQ(op->finishTimer(), nullptr);
    auto sim = desktop().applicationWithBundleId(*s.bundleIdentifier);
    EXPECT_EQ(sim != nullptr, c.laidOut);
    if (sim) {
        EXPECT_EQ(e->application()->pid(), sim->processIdentifier());
        EXPECT_EQ(sim->windows().front()->frame(), frame);
    }
    // Nothing is left on the main loop to reach the finished operation.
    platform::RunLoop::main().runFor(120);
    if (launcher) launcher->invalidate();
}

INSTANTIATE_TEST_SUITE_P(
    Launches, QYElementLayoutLateLaunchTest,
    ::testing::Values(
        // Joins the list at 5 s; the next probe tick (1 s timer) finds it.
        LateLaunchCase{"ComesUpAfterFiveSeconds", 5, 6, true},
        LateLaunchCase{"NeverComesUp", -1, 60, false}),
    qytest::CaseName());

// The limit of 0.3 s falls inside the 500 ms pause after the re-opening. It cancels the operation
// but does not cut the running layout short, which goes on to 1.9 s.
TEST_F(QYElementLayoutTest, aLimitPassingMidLayoutLetsTheLayoutFinishFirst) {
    auto sim = desktop().launch(spec("Stubborn", "org.example.stubborn"));
    auto window = sim->addWindow("report.txt", Rect{0, 0, 100, 100});
    // Failures the desktop may get over, not refusals: the frame loop retries.
    window->failWrites("AXPosition", -1, platform::ax::kAXErrorFailure);
    auto doc = document("/home/u/report.txt", Rect{300, 300, 400, 400});
    scripts->setRule([](const std::string&) { return std::optional<bool>(true); });
    auto op = std::make_shared<QYElementLayoutOperation>(element(record(sim), std::nullopt, {doc}), 0.3);
    const double start = platform::Clock::now();
    const double finished = runLayoutOperation(op);
    // 500 ms after the re-opening, then 14 refused writes with their pauses.
    EXPECT_NEAR(finished - start, 0.5 + 1.4, 1e-6);
    EXPECT_TRUE(op->isCancelled());
    // All 14 are position writes: the size is not tried until the position is taken.
    EXPECT_EQ(entries("setAttributeValue", "report.txt").size(), 14u);
}

// A desktop that places windows itself refuses frame writes: the first
// refusal ends the element's frames, so the element costs its re-opening
// pauses and one write, not fifteen attempts for each document.
TEST_F(QYElementLayoutTest, aRefusedFrameEndsTheElementsFrames) {
    auto sim = desktop().launch(spec("Tiled", "org.example.tiled"));
    auto first = sim->addWindow("one.txt", Rect{0, 0, 100, 100});
    auto second = sim->addWindow("two.txt", Rect{0, 0, 100, 100});
    // Minus one makes each write fail, and without an error code the failure is a refusal.
    for (const auto& w : {first, second}) {
        w->failWrites("AXPosition", -1);
        w->failWrites("AXSize", -1);
    }
    auto one = document("/home/u/one.txt", Rect{300, 300, 400, 400});
    auto two = document("/home/u/two.txt", Rect{500, 300, 400, 400});
    // Knowing its window sends the first document down the re-opening path, while the second goes
    // through the title match; both pause 500 ms, so the total is 1.0 s.
    one->setAxWindow(UIElement::create(first->element()));
    scripts->setRule([](const std::string&) { return std::optional<bool>(true); });
    desktop().clearJournal();
    const double start = platform::Clock::now();
    manager().layoutElement(element(record(sim), std::nullopt, {one, two}));
    // The known window's re-opening pause, then one refused write; the
    // second document is matched by its title and re-opened, not framed.
    EXPECT_NEAR(platform::Clock::now() - start, 0.5 + 0.5, 1e-9);
    std::size_t frameWrites = 0;
    for (const auto& e : desktop().journal("setAttributeValue"))
        if (e.detail == "AXPosition" || e.detail == "AXSize") ++frameWrites;
    EXPECT_EQ(frameWrites, 1u);
    EXPECT_TRUE(shows(two->axWindow(), second));
}

// Cancelling before the operation is queued leaves it nothing to wait for: it still finishes and
// runs its completion block, at 0 s instead of at the limit.
TEST_F(QYElementLayoutTest, aCancelledOperationFinishesWithoutTimerOrObserver) {
    auto s = spec("Never", "org.example.never");
    auto op = std::make_shared<QYElementLayoutOperation>(element(record(s)), 60.0);
    op->cancel();
    const double start = platform::Clock::now();
    EXPECT_NEAR(runLayoutOperation(op) - start, 0.0, 1e-9);
    EXPECT_EQ(op->finishTimer(), nullptr);
    EXPECT_EQ(op->observer(), nullptr);
}

}  // namespace
