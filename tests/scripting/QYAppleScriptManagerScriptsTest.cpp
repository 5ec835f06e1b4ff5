// The composed scripts' form (line ends, no indentation, every line there)
// and how values from outside are placed in them, and what the operations
// make of the scripts' results. What each script does is run against the
// simulated applications in ScriptsRunTest and HostileValuesTest.

#include <functional>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "scripting/QYAppleScriptManager.h"
#include "support/CaseName.h"
#include "support/Descriptors.h"
#include "support/SimTest.h"

using platform::AppleEventDescriptor;
using platform::ScriptError;
using platform::ScriptResult;
using platform::sim::ApplicationSpec;
using qytest::integer;
using qytest::listOf;
using qytest::text;

namespace {

// A text with both characters that are escaped, a line break and non-ASCII.
const std::string kHostile = "a\"b\\c\nd \xC3\xA9";
// The quote and the backslash each gain a backslash. The line break and the two bytes of the
// accented letter stay as they are. Written out in full, the expectation does not lean on the
// escaping it checks.
const std::string kHostileEscaped = "a\\\"b\\\\c\nd \xC3\xA9";

// Takes the interpreter's place: each script is recorded in sent and answered with the next entry
// of answers. Tests queue their answers in the order the scripts will run, then compare sent with
// scripts composed by the same manager, so what is checked here is which scripts run, with which
// arguments and in what order.
class ScriptHostTest : public qytest::SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        desktop().setScriptHost([this](const std::string& source) {
            sent.push_back(source);
            // With nothing queued, a script gets an error instead of a read from an empty vector.
            // A test that wants plain failure can therefore queue nothing.
            if (answers.empty()) return ScriptResult{std::nullopt, ScriptError{}};
            ScriptResult r = answers.front();
            answers.erase(answers.begin());
            return r;
        });
    }
    void answer(AppleEventDescriptor d) { answers.push_back(ScriptResult{std::move(d), std::nullopt}); }
    // Unlike the error for an empty queue, this one holds a place in the order, so a script in the
    // middle of a sequence can fail while later ones succeed.
    void fail() { answers.push_back(ScriptResult{std::nullopt, ScriptError{ScriptError::Stage::Run, -1728, "x"}}); }

    std::vector<std::string> sent;
    std::vector<ScriptResult> answers;
};

// ---- Tab lists

struct TabsAskedCase {
    const char* name;
    std::optional<std::string> bundleId;
    // Whether a tab list script is expected to be sent at all. A row with true must have a
    // bundleId, because the test dereferences it.
    bool asked;
};

class ScriptHostTabsTest : public ScriptHostTest, public ::testing::WithParamInterface<TabsAskedCase> {};

TEST_P(ScriptHostTabsTest, OnlyBrowsersAreAskedForTabs) {
    const TabsAskedCase& c = GetParam();
    ApplicationSpec spec;
    spec.name = "App";
    spec.bundleIdentifier = c.bundleId;
    auto app = desktop().launch(spec);
    EXPECT_FALSE(QYAppleScriptManager::tabsOfBrowser(app));  // the host fails every script
    if (c.asked) {
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], QYAppleScriptManager::tabListScript(*c.bundleId));  // its capitals kept
    } else {
        // Both queries return nothing for these rows, so the empty record is what tells "not
        // asked" from "asked and failed".
        EXPECT_TRUE(sent.empty());
    }
}

// The first two rows spell the identifiers with unusual capitals: recognising a browser ignores
// case, while the script keeps the spelling it was given.
INSTANTIATE_TEST_SUITE_P(Applications, ScriptHostTabsTest,
                         ::testing::Values(TabsAskedCase{"Safari", std::string("com.Apple.Safari"), true},
                                           TabsAskedCase{"ChromeInCapitals", std::string("COM.GOOGLE.CHROME"), true},
                                           TabsAskedCase{"NotABrowser", std::string("org.example.Edit"), false},
                                           TabsAskedCase{"NoIdentifier", std::nullopt, false}),
                         qytest::CaseName());

