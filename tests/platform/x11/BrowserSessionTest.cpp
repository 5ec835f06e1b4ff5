// The browsers' session readers on small files written here: what they
// read, how they pair windows with X windows, and that hostile or cut
// files give no answer rather than a wrong one.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/x11/X11Browser.h"
#include "platform/x11/X11Chromium.h"
#include "platform/x11/X11Firefox.h"
#include "platform/x11/X11SessionBytes.h"
#include "platform/x11/SessionFixtures.h"
#include "support/CaseName.h"

using namespace platform::x11;
using fixtures::Snss;

namespace {

WindowSnapshot xWindow(xcb_window_t id, int x, int y, int w, int h, const std::string& title = "") {
    WindowSnapshot s;
    s.id = id;
    s.valid = true;
    s.clientX = x, s.clientY = y, s.clientWidth = w, s.clientHeight = h;
    s.title = title;
    return s;
}

std::vector<std::string> urls(const chromium::SessionWindow& w) {
    std::vector<std::string> out;
    for (const auto& t : w.tabs) out.push_back(t.url);
    return out;
}

Snss twoWindows() {
    Snss s;
    s.window(10, 10, 10, 1050, 980, {{11, "file:///p1.html"}, {12, "file:///p2.html"}, {13, "file:///p3.html"}}, 1);
    s.window(20, 20, 20, 1050, 980, {{21, "file:///p4.html"}, {22, "file:///p5.html"}, {23, "file:///p6.html"}});
    return s;
}

TEST(ChromiumSession, ReadsWindowsTabsInTheirOrderAndTheChosenOnes) {
    Snss s;
    s.bounds(7, 0, 0, 800, 600, 3);
    // Tabs given out of order; the second one navigated twice and went back.
    s.tabWindow(7, 2).tabIndex(2, 1).navigation(2, 0, "https://b.example/one").navigation(2, 1, "https://b.example/two");
    s.selectedEntry(2, 0);
    s.tabWindow(7, 1).tabIndex(1, 0).navigation(1, 0, "file:///home/u/a.html", u"A \u00e9t\u00e9 \U0001F600");
    s.selectedTab(7, 1).ints(20, {7});
    auto session = chromium::readSession(s.bytes());
    ASSERT_TRUE(session);
    ASSERT_EQ(session->windows.size(), 1u);
    const auto& w = session->windows[0];
    EXPECT_EQ(urls(w), (std::vector<std::string>{"file:///home/u/a.html", "https://b.example/one"}));
    EXPECT_EQ(w.tabs[0].title, "A \u00e9t\u00e9 \U0001F600");
    EXPECT_EQ(w.selectedTab, 1);
    EXPECT_EQ(w.showState, 3);
    EXPECT_EQ(session->activeWindow, 7);
    EXPECT_EQ((std::vector<int32_t>{w.x, w.y, w.width, w.height}), (std::vector<int32_t>{0, 0, 800, 600}));
}

TEST(ChromiumSession, ClosedTabsAndWindowsAndUnknownRecordsDropOut) {
    Snss s = twoWindows();
    s.tabClosed(12).windowClosed(20);
    s.record(255, "").record(99, std::string(40, 'x'));
    auto session = chromium::readSession(s.bytes());
    ASSERT_TRUE(session);
    ASSERT_EQ(session->windows.size(), 1u);
    EXPECT_EQ(urls(session->windows[0]), (std::vector<std::string>{"file:///p1.html", "file:///p3.html"}));
}

TEST(ChromiumSession, ARecordCutShortEndsTheReadingAndKeepsWhatCameBefore) {
    Snss s = twoWindows();
    std::string bytes = s.bytes();
    Snss more;
    more.navigation(13, 1, "file:///later.html").selectedEntry(13, 1);
    std::string tail = more.bytes().substr(8);
    bytes += tail.substr(0, tail.size() - 3);
    auto session = chromium::readSession(bytes);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->windows.size(), 2u);
    EXPECT_EQ(session->windows[0].tabs[2].url, "file:///p3.html");
}

