// What the browsers' session readers give is cleaned before it goes on: a
// tab's URL or title holding a NUL or bytes that are not UTF-8 reaches the
// rest of the program as UTF-8 without NUL, the rest of the text kept.

#include <gtest/gtest.h>

#include "platform/foundation/Text.h"
#include "platform/x11/SessionFixtures.h"
#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Chromium.h"
#include "platform/x11/X11Firefox.h"
#include "support/CaseName.h"

using namespace platform::x11;

namespace {

struct SessionTextCase {
    const char* name;
    bool chromium;
    std::string bytes;  // a session file
    BrowserTab expected;
};

// The first tab of the first window as the browser backends hand it on.
std::optional<BrowserTab> firstTab(const SessionTextCase& c) {
    BrowserWindow window;
    if (c.chromium) {
        auto session = chromium::readSession(c.bytes);
        if (!session || session->windows.empty()) return std::nullopt;
        for (const auto& t : session->windows[0].tabs) window.tabs.push_back({t.url, t.title});
    } else {
        auto session = firefox::readSession(c.bytes);
        if (!session || session->empty()) return std::nullopt;
        for (const auto& t : (*session)[0].tabs) window.tabs.push_back({t.url, t.title});
    }
    auto cleaned = browser::cleaned({window});
    if (cleaned.front().tabs.empty()) return std::nullopt;
    return cleaned.front().tabs.front();
}

std::string chromiumTab(const std::string& url, const std::u16string& title) {
    fixtures::Snss s;
    s.bounds(1, 0, 0, 800, 600).tabWindow(1, 2).tabIndex(2, 0).navigation(2, 0, url, title).selectedEntry(2, 0);
    return s.bytes();
}

std::string firefoxTab(const std::string& url, const std::string& title) {
    return fixtures::mozLz4(R"({"windows":[{"tabs":[{"entries":[{"url":")" + url + R"(","title":")" + title +
                            R"("}],"index":1}],"selected":1,"screenX":0,"screenY":0,"width":800,"height":600,)"
                            R"("sizemode":"normal","zIndex":1}]})");
}

class SessionText : public ::testing::TestWithParam<SessionTextCase> {};

TEST_P(SessionText, ReachesTheProgramAsCleanText) {
    const SessionTextCase& c = GetParam();
    std::optional<BrowserTab> tab = firstTab(c);
    ASSERT_TRUE(tab) << "the session was not read";
    EXPECT_EQ(tab->url, c.expected.url);
    EXPECT_EQ(tab->title, c.expected.title);
    EXPECT_TRUE(platform::isCleanText(tab->url) && platform::isCleanText(tab->title));
}

INSTANTIATE_TEST_SUITE_P(
    Hostile, SessionText,
    ::testing::Values(
        SessionTextCase{"FirefoxNulInTitleAndURL", false, firefoxTab("https://a.example/\\u0000x", "Page\\u0000evil"),
                        {"https://a.example/\uFFFDx", "Page\uFFFDevil"}},
        SessionTextCase{"ChromiumURLBytes", true,
                        chromiumTab(std::string("https://a.example/\0\xff\xc0\x80", 22), u"T"),
                        {"https://a.example/\uFFFD\uFFFD\uFFFD\uFFFD", "T"}},
        SessionTextCase{"ChromiumNulAndLoneSurrogateInTitle", true,
                        chromiumTab("https://a.example/", std::u16string(u"Page\0e", 6) + char16_t(0xDC00)),
                        {"https://a.example/", "Page\uFFFDe\uFFFD"}},
        SessionTextCase{"ChromiumPlainTextUnchanged", true, chromiumTab("file:///p.html", u"Caf\u00e9 \U0001F600"),
                        {"file:///p.html", "Caf\u00e9 \U0001F600"}}),
    qytest::CaseName());

}  // namespace