AppleEventDescriptor ints(std::vector<int32_t> values) {
    std::vector<AppleEventDescriptor> items;
    for (int32_t v : values) items.push_back(integer(v));
    return listOf(items);
}

// These are edges: left, top, right, bottom. As a position and size they become {0, 23} and {1440,
// 877}, since 900 - 23 = 877.
AppleEventDescriptor bounds() { return ints({0, 23, 1440, 900}); }

// One raw item of a tab list and what parsing should make of it. The fields after kept matter only
// when it is true, so rejected rows leave them at their defaults.
struct TabItemCase {
    const char* name;
    AppleEventDescriptor item;
    bool kept = false;
    std::string title = {};
    std::string path = {};
    std::optional<int64_t> windowId = {};
    platform::Point position = {};
    platform::Size size = {};
};

class ParseTabsListItems : public ::testing::TestWithParam<TabItemCase> {};

TEST_P(ParseTabsListItems, OneItem) {
    const TabItemCase& c = GetParam();
    // The item is alone in its list. If it is rejected no tab is left, and the result is then an
    // empty optional, not an empty list.
    auto tabs = QYAppleScriptManager::parseTabsList(listOf({c.item}));
    ASSERT_EQ(tabs.has_value(), c.kept);
    if (!c.kept) return;
    ASSERT_EQ(tabs->size(), 1u);
    const auto& tab = tabs->front();
    EXPECT_EQ(tab->name(), c.title);
    EXPECT_EQ(tab->documentPath(), c.path);
    EXPECT_TRUE(tab->isTab());
    EXPECT_EQ(tab->tabOrderNumber(), 0);
    EXPECT_EQ(tab->windowId(), c.windowId);
    EXPECT_EQ(tab->realPosition(), c.position);
    EXPECT_EQ(tab->realSize(), c.size);
    // The item holds bounds but names no screen, so the screen's rectangle has to be filled in on
    // the way.
    EXPECT_TRUE(tab->screenRect());
}

INSTANTIATE_TEST_SUITE_P(
    Items, ParseTabsListItems,
    ::testing::Values(
        TabItemCase{"OrdinaryTab", listOf({bounds(), text("Home"), text("https://e.org/a%20b"), integer(17)}), true,
                    "Home", "https://e.org/a%20b", 17, {0, 23}, {1440, 877}},
        TabItemCase{"NegativeAndSignedBoundsAsTexts",
                    listOf({listOf({text("-1440"), text("+5"), text("0"), text("905")}), text("t"), text("u"),
                            text("-3")}),
                    true, "t", "u", -3, {-1440, 5}, {1440, 900}},
        TabItemCase{"UntitledTabNamedAfterItsURL",
                    listOf({bounds(), text(""), text("https://e.org/docs/page.html"), integer(1)}), true, "page.html",
                    "https://e.org/docs/page.html", 1, {0, 23}, {1440, 877}},
        TabItemCase{"FileURLDecoded",
                    listOf({bounds(), text("n"), text("file:///Users/me/My%20Notes.txt"), integer(2)}), true, "n",
                    "/Users/me/My Notes.txt", 2, {0, 23}, {1440, 877}},
        TabItemCase{"UndecodableFileURL", listOf({bounds(), text("n"), text("file:///a%zz"), integer(2)}), true, "n",
                    "/a%zz", 2, {0, 23}, {1440, 877}},
        TabItemCase{"WindowIdThatIsNoNumber", listOf({bounds(), text("n"), text("u"), text("abc")}), true, "n", "u",
                    std::nullopt, {0, 23}, {1440, 877}},
        TabItemCase{"RealBound",
                    listOf({listOf({integer(0), AppleEventDescriptor::descriptorWithDouble(12.5), integer(3),
                                    integer(4)}),
                            text("n"), text("u"), integer(1)}),
                    false},
        TabItemCase{"BoundWithABlank",
                    listOf({listOf({text(" 12"), text("0"), text("1"), text("1")}), text("n"), text("u"), integer(1)}),
                    false},
        TabItemCase{"BoundBeyond64Bits",
                    listOf({listOf({text("9223372036854775808"), text("0"), text("1"), text("1")}), text("n"),
                            text("u"), integer(1)}),
                    false},
        TabItemCase{"ThreeValues", listOf({bounds(), text("n"), text("u")}), false},
        TabItemCase{"ThreeBounds", listOf({ints({0, 0, 1}), text("n"), text("u"), integer(1)}), false},
        TabItemCase{"TitleThatIsAList", listOf({bounds(), listOf({text("a"), text("b")}), text("u"), integer(1)}),
                    false},
        TabItemCase{"AValueWithoutATextForm",
                    listOf({bounds(), text("n"), AppleEventDescriptor::recordDescriptor(), integer(1)}), false},
        TabItemCase{"NotAList", text("tab"), false}),
    qytest::CaseName());