TEST(ChromiumSession, HostileFilesGiveNoSession) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string lyingLength;
    {
        // A navigation whose URL claims more bytes than its record holds.
        std::string body;
        fixtures::putI32(body, 1);
        fixtures::putI32(body, 0);
        fixtures::putU32(body, 0x7fffffff);
        body += "abc";
        std::string payload;
        fixtures::putU32(payload, uint32_t(body.size()));
        lyingLength = Snss().record(6, payload + body).bytes();
    }
    std::string lyingPickle;
    {
        std::string payload;
        fixtures::putU32(payload, 1000);
        payload += "tiny";
        lyingPickle = Snss().record(6, payload).bytes();
    }
    const Case cases[] = {
        {"empty", ""},
        {"another magic", "SNSX" + std::string(4, '\3')},
        {"unknown version", Snss(9).bytes()},
        {"bounds record too short", Snss().record(14, std::string(8, '\0')).bytes()},
        {"string longer than its record", lyingLength},
        {"pickle longer than its record", lyingPickle},
    };
    for (const auto& c : cases) EXPECT_FALSE(chromium::readSession(c.bytes)) << c.name;
}

TEST(ChromiumSession, EveryPrefixOfAFileReadsWithoutHarm) {
    const std::string bytes = twoWindows().bytes();
    for (std::size_t n = 0; n <= bytes.size(); ++n) {
        auto session = chromium::readSession(std::string_view(bytes).substr(0, n));
        if (!session) continue;
        for (const auto& w : session->windows) EXPECT_LE(w.tabs.size(), 3u) << n;
    }
    auto whole = chromium::readSession(bytes);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->windows.size(), 2u);
}

TEST(ChromiumSession, WindowsPairWithXWindowsByBoundsAndCreationOrder) {
    auto session = chromium::readSession(twoWindows().bytes());
    ASSERT_TRUE(session);
    // Front to back: the later window first.
    auto pairs = chromium::pairWindows(*session, {xWindow(0x500, 20, 20, 1050, 980), xWindow(0x400, 10, 10, 1050, 980)});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[0]->id, 20);
    EXPECT_EQ((*pairs)[1]->id, 10);

    // Two maximised windows with the same bounds: the older X window takes
    // the older session window.
    Snss same;
    same.window(30, 0, 0, 1600, 1000, {{31, "file:///a"}});
    same.window(40, 0, 0, 1600, 1000, {{41, "file:///b"}});
    auto both = chromium::readSession(same.bytes());
    ASSERT_TRUE(both);
    pairs = chromium::pairWindows(*both, {xWindow(0x900, 0, 0, 1600, 1000), xWindow(0x700, 0, 0, 1600, 1000)});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[0]->id, 40);
    EXPECT_EQ((*pairs)[1]->id, 30);

    // A window only moved since (not written yet) still pairs; one resized
    // since the file was written gives no answer.
    pairs = chromium::pairWindows(*session, {xWindow(0x500, 300, 20, 1050, 980), xWindow(0x400, 10, 10, 1050, 980)});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[0]->id, 20);
    EXPECT_FALSE(chromium::pairWindows(*session, {xWindow(0x500, 20, 20, 1000, 980), xWindow(0x400, 10, 10, 1050, 980)}));
    // More X windows than the session knows.
    EXPECT_FALSE(chromium::pairWindows(*both, {xWindow(1, 0, 0, 1600, 1000), xWindow(2, 0, 0, 1600, 1000),
                                              xWindow(3, 0, 0, 1600, 1000)}));
}

