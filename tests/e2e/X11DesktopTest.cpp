// Real windows on a real X server, read and written through the platform
// calls and checked independently with the X tools (xwininfo, xdotool).

#include <gtest/gtest.h>

#include <gio/gio.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "E2E.h"
#include "platform/Platform.h"
#include "platform/foundation/RunLoop.h"
#include "platform/x11/X11AX.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Events.h"

using namespace platform;
using namespace platform::ax;

namespace {

// These tests start real client programs, change their windows through the platform calls or
// through another X client such as xdotool or xrandr, and compare what the backend reports with
// what the server answers by a separate route. The fixture skips a test without an X11 display,
// opens terminals and reads frames and the active window. State that reaches the backend through
// server notices arrives late, so it is polled with e2e::eventually. Abilities a window manager
// may lack are asked through e2e::cannot, which leads to a skip or a left-out part. Because the X
// server is shared, the monitor and check-window tests end by restoring what they changed.
class X11Desktop : public ::testing::Test {
protected:
    // GTEST_SKIP returns from here, and googletest then does not run the test body, so bodies
    // using this fixture may assume that installX11 has been called.
    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        e2e::installX11();
    }

    // An xterm and its window element.
    struct Term {
        // The unique_ptr makes a Term movable but not copyable, and ties the client object's life
        // to the Term: a test has to keep its Term in scope for as long as it uses the window.
        std::unique_ptr<e2e::Client> client;
        // The X window id, for the X tools and the e2e helpers. The two elements below name the
        // same program and window on the platform side, so a test can do something by one route
        // and check it by the other.
        uint32_t id = 0;
        AXUIElementRef app, window;
    };
    // Waits for the window before asking for AXMainWindow, since an application without a window
    // yet has none to give. Failures are EXPECTs because googletest's ASSERT macros cannot be used
    // in a function that returns a value. The window may therefore come back null, which is why
    // callers assert it first.
    Term term(const std::string& title, const std::string& geometry = "80x24+40+40") {
        Term t;
        t.client = std::make_unique<e2e::Client>(e2e::xtermArgs(title, 0, geometry));
        t.id = t.client->waitForWindow();
        t.app = createApplication(t.client->pid());
        Value main;
        EXPECT_EQ(copyAttributeValue(t.app, "AXMainWindow", &main), kAXErrorSuccess);
        t.window = main.element();
        return t;
    }
    // The frame as the platform calls give it, put together from two attribute reads. It is the
    // counterpart of e2e::frameOf, which takes an X id and supplies the server's side of a
    // comparison. If either attribute holds no AXValue, the result is an empty Rect.
    static Rect frameOf(const AXUIElementRef& window) {
        Value p, s;
        EXPECT_EQ(copyAttributeValue(window, "AXPosition", &p), kAXErrorSuccess);
        EXPECT_EQ(copyAttributeValue(window, "AXSize", &s), kAXErrorSuccess);
        if (!p.axValue() || !s.axValue()) return {};
        return Rect(p.axValue()->point, s.axValue()->size);
    }
    static uint32_t activeWindow() {
        std::string out = e2e::tool("xdotool", {"getactivewindow"});
        // xdotool prints the id in decimal. Output without a number gives 0, which equals no
        // client's window id, so a failed query shows up as a mismatch.
        return static_cast<uint32_t>(std::strtoul(out.c_str(), nullptr, 10));
    }
};

TEST_F(X11Desktop, FramesWrittenAreTheFramesTheServerShows) {
    // Skips the whole test, as nothing in it makes sense under a manager that decides positions
    // and sizes itself.
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    Term t = term("frames");
    ASSERT_TRUE(t.window);
    struct Case {
        Rect frame;
    } cases[] = {{Rect(100, 80, 600, 400)}, {Rect(700, 300, 420, 260)}, {Rect(0, 0, 900, 700)}};
    // The same window goes through all the frames in turn, so each case starts from the previous
    // one and has to both move and resize it.
    for (const auto& c : cases) {
        ASSERT_EQ(setAttributeValue(t.window, "AXPosition", AXValue::ofPoint(c.frame.origin)), kAXErrorSuccess);
        ASSERT_EQ(setAttributeValue(t.window, "AXSize", AXValue::ofSize(c.frame.size)), kAXErrorSuccess);
        Rect read = frameOf(t.window);
        // Asked by X id and not through the element, so an error in the platform's own reading
        // cannot hide itself.
        auto server = e2e::frameOf(t.id);
        ASSERT_TRUE(server);
        // The two reads must match exactly, whatever size the terminal settled on. Only the
        // comparison with the requested size below has a tolerance.
        EXPECT_EQ(read, *server) << "the program's read and the X server disagree";
        EXPECT_EQ(read.origin, c.frame.origin);
        // A terminal sizes itself in whole character cells, so a request for 600 may end some
        // pixels off. The origin is not subject to this and is compared exactly above.
        EXPECT_LT(std::abs(read.size.width - c.frame.size.width), 20);  // xterm's character cell
        EXPECT_LT(std::abs(read.size.height - c.frame.size.height), 20);
    }
}

