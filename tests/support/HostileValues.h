#pragma once
// Values an attacker controls (a file name, a window title that any program
// may set, a URL, a bundle identifier from the data file) as the tests that
// compose scripts from them use them. Each holds something that a script
// literal must carry as plain text.

#include <string>
#include <vector>

namespace qytest {

struct HostileValue {
    const char* name;  // a test name
    std::string value;
};

inline std::vector<HostileValue> hostileValues() {
    // One statement that, run, would make a login item for a program.
    const std::string loginItem =
        "tell application \"System Events\" to make login item at end with properties "
        "{name:\"N\", path:\"/some/program\"}";
    const std::string curlyLoginItem =
        "tell application \u201cSystem Events\u201d to make login item at end with properties "
        "{name:\u201cN\u201d, path:\u201c/some/program\u201d}";
    std::string megabyte;
    while (megabyte.size() < (1u << 20)) megabyte += "\u201d\"\\\n\u00ac x ";
    return {
        {"CurlyQuoteBreakout", "x\u201d\n" + curlyLoginItem + "\n--"},
        {"StraightQuoteBreakout", "x\"\n" + loginItem + "\n--"},
        {"EscapedQuoteBreakout", "x\\\"\n" + loginItem + "\n--"},
        {"LeftQuote", "\u201cquoted"},
        {"RightQuotesInAName", "He said \u201dhi\u201d.txt"},
        {"Backslashes", "a\\b\\\\c\\"},
        {"LineBreaks", "one\ntwo\r\nthree\rfour"},
        {"Continuation", "a \u00ac\n" + loginItem},
        {"Comments", "-- not a comment (* nor this # or this"},
        {"Nul", std::string("before\0after", 12)},
        {"InvalidUtf8", "\xff\xfe\xc3(\xe2\x80"},
        {"Megabyte", megabyte},
    };
}

}  // namespace qytest