TEST(ChromiumSession, AWindowWhoseBoundsAreNotWrittenTakesTheXWindowLeftOver) {
    // The browser wrote the tabs of its second window but not yet where the
    // manager put it.
    Snss s;
    s.window(10, 10, 10, 1050, 980, {{11, "file:///p1.html"}});
    s.selectedTab(20, 0).tabWindow(20, 21).tabIndex(21, 0).navigation(21, 0, "file:///p5.html");
    auto session = chromium::readSession(s.bytes());
    ASSERT_TRUE(session);
    ASSERT_EQ(session->windows.size(), 2u);
    EXPECT_FALSE(session->windows[1].hasBounds);
    EXPECT_EQ(urls(session->windows[1]), (std::vector<std::string>{"file:///p5.html"}));
    // The older X window is the one placed elsewhere: the written window
    // still goes to the X window it fits.
    auto pairs = chromium::pairWindows(*session, {xWindow(0x500, 10, 10, 1050, 980), xWindow(0x400, 0, 20, 1050, 959)});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[0]->id, 10);
    EXPECT_EQ((*pairs)[1]->id, 20);
    // One window left over is all it takes; a second one fits nothing.
    EXPECT_FALSE(chromium::pairWindows(*session, {xWindow(0x500, 10, 10, 700, 500), xWindow(0x400, 0, 20, 1050, 959)}));
}

std::string firefoxJson(const std::string& windows) { return R"({"version":["sessionrestore",1],"windows":[)" + windows + "]}"; }

const char* kWindowA = R"({"tabs":[
    {"entries":[{"url":"file:///old.html","title":"Old"},{"url":"file:///p7.html","title":"Page 7"}],"index":2},
    {"entries":[{"url":"file:///p8.html","title":"Page 8"}],"index":1}],
  "selected":1,"screenX":318,"screenY":0,"width":1282,"height":925,"sizemode":"normal","zIndex":2})";
const char* kWindowB = R"({"tabs":[{"entries":[{"url":"https://x.example/","title":"X"}]}],
  "selected":1,"screenX":0,"screenY":0,"width":1600,"height":1000,"sizemode":"maximized","zIndex":1})";

TEST(FirefoxSession, ReadsTabsAtTheirChosenEntriesAndTheWindowFrame) {
    auto windows = firefox::readSession(fixtures::mozLz4(firefoxJson(std::string(kWindowA) + "," + kWindowB)));
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    const auto& a = (*windows)[0];
    ASSERT_EQ(a.tabs.size(), 2u);
    EXPECT_EQ(a.tabs[0].url, "file:///p7.html");
    EXPECT_EQ(a.tabs[0].title, "Page 7");
    EXPECT_EQ(a.tabs[1].url, "file:///p8.html");
    EXPECT_EQ((std::vector<int64_t>{a.x, a.y, a.width, a.height}), (std::vector<int64_t>{318, 0, 1282, 925}));
    EXPECT_EQ((*windows)[1].sizeMode, "maximized");
}

TEST(FirefoxSession, ValuesOfTheWrongKindDropTheirTabOrWindow) {
    const std::string json = firefoxJson(
        R"({"tabs":[{"entries":"none"},{"entries":[{"url":7}]},{"entries":[{"url":"file:///kept"}],"index":99}],
            "selected":3,"screenX":1,"screenY":2,"width":3,"height":4},
           {"tabs":[{"entries":[{"url":"file:///x"}]}],"screenX":"left","screenY":0,"width":1,"height":1},
           {"tabs":[],"screenX":0,"screenY":0,"width":1,"height":1},
           "not a window")");
    auto windows = firefox::readSessionText(json);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 1u);
    ASSERT_EQ((*windows)[0].tabs.size(), 1u);
    EXPECT_EQ((*windows)[0].tabs[0].url, "file:///kept");
    EXPECT_EQ((*windows)[0].selected, 1) << "the chosen tab keeps pointing at the same tab";
}