// A bad item is dropped without taking its neighbours along, and the rest close up: "3" was fourth
// in the list and ends at index 2. A list that yields no tab gives no value, whether it was empty
// or held only junk.
TEST(ParseTabsListTest, KeepsTheGoodItemsInOrder) {
    auto good = [](const char* title) { return listOf({ints({0, 0, 10, 10}), text(title), text("u"), integer(1)}); };
    auto tabs = QYAppleScriptManager::parseTabsList(listOf({good("1"), text("junk"), good("2"), good("3")}));
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->size(), 3u);
    EXPECT_EQ((*tabs)[0]->name(), "1");
    EXPECT_EQ((*tabs)[2]->name(), "3");
    EXPECT_FALSE(QYAppleScriptManager::parseTabsList(AppleEventDescriptor::listDescriptor()));
    EXPECT_FALSE(QYAppleScriptManager::parseTabsList(listOf({text("junk")})));
}

// ---- Tab restore

TEST(ScriptTextTest, NumberText) {
    // A whole number gains ".0", and the text carries at most 15 significant digits. 0.1 + 0.2 is
    // slightly more than 0.3 as a double and still reads "0.3". 123456789012345 has 15 digits and
    // stays plain, while 1e15 needs 16 and turns to an exponent, which gets no ".0". Small numbers
    // change over below 0.0001.
    const std::pair<double, const char*> cases[] = {
        {1440, "1440.0"}, {23.5, "23.5"}, {-12, "-12.0"}, {0, "0.0"}, {0.1 + 0.2, "0.3"},
        {1e15, "1e+15"}, {0.00001, "1e-05"}, {0.0001, "0.0001"}, {123456789012345.0, "123456789012345.0"},
    };
    for (const auto& [value, expectedText] : cases) EXPECT_EQ(QYAppleScriptManager::numberText(value), expectedText);
    // The key is x, y, width and height joined by commas, each through numberText, so frames that
    // differ only beyond its 15 digits share a key.
    EXPECT_EQ(QYAppleScriptManager::frameKey({10, -20.5, 100, 50}), "10.0,-20.5,100.0,50.0");
}

// ---- The scripts' form

// Each script composed once with a plain stand-in for a value from outside
// and once with a hostile value: the hostile one must be the plain one with
// every stand-in replaced by the value escaped, and nothing else changed.
const std::string kStandIn = "STANDIN";

// One script composed around a single value. compose must place that value in the text at least
// once, and may place it several times.
struct ScriptFormCase {
    const char* name;
    std::function<std::string(const std::string& value)> compose;
    std::size_t lines;  // the lines of the script as listed
    // True when the script ends in a line break. When false, its last line is a bare "end tell"
    // without the closing blank.
    bool lastLineEnds;
};

class ScriptForm : public ::testing::TestWithParam<ScriptFormCase> {};

