// The simulated accessibility interface: element trees, scripted answers,
// writes, unresponsive applications, observers and their delivery.

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "support/CaseName.h"
#include "support/SimTest.h"

using namespace platform;
using namespace platform::ax;
using platform::sim::ApplicationSpec;
using platform::sim::NotificationFailure;
using platform::sim::ScriptedAnswer;
using platform::sim::WindowSpec;

namespace {

class SimAccessibilityTest : public qytest::SimTest {
protected:
    // Each call starts a new process, even with the same name and identifier. Some tests launch
    // two and rely on them being separate applications.
    sim::SimApplicationRef launchEditor() {
        ApplicationSpec spec;
        spec.name = "Editor";
        spec.bundleIdentifier = "org.example.editor";
        return desktop().launch(spec);
    }
};

// Returns the value and stores the code through `code`, which must not be null. After a failure
// the returned value means nothing, so tests that expect one look at the code only.
Value read(const ElementRef& e, const std::string& attribute, AXErrorCode* code) {
    Value v;
    *code = copyAttributeValue(e, attribute, &v);
    return v;
}

TEST_F(SimAccessibilityTest, ApplicationTreeListsWindowsFrontToBackAndSkipsMinimisedForMain) {
    auto app = launchEditor();
    auto back = app->addWindow("Back", Rect{0, 0, 300, 200});
    // A new window opens in front of the earlier ones, so the expected order is Front, then Back.
    auto front = app->addWindow("Front", Rect{50, 60, 400, 300});
    // Built from the process identifier and kept past the application's end, so that the last
    // check can read from an element whose process is gone.
    auto appElement = createApplication(app->processIdentifier());

    AXErrorCode code;
    Value windows = read(appElement, "AXWindows", &code);
    ASSERT_EQ(code, kAXErrorSuccess);
    ASSERT_TRUE(windows.isArray());
    ASSERT_EQ(windows.array()->size(), 2u);
    EXPECT_TRUE(elementsEqual((*windows.array())[0].element(), front->element()));
    EXPECT_TRUE(elementsEqual((*windows.array())[1].element(), back->element()));

    // The main window is the frontmost one that is not minimised. Minimising Front passes the role
    // to Back, and once both are minimised the attribute is still known but has no value.
    Value main = read(appElement, "AXMainWindow", &code);
    EXPECT_TRUE(elementsEqual(main.element(), front->element()));
    front->setMinimized(true);
    main = read(appElement, "AXMainWindow", &code);
    EXPECT_TRUE(elementsEqual(main.element(), back->element()));
    back->setMinimized(true);
    read(appElement, "AXMainWindow", &code);
    EXPECT_EQ(code, kAXErrorNoValue);

    // Front is still minimised here, yet its position and its buttons can be read.
    Value position = read(front->element(), "AXPosition", &code);
    ASSERT_TRUE(position.axValue());
    EXPECT_EQ(position.axValue()->point, (Point{50, 60}));
    Value closeButton = read(front->element(), "AXCloseButton", &code);
    EXPECT_TRUE(elementsEqual(closeButton.element(), front->closeButton()));
    // The press goes through the element, not through the window object, and must close the
    // window. The window's element is invalid from then on, while the application's stays usable
    // until the application terminates.
    EXPECT_EQ(performAction(closeButton.element(), "AXPress"), kAXErrorSuccess);
    EXPECT_FALSE(front->isOpen());
    read(front->element(), "AXTitle", &code);
    EXPECT_EQ(code, kAXErrorInvalidUIElement);

    desktop().terminate(app);
    read(appElement, "AXWindows", &code);
    EXPECT_EQ(code, kAXErrorInvalidUIElement);
}

// `code` is what reading the attribute must give, and `listed` is whether its name must still
// appear among the window's attribute names. The two are separate because a failing attribute can
// still be listed.
struct AnswerCase {
    const char* name;
    const char* attribute;
    ScriptedAnswer answer;
    AXErrorCode code;
    bool listed;
};

// SimAccessibilityTest already derives from the test base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring in that base a second time.
class SimScriptedAnswerTest : public SimAccessibilityTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SimScriptedAnswerTest, OverridesTheReadAndTheNames) {
    const AnswerCase& c = GetParam();
    auto app = launchEditor();
    auto window = app->addWindow("Inbox");
    window->setAnswer(c.attribute, c.answer);
    std::vector<std::string> names;
    // The names are read after the answer is set, so they show its effect on the list as well as
    // on the read.
    ASSERT_EQ(copyAttributeNames(window->element(), &names), kAXErrorSuccess);
    AXErrorCode code;
    Value v = read(window->element(), c.attribute, &code);
    EXPECT_EQ(code, c.code);
    // The rows with an error carry no value worth comparing.
    if (code == kAXErrorSuccess) {
        EXPECT_EQ(v, c.answer.value);
    }
    EXPECT_EQ(std::find(names.begin(), names.end(), c.attribute) != names.end(), c.listed);
}