TEST(FirefoxSession, FilesThatAreNoSessionGiveNothing) {
    const std::string good = firefoxJson(kWindowA);
    std::string cut = fixtures::mozLz4(good);
    cut.resize(cut.size() - 5);
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another magic", "mozLz41" + fixtures::mozLz4(good).substr(7)},
        {"stated size too small", fixtures::mozLz4(good, int32_t(good.size()) - 1)},
        {"stated size too large", fixtures::mozLz4(good, int32_t(good.size()) + 1)},
        {"stated size beyond the bound", fixtures::mozLz4(good, 0x7fffffff)},
        {"block cut short", cut},
        {"not JSON", fixtures::mozLz4("{\"windows\":[")},
        {"JSON but no object", fixtures::mozLz4("[1,2]")},
        {"no window list", fixtures::mozLz4("{\"windows\":3}")},
        {"nesting without end", fixtures::mozLz4(std::string(100000, '[') + std::string(100000, ']'))},
    };
    for (const auto& c : cases) EXPECT_FALSE(firefox::readSession(c.bytes)) << c.name;
}

TEST(FirefoxSession, WindowsPairByFrameStateAndTitleAndTheTitleNamesTheChosenTab) {
    auto windows = firefox::readSessionText(firefoxJson(std::string(kWindowA) + "," + kWindowB));
    ASSERT_TRUE(windows);
    WindowSnapshot a = xWindow(0x300, 319, 20, 1280, 900, "Page 8 \u2014 Mozilla Firefox");
    a.extLeft = 1, a.extRight = 1, a.extTop = 20, a.extBottom = 5;
    WindowSnapshot b = xWindow(0x200, 0, 0, 1600, 1000, "X \u2014 Mozilla Firefox");
    b.maximizedHorz = b.maximizedVert = true;
    auto pairs = firefox::pairWindows(*windows, {b, a});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[0], &(*windows)[1]);
    EXPECT_EQ((*pairs)[1], &(*windows)[0]);
    // A tab switch alone is not written: the title says which tab is chosen.
    EXPECT_EQ(firefox::chosenTab((*windows)[0], a.title), 2);
    EXPECT_EQ(firefox::chosenTab((*windows)[0], "Elsewhere \u2014 Mozilla Firefox"), 1);

    // A window only moved since still pairs by its size; the client
    // rectangle alone is not the frame; a window not maximised does not take
    // a maximised session window.
    WindowSnapshot moved = a;
    moved.clientX += 200;
    pairs = firefox::pairWindows(*windows, {moved, b});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[0], &(*windows)[0]);
    // A manager that states no frame extents: Firefox counted its
    // decoration in, and the client sits inside that frame.
    WindowSnapshot undeclared = a;
    undeclared.extLeft = undeclared.extRight = undeclared.extTop = undeclared.extBottom = 0;
    pairs = firefox::pairWindows(*windows, {b, undeclared});
    ASSERT_TRUE(pairs);
    EXPECT_EQ((*pairs)[1], &(*windows)[0]);
    WindowSnapshot larger = undeclared;
    larger.clientWidth = 1300;
    EXPECT_FALSE(firefox::pairWindows(*windows, {b, larger})) << "a client larger than the frame";
    WindowSnapshot plain = b;
    plain.maximizedHorz = plain.maximizedVert = false;
    plain.clientWidth = 1500;
    EXPECT_FALSE(firefox::pairWindows(*windows, {plain, a}));
}

TEST(SessionBytes, Utf16BecomesUtf8AndLoneSurrogatesAreReplaced) {
    const std::string units("A\0\xe9\0=\xd8\0\xde\0\xd8", 10);
    EXPECT_EQ(bytes::utf16ToUtf8(units), "A\u00e9\U0001F600\uFFFD");
}

}  // namespace