// The search goes on behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, because an empty one is found at each
// position and the loop would never end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST_P(ScriptForm, LinesEndWithABlankAndValuesAreEscapedInPlace) {
    const ScriptFormCase& c = GetParam();
    const std::string plain = c.compose(kStandIn);
    // Without this, a row whose value went nowhere would compare two equal scripts at the end and
    // pass.
    ASSERT_NE(plain.find(kStandIn), std::string::npos) << "the value has no place in the script";

    std::vector<std::string> lines;
    // Splits at line breaks and keeps what follows the last one: "a \nb" gives "a " and "b", and
    // "a \n" gives "a " and an empty text. That closing piece tells the two kinds of ending apart.
    for (std::size_t from = 0;;) {
        std::size_t end = plain.find('\n', from);
        lines.push_back(plain.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) break;
        from = end + 1;
    }
    // Text after the last line end: nothing when the last line has one.
    if (c.lastLineEnds) {
        EXPECT_EQ(lines.back(), "");
        // The empty piece is no line of the script, so it goes before the lines are counted.
        lines.pop_back();
    } else {
        EXPECT_EQ(lines.back(), "end tell");
    }
    EXPECT_EQ(lines.size(), c.lines);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        // This has to stop the test, since front() and back() below may not be called on an empty
        // string.
        ASSERT_FALSE(line.empty()) << "line " << i + 1;
        EXPECT_NE(line.front(), ' ') << "line " << i + 1 << " is indented: " << line;
        EXPECT_NE(line.front(), '\t') << "line " << i + 1 << " is indented: " << line;
        // The last line is excused from the blank only where the script has no final line break.
        if (i + 1 < lines.size() || c.lastLineEnds) {
            EXPECT_EQ(line.back(), ' ') << "line " << i + 1 << " ends without its blank: " << line;
        }
    }

    // This also holds for values behind a prefix such as "/tmp/": the prefix contains nothing to
    // escape, so escaping the whole path equals the prefix followed by the escaped value.
    EXPECT_EQ(c.compose(kHostile), replaced(plain, kStandIn, kHostileEscaped));
}

// Given as x, y, width and height. The negative and fractional y shows how such numbers are
// written in the scripts.
const QYAppleScriptManager::Frame kFrame{10, -20.5, 100, 50};

// The rows move the value through the places it can take: application identifier, URL, title and
// path, in some rows two at once. The line counts are fixed numbers, so adding or removing a line
// in a script means changing its row. URLs share one line: Chrome's script has 51 lines with two
// of them, and the row for any browser has 51 with one.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptForm,
    ::testing::Values(
        ScriptFormCase{"TabList", [](const std::string& v) { return QYAppleScriptManager::tabListScript(v); }, 16,
                       false},
        ScriptFormCase{"FindWindow",
                       [](const std::string& v) { return QYAppleScriptManager::findWindowScript(v, {"https://a/", v}, {"12", "7"}); },
                       36, false},
        ScriptFormCase{"OpenTabsInChrome",
                       [](const std::string& v) {
                           return QYAppleScriptManager::openTabsScript("com.google.Chrome", {"https://a/", v}, "731", kFrame);
                       },
                       51, true},
        ScriptFormCase{"OpenTabsInSafari",
                       [](const std::string& v) {
                           // Safari gets a script of its own, 63 lines long against 51, and is
                           // recognised whatever the capitals of its identifier.
                           return QYAppleScriptManager::openTabsScript("com.Apple.Safari", {v}, "-4", kFrame);
                       },
                       63, true},
        ScriptFormCase{"OpenTabsOfAnyBrowser",
                       [](const std::string& v) { return QYAppleScriptManager::openTabsScript(v, {"https://a/"}, "0", kFrame); },
                       51, true},
        ScriptFormCase{"OpenInChrome",
                       [](const std::string& v) { return QYAppleScriptManager::openInChromeScript("/tmp/" + v); }, 11,
                       true},
        ScriptFormCase{"OpenDocument",
                       [](const std::string& v) { return QYAppleScriptManager::openDocumentScript(v, "/p/" + v); }, 8,
                       true},
        ScriptFormCase{"OpenFolderInTheFileManager",
                       [](const std::string& v) { return QYAppleScriptManager::openDocumentScript("com.apple.finder", "/p/" + v); },
                       8, true},
        ScriptFormCase{"FocusDocumentWindow",
                       [](const std::string& v) {
                           // The value is both the title and the end of the path here, so each of
                           // the two places must be escaped.
                           return QYAppleScriptManager::focusDocumentWindowScript("org.example.Edit", v, "/p/" + v);
                       },
                       62, true},
        ScriptFormCase{"WindowTitle",
                       [](const std::string& v) { return QYAppleScriptManager::windowTitleAtPositionScript(v, -100, 25); },
                       21, false}),
    qytest::CaseName());