// Of the errors here, only "attribute unsupported" takes the name off the list; "no value" and
// "cannot complete" leave it there. An answer is not checked against the attribute's usual kind,
// so AXSize can return text, and answering an attribute the window does not have, AXCustom, adds
// its name.
INSTANTIATE_TEST_SUITE_P(
    Answers, SimScriptedAnswerTest,
    ::testing::Values(
        AnswerCase{"Title", "AXTitle", ScriptedAnswer::ofValue(Value("Other")), kAXErrorSuccess, true},
        AnswerCase{"SizeOfTheWrongKind", "AXSize", ScriptedAnswer::ofValue(Value("not a size")), kAXErrorSuccess, true},
        AnswerCase{"NoPosition", "AXPosition", ScriptedAnswer::ofError(kAXErrorNoValue), kAXErrorNoValue, true},
        AnswerCase{"FullScreenUnsupported",
                   "AXFullScreen",
                   ScriptedAnswer::ofError(kAXErrorAttributeUnsupported),
                   kAXErrorAttributeUnsupported,
                   false},
        AnswerCase{"MinimizedCannotComplete",
                   "AXMinimized",
                   ScriptedAnswer::ofError(kAXErrorCannotComplete),
                   kAXErrorCannotComplete,
                   true},
        AnswerCase{"CustomAttribute", "AXCustom", ScriptedAnswer::ofValue(Value(int64_t(7))), kAXErrorSuccess, true}),
    qytest::CaseName());

TEST_F(SimAccessibilityTest, ScriptedAnswersInAMultipleReadAndCleared) {
    auto app = launchEditor();
    auto window = app->addWindow("Inbox");
    window->setAnswer("AXTitle", ScriptedAnswer::ofValue(Value("Other")));
    window->setAnswer("AXPosition", ScriptedAnswer::ofError(kAXErrorNoValue));
    window->setAnswer("AXMinimized", ScriptedAnswer::ofError(kAXErrorCannotComplete));

    // The multiple read carries each failure as an error value, or stops at it.
    Value::Array values;
    // With the flag false the call succeeds and puts the error in the slot of the attribute that
    // failed, so the results keep the order and the number of the names asked for.
    ASSERT_EQ(copyMultipleAttributeValues(window->element(), {"AXTitle", "AXPosition", "AXRole"}, false, &values),
              kAXErrorSuccess);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0], Value("Other"));
    EXPECT_EQ(values[1], Value(AXValue::ofError(kAXErrorNoValue)));
    EXPECT_EQ(values[2], Value("AXWindow"));
    // With the flag true the same kind of failure becomes the result of the whole call.
    EXPECT_EQ(copyMultipleAttributeValues(window->element(), {"AXTitle", "AXMinimized"}, true, &values),
              kAXErrorCannotComplete);

    // Clearing uncovers the window's own title, which the scripted answer had hidden and not
    // overwritten.
    window->clearAnswer("AXTitle");
    AXErrorCode code;
    EXPECT_EQ(read(window->element(), "AXTitle", &code), Value("Inbox"));
}

