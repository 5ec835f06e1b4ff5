// Keys are named as a PC keyboard and a Linux desktop name them, whatever
// the program's key codes and modifier masks are underneath.

#include <gtest/gtest.h>

#include "platform/ui/UI.h"

namespace {

using namespace platform::keys;

// Checks the text shown for a shortcut, built from a key code and a modifier mask. The table
// covers whole shortcuts through shortcutName, and a separate test takes modifierNames and keyName
// alone. Modifiers come out in one fixed order, joined to the key by plus signs.
struct NameCase {
    const char* name;
    uint16_t keyCode;
    uint64_t modifiers;
    const char* text;
};

class KeyNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(KeyNames, ShortcutNameIsTheDesktops) {
    const NameCase& c = GetParam();
    EXPECT_EQ(shortcutName(c.keyCode, c.modifiers), c.text);
}

// The order is Ctrl, Alt, Shift, Super, however the masks are combined. Code 200 has no name, so
// with Alt it gives "Alt" without a trailing plus, and with no modifiers an empty string.
INSTANTIATE_TEST_SUITE_P(
    Shortcuts, KeyNames,
    ::testing::Values(NameCase{"AltTab", tab, optionMask, "Alt+Tab"},
                      NameCase{"CtrlTab", tab, controlMask, "Ctrl+Tab"},
                      NameCase{"CtrlAltQ", q, optionMask | controlMask, "Ctrl+Alt+Q"},
                      NameCase{"AllFourInTheirOrder", one, commandMask | shiftMask | optionMask | controlMask,
                               "Ctrl+Alt+Shift+Super+1"},
                      NameCase{"SuperSpace", space, commandMask, "Super+Space"},
                      NameCase{"Escape", escape, 0, "Esc"},
                      NameCase{"ReturnAndArrows", returnKey, shiftMask, "Shift+Return"},
                      NameCase{"Grave", grave, optionMask, "Alt+`"},
                      NameCase{"FunctionKey", 96, controlMask, "Ctrl+F5"},
                      NameCase{"UnknownKeyKeepsItsModifiers", 200, optionMask, "Alt"},
                      NameCase{"NothingAtAll", 200, 0, ""}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

// The sweep at the end runs codes 0 to 127 with modifierMasks set, so it also reaches keys that
// the table does not list.
TEST(KeyNamesParts, ModifiersAndKeysAlone) {
    EXPECT_EQ(modifierNames(0), "");
    EXPECT_EQ(modifierNames(optionMask), "Alt");
    EXPECT_EQ(modifierNames(controlMask | optionMask), "Ctrl+Alt");
    EXPECT_EQ(keyName(tab), "Tab");
    EXPECT_EQ(keyName(leftArrow), "Left");
    EXPECT_EQ(keyName(deleteKey), "Backspace");
    // No glyph of another platform's keyboard anywhere.
    for (uint16_t code = 0; code < 128; ++code)
        for (const char* glyph : {"⌥", "⌃", "⇧", "⌘", "⇥", "↩", "⎋", "⌫"})
            EXPECT_EQ(shortcutName(code, modifierMasks).find(glyph), std::string::npos) << code;
}

}  // namespace
