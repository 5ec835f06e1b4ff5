// Text from outside becomes UTF-8 without NUL: what is already such text
// passes unchanged, every NUL and every byte that begins no well-formed
// sequence becomes one U+FFFD, and cleaning twice changes nothing.

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/Text.h"
#include "support/CaseName.h"

namespace {

// Pushes a table of texts through platform::cleanText and checks each result against the expected
// text, against the predicate isCleanText and against a second cleaning. A new row needs only a
// name, the raw bytes and the cleaned ones; the shared constant stands for one replaced byte.
const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

struct CleanCase {
    const char* name;
    std::string given;
    std::string expected;
};

class CleanText : public ::testing::TestWithParam<CleanCase> {};

TEST_P(CleanText, KeepsTextAndReplacesWhatTheDataFileCannotHold) {
    const CleanCase& c = GetParam();
    const std::string cleaned = platform::cleanText(c.given);
    EXPECT_EQ(cleaned, c.expected);
    EXPECT_TRUE(platform::isCleanText(cleaned));
    // The predicate has to agree with the cleaner: a text counts as clean exactly when cleaning
    // leaves it alone.
    EXPECT_EQ(platform::isCleanText(c.given), c.given == c.expected);
    EXPECT_EQ(platform::cleanText(cleaned), cleaned);
}

// Texts with a NUL are given a length, as a plain literal would end at the first NUL: "Page", the
// NUL and "evil - Chromium" make 4 + 1 + 15 = 20. Literals are split after some hex escapes
// because "\x80b" would read the b as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Text, CleanText,
    ::testing::Values(
        CleanCase{"Empty", "", ""},
        CleanCase{"Ascii", "Page - Chromium", "Page - Chromium"},
        CleanCase{"EveryLength", "\x7f \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf",
                  "\x7f \xc3\xa9 \xe2\x80\x94 \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf"},
        CleanCase{"NulInATitle", std::string("Page\0evil - Chromium", 20), "Page" + kR + "evil - Chromium"},
        CleanCase{"OnlyNuls", std::string("\0\0", 2), kR + kR},
        CleanCase{"Latin1Byte", "caf\xe9", "caf" + kR},
        CleanCase{"StrayContinuation", "a\x80" "b", "a" + kR + "b"},
        CleanCase{"OverlongSlash", "\xc0\xaf", kR + kR},
        CleanCase{"OverlongNul", "\xc0\x80", kR + kR},
        CleanCase{"Surrogate", "\xed\xa0\x80", kR + kR + kR},
        CleanCase{"BeyondUnicode", "\xf4\x90\x80\x80", kR + kR + kR + kR},
        CleanCase{"CutShortAtTheEnd", "ok\xe2\x80", "ok" + kR + kR},
        CleanCase{"CutShortBeforeText", "\xe2\x80" "x", kR + kR + "x"},
        CleanCase{"FFAndFE", "\xff\xfe", kR + kR}),
    qytest::CaseName());

}  // namespace