TEST_F(SimAccessibilityTest, RangesCountsActionsParametersAndPositionLookUps) {
    auto app = launchEditor();
    // The three windows overlap on purpose. Back covers x 0 to 300 and y 0 to 200, Middle 100 to
    // 400 and 100 to 300, Front 150 to 450 and 150 to 350. The position checks further down depend
    // on these numbers.
    auto back = app->addWindow("Back", Rect{0, 0, 300, 200});
    auto middle = app->addWindow("Middle", Rect{100, 100, 300, 200});
    auto front = app->addWindow("Front", Rect{150, 150, 300, 200});
    auto appElement = createApplication(app->processIdentifier());

    // Starts at a value no count can have, so a call that succeeds without writing the count is
    // noticed.
    int64_t count = -1;
    ASSERT_EQ(getAttributeValueCount(appElement, "AXWindows", &count), kAXErrorSuccess);
    EXPECT_EQ(count, 3);
    // A title is a single value and not an array, so it has no count.
    EXPECT_EQ(getAttributeValueCount(appElement, "AXTitle", &count), kAXErrorIllegalArgument);

    // A range of the window list: index and count, clipped at its end.
    struct RangeCase {
        int64_t index, maxValues;
        AXErrorCode code;
        std::vector<sim::SimWindowRef> expected;
    };
    // The list is Front, Middle, Back. Starting at 1 and asking for 5 gives the two that remain.
    // Starting at 3, exactly the end, is allowed and gives nothing; 4 is past the end and -1 is
    // before the start, and both are refused.
    const std::vector<RangeCase> ranges = {
        {0, 2, kAXErrorSuccess, {front, middle}},
        {1, 5, kAXErrorSuccess, {middle, back}},
        {3, 1, kAXErrorSuccess, {}},
        {4, 1, kAXErrorIllegalArgument, {}},
        {-1, 1, kAXErrorIllegalArgument, {}},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r.index << "+" << r.maxValues);
        Value::Array values;
        ASSERT_EQ(copyAttributeValues(appElement, "AXWindows", r.index, r.maxValues, &values), r.code);
        // A refused range has no values to compare.
        if (r.code != kAXErrorSuccess) continue;
        // This must stop the test on a mismatch, because the loop below indexes `expected` by the
        // position in `values`.
        ASSERT_EQ(values.size(), r.expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(elementsEqual(values[i].element(), r.expected[i]->element()));
    }

    // Actions: a window raises, an unknown action is refused, an extra one is listed with its description.
    std::vector<std::string> actions;
    ASSERT_EQ(copyActionNames(back->element(), &actions), kAXErrorSuccess);
    EXPECT_EQ(actions, (std::vector<std::string>{"AXRaise"}));
    desktop().addAction(back->element(), "AXShowMenu", "show menu");
    ASSERT_EQ(copyActionNames(back->element(), &actions), kAXErrorSuccess);
    EXPECT_EQ(actions, (std::vector<std::string>{"AXRaise", "AXShowMenu"}));
    std::string description;
    ASSERT_EQ(copyActionDescription(back->element(), "AXShowMenu", &description), kAXErrorSuccess);
    EXPECT_EQ(description, "show menu");
    // An action the element does not have is refused both when it is described and when it is
    // performed.
    EXPECT_EQ(copyActionDescription(back->element(), "AXPick", &description), kAXErrorActionUnsupported);
    EXPECT_EQ(performAction(back->element(), "AXPick"), kAXErrorActionUnsupported);
    // Raising makes Back the main window and moves it to the head of the window list, leaving the
    // order Back, Front, Middle.
    EXPECT_EQ(performAction(back->element(), "AXRaise"), kAXErrorSuccess);
    EXPECT_TRUE(back->isMain());
    AXErrorCode code;
    Value first = read(appElement, "AXWindows", &code);
    ASSERT_TRUE(first.isArray());
    EXPECT_TRUE(elementsEqual((*first.array())[0].element(), back->element()));

    // Parameterized attributes answer from their parameter; others are unsupported.
    desktop().setParameterizedAnswer(front->element(), "AXDouble", [](const Value& p) {
        return ScriptedAnswer::ofValue(Value(p.integer().value_or(0) * 2));
    });
    std::vector<std::string> parameterized;
    ASSERT_EQ(copyParameterizedAttributeNames(front->element(), &parameterized), kAXErrorSuccess);
    EXPECT_EQ(parameterized, (std::vector<std::string>{"AXDouble"}));
    Value doubled;
    ASSERT_EQ(copyParameterizedAttributeValue(front->element(), "AXDouble", Value(21), &doubled), kAXErrorSuccess);
    EXPECT_EQ(doubled, Value(42));
    EXPECT_EQ(copyParameterizedAttributeValue(front->element(), "AXOther", Value(1), &doubled),
              kAXErrorParameterizedAttributeUnsupported);

    // The element at a position: the frontmost window there, minimised ones
    // skipped, nothing where no window is; the system-wide element looks at
    // every application.
    struct PointCase {
        float x, y;
        sim::SimWindowRef expected;  // null: no value
    };
    // The expected windows hold for the order Back, Middle, Front, which the two raises below set
    // up. At 160, 160 all three overlap and Back wins. At 350, 250 Back is too narrow to reach,
    // and Middle lies above Front. 350, 120 is above Front's top edge, so only Middle is there.
    // 440, 340 is inside Front alone, and 460, 360 is outside them all.
    const std::vector<PointCase> points = {
        {10, 10, back}, {350, 120, middle}, {350, 250, middle}, {160, 160, back}, {440, 340, front}, {460, 360, nullptr},
    };
    // Raising Back alone would leave Front above Middle, and 350, 250 would then find Front. The
    // order of these two calls matters, as the last one raised ends up on top.
    middle->raise();
    back->raise();
    auto systemWide = createSystemWide();
    // Just one application runs, so its own element and the system-wide one must give the same
    // answers.
    for (const auto& element : {appElement, systemWide}) {
        for (const auto& p : points) {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            AXUIElementRef hit;
            AXErrorCode c = copyElementAtPosition(element, p.x, p.y, &hit);
            if (!p.expected) {
                EXPECT_EQ(c, kAXErrorNoValue);
                continue;
            }
            ASSERT_EQ(c, kAXErrorSuccess);
            EXPECT_TRUE(elementsEqual(hit, p.expected->element()));
        }
    }
    // With Back out of the way, the next window down at the same point is Middle, still above
    // Front.
    back->setMinimized(true);
    AXUIElementRef hit;
    ASSERT_EQ(copyElementAtPosition(appElement, 160, 160, &hit), kAXErrorSuccess);
    EXPECT_TRUE(elementsEqual(hit, middle->element()));
    // A window's element does not take this look-up, even for a point inside that window.
    EXPECT_EQ(copyElementAtPosition(front->element(), 160, 160, &hit), kAXErrorIllegalArgument);
}

