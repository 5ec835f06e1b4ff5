// What clients write on their own windows, read as the X server holds it:
// titles of every text type (xterm's COMPOUND_TEXT, the STRING that xdotool
// writes, UTF-8 holding a NUL), and a _NET_WM_PID that claims another
// process. Each is checked against the tools' own reading (xprop).

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstring>
#include <optional>
#include <string>

#include "E2E.h"
#include "platform/Platform.h"

using namespace platform;
using namespace platform::ax;
using namespace platform::windows;

namespace {

class X11ClientProperties : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        e2e::installX11();
    }

    // The window list's entry of a window; nothing when it is not listed.
    static std::optional<Value::Dictionary> listed(uint32_t window) {
        auto list = copyWindowInfo(WindowListOption::All);
        if (!list) return std::nullopt;
        for (const Value& entry : *list) {
            const Value::Dictionary* d = entry.dictionary();
            if (d && d->count(kCGWindowNumber) && d->at(kCGWindowNumber) == Value(static_cast<int64_t>(window))) return *d;
        }
        return std::nullopt;
    }
    static std::string listedTitle(uint32_t window) {
        auto entry = listed(window);
        if (!entry || !entry->count(kCGWindowName) || !entry->at(kCGWindowName).string()) return "(not listed)";
        return *entry->at(kCGWindowName).string();
    }
    // The title of the application's main window, as the accessibility layer reads it.
    static std::string mainWindowTitle(pid_t pid) {
        Value main, title;
        if (copyAttributeValue(createApplication(pid), "AXMainWindow", &main) != kAXErrorSuccess || !main.element())
            return "(no main window)";
        if (copyAttributeValue(main.element(), "AXTitle", &title) != kAXErrorSuccess || !title.string()) return "(no title)";
        return *title.string();
    }
    // Waits until both readings of the window's title are `expected`.
    static void expectTitle(pid_t pid, uint32_t window, const std::string& expected, const std::string& what) {
        const bool same = e2e::eventually(
            [&] { return listedTitle(window) == expected && mainWindowTitle(pid) == expected; });
        EXPECT_TRUE(same) << what << ": waited for the title \"" << expected << "\"; the window list says \""
                          << listedTitle(window) << "\", the window \"" << mainWindowTitle(pid) << "\"\n"
                          << e2e::report(window);
    }
};

TEST_F(X11ClientProperties, TitlesAreReadByTheirType) {
    // xterm in a UTF-8 locale writes a title beyond Latin-1 as COMPOUND_TEXT
    // WM_NAME, and no _NET_WM_NAME.
    const std::string title = "\u0416 caf\u00e9 \u2713";
    e2e::Client xterm(e2e::xtermArgs(title), {"LC_ALL=C.UTF-8", "LANG=C.UTF-8"});
    const uint32_t id = xterm.waitForWindow();
    ASSERT_NE(id, 0u);
    const std::string written = e2e::tool("xprop", {"-id", e2e::hexId(id), "WM_NAME", "_NET_WM_NAME"});
    ASSERT_NE(written.find("WM_NAME(COMPOUND_TEXT)"), std::string::npos) << written;
    ASSERT_NE(written.find("_NET_WM_NAME:  not found"), std::string::npos) << written;
    expectTitle(xterm.pid(), id, title, "COMPOUND_TEXT WM_NAME");

    // xdotool writes _NET_WM_NAME (and WM_NAME) as STRING: Latin-1.
    e2e::tool("xdotool", {"set_window", "--name", "Caf\xe9 latin", std::to_string(id)});
    ASSERT_TRUE(e2e::eventually([&] {
        return e2e::tool("xprop", {"-id", e2e::hexId(id), "_NET_WM_NAME"}).find("_NET_WM_NAME(STRING)") != std::string::npos;
    })) << "xdotool wrote no STRING _NET_WM_NAME";
    expectTitle(xterm.pid(), id, "Caf\u00e9 latin", "STRING _NET_WM_NAME");

    // A UTF-8 _NET_WM_NAME holding a NUL, as a browser wrote one.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto atom = [&](const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const std::string nul("Page\0evil - Chromium", 20);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8,
                        uint32_t(nul.size()), nul.data());
    xcb_flush(c);
    expectTitle(xterm.pid(), id, "Page\uFFFDevil - Chromium", "UTF8_STRING _NET_WM_NAME with a NUL");
    xcb_disconnect(c);
}

// Any client can set _NET_WM_PID to any process; the X server knows which
// process made the window. Its answer decides (the window list, the
// application's windows); the claim counts only where it has none (the
// suite X11WithoutXResource).
TEST_F(X11ClientProperties, AWindowClaimingAnotherProcessStaysItsOwn) {
    e2e::Client clock(e2e::xclockArgs(700, 100));
    e2e::Client xterm(e2e::xtermArgs("claims another pid"));
    const uint32_t clockWindow = clock.waitForWindow();
    const uint32_t id = xterm.waitForWindow();
    ASSERT_NE(clockWindow, 0u);
    ASSERT_NE(id, 0u);
    const std::string claim = std::to_string(clock.pid());
    e2e::tool("xprop", {"-id", e2e::hexId(id), "-f", "_NET_WM_PID", "32c", "-set", "_NET_WM_PID", claim});
    ASSERT_TRUE(e2e::eventually([&] {
        return e2e::tool("xprop", {"-id", e2e::hexId(id), "_NET_WM_PID"}).find("= " + claim) != std::string::npos;
    })) << "xprop did not set the claim";

    auto owner = [&]() -> int64_t {
        auto entry = listed(id);
        if (!entry || !entry->count(kCGWindowOwnerPID)) return -1;
        return entry->at(kCGWindowOwnerPID).numberAsInteger().value_or(-1);
    };
    // The claim is seen (the window's pid is read again on its change) and
    // changes nothing: after a round trip through the server, still xterm's.
    e2e::tool("xdotool", {"set_window", "--name", "after the claim", std::to_string(id)});
    ASSERT_TRUE(e2e::eventually([&] { return listedTitle(id) == "after the claim"; })) << e2e::report(id);
    EXPECT_EQ(owner(), int64_t(xterm.pid())) << "the window list takes the claim of pid " << claim;
    Value windows;
    ASSERT_EQ(copyAttributeValue(createApplication(clock.pid()), "AXWindows", &windows), kAXErrorSuccess);
    ASSERT_TRUE(windows.array());
    EXPECT_EQ(windows.array()->size(), 1u) << "the clock's application took the xterm's window";
    EXPECT_EQ(mainWindowTitle(xterm.pid()), "after the claim");
}

}  // namespace