TEST(ScriptTextTest, ValuesInTheirLiterals) {
    // No values still give a valid list literal, which the find script needs when no window ids
    // are recorded yet.
    EXPECT_EQ(QYAppleScriptManager::stringList({}), "{}");
    EXPECT_EQ(QYAppleScriptManager::stringList({"12", "7"}), "{\"12\", \"7\"}");
    // Bounds as left, top, right, bottom; numbers in their text form.
    const std::string safari = QYAppleScriptManager::openTabsScript("com.Apple.Safari", {"https://a/"}, "-4", kFrame);
    // The frame {10, -20.5, 100, 50} turns into edges: right is 10 + 100 = 110, bottom is -20.5 +
    // 50 = 29.5.
    EXPECT_NE(safari.find("set windowBounds to {10.0,-20.5,110.0,29.5} \n"), std::string::npos);
    // The window id is written without quotes, as a number. Whoever passes it must therefore have
    // made sure that it is an integer.
    EXPECT_NE(safari.find("set windowId to -4 \n"), std::string::npos);
    // A path for the browser becomes a file URL; a URL stays as it is.
    EXPECT_NE(QYAppleScriptManager::openInChromeScript("/tmp/a b.html").find("\"file:///tmp/a b.html\""), std::string::npos);
    EXPECT_NE(QYAppleScriptManager::openInChromeScript("file:///tmp/a%20b.html").find("\"file:///tmp/a%20b.html\""),
              std::string::npos);
    // The file manager opens a path itself, whatever the capitals of its
    // identifier; any other application is named.
    EXPECT_EQ(QYAppleScriptManager::openDocumentScript("COM.Apple.Finder", "/x").find("using application"),
              std::string::npos);
    EXPECT_NE(QYAppleScriptManager::openDocumentScript("org.example.Edit", "/x")
                  .find("open POSIX file \"/x\" using application file id \"org.example.Edit\" \n"),
              std::string::npos);
    // Coordinates as whole numbers, the smallest one too.
    const std::string title =
        QYAppleScriptManager::windowTitleAtPositionScript("org.example.Edit", 0, -9223372036854775807LL - 1);
    // The smallest 64-bit value is written above as a subtraction because 9223372036854775808 does
    // not fit a signed literal, even with a minus in front.
    EXPECT_NE(title.find("-9223372036854775808"), std::string::npos);
}

// A tab with a real frame but no window id, so a restore groups it by its frame unless the test
// sets an id.
QYApplicationDocumentModelRef tabAt(const std::string& url, platform::Point position, platform::Size size) {
    auto d = std::make_shared<QYApplicationDocumentModel>("t", url, true, 0);
    d->setRealPosition(position);
    d->setRealSize(size);
    return d;
}

// The model is not launched on the desktop. A restore needs nothing from it here but the bundle
// identifier.
QYApplicationModelRef browser(std::optional<std::string> bundleId) {
    auto app = std::make_shared<QYApplicationModel>();
    app->setBundleId(std::move(bundleId));
    return app;
}

// Restore scripts run on their own queue, so a test has to wait here before it reads sent.
void runRestoreQueue() { QYAppleScriptManager::tabRestoreQueue().waitUntilAllOperationsAreFinished(); }