TEST_F(SimAccessibilityTest, WritesFailAreAdjustedAndAreJournaledInOrder) {
    auto app = launchEditor();
    WindowSpec spec;
    spec.title = "Doc";
    spec.frame = Rect{0, 0, 500, 400};
    spec.maxSize = Size{1000, 700};
    auto window = app->addWindow(spec);
    // The first two position writes fail and the third goes through.
    window->failWrites("AXPosition", 2);

    // The results are dropped here because the journal below records them, one for each write.
    for (int i = 0; i < 3; ++i) setAttributeValue(window->element(), "AXPosition", AXValue::ofPoint({10, 20}));
    setAttributeValue(window->element(), "AXSize", AXValue::ofSize({1200, 600}));
    // A value of the wrong kind and an attribute that cannot be written are refused with different
    // codes, and neither changes the window.
    EXPECT_EQ(setAttributeValue(window->element(), "AXSize", Value("wide")), kAXErrorIllegalArgument);
    EXPECT_EQ(setAttributeValue(window->element(), "AXTitle", Value("x")), kAXErrorAttributeUnsupported);

    EXPECT_EQ(window->frame(), (Rect{10, 20, 1000, 600}));  // clamped width
    auto writes = desktop().journal("setAttributeValue");
    // Three position writes, two size writes and one title write: refused writes are journaled as
    // well. The count must stop the test on a mismatch, since the loop below indexes `writes`.
    ASSERT_EQ(writes.size(), 6u);
    const std::vector<std::pair<std::string, AXErrorCode>> expected = {
        {"AXPosition", kAXErrorCannotComplete}, {"AXPosition", kAXErrorCannotComplete},
        {"AXPosition", kAXErrorSuccess},        {"AXSize", kAXErrorSuccess},
        {"AXSize", kAXErrorIllegalArgument},    {"AXTitle", kAXErrorAttributeUnsupported}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(writes[i].detail, expected[i].first) << i;
        EXPECT_EQ(writes[i].result, expected[i].second) << i;
        EXPECT_EQ(writes[i].target, "Doc");
        EXPECT_EQ(writes[i].pid, app->processIdentifier());
    }
    EXPECT_EQ(writes[2].value, "{10, 20}");
    EXPECT_EQ(writes[3].value, "{1200, 600}");  // what was written, before the clamp

    // The adjuster receives the value written and returns the one the window takes, here keeping y
    // at 25 or more, so {5, 0} becomes {5, 25}. It dereferences the geometry unchecked and so
    // expects points only. std::max needs both arguments of one type, hence 25.0 and not 25.
    window->setWriteAdjuster("AXPosition", [](const Value& v) {
        Point p = v.axValue()->point;
        return Value(AXValue::ofPoint({p.x, std::max(p.y, 25.0)}));
    });
    setAttributeValue(window->element(), "AXPosition", AXValue::ofPoint({5, 0}));
    EXPECT_EQ(window->position(), (Point{5, 25}));
}