namespace {

TEST(BrowserCommands, EntriesLoseTheirFieldCodesAndURLsNeverBecomeOptions) {
    DesktopEntry entry;
    entry.exec = "/usr/bin/chromium --no-sandbox \"--user-data-dir=/tmp/my profile\" --label=100%% %U";
    EXPECT_EQ(browser::execArguments(entry),
              (std::vector<std::string>{"/usr/bin/chromium", "--no-sandbox", "--user-data-dir=/tmp/my profile",
                                        "--label=100%"}));
    entry.exec = "\"unterminated";
    EXPECT_TRUE(browser::execArguments(entry).empty());

    const std::vector<std::string> args{"firefox", "-profile", "/p/one", "--user-data-dir=/u", "--profile-x=9"};
    EXPECT_EQ(browser::optionValue(args, "profile"), std::optional<std::string>("/p/one"));
    EXPECT_EQ(browser::optionValue(args, "user-data-dir"), std::optional<std::string>("/u"));
    EXPECT_FALSE(browser::optionValue(args, "profile-directory"));

    for (const char* url : {"file:///home/u/a.html", "https://example.com/-x", "/home/u/page.html"})
        EXPECT_TRUE(browser::isSafeURL(url)) << url;
    for (const char* url : {"--renderer-cmd-prefix=/bin/sh", "-profile", ""}) EXPECT_FALSE(browser::isSafeURL(url)) << url;
}

}  // namespace

namespace {

// ---- the keys that choose a tab

constexpr uint16_t kCtrl = 4, kAlt = 8;
constexpr uint32_t kPageUp = 0xff55, kPageDown = 0xff56, kTab = 0xff09;

std::string spelled(const std::optional<std::vector<KeyChord>>& keys) {
    if (!keys) return "none";
    std::string out;
    for (const KeyChord& k : *keys) {
        if (!out.empty()) out += " ";
        out += k.state == kCtrl ? "C-" : k.state == kAlt ? "A-" : "?-";
        out += k.keysym == kPageDown ? "Next" : k.keysym == kPageUp ? "Prior" : std::string(1, char(k.keysym));
    }
    return out;
}

struct TabKeysCase {
    const char* name;
    int64_t index, count;
    uint16_t digitState;
    std::vector<KeyChord> held;
    std::string keys;
};

class TabKeys : public ::testing::TestWithParam<TabKeysCase> {};

TEST_P(TabKeys, TheFewestKeysAndNoneTheProgramHolds) {
    const TabKeysCase& c = GetParam();
    EXPECT_EQ(spelled(browser::tabKeys(c.index, c.count, c.digitState, c.held)), c.keys);
}

// The application switcher holds Ctrl+Tab: the keys never use it.
const std::vector<KeyChord> kSwitcher = {{kTab, kCtrl}, {kTab, kCtrl | 1}};

INSTANTIATE_TEST_SUITE_P(
    Windows, TabKeys,
    ::testing::Values(TabKeysCase{"FirstTabs", 3, 50, kCtrl, kSwitcher, "C-3"},
                      TabKeysCase{"AltDigits", 8, 12, kAlt, kSwitcher, "A-8"},
                      TabKeysCase{"TheLast", 50, 50, kCtrl, kSwitcher, "C-9"},
                      TabKeysCase{"PastEightForward", 10, 50, kCtrl, kSwitcher, "C-8 C-Next C-Next"},
                      TabKeysCase{"NearTheEndBackward", 48, 50, kAlt, kSwitcher, "A-9 C-Prior C-Prior"},
                      TabKeysCase{"CountUnknownOnlyForward", 11, 0, kCtrl, {}, "C-8 C-Next C-Next C-Next"},
                      TabKeysCase{"AHeldDigitIsWalkedAround", 2, 5, kCtrl, {{'2', kCtrl}}, "C-1 C-Next"},
                      TabKeysCase{"HeldNextGoesBackFromTheLast", 10, 12, kCtrl, {{kPageDown, kCtrl}}, "C-9 C-Prior C-Prior"},
                      TabKeysCase{"EveryWayHeld", 20, 30, kCtrl, {{kPageDown, kCtrl}, {kPageUp, kCtrl}}, "none"},
                      TabKeysCase{"OutOfRange", 6, 5, kCtrl, {}, "none"},
                      TabKeysCase{"NotATab", 0, 5, kCtrl, {}, "none"},
                      TabKeysCase{"TooFarToWalk", 5000, 10000, kCtrl, {}, "none"}),
    qytest::CaseName());

TEST(TabKeys, TheProgramsOwnHotKeysAreHeldUntilReleased) {
    const KeyChord appSwitcher{kTab, kCtrl};
    holdKeyChord(appSwitcher);
    holdKeyChord(appSwitcher);
    releaseKeyChord(appSwitcher);
    auto held = heldKeyChords();
    EXPECT_NE(std::find(held.begin(), held.end(), appSwitcher), held.end());  // still held once
    releaseKeyChord(appSwitcher);
    held = heldKeyChords();
    EXPECT_EQ(std::find(held.begin(), held.end(), appSwitcher), held.end());
}

}  // namespace

