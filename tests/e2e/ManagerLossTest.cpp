// The window manager goes away and none comes back: a group switch that is
// under way still launches every application of the group (their windows
// can no longer be arranged), and the group hot key of the whole program
// then shows the authorization pane with the reason instead of nothing.
// The manager is killed by its pid, which the X server gives for its check
// window (X-Resource); whether windows exist is asked of the server's
// window tree (xdotool), which needs no manager.

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "E2E.h"
#include "ManagerEnd.h"
#include "engine/QYApplicationsManager.h"
#include "platform/Platform.h"

using namespace platform;

namespace {

// The windows of an instance name in the server's window tree.
bool hasWindow(const std::string& instance) {
    return !e2e::tool("xdotool", {"search", "--classname", "^" + instance + "$"}).empty();
}

TEST(ManagerLoss, ASwitchUnderWayStillLaunchesEveryApplication) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    const std::vector<std::string> programs{"xeyes", "xlogo", "xcalc", "oclock", "xload", "xclock"};
    for (const auto& p : programs) ASSERT_FALSE(hasWindow(p)) << p << " runs before the switch";
    auto group = std::make_shared<QYGroupModel>();
    QYGroupElementModelList elements;
    for (const auto& p : programs) {
        const std::string path = "/usr/bin/" + p;
        auto record = std::make_shared<QYApplicationModel>(p, "file://" + path, nullptr, std::nullopt, nullptr,
                                                           workspace::programIdentifier(path));
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(record);
        element->setRealPosition(Point{40.0 * double(elements.size()), 60});
        element->setRealSize(Size{200, 160});
        elements.push_back(element);
    }
    group->setElements(elements);
    group->setName("Six programs");

    QYApplicationsManager::shared().showGroup(group);
    // The first element is done and the second under way when the manager goes.
    ASSERT_TRUE(e2e::eventually([&] { return hasWindow(programs[1]); }, 60))
        << programs[1] << " did not start while the manager ran";
    ASSERT_TRUE(e2e::endWindowManager()) << "the window manager could not be ended";

    for (const auto& p : programs)
        EXPECT_TRUE(e2e::eventually([&] { return hasWindow(p); }, 60)) << p << " was never started";
    EXPECT_TRUE(e2e::eventually([] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 60))
        << "the switch did not end";
    // The programs the switch started end with this test's display.
}

#ifdef QY_E2E_PROGRAM

// The program's preferences window shows (where the authorization pane is).
bool preferencesShow() {
    return !e2e::tool("xdotool", {"search", "--onlyvisible", "--name", "^Quillary Preferences$"}).empty();
}

// Whether the keyboard focus is on no window (keys then go nowhere).
bool focusIsNone() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool none = false;
    if (!xcb_connection_has_error(c)) {
        xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        none = focus && focus->focus == XCB_NONE;
        std::free(focus);
    }
    xcb_disconnect(c);
    return none;
}

TEST(ManagerLoss, TheGroupHotKeyThenShowsWhyNothingCanBeSwitched) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());
    e2e::Program program(home.environment(), {}, true);
    ASSERT_GT(program.pid(), 0) << "quillary did not start";
    ASSERT_TRUE(program.waitUntilRunning()) << "quillary did not say it runs:\n" << program.output();
    ASSERT_FALSE(preferencesShow()) << "the preferences window shows before any key";
    // Managers that keep Alt+Tab for themselves (the program says so at its
    // start) leave the program no hot key to press, with them or after them.
    if (program.output().find("hot key Alt+Tab does not work") != std::string::npos)
        GTEST_SKIP() << e2e::windowManager() << " holds Alt+Tab: " << program.output();
    ASSERT_TRUE(e2e::endWindowManager()) << "the window manager could not be ended";

    // A manager that leaves the keyboard focus on nothing as it ends (icewm)
    // leaves no key to any program: there is nothing to press then.
    if (focusIsNone())
        GTEST_SKIP() << e2e::windowManager() << " left the keyboard focus on no window: no key reaches any program";

    // The program learns of the manager's end through its own connection, a
    // moment later: the hot key is pressed (Alt held, Tab, Alt released) until
    // the preferences window shows, a few times at most.
    bool shown = false;
    for (int press = 0; press < 5 && !shown; ++press) {
        e2e::tool("xdotool", {"keydown", "alt"});
        e2e::tool("xdotool", {"key", "Tab"});
        e2e::tool("xdotool", {"keyup", "alt"});
        shown = e2e::eventually([&] { return preferencesShow(); }, 3);
    }
    EXPECT_TRUE(shown) << "the hot key showed nothing without a window manager; quillary's output:\n"
                       << program.output();
    EXPECT_NE(program.output().find("Quillary: window control is not available: no EWMH window manager runs on display"),
              std::string::npos)
        << program.output();
}

#endif

}  // namespace