TEST_F(ScriptHostTest, RestoreReopensEachFrameGroupInOneWindow) {
    const std::string id = "com.google.Chrome";
    const QYAppleScriptManager::Frame f1{0, 23, 1440, 877}, f2{100, 100, 800, 600};
    auto a = tabAt("https://a/", {0, 23}, {1440, 877});
    auto b = tabAt("https://b/", {100, 100}, {800, 600});
    auto c = tabAt("https://c/", {0, 23}, {1440, 877});
    auto frameless = std::make_shared<QYApplicationDocumentModel>("x", "https://x/", true, 0);
    // An infinite coordinate cannot be written into a script, so this tab must be left out, as
    // must the one without a frame.
    auto infinite = tabAt("https://inf/", {std::numeric_limits<double>::infinity(), 0}, {10, 10});
    auto pathless = tabAt("https://p/", {100, 100}, {800, 600});
    // This tab has the same frame as b, so it would join b's group if a missing path did not rule
    // it out.
    pathless->setDocumentPath(std::nullopt);

    // The answers alternate: for each group, first the search for a window, then the opening of
    // its tabs.
    answer(integer(0));    // no window shows a, c
    answer(integer(501));  // the new window
    answer(integer(77));   // a window already shows b
    answer(integer(77));

    // Queued, never run on the caller's thread nor on the main queue.
    std::vector<platform::OperationQueue*> ranOn;
    // Replaces the fixture's host in order to note the queue each script runs on. It has no
    // fallback for an empty list, so there must be an answer for each script: four of each here.
    desktop().setScriptHost([this, &ranOn](const std::string& source) {
        ranOn.push_back(platform::OperationQueue::current());
        sent.push_back(source);
        ScriptResult r = answers.front();
        answers.erase(answers.begin());
        return r;
    });
    // While the queue is suspended no script can run on it, so anything in sent by the next check
    // would have run on the caller's thread.
    QYAppleScriptManager::tabRestoreQueue().setSuspended(true);
    QYAppleScriptManager::restoreBrowserTabs(browser(id), {a, frameless, b, infinite, c, pathless});
    EXPECT_TRUE(sent.empty());
    QYAppleScriptManager::tabRestoreQueue().setSuspended(false);
    runRestoreQueue();
    // Four scripts ran, each with the restore queue as the current one.
    EXPECT_EQ(ranOn, std::vector<platform::OperationQueue*>(4, &QYAppleScriptManager::tabRestoreQueue()));

    // Tabs a and c share a frame and go together although b stands between them; groups follow
    // their first tab. A search that answers 0 leads to opening with "0". The id 501 of the window
    // just made goes into the next search, whose answer 77 becomes the window for b.
    std::vector<std::string> expectedScripts = {
        QYAppleScriptManager::findWindowScript(id, {"https://a/", "https://c/"}, {}),
        QYAppleScriptManager::openTabsScript(id, {"https://a/", "https://c/"}, "0", f1),
        QYAppleScriptManager::findWindowScript(id, {"https://b/"}, {"501"}),
        QYAppleScriptManager::openTabsScript(id, {"https://b/"}, "77", f2),
    };
    EXPECT_EQ(sent, expectedScripts);
    for (const auto& s : sent) {
        EXPECT_EQ(s.find("inf"), std::string::npos);
        EXPECT_EQ(s.find("nan"), std::string::npos);
    }
}

TEST_F(ScriptHostTest, TabsOfTwoWindowsWithOneFrameReopenInTwoWindows) {
    // Two maximised windows have one frame: the window a tab was read from
    // keeps them apart; tabs of unknown windows still go by their frame.
    const std::string id = "chromium";
    const QYAppleScriptManager::Frame full{0, 0, 1280, 1024};
    // Gives each tab the same frame, so that the window id alone can separate them.
    auto tab = [&](const std::string& url, std::optional<int64_t> window) {
        auto d = tabAt(url, {0, 0}, {1280, 1024});
        d->setWindowId(window);
        return d;
    };
    // Three groups are expected, each with a search that finds nothing and an opening that returns
    // a new id.
    for (int i = 0; i < 3; ++i) {
        answer(integer(0));
        answer(integer(100 + i));
    }
    QYAppleScriptManager::restoreBrowserTabs(
        browser(id), {tab("https://a1/", 7), tab("https://a2/", 7), tab("https://b1/", 9), tab("https://b2/", 9),
                      tab("https://c1/", std::nullopt), tab("https://c2/", std::nullopt)});
    runRestoreQueue();
    ASSERT_EQ(sent.size(), 6u);
    // Odd places in sent are openings and even ones searches. Grouped by frame alone, the six tabs
    // would share one key and make two scripts instead of six.
    EXPECT_EQ(sent[1], QYAppleScriptManager::openTabsScript(id, {"https://a1/", "https://a2/"}, "0", full));
    EXPECT_EQ(sent[3], QYAppleScriptManager::openTabsScript(id, {"https://b1/", "https://b2/"}, "0", full));
    EXPECT_EQ(sent[5], QYAppleScriptManager::openTabsScript(id, {"https://c1/", "https://c2/"}, "0", full));
}