TEST_F(X11Desktop, MinimiseRestoreFullScreenAndActivate) {
    Term a = term("first");
    Term b = term("second");
    ASSERT_TRUE(a.window && b.window);
    // Puts the second window in front first, so that making the first application frontmost below
    // has to change something. Otherwise the check could pass without the call doing anything.
    ASSERT_EQ(setAttributeValue(b.window, "AXMain", true), kAXErrorSuccess);
    EXPECT_EQ(activeWindow(), b.id);

    ASSERT_EQ(setAttributeValue(a.app, "AXFrontmost", true), kAXErrorSuccess);
    EXPECT_EQ(activeWindow(), a.id);
    Value frontmost;
    copyAttributeValue(a.app, "AXFrontmost", &frontmost);
    EXPECT_EQ(frontmost, Value(true));

    // Only this part depends on minimising, so it is left out and reported while the full-screen
    // part still runs. A GTEST_SKIP here would end the test.
    if (auto why = e2e::cannot(e2e::Ability::Minimise); !why.empty()) {
        e2e::leaveOut("minimise and restore", why);
    } else {
        ASSERT_EQ(setAttributeValue(a.window, "AXMinimized", true), kAXErrorSuccess);
        EXPECT_TRUE(e2e::minimised(a.id)) << e2e::report(a.id);
        // The application has a single window, so minimising that window must make the application
        // as a whole read as hidden.
        Value hidden;
        copyAttributeValue(a.app, "AXHidden", &hidden);
        EXPECT_EQ(hidden, Value(true)) << "its only window is minimised";
        ASSERT_EQ(setAttributeValue(a.window, "AXMinimized", false), kAXErrorSuccess);
        EXPECT_TRUE(e2e::onScreen(a.id)) << e2e::report(a.id);
    }

    // Read after the restore above, so that it is the frame the window should return to when it
    // leaves full screen.
    Rect before = frameOf(a.window);
    ASSERT_EQ(setAttributeValue(a.window, "AXFullScreen", true), kAXErrorSuccess);
    // The test expects a screen of 1600x1000, and a full-screen window has to cover it from the
    // origin. On a display of another size this line fails.
    EXPECT_EQ(e2e::frameOf(a.id), std::optional<Rect>(Rect(0, 0, 1600, 1000)));
    ASSERT_EQ(setAttributeValue(a.window, "AXFullScreen", false), kAXErrorSuccess);
    EXPECT_EQ(frameOf(a.window), before);
}

// A window that takes no input (xclock) never becomes the active window:
// raising it is done once it is mapped and in front, not an error after a
// timeout.
TEST_F(X11Desktop, AWindowThatTakesNoInputIsActivatedOnceRaised) {
    e2e::Client clock(e2e::xclockArgs(100, 100));
    const uint32_t clockId = clock.waitForWindow();
    ASSERT_NE(clockId, 0u);
    // Guards the premise: with a clock that takes input, the steps below would pass by ordinary
    // activation and prove nothing about windows that cannot become active.
    ASSERT_FALSE(e2e::takesInput(clockId)) << "xclock takes input here: the test needs one that takes none";
    Term t = term("over the clock", "80x24+60+60");
    ASSERT_TRUE(t.window);
    ASSERT_EQ(setAttributeValue(t.window, "AXMain", true), kAXErrorSuccess);
    Value main;
    ASSERT_EQ(copyAttributeValue(createApplication(clock.pid()), "AXMainWindow", &main), kAXErrorSuccess);
    const AXUIElementRef clockWindow = main.element();
    auto inFront = [&] {
        // As the server stacks them (not as the backend's monitor does).
        auto order = x11::Connection::shared()->clientsBottomToTop();
        if (!order) return false;
        // The position in a bottom-to-top list, so a larger index is nearer the front. With the
        // terminal at 0 and the clock at 1, 1 > 0 means that the clock is in front.
        auto at = [&](uint32_t id) { return std::find(order->begin(), order->end(), id) - order->begin(); };
        return at(clockId) > at(t.id);
    };

    // Two ways to ask for the same thing. Both have to report success although the clock never
    // becomes the active window.
    struct Case {
        const char* name;
        std::function<AXErrorCode()> raise;
    } cases[] = {
        {"raised", [&] { return performAction(clockWindow, "AXRaise"); }},
        {"made main", [&] { return setAttributeValue(clockWindow, "AXMain", true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the terminal forward before each way is tried. Without it the second case would
        // find the clock already raised by the first.
        ASSERT_EQ(setAttributeValue(t.window, "AXMain", true), kAXErrorSuccess);
        EXPECT_EQ(c.raise(), kAXErrorSuccess) << e2e::report(clockId);
        EXPECT_TRUE(e2e::onScreen(clockId));
        // Stacking is checked only where the manager can place windows. The success code and being
        // on screen are required under every manager.
        if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty())
            e2e::leaveOut("the clock in front of the terminal", why);
        else
            EXPECT_TRUE(inFront());
    }
}

// What the backend answers about screens and windows comes from what the
// event monitor followed: reading it sends the server no request (counted
// on the request connection, the least of three tries: a notice that comes
// meanwhile has the monitor read what it names).
TEST_F(X11Desktop, ReadingScreensAndWindowsAsksTheServerNothing) {
    Term t = term("read");
    ASSERT_TRUE(t.window);
    // Must be the connection on which the backend sends its requests, since the count below rests
    // on that connection's sequence numbers.
    xcb_connection_t* xc = x11::Connection::shared()->xcb();
    // Counts the requests that a read sends. Each xcb_no_operation is itself a request, and its
    // cookie carries its sequence number. With 100 before and 101 after, 101 - 100 - 1 = 0
    // requests came between; with 103 after, there were 2.
    auto requestsOf = [&](const std::function<void()>& read) {
        // Starts at the largest unsigned value, so the first attempt always replaces it.
        unsigned fewest = ~0u;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const unsigned before = xcb_no_operation(xc).sequence;
            read();
            // The subtraction is unsigned, so the difference stays right even if the sequence
            // number wraps between the two markers.
            fewest = std::min(fewest, xcb_no_operation(xc).sequence - before - 1);
        }
        return fewest;
    };
    // Requires the read to succeed. A call that failed early would also send no request, and a
    // count of zero would then mean nothing.
    auto value = [](const AXUIElementRef& e, const char* attribute) {
        Value v;
        EXPECT_EQ(copyAttributeValue(e, attribute, &v), kAXErrorSuccess) << attribute;
    };
    struct Case {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"the screens", [] { EXPECT_FALSE(windows::screens().empty()); }},
        {"the main screen", [] { EXPECT_TRUE(windows::mainScreen()); }},
        {"the window list", [] { EXPECT_TRUE(windows::copyWindowInfo(WindowListOption::All)); }},
        {"an application's windows", [&] { value(t.app, "AXWindows"); }},
        {"an application's main window", [&] { value(t.app, "AXMainWindow"); }},
        {"whether it is frontmost", [&] { value(t.app, "AXFrontmost"); }},
        {"a window's frame", [&] { value(t.window, "AXPosition"), value(t.window, "AXSize"); }},
        {"a window's state", [&] { value(t.window, "AXMinimized"), value(t.window, "AXFullScreen"); }},
        {"the frontmost application", [] { workspace::frontmostApplication(); }},
    };
    for (const auto& c : cases) EXPECT_EQ(requestsOf(c.read), 0u) << c.name;
}

