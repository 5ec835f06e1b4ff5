// The X11 backend on servers that lack an extension it uses (Xvfb started
// with "-extension X-Resource" or "-extension RANDR", see CMakeLists.txt):
// libxcb closes the whole connection on a request to a missing extension,
// so the backend must check first and take its fallback, and say so once.
// These suites run only on such a server.

#include <gtest/gtest.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <cmath>
#include <string>

#include "E2E.h"
#include "platform/ax/AX.h"
#include "platform/windows/Windows.h"
#include "platform/x11/X11Connection.h"

using namespace platform;
using namespace platform::ax;
using namespace platform::windows;

namespace {

// What the whole program says on standard error when it starts on this
// server and is ended again: the notices of the extensions it lacks come
// while it starts. Empty when the program was not built.
std::string programErrors(const std::string& awaited) {
    if (e2e::Program::path().empty()) return {};
    e2e::ProgramHome home;
    e2e::Program program(home.environment(), {}, true);
    EXPECT_TRUE(program.waitUntilRunning()) << "quillary did not say it runs:\n" << program.output();
    EXPECT_TRUE(e2e::eventually([&] { return program.output().find(awaited) != std::string::npos; }))
        << program.output();
    program.signal(SIGTERM);
    EXPECT_TRUE(e2e::eventually([&] { return program.exited().has_value(); }, 20)) << "quillary did not end";
    return program.output();
}

std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
}

// Whether the server has the extension, asked on a connection of the test's own.
bool serverHas(const char* name) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool present = false;
    if (!xcb_connection_has_error(c)) {
        auto cookie = xcb_query_extension(c, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
        x11::Reply<xcb_query_extension_reply_t> answer(xcb_query_extension_reply(c, cookie, nullptr));
        present = answer && answer->present;
    }
    xcb_disconnect(c);
    return present;
}

class X11MissingExtension : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        e2e::installX11();
    }
    // The backend's request connection is still open.
    static bool connectionOpen() {
        auto* c = x11::Connection::shared();
        return c && xcb_connection_has_error(c->xcb()) == 0;
    }
    // The program on this server names the missing extension once, its
    // connections stay open and it ends cleanly.
    static void expectOneNotice(const std::string& notice) {
        const std::string said = programErrors(notice);
        if (said.empty()) GTEST_SKIP() << "the program was not built";
        EXPECT_EQ(occurrences(said, notice), 1u) << said;
        EXPECT_EQ(said.find("to the X server has closed"), std::string::npos) << said;
    }
};

using X11WithoutXResource = X11MissingExtension;
using X11WithoutRandR = X11MissingExtension;

TEST_F(X11WithoutXResource, WindowsAreFollowedAndWrittenWithOwnersFromTheirPidProperty) {
    ASSERT_FALSE(serverHas("X-Resource")) << "this suite needs a server without X-Resource";
    e2e::Client xterm(e2e::xtermArgs("no resources"));
    const uint32_t id = xterm.waitForWindow();
    // Some managers (mutter) end on such a server.
    if (auto ended = e2e::managerEnded(); !id && ended)
        GTEST_SKIP() << "the window manager cannot run without X-Resource: " << *ended;
    ASSERT_NE(id, 0u) << "the xterm's window was not managed";

    // The owner comes from _NET_WM_PID: the window belongs to its application.
    AXUIElementRef app = createApplication(xterm.pid());
    Value main;
    ASSERT_TRUE(e2e::eventually([&] { return copyAttributeValue(app, "AXMainWindow", &main) == kAXErrorSuccess; }))
        << "the xterm's window is not its application's";
    auto list = copyWindowInfo(WindowListOption::OnScreenOnly);
    ASSERT_TRUE(list);
    bool listed = false;
    for (const Value& entry : *list) {
        const Value::Dictionary* d = entry.dictionary();
        if (d && d->at(kCGWindowNumber) == Value(static_cast<int64_t>(id)))
            listed = d->at(kCGWindowOwnerPID) == Value(static_cast<int64_t>(xterm.pid()));
    }
    EXPECT_TRUE(listed) << "the window list names another owner";

    if (auto why = e2e::cannot(e2e::Ability::Place); why.empty()) {
        ASSERT_EQ(setAttributeValue(main.element(), "AXPosition", AXValue::ofPoint({210, 130})), kAXErrorSuccess);
        auto server = e2e::frameOf(id);
        ASSERT_TRUE(server);
        EXPECT_EQ(server->origin, (Point{210, 130})) << "the frame write did not reach the server";
    } else {
        e2e::leaveOut("the frame write", why);
    }
    EXPECT_TRUE(connectionOpen()) << "the backend's connection closed";
    expectOneNotice("the X server has no X-Resource extension");
}

TEST_F(X11WithoutRandR, TheRootWindowIsTheOneScreen) {
    ASSERT_FALSE(serverHas("RANDR")) << "this suite needs a server without RandR";
    const std::vector<Screen> all = screens();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].frame, Rect(0, 0, 1600, 1000));  // the test server's root (CMakeLists.txt)
    auto main = mainScreen();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->frame, all[0].frame);
    EXPECT_TRUE(connectionOpen()) << "the backend's connection closed";
    expectOneNotice("the X server has no RANDR extension");
}

}  // namespace