TEST_F(ScriptHostTest, ALocalPageIsLookedForAndReopenedByItsFileURL) {
    // The tab list keeps a file tab as its file's path; the browser's tabs
    // show the file URL, so the scripts must look for and open that.
    const std::string id = "com.google.Chrome";
    // Both tabs have one frame and no window id, so they form a single group and share one search
    // and one opening.
    auto local = tabAt("/home/me/My Notes.html", {0, 0}, {10, 10});
    auto web = tabAt("https://w/", {0, 0}, {10, 10});
    answer(integer(0));
    answer(integer(5));
    QYAppleScriptManager::restoreBrowserTabs(browser(id), {local, web});
    runRestoreQueue();
    // The space in the path becomes %20 in the file URL, while the web address passes through
    // unchanged.
    const std::vector<std::string> urls = {"file:///home/me/My%20Notes.html", "https://w/"};
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], QYAppleScriptManager::findWindowScript(id, urls, {}));
    EXPECT_EQ(sent[1], QYAppleScriptManager::openTabsScript(id, urls, "0", {0, 0, 10, 10}));
}

// Window ids from one script go unquoted into the next, so a result counts as an id only if it is
// an integer. The four tabs differ in size, which puts each in a group of its own, and the answers
// take one group after another through a different outcome.
TEST_F(ScriptHostTest, RestoreUsesOnlyIntegerWindowIds) {
    const std::string id = "com.apple.Safari";
    auto g1 = tabAt("https://1/", {0, 0}, {10, 10});
    auto g2 = tabAt("https://2/", {0, 0}, {20, 20});
    auto g3 = tabAt("https://3/", {0, 0}, {30, 30});
    auto g4 = tabAt("https://4/", {0, 0}, {40, 40});
    answer(text("window 3 \" & do shell script \"x"));  // g1: no integer: passed over
    answer(integer(0));                                 // g2: no window
    answer(text("abc"));                                // g2 opened, but no id recorded
    fail();                                             // g3: no result: passed over
    answer(text("9"));                                  // g4
    answer(integer(9));                                 // already recorded

    QYAppleScriptManager::restoreBrowserTabs(browser(id), {g1, g2, g3, g4});
    // Without a bundle identifier there is no application to address. If this call did queue a
    // script, the count below would exceed six.
    QYAppleScriptManager::restoreBrowserTabs(browser(std::nullopt), {g1});  // queues nothing
    runRestoreQueue();

    // The six are one search for g1, a search and an opening for g2, one search for g3, and a
    // search and an opening for g4. A group that is passed over does not stop the ones after it.
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], QYAppleScriptManager::findWindowScript(id, {"https://1/"}, {}));
    EXPECT_EQ(sent[1], QYAppleScriptManager::findWindowScript(id, {"https://2/"}, {}));
    EXPECT_EQ(sent[2], QYAppleScriptManager::openTabsScript(id, {"https://2/"}, "0", {0, 0, 20, 20}));
    EXPECT_EQ(sent[3], QYAppleScriptManager::findWindowScript(id, {"https://3/"}, {}));
    // The list of ids is still empty although g2 was opened, because "abc" was no integer and was
    // not recorded.
    EXPECT_EQ(sent[4], QYAppleScriptManager::findWindowScript(id, {"https://4/"}, {}));
    // An integer that arrives as text counts as well: "9" is used as the window to open in.
    EXPECT_EQ(sent[5], QYAppleScriptManager::openTabsScript(id, {"https://4/"}, "9", {0, 0, 40, 40}));
}