TEST_F(SimAccessibilityTest, FullScreenTakesEffectAfterItsDelayAndFillsTheScreen) {
    auto app = launchEditor();
    WindowSpec spec;
    spec.title = "Movie";
    spec.frame = Rect{100, 100, 640, 480};
    spec.fullScreenDelay = 0.7;
    auto window = app->addWindow(spec);

    Seconds start = Clock::now();
    // Success means only that the request was accepted. The attribute goes on reading false until
    // the delay has passed, so a caller has to read it again later.
    ASSERT_EQ(setAttributeValue(window->element(), "AXFullScreen", Value(true)), kAXErrorSuccess);
    AXErrorCode code;
    EXPECT_EQ(read(window->element(), "AXFullScreen", &code), Value(false));
    // After 0.5 seconds the delay of 0.7 is still running; the 0.3 that follow bring the total to
    // 0.8 and past it.
    sleepFor(0.5);
    EXPECT_EQ(read(window->element(), "AXFullScreen", &code), Value(false));
    sleepFor(0.3);
    EXPECT_EQ(read(window->element(), "AXFullScreen", &code), Value(true));
    EXPECT_EQ(window->frame(), (Rect{0, 0, 1440, 900}));
    // The tolerance is far below what a real sleep could keep, so this holds only while sleepFor
    // moves the clock by exactly the time asked for and the reads take none.
    EXPECT_NEAR(Clock::now() - start, 0.8, 1e-9);

    setAttributeValue(window->element(), "AXFullScreen", Value(false));
    // Leaving full screen takes the same delay, and waiting exactly 0.7 is enough. The frame from
    // before full screen then comes back.
    sleepFor(0.7);
    EXPECT_FALSE(window->isFullScreen());
    EXPECT_EQ(window->frame(), (Rect{100, 100, 640, 480}));
}

TEST_F(SimAccessibilityTest, UnresponsiveApplicationsCannotCompleteUntilTimeOrCallsPass) {
    auto slow = launchEditor();
    // One application recovers by time and the other by the number of calls. Time does not help
    // the second, and calls do not help the first.
    slow->setUnresponsiveUntil(Clock::now() + 2.0);
    auto busy = launchEditor();
    busy->setUnresponsiveForCalls(2);

    AXErrorCode code;
    read(slow->element(), "AXWindows", &code);
    EXPECT_EQ(code, kAXErrorCannotComplete);
    // Lands exactly on the deadline, which already counts as responsive again.
    sleepFor(2.0);
    read(slow->element(), "AXWindows", &code);
    EXPECT_EQ(code, kAXErrorSuccess);

    std::vector<AXErrorCode> codes;
    for (int i = 0; i < 3; ++i) {
        read(busy->element(), "AXRole", &code);
        codes.push_back(code);
    }
    EXPECT_EQ(codes, (std::vector<AXErrorCode>{kAXErrorCannotComplete, kAXErrorCannotComplete, kAXErrorSuccess}));
    // Requests that were turned away count too: two failures and one success make three.
    EXPECT_EQ(busy->accessibilityRequestCount(), 3);
}

