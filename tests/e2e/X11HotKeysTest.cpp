// Global hot keys and the keyboard grab of the X11 backend, pressed for real
// with xdotool (XTEST) on the test's own X server.

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "E2E.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/UI.h"
#include "platform/x11/X11UI.h"

using namespace platform;

namespace {

class X11HotKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        e2e::installX11();
        ASSERT_TRUE(ui::backend()) << "the X11 backend brings its UI services";
    }
    void TearDown() override {
        for (int token : tokens) ui::unregisterHotKey(token);
        ui::ungrabKeyboard();
    }
    // Registers a hot key that counts its presses (and, on the main thread,
    // checks where it runs).
    int bind(uint16_t keyCode, uint64_t flags, int* presses) {
        int token = ui::registerHotKey(keyCode, flags, [presses] {
            EXPECT_TRUE(Thread::isMainThread());
            ++*presses;
        });
        if (token) tokens.push_back(token);
        return token;
    }
    static void press(const std::string& keys) { e2e::tool("xdotool", {"key", keys}); }

    std::vector<int> tokens;
};

TEST_F(X11HotKeys, APressedHotKeyRunsItsHandlerOnTheMainLoopWhateverTheLocks) {
    int presses = 0, marker = 0;
    ASSERT_NE(bind(keys::q, keys::controlMask | keys::optionMask, &presses), 0);
    ASSERT_NE(bind(keys::s, keys::controlMask | keys::optionMask, &marker), 0);

    press("ctrl+alt+q");
    ASSERT_TRUE(e2e::eventually([&] { return presses == 1; })) << "the handler did not run";

    // Key events reach the backend in order: once the marker's press is in,
    // a press before it would have been seen. Other modifiers are another key.
    press("ctrl+q");
    press("ctrl+alt+shift+q");
    press("ctrl+alt+s");
    ASSERT_TRUE(e2e::eventually([&] { return marker == 1; }));
    EXPECT_EQ(presses, 1) << "only the exact modifiers press the hot key";

    // Caps Lock on: still the hot key.
    press("Caps_Lock");
    press("ctrl+alt+q");
    EXPECT_TRUE(e2e::eventually([&] { return presses == 2; })) << "Caps Lock hid the hot key";
    press("Caps_Lock");

    // Unregistered: the key is let go.
    ui::unregisterHotKey(tokens.front());
    tokens.erase(tokens.begin());
    press("ctrl+alt+q");
    press("ctrl+alt+s");
    ASSERT_TRUE(e2e::eventually([&] { return marker == 2; }));
    EXPECT_EQ(presses, 2);
}

TEST_F(X11HotKeys, AKeyAnotherClientHoldsIsRefused) {
    // Another X client (a second connection of its own) holds Control-Option-A.
    auto other = x11::X11UIBackend::open(std::getenv("DISPLAY"), nullptr);
    ASSERT_TRUE(other);
    int otherToken = other->registerHotKey(keys::a, keys::controlMask | keys::optionMask, [] {});
    ASSERT_NE(otherToken, 0);
    int presses = 0;
    EXPECT_EQ(bind(keys::a, keys::controlMask | keys::optionMask, &presses), 0);
    EXPECT_NE(bind(keys::a, keys::controlMask, &presses), 0) << "other modifiers are free";
    // Let go by the other client, the key can be taken.
    other->unregisterHotKey(otherToken);
    EXPECT_NE(bind(keys::a, keys::controlMask | keys::optionMask, &presses), 0);
}