// The backend answers from what the event monitor followed; after every
// change, by this program or another client, that is what the server shows:
// the stacking, each window's state, title and frame, the active window.
TEST_F(X11Desktop, WhatTheBackendFollowsIsWhatTheServerShows) {
    // The two sides of the comparison: the connection asks the server anew at each call, while the
    // monitor answers from what it has gathered from notices.
    auto* c = x11::Connection::shared();
    auto* monitor = x11::EventMonitor::shared();
    ASSERT_TRUE(c && monitor);
    Term a = term("first", "80x24+40+40");
    Term b = term("second", "80x24+200+150");
    e2e::Client clock(e2e::xclockArgs(500, 300));
    const uint32_t clockId = clock.waitForWindow();
    ASSERT_TRUE(a.window && b.window && clockId);

    // What differs between the monitor's view and the server's; empty when nothing does.
    auto disagreement = [&]() -> std::string {
        auto order = c->clientsBottomToTop();
        if (!order) return "the server lists no clients";
        // Turned round to match clientsFrontToBack: bottom-to-top 1, 2, 3 becomes 3, 2, 1, so that
        // the same index means the same place in both lists.
        std::vector<uint32_t> ids(order->rbegin(), order->rend());
        std::vector<x11::WindowSnapshot> server = c->snapshots(ids, x11::kAll);
        std::vector<x11::WindowSnapshot> followed = monitor->clientsFrontToBack();
        std::string out;
        // Has to come before the loop, which uses one index for both lists.
        if (followed.size() != server.size()) return "a different number of clients";
        for (std::size_t i = 0; i < server.size(); ++i) {
            const x11::WindowSnapshot &s = server[i], &f = followed[i];
            const std::string at = e2e::hexId(s.id) + ": ";
            // Returns at once, because comparing the fields of two different windows would only
            // add noise. The differences below are collected instead, so one failure message names
            // all of them.
            if (f.id != s.id) return "stacked differently at " + std::to_string(i) + ": " + e2e::hexId(f.id);
            if (f.frame() != s.frame()) out += at + "frame\n";
            if (f.title != s.title) out += at + "title \"" + f.title + "\"\n";
            // Three separate flags share one label. A manager may mark a minimised window by more
            // than one of them, and the monitor has to agree on each.
            if (f.minimized != s.minimized || f.iconic != s.iconic || f.hidden != s.hidden) out += at + "minimised\n";
            if (f.viewable != s.viewable) out += at + "map state\n";
            if (f.fullScreen != s.fullScreen || f.above != s.above) out += at + "state\n";
            if (f.pid != s.pid || f.type != s.type || f.desktop != s.desktop) out += at + "owner, type or desktop\n";
            if (f.acceptsInput != s.acceptsInput || f.takeFocus != s.takeFocus || f.closable != s.closable)
                out += at + "hints\n";
        }
        // The active window and the monitors belong to no single client, so they are compared
        // once, after the loop.
        if (monitor->activeWindow() != c->activeWindow()) out += "the active window\n";
        if (monitor->monitors() != c->monitors()) out += "the monitors\n";
        return out;
    };
    // Polls, because the monitor learns of a change only when its notice arrives, some time after
    // the call or the tool returned. The text of the last attempt is kept, so a failure tells what
    // still differed at the end. The << binds tighter than ?:, so the text goes to the failure
    // only.
    auto agree = [&] {
        std::string last;
        bool ok = e2e::eventually([&] { return (last = disagreement()).empty(); });
        return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << last;
    };
    // The views have to agree before the first step. Otherwise an old difference would be blamed
    // on whatever step runs first.
    ASSERT_TRUE(agree());

    const bool place = e2e::cannot(e2e::Ability::Place).empty();
    const bool minimise = e2e::cannot(e2e::Ability::Minimise).empty();
    auto xdotool = [](std::vector<std::string> args) { e2e::tool("xdotool", args); };
    // The steps run in order on the same windows and build on each other: a window is minimised
    // before it is restored, and put in full screen before it is taken out. Minimise and restore
    // carry the same flag, so neither runs without the other. In the last step the Term is local
    // to the lambda and is destroyed when the step returns.
    struct Step {
        const char* name;
        bool possible;
        std::function<void()> run;
    } steps[] = {
        {"another client raises the first", true, [&] { xdotool({"windowactivate", "--sync", std::to_string(a.id)}); }},
        {"another client moves the second", place,
         [&] { xdotool({"windowmove", "--sync", std::to_string(b.id), "300", "260"}); }},
        {"another client resizes the first", place,
         [&] { xdotool({"windowsize", "--sync", std::to_string(a.id), "500", "300"}); }},
        {"another client renames the second", true,
         [&] { xdotool({"set_window", "--name", "renamed", std::to_string(b.id)}); }},
        {"another client raises the clock", true, [&] { xdotool({"windowraise", std::to_string(clockId)}); }},
        {"another client minimises the first", minimise, [&] { xdotool({"windowminimize", std::to_string(a.id)}); }},
        {"the program restores the first", minimise,
         [&] { EXPECT_EQ(setAttributeValue(a.window, "AXMinimized", false), kAXErrorSuccess); }},
        {"the program raises the second", true,
         [&] { EXPECT_EQ(performAction(b.window, "AXRaise"), kAXErrorSuccess); }},
        {"the program moves the first", place,
         [&] { EXPECT_EQ(setAttributeValue(a.window, "AXPosition", AXValue::ofPoint({120, 90})), kAXErrorSuccess); }},
        {"the program puts the second in full screen", true,
         [&] { EXPECT_EQ(setAttributeValue(b.window, "AXFullScreen", true), kAXErrorSuccess); }},
        {"the program takes it out again", true,
         [&] { EXPECT_EQ(setAttributeValue(b.window, "AXFullScreen", false), kAXErrorSuccess); }},
        {"a window comes", true, [&] { Term late = term("late", "80x24+700+100"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A step the manager cannot do is reported by name, and the following ones go on from the
        // state reached so far.
        if (!step.possible) {
            e2e::leaveOut(step.name, "the manager cannot");
            continue;
        }
        step.run();
        // An EXPECT, so the remaining steps still run and a failure is traced to its own step by
        // the SCOPED_TRACE above.
        EXPECT_TRUE(agree());
    }
}

TEST_F(X11Desktop, ObserversSeeAWindowComeAndGo) {
    // Only the pid is used at first, without waiting for the window: the observer has to be
    // registered before the window appears, or its creation would go unseen.
    e2e::Client late(e2e::xtermArgs("late", 0.7));
    AXObserverRef observer;
    // Filled by the callback through a reference, so it has to outlive the observer's source in
    // the run loop. That source is removed at the end of the test.
    std::vector<std::pair<std::string, AXUIElementRef>> seen;
    ASSERT_EQ(observerCreate(late.pid(),
                             [&](const AXObserverRef&, const AXUIElementRef& e, const std::string& n, void*) {
                                 seen.emplace_back(n, e);
                             },
                             &observer),
              kAXErrorSuccess);
    // Notifications are delivered through this source, so it has to be in the current run loop
    // before anything is waited for.
    RunLoop::current().addSource(observerGetRunLoopSource(observer));
    AXUIElementRef app = createApplication(late.pid());
    ASSERT_EQ(observerAddNotification(observer, app, "AXWindowCreated", nullptr), kAXErrorSuccess);
    ASSERT_EQ(observerAddNotification(observer, app, "AXUIElementDestroyed", nullptr), kAXErrorSuccess);
    // An unknown name is refused when it is registered. It is not accepted and then left silent.
    EXPECT_EQ(observerAddNotification(observer, app, "AXNoSuchNotification", nullptr), kAXErrorNotificationUnsupported);

    ASSERT_TRUE(e2e::eventually([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.front().first, "AXWindowCreated");
    Value title;
    // Reads the title through the element that came with the notification, which shows that a
    // listener can use it directly.
    EXPECT_EQ(copyAttributeValue(seen.front().second, "AXTitle", &title), kAXErrorSuccess);
    EXPECT_EQ(title, Value("late"));

    late.kill();
    // The creation is already in the list, so the destruction is awaited as a second entry.
    ASSERT_TRUE(e2e::eventually([&] { return seen.size() >= 2; }));
    EXPECT_EQ(seen[1].first, "AXUIElementDestroyed");
    // The window is gone by now, yet its element must still equal the one from the creation. This
    // is how a listener finds which of its windows has ended.
    EXPECT_TRUE(elementsEqual(seen[1].second, seen[0].second));
    // Exactly two, so a notice reported twice fails the test.
    EXPECT_EQ(seen.size(), 2u);
    // The callback refers to locals of this test, so its source must not stay in the run loop
    // after the test returns.
    RunLoop::current().removeSource(observerGetRunLoopSource(observer));
}

TEST_F(X11Desktop, AnApplicationIsHiddenWhenItsLastWindowIsMinimised) {
    if (auto why = e2e::cannot(e2e::Ability::Minimise); !why.empty()) GTEST_SKIP() << why;
    Term t = term("hidden");
    ASSERT_TRUE(t.window);
    std::vector<std::string> seen;
    AXObserverRef observer;
    ASSERT_EQ(observerCreate(t.client->pid(),
                             [&](const AXObserverRef&, const AXUIElementRef& e, const std::string& n, void*) {
                                 // The element delivered is the application, not the window whose
                                 // minimising caused the notice.
                                 EXPECT_TRUE(elementsEqual(e, t.app)) << n;
                                 seen.push_back(n);
                             },
                             &observer),
              kAXErrorSuccess);
    RunLoop::current().addSource(observerGetRunLoopSource(observer));
    for (const char* n : {"AXApplicationHidden", "AXApplicationShown"})
        ASSERT_EQ(observerAddNotification(observer, t.app, n, nullptr), kAXErrorSuccess) << n;

    ASSERT_EQ(setAttributeValue(t.window, "AXMinimized", true), kAXErrorSuccess);
    ASSERT_TRUE(e2e::eventually([&] { return !seen.empty(); }));
    // Compares the whole list, so a repeated notice or a wrong first one fails as well.
    EXPECT_EQ(seen, std::vector<std::string>{"AXApplicationHidden"});
    Value hidden;
    EXPECT_EQ(copyAttributeValue(t.app, "AXHidden", &hidden), kAXErrorSuccess);
    EXPECT_EQ(hidden, Value(true));

    ASSERT_EQ(setAttributeValue(t.window, "AXMinimized", false), kAXErrorSuccess);
    ASSERT_TRUE(e2e::eventually([&] { return seen.size() >= 2; }));
    // Restoring adds one entry behind the first. The full list also proves that no second hidden
    // notice came in between.
    EXPECT_EQ(seen, (std::vector<std::string>{"AXApplicationHidden", "AXApplicationShown"}));
    EXPECT_EQ(copyAttributeValue(t.app, "AXHidden", &hidden), kAXErrorSuccess);
    EXPECT_EQ(hidden, Value(false));
    RunLoop::current().removeSource(observerGetRunLoopSource(observer));
}

TEST_F(X11Desktop, LaunchingADesktopEntryGivesARunningApplication) {
    // The entry file that Debian's xterm package installs. The identifier and the paths expected
    // below follow from it.
    const std::string entry = "/usr/share/applications/debian-xterm.desktop";
    std::vector<RunningApplicationsChange::Kind> changes;
    // Registered before the launch so that the insertion cannot be missed. The lambda writes to a
    // local vector, so the token has to be handed back before the test ends.
    int token = workspace::addRunningApplicationsObserver(
        [&](const RunningApplicationsChange& c) { changes.push_back(c.kind); });
    RunningApplicationRef launched;
    std::optional<LaunchError> error;
    ASSERT_TRUE(e2e::openApplication(entry, &launched, &error));
    EXPECT_FALSE(error) << (error ? error->message : "");
    ASSERT_TRUE(launched);
    // The identifier is the entry's file name without its .desktop ending.
    EXPECT_EQ(launched->bundleIdentifier(), std::optional<std::string>("debian-xterm"));
    EXPECT_EQ(launched->bundleURL(), std::optional<std::string>("file://" + entry));
    EXPECT_EQ(launched->executableURL(), std::optional<std::string>("file:///usr/bin/xterm"));
    auto all = workspace::runningApplications();
    EXPECT_NE(std::find(all.begin(), all.end(), launched), all.end());

    // Its window arrives; launching again brings the same application
    // forward, with its window back when it was minimised.
    AXUIElementRef app = createApplication(launched->processIdentifier());
    Value window;
    // The launch may return before the program has opened its window, so the main window is polled
    // for.
    ASSERT_TRUE(e2e::eventually([&] { return copyAttributeValue(app, "AXMainWindow", &window) == kAXErrorSuccess; }));
    if (auto why = e2e::cannot(e2e::Ability::Minimise); !why.empty())
        e2e::leaveOut("minimising the window before launching again", why);
    else
        ASSERT_EQ(setAttributeValue(window.element(), "AXMinimized", true), kAXErrorSuccess);
    RunningApplicationRef again;
    ASSERT_TRUE(e2e::openApplication(entry, &again));
    // The second launch has to give back the application already running, not start another xterm.
    EXPECT_EQ(again, launched);
    Value minimized;
    EXPECT_EQ(copyAttributeValue(window.element(), "AXMinimized", &minimized), kAXErrorSuccess);
    EXPECT_EQ(minimized, Value(false));
    // Goes down to the X11 element to get the window id, with which the X tools can confirm what
    // the platform calls just claimed.
    auto* element = dynamic_cast<const x11::X11Element*>(window.element().get());
    ASSERT_TRUE(element);
    EXPECT_FALSE(e2e::minimised(element->window())) << e2e::report(element->window());
    EXPECT_EQ(activeWindow(), element->window());

    EXPECT_TRUE(launched->terminate());
    // Terminating is a request to the process, and its end shows only later. The removal notice is
    // therefore awaited separately as well.
    EXPECT_TRUE(e2e::eventually([&] { return launched->isTerminated(); }));
    EXPECT_TRUE(e2e::eventually([&] {
        return std::count(changes.begin(), changes.end(), RunningApplicationsChange::Kind::Removal) > 0;
    }));
    // The vector keeps the kind of change but not the application concerned, so other programs
    // that come or go may add entries. Hence at least one, not exactly one.
    EXPECT_GE(std::count(changes.begin(), changes.end(), RunningApplicationsChange::Kind::Insertion), 1);
    workspace::removeRunningApplicationsObserver(token);
}

// A process is matched to its entry by GIO_LAUNCHED_DESKTOP_FILE (when it is
// the launched process itself), then _GTK_APPLICATION_ID, then WM_CLASS
// against StartupWMClass, then an entry whose id is the WM_CLASS.
TEST(X11DesktopEntries, AProcessFindsItsEntryInTheOrderOfItsClues) {
    // GIO looks for a user's entries in the applications folder below this directory, so files
    // written there are found like installed ones. The variable has to be set for the test to run.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data);
    const std::string folder = std::string(data) + "/applications/";
    // One entry for each kind of clue. The entry's id names the clue that should find it, and only
    // the wmclass one carries a StartupWMClass line.
    for (const char* id : {"quillary-e2e-launched", "quillary-e2e-gtk", "quillary-e2e-wmclass", "quillary-e2e-byid"}) {
        std::string text = std::string("[Desktop Entry]\nType=Application\nName=") + id + "\nExec=xclock\n";
        if (std::string(id) == "quillary-e2e-wmclass") text += "StartupWMClass=QuillaryMatchClass\n";
        // The stream is a temporary, closed at the end of the statement, so each file is
        // completely written before the wait below begins.
        std::ofstream(folder + id + ".desktop") << text;
    }
    // Waits for a lookup by id and one by class, since the cases need both. With pid 0 and the
    // other clues empty, only the class can lead to the entry.
    ASSERT_TRUE(e2e::eventually([] {
        auto byClass = x11::entries::forProcess(0, "", "", "QuillaryMatchClass");
        return x11::entries::byId("quillary-e2e-byid").has_value() && byClass && byClass->id == "quillary-e2e-wmclass";
    })) << "GIO did not pick up the entries";

    // Processes whose environment names the launched entry, for themselves or for another pid.
    const std::string launchedFile = folder + "quillary-e2e-launched.desktop";
    // Starts a process that opens no window, so that the environment given here and the strings in
    // the table are the only clues to its entry.
    auto withEnvironment = [&](std::vector<std::string> environment) {
        environment.push_back("GIO_LAUNCHED_DESKTOP_FILE=" + launchedFile);
        return std::make_unique<e2e::Client>(std::vector<std::string>{"sleep", "30"}, environment);
    };
    auto launched = withEnvironment({"GIO_LAUNCHED_DESKTOP_FILE_PID="});
    auto inherited = withEnvironment({"GIO_LAUNCHED_DESKTOP_FILE_PID=1"});  // a child of the launched process 1
    e2e::Client other({"sleep", "30"}, {"GIO_LAUNCHED_DESKTOP_FILE=", "GIO_LAUNCHED_DESKTOP_FILE_PID="});
    const pid_t plain = other.pid();

    // The rows take away the strongest clue one after another. The launched process ignores its
    // GTK id and class; the one whose variable names pid 1 falls back to the GTK id; an unknown
    // GTK id falls through to the class. Either half of WM_CLASS, instance or class, may match,
    // and the match with an entry's id ignores case, so Quillary-E2E-Byid finds quillary-e2e-byid.
    // The last row matches nothing and must give no entry.
    struct Case {
        pid_t pid;
        const char *gtk, *instance, *wmClass;
        std::optional<std::string> expected;
    } cases[] = {
        {launched->pid(), "quillary-e2e-gtk", "", "QuillaryMatchClass", "quillary-e2e-launched"},
        {inherited->pid(), "quillary-e2e-gtk", "", "QuillaryMatchClass", "quillary-e2e-gtk"},
        {plain, "quillary-e2e-gtk", "", "QuillaryMatchClass", "quillary-e2e-gtk"},
        {plain, "no-such-entry", "", "QuillaryMatchClass", "quillary-e2e-wmclass"},
        {plain, "", "QuillaryMatchClass", "Other", "quillary-e2e-wmclass"},
        {plain, "", "", "quillary-e2e-byid", "quillary-e2e-byid"},
        {plain, "", "", "Quillary-E2E-Byid", "quillary-e2e-byid"},
        {plain, "", "nothing", "Nothing", std::nullopt},
    };
    for (const auto& c : cases) {
        auto entry = x11::entries::forProcess(c.pid, c.gtk, c.instance, c.wmClass);
        // Only the id is compared. It stays empty when no entry was found, which is what the
        // nullopt row expects.
        std::optional<std::string> id;
        if (entry) id = entry->id;
        EXPECT_EQ(id, c.expected) << c.gtk << " / " << c.instance << " / " << c.wmClass;
    }
}

TEST_F(X11Desktop, TwoMonitorsAreTwoScreensPrimaryFirst) {
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    // A window on each monitor-to-be, placed by its own geometry (some
    // managers misplace windows moved between monitors that have no output,
    // the only kind Xvfb's second monitor can be).
    Term left = term("left");
    Term right = term("right", "80x24+900+50");
    ASSERT_TRUE(left.window && right.window);
    // The screens follow RandR's notices of a changed configuration. The
    // server announces no monitor set on its own (no toolkit sees one
    // before the next change): the output is made primary again after, as
    // a display tool does, which the server announces.
    auto announce = [] {
        // Cleared first, because making an output primary that already is primary would be no
        // change, and so nothing to announce.
        e2e::tool("xrandr", {"--output", "screen", "--noprimary"});
        e2e::tool("xrandr", {"--output", "screen", "--primary"});
    };
    // RandR lists the right monitor first; the primary one is at the origin.
    e2e::tool("xrandr", {"--setmonitor", "R", "800/211x600/158+800+0", "none"});
    // The geometry is width in pixels/millimetres x height in pixels/millimetres, then the offset:
    // 800 by 1000 pixels at the origin. The right monitor starts at x = 800 and is only 600 high,
    // so a mistake in turning y round would show.
    e2e::tool("xrandr", {"--setmonitor", "L", "800/211x1000/264+0+0", "screen"});
    announce();
    std::vector<Screen> screens;
    ASSERT_TRUE(e2e::eventually([&] { return (screens = windows::screens()).size() == 2; })) << screens.size();
    EXPECT_EQ(screens[0].frame, Rect(0, 0, 800, 1000));
    // The y of 400 comes from the primary screen's height less the lower edge of this monitor:
    // 1000 - (0 + 600) = 400.
    EXPECT_EQ(screens[1].frame, Rect(800, 400, 800, 600)) << "bottom-left frames, y upwards";

    // Each window on its monitor again where the manager moved it when the
    // monitors changed; then the main screen holds the centre of the active
    // one. A manager moves windows in its own time after the change (i3 does
    // it late), so the windows are put back until both stay put a moment.
    struct Placed {
        const Term& term;
        Rect monitor;  // root coordinates
        Point at;
    } placed[] = {{left, Rect(0, 0, 800, 1000), {50, 50}}, {right, Rect(800, 0, 800, 600), {900, 50}}};
    // Tests each window by its centre and moves back those that are elsewhere. It returns false
    // even when it has just moved one, so success means that a whole pass found nothing to
    // correct. A window whose frame cannot be read counts as misplaced.
    auto onTheirMonitors = [&] {
        bool all = true;
        for (const auto& p : placed) {
            auto f = e2e::frameOf(p.term.id);
            if (f && rectContainsPoint(p.monitor, Point{f->midX(), f->midY()})) continue;
            all = false;
            setAttributeValue(p.term.window, "AXPosition", AXValue::ofPoint(p.at));
        }
        return all;
    };
    ASSERT_TRUE(e2e::eventually([&] {
        if (!onTheirMonitors()) return false;
        // The condition is never true, so this simply waits half a second. If the manager moves a
        // window in that time, the second check fails and the outer wait starts another round.
        e2e::eventually([] { return false; }, 0.5);  // the manager's late moves
        return onTheirMonitors();
    })) << e2e::report(left.id) << e2e::report(right.id);
    // The right window first and then the left, so the main screen has to follow the active window
    // from one screen to the other.
    ASSERT_EQ(setAttributeValue(right.window, "AXMain", true), kAXErrorSuccess);
    EXPECT_EQ(windows::mainScreen(), std::optional<Screen>(screens[1])) << e2e::report(right.id);
    ASSERT_EQ(setAttributeValue(left.window, "AXMain", true), kAXErrorSuccess);
    EXPECT_EQ(windows::mainScreen(), std::optional<Screen>(screens[0])) << e2e::report(left.id);

    // The monitors live in the X server and not in this process, so they are deleted and the
    // change announced. Otherwise the tests that follow would find two screens.
    e2e::tool("xrandr", {"--delmonitor", "R"});
    e2e::tool("xrandr", {"--delmonitor", "L"});
    announce();
    EXPECT_TRUE(e2e::eventually([] { return windows::screens().size() == 1; }));
}

TEST_F(X11Desktop, TrustAndWindowImages) {
    EXPECT_TRUE(isProcessTrusted());
    Term t = term("image");
    ASSERT_TRUE(t.window);
    // Taken before the image, whose width and height in pixels have to equal the window's frame.
    Rect frame = frameOf(t.window);
    auto image = windows::createImage({t.id});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, frame.size.width);
    EXPECT_EQ(image->height, frame.size.height);
    EXPECT_FALSE(windows::createImage({0x7fffffffu})) << "no image of a window that does not exist";
}

// The check is answered from the manager's check window as the root names
// it now, never from the one seen before: another check window that names
// itself counts, a destroyed one does not, and the real one again does.
TEST_F(X11Desktop, TrustFollowsTheManagersCheckWindow) {
    x11::Connection* c = x11::Connection::shared();
    xcb_connection_t* x = c->xcb();
    // Under EWMH the root window holds this property with the id of a check window, and the check
    // window holds the same property with its own id. A property on the root alone may be left
    // over from a manager that has ended.
    const xcb_atom_t checkAtom = c->ewmh()->_NET_SUPPORTING_WM_CHECK;
    auto rootCheck = x11::replyItems32(x, xcb_get_property(x, 0, c->root(), checkAtom, XCB_ATOM_WINDOW, 0, 1));
    ASSERT_TRUE(rootCheck && !rootCheck->empty());
    // Kept so that the root can be pointed back at the manager's own window at the end.
    const xcb_window_t real = (*rootCheck)[0];
    // Makes one window name another as the check window. The request is only queued by xcb, so
    // each use is followed by a flush before the answer is awaited.
    auto name = [&](xcb_window_t on, xcb_window_t check) {
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, on, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check);
    };
    // The answer follows the check window's notices: each change shows
    // once the notices of it are in.
    auto trusted = [&](bool expected) { return e2e::eventually([&] { return isProcessTrusted() == expected; }, 5); };
    ASSERT_TRUE(isProcessTrusted());  // the real check window

    const xcb_window_t other = xcb_generate_id(x);
    // Override-redirect keeps the window manager from managing the window. It is also input-only
    // and never mapped, so it does not appear among the clients.
    const uint32_t overrideRedirect = 1;
    xcb_create_window(x, XCB_COPY_FROM_PARENT, other, c->root(), -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // The root now names the new window, which has no such property of its own: half of the pair,
    // which must not count.
    name(c->root(), other);
    xcb_flush(x);
    EXPECT_TRUE(trusted(false)) << "the root names a check window that does not name itself";
    std::string reason;
    // The reason tells the two failures apart: here the named window exists but does not name
    // itself, while further down it no longer exists.
    EXPECT_FALSE(c->windowManagerPresent(&reason));
    EXPECT_NE(reason.find("does not follow EWMH"), std::string::npos) << reason;
    // Completes the pair: the root names this window and the window names itself, so it counts
    // although no manager owns it.
    name(other, other);
    xcb_flush(x);
    EXPECT_TRUE(trusted(true)) << "another check window that names itself";

    // Destroying the window leaves the root's property as it was, so the root now names an id with
    // no window behind it.
    xcb_destroy_window(x, other);
    xcb_flush(x);
    EXPECT_FALSE(c->windowManagerPresent(&reason)) << "the root names a check window that is gone";
    EXPECT_NE(reason.find("no EWMH window manager runs"), std::string::npos) << reason << ": the manager has ended";
    EXPECT_TRUE(trusted(false)) << "the check window is gone";

    // Puts the manager's window back. It still names itself, so the root's property is all that
    // has to change, and later tests find the server as it was.
    name(c->root(), real);
    xcb_flush(x);
    EXPECT_TRUE(trusted(true)) << "the real check window again";
}

TEST_F(X11Desktop, IconsComeFromTheDesktopEntries) {
    // A viewer of plain text whose entry names its icon by file: a 2x2 XPM,
    // an opaque red row above a transparent one.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data);
    const std::string iconFile = std::string(data) + "/viewer-icon.xpm";
    const std::string viewerEntry = std::string(data) + "/applications/quillary-e2e-viewer.desktop";
    const std::string document = std::string(data) + "/notes.txt";
    auto write = [](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    // The XPM header "2 2 2 1" gives the width, the height, the number of colours and the
    // characters per pixel. After it come the colour table and the two rows, rr and nn.
    write(iconFile, "/* XPM */\nstatic char *viewer[] = {\n\"2 2 2 1\",\n\"r c #FF0000\",\n\"n c None\",\n\"rr\",\n\"nn\"};\n");
    write(viewerEntry, "[Desktop Entry]\nType=Application\nName=Icon Viewer\nExec=xclock\nIcon=" + iconFile +
                           "\nMimeType=text/plain;\n");
    // Makes the viewer the default for plain text. Its MimeType line only says that it can open
    // such files, and another installed program might be chosen instead.
    write(std::string(data) + "/applications/mimeapps.list",
          "[Default Applications]\ntext/plain=quillary-e2e-viewer.desktop\n");
    write(document, "some text\n");
    // GIO notices new entries through its folder monitor.
    ASSERT_TRUE(e2e::eventually([] {
        // The call returns a reference that the caller owns, while the id string belongs to the
        // object. The comparison therefore has to come before the unref.
        GAppInfo* text = g_app_info_get_default_for_type("text/plain", FALSE);
        const char* id = text ? g_app_info_get_id(text) : nullptr;
        bool known = id && std::string(id) == "quillary-e2e-viewer.desktop";
        if (text) g_object_unref(text);
        return known;
    })) << "GIO did not pick up the viewer's entry";

    // xterm's entry names a theme icon; the running xterm shows that, not its window's icon.
    Term t = term("icon");
    RunningApplicationRef xterm;
    ASSERT_TRUE(
        e2e::eventually([&] { return (xterm = workspace::runningApplication(t.client->pid())) != nullptr; }));
    ASSERT_TRUE(xterm->bundleURL());
    const std::string xtermEntry = x11::entries::pathFromPathOrURL(*xterm->bundleURL());
    std::string iconName;
    std::ifstream in(xtermEntry);
    // Takes the first line that begins with Icon= and drops those five characters. Later groups of
    // an entry, such as its actions, may have icons of their own, which the check for an empty
    // name passes over.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Icon=", 0) == 0 && iconName.empty()) iconName = line.substr(5);
    ASSERT_FALSE(iconName.empty()) << xtermEntry << " names no icon";

    ImageRef running = xterm->icon();
    ASSERT_TRUE(running);
    EXPECT_FALSE(running->isEmpty());
    // One 32-bit value for each pixel, with no padding at the ends of the rows.
    EXPECT_EQ(running->pixels.size(), std::size_t(running->width) * std::size_t(running->height));
    // The top byte is alpha, so this asks for at least one pixel that is not fully transparent. An
    // icon of the right size but with nothing drawn would fail.
    EXPECT_TRUE(std::any_of(running->pixels.begin(), running->pixels.end(), [](uint32_t p) { return (p >> 24) != 0; }));
    // The part after the last slash. Without a slash, npos + 1 wraps to 0 and the whole string is
    // kept.
    const std::string base = running->source.substr(running->source.rfind('/') + 1);
    // An entry gives a theme icon by bare name, while the source is a file with an ending, so the
    // file name only has to begin with the icon's name.
    EXPECT_EQ(base.rfind(iconName, 0), 0u) << running->source << " is not the entry's icon " << iconName;

    // Different ways to name a file, each with the image file its icon has to come from: an entry
    // by path, an entry by URL, and a document that is not an entry itself.
    struct Case {
        std::string file;
        std::string expectedSource;
    } cases[] = {
        {xtermEntry, running->source},      // an entry naming a theme icon
        {viewerEntry, iconFile},            // an entry naming an icon file
        {"file://" + viewerEntry, iconFile},
        {document, iconFile},               // a document: its default application's icon
    };
    for (const auto& c : cases) {
        ImageRef icon = workspace::iconForFile(c.file);
        ASSERT_TRUE(icon) << c.file;
        EXPECT_EQ(icon->source, c.expectedSource) << c.file;
    }
    ImageRef viewer = workspace::iconForFile(viewerEntry);
    ASSERT_TRUE(viewer);
    ASSERT_EQ(viewer->width, 2);
    ASSERT_EQ(viewer->height, 2);
    // Pixels are stored row by row from the top, with alpha, red, green and blue from the high
    // byte down. 0xFFFF0000 is opaque red, so the first two values are the upper row.
    EXPECT_EQ(viewer->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(viewer->pixels[1], 0xFFFF0000u);
    // Only alpha is checked for the lower row, since the colour of a fully transparent pixel has
    // no visible effect.
    EXPECT_EQ(viewer->pixels[2] >> 24, 0u);
    EXPECT_EQ(viewer->pixels[3] >> 24, 0u);
    EXPECT_FALSE(workspace::iconForFile("https://example.invalid/page")) << "no icon for a web address";
}

}  // namespace