TEST_F(SimAccessibilityTest, TrustCountsPromptsOnlyWhenUntrusted) {
    EXPECT_TRUE(isProcessTrustedWithOptions({{kAXTrustedCheckOptionPrompt, Value(true)}}));
    // Asking for a prompt while trusted shows none.
    EXPECT_EQ(desktop().trustPromptCount(), 0);
    desktop().setTrusted(false);
    EXPECT_FALSE(isProcessTrusted());
    EXPECT_FALSE(isProcessTrustedWithOptions({{kAXTrustedCheckOptionPrompt, Value(true)}}));
    EXPECT_FALSE(isProcessTrustedWithOptions({{kAXTrustedCheckOptionPrompt, Value(false)}}));
    // Of the three checks made while untrusted, only the one that asked for a prompt shows it.
    EXPECT_EQ(desktop().trustPromptCount(), 1);
    // Requests are counted apart from the prompts shown: the one made while trusted counts, as
    // does the one made while untrusted, but the call that passed false does not.
    EXPECT_EQ(desktop().trustPromptRequests(), 2);
}

// Observers

struct Received {
    // The three lists run in step: the entries at one index describe one delivery.
    std::vector<std::string> notifications;
    std::vector<ElementRef> elements;
    std::vector<bool> onMainThread;
};

// Creates an observer that appends each delivery to `into`. The callback keeps that raw pointer,
// so `into` must outlive the observer. If creation fails, the returned observer is empty and
// `code` holds the reason.
AXObserverRef makeObserver(pid_t pid, Received* into, AXErrorCode* code) {
    AXObserverRef observer;
    *code = observerCreateWithInfoCallback(
        pid,
        [into](const AXObserverRef&, const AXUIElementRef& element, const std::string& notification,
               const Value::Dictionary&, void*) {
            into->notifications.push_back(notification);
            into->elements.push_back(element);
            // Recorded inside the callback, because the thread that delivers can be told only
            // while the callback runs.
            into->onMainThread.push_back(Thread::isMainThread());
        },
        &observer);
    return observer;
}

TEST_F(SimAccessibilityTest, NotificationsReachTheCallbackOnlyThroughAnAttachedSourceOnARunningLoop) {
    auto app = launchEditor();
    Received received;
    AXErrorCode code;
    auto observer = makeObserver(app->processIdentifier(), &received, &code);
    ASSERT_EQ(code, kAXErrorSuccess);
    ASSERT_EQ(observerAddNotification(observer, app->element(), "AXWindowCreated", nullptr), kAXErrorSuccess);

    auto window = app->addWindow("New");  // fires AXWindowCreated for the new window
    // The return value tells how many observers the notification was meant for.
    EXPECT_EQ(desktop().fireNotification(app, "AXApplicationHidden"), 0);  // not registered
    // Running the loop is not enough: nothing links it to the observer yet.
    RunLoop::current().runOnce();
    EXPECT_TRUE(received.notifications.empty()) << "delivered without an attached source";

    // The notification fired for the new window has been waiting in the observer. It arrives on
    // the first run after the source is attached, so attaching late delays notifications and does
    // not lose them.
    auto source = observerGetRunLoopSource(observer);
    RunLoop::current().addSource(source);
    EXPECT_TRUE(received.notifications.empty()) << "delivered before the loop ran";
    RunLoop::current().runOnce();
    ASSERT_EQ(received.notifications, (std::vector<std::string>{"AXWindowCreated"}));
    // The registration was made on the application, but the callback receives the window that the
    // notification is about.
    EXPECT_TRUE(elementsEqual(received.elements[0], window->element()));
    EXPECT_TRUE(received.onMainThread[0]);

    // A registration on the window itself and one on the application give one delivery.
    ASSERT_EQ(observerAddNotification(observer, window->element(), "AXWindowMoved", nullptr), kAXErrorSuccess);
    ASSERT_EQ(observerAddNotification(observer, app->element(), "AXWindowMoved", nullptr), kAXErrorSuccess);
    // The move matches both registrations, yet the total rises only from one to two.
    window->setPosition({1, 2});
    RunLoop::current().runOnce();
    EXPECT_EQ(received.notifications.size(), 2u);

    // Fired on another thread, it still arrives on the loop's thread.
    std::thread other = Thread::spawn("firer", [&] { desktop().fireNotification(window, "AXWindowMoved"); });
    // Joining first makes sure that the notification is already waiting when the loop runs;
    // otherwise that single run could come too early.
    other.join();
    RunLoop::current().runOnce();
    ASSERT_EQ(received.notifications.size(), 3u);
    EXPECT_TRUE(received.onMainThread[2]);

    RunLoop::current().removeSource(source);
    // The registrations outlast the source, so this still counts one observer, although two
    // registrations match. It stays undelivered because the loop no longer has the source.
    EXPECT_EQ(desktop().fireNotification(window, "AXWindowMoved"), 1);
    RunLoop::current().runOnce();
    EXPECT_EQ(received.notifications.size(), 3u);

    observer.reset();  // a destroyed observer gets nothing, even with its source back on the loop
    // One notification was still waiting when the observer went away. Putting the source back must
    // not deliver it, as the unchanged count below shows.
    RunLoop::current().addSource(source);
    RunLoop::current().runOnce();
    RunLoop::current().removeSource(source);
    EXPECT_EQ(received.notifications.size(), 3u);
    // Destroying the observer also removes it from the application's count, with no need to take
    // back its registrations first.
    EXPECT_EQ(desktop().observerCount(app->processIdentifier()), 0);
}