namespace {

// ---- where Firefox keeps a process's profile

namespace fsys = std::filesystem;

class FirefoxProfile : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quillary-profiles.XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        home = pattern;
        search.home = home;
        search.configHome = home + "/.config";
        search.workingFolder = home + "/work";
        search.pid = 4242;
        search.arguments = {"/usr/lib/firefox-esr/firefox-esr"};
        fsys::create_directories(search.workingFolder);
    }
    void TearDown() override { fsys::remove_all(home); }

    std::string xdg() const { return home + "/.config/mozilla/firefox"; }
    std::string legacy() const { return home + "/.mozilla/firefox"; }
    std::string folder(const std::string& path) {
        fsys::create_directories(path);
        return path;
    }
    void write(const std::string& path, const std::string& text) {
        fsys::create_directories(fsys::path(path).parent_path());
        std::ofstream(path) << text;
    }
    void lock(const std::string& profile, pid_t pid) {
        fsys::create_symlink("127.0.1.1:+" + std::to_string(pid), profile + "/lock");
    }
    std::string found() { return firefox::profileFolder(search).value_or("none"); }

    std::string home;
    firefox::ProfileSearch search;
};

TEST_F(FirefoxProfile, ANewUsersProfileIsFoundBelowTheConfigFolder) {
    // As a first start writes it: the installation's default in both files.
    const std::string profile = folder(xdg() + "/abcd1234.default-esr");
    folder(xdg() + "/wxyz.default");
    write(xdg() + "/profiles.ini",
          "[Install3B6073811A6ABF12]\nDefault=abcd1234.default-esr\nLocked=1\n\n"
          "[Profile1]\nName=default\nIsRelative=1\nPath=wxyz.default\nDefault=1\n\n"
          "[Profile0]\nName=default-esr\nIsRelative=1\nPath=abcd1234.default-esr\n\n"
          "[General]\nStartWithLastProfile=1\nVersion=2\n");
    write(xdg() + "/installs.ini", "[3B6073811A6ABF12]\nDefault=abcd1234.default-esr\nLocked=1\n");
    EXPECT_EQ(found(), profile);
    // Without the installation's default, the one marked Default=1.
    fsys::remove(xdg() + "/installs.ini");
    write(xdg() + "/profiles.ini", "[Profile1]\nName=default\nIsRelative=1\nPath=wxyz.default\nDefault=1\n");
    EXPECT_EQ(found(), xdg() + "/wxyz.default");
}

TEST_F(FirefoxProfile, TheOlderFolderWinsWhereItExistsAndTheLockNamesTheProcessInEither) {
    const std::string old = folder(legacy() + "/old.default-esr");
    write(legacy() + "/profiles.ini", "[Profile0]\nName=old\nIsRelative=1\nPath=old.default-esr\nDefault=1\n");
    const std::string fresh = folder(xdg() + "/new.default-esr");
    write(xdg() + "/profiles.ini", "[Profile0]\nName=new\nIsRelative=1\nPath=new.default-esr\nDefault=1\n");
    EXPECT_EQ(found(), old);
    // The process that holds the other root's profile is found by its lock;
    // a lock of another process is not its.
    lock(old, 99);
    lock(fresh, search.pid);
    EXPECT_EQ(found(), fresh);
    // Also a profile that no profiles.ini lists, directly below a root.
    fsys::remove(fresh + "/lock");
    const std::string unlisted = folder(legacy() + "/made.by-hand");
    lock(unlisted, search.pid);
    EXPECT_EQ(found(), unlisted);
}