// Another client's XInput 2 passive grab of a key on the master keyboard
// (window managers such as mutter bind their keys so): a core grab of the same
// key would succeed beside it and never see a press, so the hot key is
// refused, and taken once the other client lets go.
TEST_F(X11HotKeys, AKeyAnotherClientHoldsByAnInput2GrabIsRefused) {
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
    free(xcb_input_xi_query_version_reply(other, xcb_input_xi_query_version(other, 2, 2), nullptr));
    xcb_input_xi_query_device_reply_t* devices =
        xcb_input_xi_query_device_reply(other, xcb_input_xi_query_device(other, XCB_INPUT_DEVICE_ALL_MASTER), nullptr);
    ASSERT_TRUE(devices) << "no XInput 2";
    uint16_t keyboard = 0;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices); it.rem; xcb_input_xi_device_info_next(&it))
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) keyboard = it.data->deviceid;
    free(devices);
    ASSERT_NE(keyboard, 0) << "no master keyboard";
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, XK_s);
    ASSERT_TRUE(codes && codes[0] != XCB_NO_SYMBOL);
    const xcb_keycode_t key = codes[0];
    free(codes);
    xcb_key_symbols_free(symbols);
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS;
    const uint32_t modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    xcb_input_xi_passive_grab_device_reply_t* grab = xcb_input_xi_passive_grab_device_reply(
        other,
        xcb_input_xi_passive_grab_device(other, XCB_CURRENT_TIME, root, XCB_NONE, key, keyboard, 1, 1,
                                         XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                         XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask, &modifiers),
        nullptr);
    ASSERT_TRUE(grab && grab->num_modifiers == 0) << "the other client did not get its grab";
    free(grab);

    int presses = 0;
    EXPECT_EQ(bind(keys::s, keys::controlMask | keys::optionMask, &presses), 0);
    EXPECT_NE(bind(keys::s, keys::controlMask, &presses), 0) << "other modifiers are free";
    xcb_disconnect(other);
    EXPECT_TRUE(e2e::eventually([&] { return bind(keys::s, keys::controlMask | keys::optionMask, &presses) != 0; }))
        << "the key is not taken once the other client let go";
    press("ctrl+alt+s");
    EXPECT_TRUE(e2e::eventually([&] { return presses == 1; })) << "the hot key taken does not work";
}

TEST_F(X11HotKeys, TheKeyboardGrabDeliversKeysAndTheModifierRelease) {
    e2e::Client term(e2e::xtermArgs("Quillary grab"));
    uint32_t window = term.waitForWindow();
    ASSERT_NE(window, 0u);

    std::vector<KeyEvent> events;
    ASSERT_TRUE(ui::grabKeyboard(window, [&events](const KeyEvent& e) {
        EXPECT_TRUE(Thread::isMainThread());
        events.push_back(e);
    }));
    EXPECT_TRUE(ui::isKeyboardGrabbed());

    // Alt held (Option), Tab pressed twice, Alt let go: the panel's keys. The
    // window manager's own Alt-Tab does not get them while the grab holds.
    e2e::tool("xdotool", {"keydown", "alt"});
    ASSERT_TRUE(e2e::eventually([&] { return ui::currentModifierFlags() == keys::optionMask; }));
    press("Tab");
    press("Tab");
    e2e::tool("xdotool", {"keyup", "alt"});
    ASSERT_TRUE(e2e::eventually([&] {
        return !events.empty() && events.back().type == KeyEvent::Type::FlagsChanged && events.back().modifierFlags == 0;
    })) << "the release of Option did not arrive";

    using T = KeyEvent::Type;
    struct Expected {
        T type;
        uint16_t keyCode;
        uint64_t flags;
    };
    const std::vector<Expected> expected = {
        {T::FlagsChanged, 0, keys::optionMask}, {T::KeyDown, keys::tab, keys::optionMask},
        {T::KeyUp, keys::tab, keys::optionMask}, {T::KeyDown, keys::tab, keys::optionMask},
        {T::KeyUp, keys::tab, keys::optionMask}, {T::FlagsChanged, 0, 0},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].type, expected[i].type) << i;
        if (expected[i].type != T::FlagsChanged) {
            EXPECT_EQ(events[i].keyCode, expected[i].keyCode) << i;
        }
        EXPECT_EQ(events[i].modifierFlags, expected[i].flags) << i;
    }
    EXPECT_EQ(ui::currentModifierFlags(), 0u);

    ui::ungrabKeyboard();
    EXPECT_FALSE(ui::isKeyboardGrabbed());
    // Without the grab the keys no longer come here: a hot key press (which
    // arrives after any earlier key) finds no new grabbed event.
    int marker = 0;
    ASSERT_NE(bind(keys::s, keys::controlMask | keys::optionMask, &marker), 0);
    press("Tab");
    press("ctrl+alt+s");
    ASSERT_TRUE(e2e::eventually([&] { return marker == 1; }));
    EXPECT_EQ(events.size(), expected.size());
}