TEST_F(SimAccessibilityTest, ObserverCreationAndRegistrationFailAsConfigured) {
    auto app = launchEditor();
    pid_t pid = app->processIdentifier();
    Received received;
    AXErrorCode code;

    // The result is set per process and stays until it is changed, so success has to be set again
    // before the second attempt.
    desktop().setObserverCreateResult(pid, kAXErrorInvalidUIElement);
    EXPECT_FALSE(makeObserver(pid, &received, &code));
    EXPECT_EQ(code, kAXErrorInvalidUIElement);
    desktop().setObserverCreateResult(pid, kAXErrorSuccess);
    auto observer = makeObserver(pid, &received, &code);
    ASSERT_TRUE(observer);

    // The numbers are attempts counted from one. The first fails, the second registers, the third
    // fails although the registration exists, so the configured failure comes before the check for
    // a duplicate, and the fourth is refused as a duplicate.
    desktop().addNotificationFailure(NotificationFailure{"AXApplicationActivated", kAXErrorCannotComplete, {1, 3}});
    std::vector<AXErrorCode> codes;
    for (int i = 0; i < 4; ++i)
        codes.push_back(observerAddNotification(observer, app->element(), "AXApplicationActivated", nullptr));
    EXPECT_EQ(codes, (std::vector<AXErrorCode>{kAXErrorCannotComplete, kAXErrorSuccess, kAXErrorCannotComplete,
                                               kAXErrorNotificationAlreadyRegistered}));
    // Every attempt counts, whatever its result, while only one registration stands.
    EXPECT_EQ(desktop().notificationAttempts(pid, "AXApplicationActivated"), 4);
    EXPECT_EQ(desktop().registeredNotifications(pid), (std::vector<std::string>{"AXApplicationActivated"}));

    // Removing something that was never registered is an error of its own and leaves the existing
    // registration in place, so the next removal still succeeds.
    EXPECT_EQ(observerRemoveNotification(observer, app->element(), "AXWindowCreated"),
              kAXErrorNotificationNotRegistered);
    EXPECT_EQ(observerRemoveNotification(observer, app->element(), "AXApplicationActivated"), kAXErrorSuccess);
    EXPECT_TRUE(desktop().registeredNotifications(pid).empty());
    // An element of another process cannot be registered with this observer.
    auto other = launchEditor();
    // The observer was created for the first process, and the second launch has its own, even
    // though the two applications share a name and an identifier.
    EXPECT_EQ(observerAddNotification(observer, other->element(), "AXWindowCreated", nullptr),
              kAXErrorIllegalArgument);
}

}  // namespace