TEST_F(FirefoxProfile, TheCommandLineNamesTheProfileBeforeAnyLock) {
    const std::string locked = folder(xdg() + "/locked");
    lock(locked, search.pid);
    const std::string work = folder(xdg() + "/work-profile");
    const std::string absolute = folder(home + "/elsewhere");
    write(xdg() + "/profiles.ini",
          "[Profile0]\nName=Work\nIsRelative=1\nPath=work-profile\n\n"
          "[Profile1]\nName=Far\nIsRelative=0\nPath=" + absolute + "\n");
    const std::string relative = folder(search.workingFolder + "/here");
    struct Case {
        std::vector<std::string> options;
        std::string profile;
    };
    const Case cases[] = {
        {{"--profile", absolute}, absolute},
        {{"-profile", "here"}, relative},  // against the process's working folder
        {{"--profile=" + absolute}, absolute},
        {{"-P", "Work"}, work},
        {{"-P", "Far"}, absolute},
        {{"-P", "Nobody"}, locked},             // no such profile: the lock tells
        {{"--profile", home + "/gone"}, locked},  // no such folder
        {{}, locked},
    };
    for (const Case& c : cases) {
        search.arguments = {"firefox-esr"};
        search.arguments.insert(search.arguments.end(), c.options.begin(), c.options.end());
        EXPECT_EQ(found(), c.profile) << ::testing::PrintToString(c.options);
    }
}

TEST_F(FirefoxProfile, FilesThatAreNoProfileListGiveNothing) {
    folder(xdg() + "/x");
    for (const std::string& ini : {std::string("\xff\xfe[[[\n\0garbage", 15), std::string("[Profile0]\nPath=/\n"),
                                   std::string("[Profile0]\nIsRelative=1\nPath=/etc\nDefault=1\n"),
                                   std::string("[Profile0]\nIsRelative=1\nPath=missing\nDefault=1\n"),
                                   std::string(2u << 20, '[')}) {
        write(xdg() + "/profiles.ini", ini);
        EXPECT_EQ(found(), "none") << ini.substr(0, 40);
    }
}

}  // namespace

namespace {

TEST(FirefoxSession, PrivateWindowsAreKnownByTheNameAfterTheLastDash) {
    const std::pair<const char*, bool> titles[] = {
        {"Page 2 \u2014 Mozilla Firefox Private Browsing", true},
        {"Mozilla Firefox Private Browsing", true},
        {"Private Browsing \u2014 Mozilla Firefox", false},  // a page of that name
        {"Page 1 \u2014 Mozilla Firefox", false},
        {"", false},
    };
    for (const auto& [title, isPrivate] : titles) EXPECT_EQ(firefox::isPrivateWindow(title), isPrivate) << title;
}

}  // namespace

namespace {

TEST(BrowserCommands, InternalPagesOpenOnlyWhereTheCommandLineTakesThem) {
    DesktopEntry chromiumEntry, firefoxEntry;
    chromiumEntry.id = "chromium";
    chromiumEntry.program = "/usr/bin/chromium";
    firefoxEntry.id = "firefox-esr";
    firefoxEntry.program = "/usr/bin/firefox-esr";
    auto chromium = browserFor(nullptr, chromiumEntry), firefox = browserFor(nullptr, firefoxEntry);
    ASSERT_TRUE(chromium && firefox);
    struct Case {
        const char* url;
        bool chromium, firefox;
    };
    const Case cases[] = {
        {"https://example.org/", true, true},   {"file:///tmp/a.html", true, true},
        {"about:blank", true, true},            {"chrome://version/", false, true},
        {"CHROME://settings", false, true},     {"chrome-untrusted://terminal/", false, true},
        {"devtools://devtools/", false, true},  {"about:version", false, true},
        {"about:config", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chromium->opensFromCommandLine(c.url), c.chromium) << c.url;
        EXPECT_EQ(firefox->opensFromCommandLine(c.url), c.firefox) << c.url;
    }
}

}  // namespace