TEST_F(X11HotKeys, TheGrabLeavesTheWindowWithTheFocusTold) {
    // The panel is often focused by the manager before the program grabs the
    // keyboard: the grab must not leave that window with the last word that
    // it lost the focus (the toolkit then closes it as no longer key).
    e2e::Client term(e2e::xtermArgs("Quillary focused"));
    const uint32_t window = term.waitForWindow();
    ASSERT_NE(window, 0u);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    auto focused = [c] {
        xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const uint32_t w = r ? r->focus : 0;
        std::free(r);
        return w;
    };
    e2e::tool("xdotool", {"windowactivate", "--sync", std::to_string(window)});
    ASSERT_TRUE(e2e::eventually([&] { return focused() == window; })) << "the xterm did not get the focus";

    // Focus notices of the window, from here on, to this connection.
    const uint32_t mask = XCB_EVENT_MASK_FOCUS_CHANGE;
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    ASSERT_TRUE(ui::grabKeyboard(window, [](const KeyEvent&) {}));
    // The server sent the grab's notices before it answered the grab; one
    // round trip of this connection after it brings them all in.
    EXPECT_EQ(focused(), window) << "the grab moved the focus";
    int last = 0, notices = 0;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        const int type = e->response_type & 0x7f;
        auto* f = reinterpret_cast<xcb_focus_in_event_t*>(e);
        // Notices for the pointer's sake alone do not count (the toolkit
        // passes them by too).
        if ((type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT) && f->event == window &&
            f->detail != XCB_NOTIFY_DETAIL_POINTER) {
            last = type;
            ++notices;
        }
        std::free(e);
    }
    xcb_disconnect(c);
    ASSERT_GT(notices, 0) << "the grab sent the focused window no notice at all";
    EXPECT_EQ(last, XCB_FOCUS_IN) << "the grab left the focused window told that it lost the focus";
}

TEST_F(X11HotKeys, AModifierLetGoBeforeTheGrabIsReportedByIt) {
    // A quick hand: Alt-Tab fires the hot key, and Alt is let go before the
    // program gets to grab the keyboard (the release goes to another window).
    int presses = 0;
    ASSERT_NE(bind(keys::tab, keys::optionMask, &presses), 0);
    e2e::tool("xdotool", {"keydown", "alt"});
    press("Tab");
    ASSERT_TRUE(e2e::eventually([&] { return presses == 1; }));
    e2e::tool("xdotool", {"keyup", "alt"});
    ASSERT_TRUE(e2e::eventually([&] { return ui::currentModifierFlags() == 0; }));

    std::vector<KeyEvent> events;
    ASSERT_TRUE(ui::grabKeyboard(0, [&events](const KeyEvent& e) { events.push_back(e); }));
    ASSERT_TRUE(e2e::eventually([&] { return !events.empty(); })) << "the grab did not report the release";
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, KeyEvent::Type::FlagsChanged);
    EXPECT_EQ(events[0].modifierFlags, 0u);
}

TEST_F(X11HotKeys, AHotKeyFollowsItsKeyToTheKeycodeOfANewLayout) {
    int presses = 0;
    ASSERT_NE(bind(keys::q, keys::controlMask | keys::optionMask, &presses), 0);
    // Each change moves Q to another keycode; xdotool presses Q wherever the
    // mapping has it now. A press may come before the backend heard of the
    // change: it is pressed again until the handler runs (bounded).
    struct Change {
        const char* name;
        std::vector<std::string> command;
    } changes[] = {
        {"xmodmap moves Q to a spare keycode", {"xmodmap", "-e", "keycode 24 = NoSymbol", "-e", "keycode 93 = q Q"}},
        {"setxkbmap chooses the French layout (Q where A was)", {"setxkbmap", "fr"}},
        {"setxkbmap goes back to the US layout", {"setxkbmap", "us"}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        e2e::tool(change.command.front(), {change.command.begin() + 1, change.command.end()});
        const int before = presses;
        EXPECT_TRUE(e2e::eventually([&] {
            press("ctrl+alt+q");
            return presses > before;
        })) << "the hot key is dead after the mapping change";
    }
}

}  // namespace
