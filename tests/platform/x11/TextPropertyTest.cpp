// Text properties read by their type, as clients write them: UTF8_STRING,
// STRING as Latin-1, COMPOUND_TEXT with its designations and segments; the
// title from _NET_WM_NAME, else WM_NAME. Everything comes out cleaned.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/x11/X11Text.h"
#include "support/CaseName.h"

using namespace platform::x11;

namespace {

const std::string kR = "\uFFFD";

struct DecodeCase {
    const char* name;
    TextType type;
    std::string bytes;
    std::optional<std::string> expected;
};

class DecodeText : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeText, ByItsType) { EXPECT_EQ(decodeText(GetParam().type, GetParam().bytes), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    TextProperty, DecodeText,
    ::testing::Values(
        DecodeCase{"Utf8", TextType::Utf8, "\xd0\x96 caf\xc3\xa9", "\u0416 caf\u00e9"},
        DecodeCase{"Utf8Invalid", TextType::Utf8, "a\xff", "a" + kR},
        DecodeCase{"StringIsLatin1", TextType::Latin1, "Caf\xe9 \xd7", "Caf\u00e9 \u00d7"},
        DecodeCase{"StringWithNul", TextType::Latin1, std::string("Page\0evil", 9), "Page" + kR + "evil"},
        DecodeCase{"CompoundAscii", TextType::CompoundText, "xterm", "xterm"},
        DecodeCase{"CompoundLatin1ByDefault", TextType::CompoundText, "caf\xe9", "caf\u00e9"},
        // What xterm writes for "Ж café ✓".
        DecodeCase{"CompoundAsXtermWritesIt", TextType::CompoundText,
                   "\x1b-L\xb6 caf\x1b-A\xe9 \x1b%G\xe2\x9c\x93\x1b%@", "\u0416 caf\u00e9 \u2713"},
        DecodeCase{"CompoundGreek", TextType::CompoundText, "\x1b-F\xe1\xe2", "\u03b1\u03b2"},
        DecodeCase{"CompoundUtf8Unterminated", TextType::CompoundText, "a\x1b%G\xe2\x9c\x93", "a\u2713"},
        DecodeCase{"CompoundTwoByteSetReplaced", TextType::CompoundText, "\x1b$)B\xb0\xa1\xb0\xa2\x1b-A\xe9",
                   kR + kR + "\u00e9"},
        DecodeCase{"CompoundUnknownSetReplaced", TextType::CompoundText, "\x1b-Z\xe1" "a", kR + "a"},
        DecodeCase{"CompoundAsciiIntoTheRightHalf", TextType::CompoundText, "\x1b)B\xe1", "a"},
        DecodeCase{"CompoundDirectionPassedOver", TextType::CompoundText, "\x9b" "1]abc\x9b]", "abc"},
        DecodeCase{"CompoundExtendedUtf8", TextType::CompoundText, "\x1b%/1\x80\x88utf-8\x02\xd0\x96!",
                   "\u0416!"},
        DecodeCase{"CompoundExtendedOther", TextType::CompoundText, "\x1b%/1\x80\x8b" "big5-0\x02\xa4\x40\xa4\x42!",
                   kR + "!"},
        DecodeCase{"CompoundExtendedCutShort", TextType::CompoundText, "a\x1b%/1\x80\xffxy", "a" + kR},
        DecodeCase{"CompoundEscapeCutShort", TextType::CompoundText, "ab\x1b(", "ab"},
        DecodeCase{"CompoundNul", TextType::CompoundText, std::string("a\0b", 3), "a" + kR + "b"},
        DecodeCase{"CompoundC1Dropped", TextType::CompoundText, "a\x85" "b", "ab"},
        DecodeCase{"OtherTypeIsNoText", TextType::Other, "abc", std::nullopt}),
    qytest::CaseName());

struct NameCase {
    const char* name;
    std::optional<TextProperty> netWmName;
    std::optional<TextProperty> wmName;
    std::string expected;
};

class WindowName : public ::testing::TestWithParam<NameCase> {};

TEST_P(WindowName, NetWmNameWhereItHoldsTextElseWmName) {
    EXPECT_EQ(windowName(GetParam().netWmName, GetParam().wmName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    TextProperty, WindowName,
    ::testing::Values(
        NameCase{"NetWmNameFirst", TextProperty{TextType::Utf8, "\xe2\x9c\x93 net"}, TextProperty{TextType::Latin1, "plain"},
                 "\u2713 net"},
        // What `xdotool set_window --name` writes.
        NameCase{"NetWmNameAsString", TextProperty{TextType::Latin1, "Caf\xe9"}, TextProperty{TextType::Latin1, "Caf\xe9"},
                 "Caf\u00e9"},
        NameCase{"NoNetWmName", std::nullopt, TextProperty{TextType::CompoundText, "\x1b-L\xb6"}, "\u0416"},
        NameCase{"EmptyNetWmName", TextProperty{TextType::Utf8, ""}, TextProperty{TextType::Latin1, "plain"}, "plain"},
        NameCase{"NetWmNameOfNoTextType", TextProperty{TextType::Other, "\x01\x02"}, TextProperty{TextType::Latin1, "plain"},
                 "plain"},
        NameCase{"NeitherHoldsText", TextProperty{TextType::Other, "x"}, TextProperty{TextType::Other, "y"}, ""},
        NameCase{"None", std::nullopt, std::nullopt, ""}),
    qytest::CaseName());

}  // namespace