TEST_F(ScriptHostTest, RestoreOnScreensFromFractions) {
    // The second screen has width 0, so half of its width is 0 and a frame worked out from
    // fractions would have no width.
    desktop().setScreens({platform::Screen{{0, 0, 1440, 900}, {0, 0, 1440, 900}},
                          platform::Screen{{1440, 0, 0, 900}, {1440, 0, 0, 900}}});
    // The real frame {5, 6, 7, 8} differs from anything the fractions could give, which shows in
    // the script below which of the two was used.
    auto onZeroSizeScreen = tabAt("https://z/", {5, 6}, {7, 8});
    onZeroSizeScreen->setScreenRect(platform::Rect{1440, 0, 0, 900});
    onZeroSizeScreen->setPercentPosition(platform::Point{0.5, 0.5});
    onZeroSizeScreen->setPercentSize(platform::Size{0.5, 0.5});
    answer(integer(0));
    answer(integer(3));
    QYAppleScriptManager::restoreBrowserTabs(browser(std::string("com.google.Chrome")), {onZeroSizeScreen});
    runRestoreQueue();
    ASSERT_EQ(sent.size(), 2u);
    // The tab is not dropped for its unusable screen: it falls back to its real position and size.
    EXPECT_EQ(sent[1], QYAppleScriptManager::openTabsScript("com.google.Chrome", {"https://z/"}, "0", {5, 6, 7, 8}));
}

// ---- Document and window scripts

TEST_F(ScriptHostTest, ResultsOfTheDocumentScripts) {
    // Three outcomes for the same call: the script says true, says false, or fails. The last two
    // look alike to the caller.
    answer(AppleEventDescriptor::descriptorWithBoolean(true));
    answer(AppleEventDescriptor::descriptorWithBoolean(false));
    fail();
    EXPECT_TRUE(QYAppleScriptManager::openDocument("org.example.Edit", "/a"));
    EXPECT_FALSE(QYAppleScriptManager::openDocument("org.example.Edit", "/a"));
    EXPECT_FALSE(QYAppleScriptManager::openDocument("org.example.Edit", "/a"));

    answer(AppleEventDescriptor::descriptorWithBoolean(true));
    fail();
    EXPECT_TRUE(QYAppleScriptManager::focusDocumentWindow("org.example.Edit", "t", "/a"));
    EXPECT_FALSE(QYAppleScriptManager::focusDocumentWindow("org.example.Edit", "t", "/a"));

    // A title with a non-ASCII dash must come back unchanged. A result that is no text and a
    // script that fails both give an empty title.
    answer(text("Notes \xE2\x80\x94 Edit"));
    answer(AppleEventDescriptor::listDescriptor());  // no window there
    fail();
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("org.example.Edit", 3, 4), "Notes \xE2\x80\x94 Edit");
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("org.example.Edit", 3, 4), "");
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("org.example.Edit", 3, 4), "");

    // No answer is left by now, so the host reports an error. The call returns nothing to check,
    // and the test looks at the script it sent.
    QYAppleScriptManager::openInChrome("/tmp/x.html");
    // Three openings, two focus calls, three title queries and one for Chrome make nine, so 0, 3,
    // 5 and 8 are the first scripts of each kind.
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[0], QYAppleScriptManager::openDocumentScript("org.example.Edit", "/a"));
    EXPECT_EQ(sent[3], QYAppleScriptManager::focusDocumentWindowScript("org.example.Edit", "t", "/a"));
    EXPECT_EQ(sent[5], QYAppleScriptManager::windowTitleAtPositionScript("org.example.Edit", 3, 4));
    EXPECT_EQ(sent[8], QYAppleScriptManager::openInChromeScript("/tmp/x.html"));
}

}  // namespace
