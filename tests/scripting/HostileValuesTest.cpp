// Values from outside the program placed into every script the bridge
// composes, run by the interpreter against the simulated applications: each
// reaches the application as exactly that text, and nothing else happens (no
// login item is made, no other application's window is touched).

#include <gtest/gtest.h>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Text.h"
#include "scripting/QYAppleScriptManager.h"
#include "support/HostileValues.h"
#include "support/ScriptableWorldTest.h"

using platform::Rect;
using platform::sim::SimApplicationRef;
using platform::sim::SimTab;
using qytest::HostileValue;

namespace {

// Each test runs once per value from qytest::hostileValues(), with a second application standing
// by that the script under test has no business with. A test prepares its windows, clears the
// journal so that the preparation leaves no entries, runs one operation and finishes with
// expectNothingElse().
class HostileValuesTest : public qytest::ScriptableWorldTest, public ::testing::WithParamInterface<HostileValue> {
protected:
    void SetUp() override {
        ScriptableWorldTest::SetUp();
        // Starting from an empty list is what lets expectNothingElse() take any login item as made
        // by a script.
        world->setLoginItems({});
        bystander = launch("Bystander", "org.example.bystander");
        bystander->addWindow("Bystander", Rect{10, 30, 300, 200});
    }
    // Nothing happened outside what the script was for.
    void expectNothingElse() {
        // Settling comes before the checks, so they look at the settled desktop and not at the
        // moment the script returned.
        desktop().settle();
        EXPECT_TRUE(world->loginItems().empty());
        // A failed ASSERT leaves this helper but not the test that called it. The window count has
        // to hold before front() is used.
        ASSERT_FALSE(bystander->isTerminated());
        ASSERT_EQ(bystander->windows().size(), 1u);
        EXPECT_EQ(bystander->windows().front()->title(), "Bystander");
        // The journal also shows a call that reached the bystander but left its window and title
        // as they were.
        for (const auto& entry : desktop().journal()) {
            EXPECT_NE(entry.pid, bystander->processIdentifier()) << entry.call << " " << entry.detail;
        }
    }
    static std::vector<std::string> urls(const std::vector<SimTab>& tabs) {
        std::vector<std::string> out;
        for (const auto& t : tabs) out.push_back(t.url);
        return out;
    }
    const std::string& value() const { return GetParam().value; }

    SimApplicationRef bystander;
};

TEST_P(HostileValuesTest, OpenDocumentOpensThatPath) {
    launch("Finder", "com.apple.finder");
    auto editor = launch("Editor", "com.example.editor");
    const std::string path = "/tmp/" + value();
    desktop().clearJournal();
    // A std::string keeps a NUL inside it, and find looks through the whole length, not just up to
    // the first NUL.
    if (path.find('\0') != std::string::npos) {
        // No file has such a path: nothing opens, as on the real desktop.
        EXPECT_FALSE(QYAppleScriptManager::openDocument("com.example.editor", path));
        EXPECT_TRUE(editor->windows().empty());
        expectNothingElse();
        return;
    }
    EXPECT_TRUE(QYAppleScriptManager::openDocument("com.example.editor", path));
    desktop().settle();
    ASSERT_EQ(editor->windows().size(), 1u);
    auto url = editor->windows().front()->document();
    ASSERT_TRUE(url && url->rfind("file://", 0) == 0);
    // Decoding first makes the comparison independent of which characters the URL has
    // percent-encoded.
    EXPECT_EQ(platform::fs::percentDecode(url->substr(7)), path);
    expectNothingElse();
}

TEST_P(HostileValuesTest, FocusFindsTheWindowOfThatTitle) {
    auto editor = launch("Editor", "com.example.editor");
    auto wanted = editor->addWindow(value());
    auto front = editor->addWindow("Front");
    desktop().clearJournal();
    // Neither window was given a document, so the match has to come from the title.
    EXPECT_TRUE(QYAppleScriptManager::focusDocumentWindow("com.example.editor", value(), "/nowhere/" + value()));
    EXPECT_EQ(editor->windows().front(), wanted);
    EXPECT_EQ(editor->windows().size(), 2u);
    (void)front;
    expectNothingElse();
}

TEST_P(HostileValuesTest, WindowTitleArrivesAsItIs) {
    auto editor = launch("Editor", "com.example.editor");
    // The point asked for below is this window's top left corner. The bystander covers x 10 to 310
    // and y 30 to 230, so it does not lie under that point.
    editor->addWindow(value(), Rect{700, 25, 400, 300});
    desktop().clearJournal();
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("com.example.editor", 700, 25), value());
    expectNothingElse();
}

// Titles and URLs come as they are, only cleaned of what the data file
// cannot hold (a NUL, bytes that are not UTF-8): quotes, line breaks and
// script text stay plain text.
TEST_P(HostileValuesTest, TabListCarriesTitlesAndUrlsAsTheyAre) {
    auto chrome = launch("Chrome", "com.google.chrome");
    auto w = chrome->addWindow("Tabs");
    // The plain tab comes second, so a first tab that upset the list would show in the count or in
    // the second URL.
    world->setTabs(w, {SimTab{value(), value()}, SimTab{"https://plain.example/", "Plain"}});
    desktop().clearJournal();
    auto tabs = QYAppleScriptManager::tabsOfBrowser(chrome);
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->size(), 2u);
    const std::string kept = platform::cleanText(value());
    EXPECT_EQ((*tabs)[0]->name(), kept);
    EXPECT_EQ((*tabs)[0]->documentPath(), kept);
    EXPECT_EQ((*tabs)[1]->documentPath(), "https://plain.example/");
    expectNothingElse();
}

TEST_P(HostileValuesTest, FindWindowMatchesThatUrl) {
    auto chrome = launch("Chrome", "com.google.chrome");
    auto holder = chrome->addWindow("Holder");
    auto other = chrome->addWindow("Other");
    world->setTabs(holder, {SimTab{value(), "T"}});
    world->setTabs(other, {SimTab{"https://plain.example/", "Plain"}});
    desktop().clearJournal();
    // The id of the window without the URL is passed along, and the answer must still be the
    // holder's id.
    auto found = QYAppleScriptManager::runScript(
        QYAppleScriptManager::findWindowScript("com.google.chrome", {value()}, {std::to_string(other->id())}));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->stringValue(), std::to_string(holder->id()));
    expectNothingElse();
}

TEST_P(HostileValuesTest, OpenTabsOpensThoseUrls) {
    auto chrome = launch("Chrome", "com.google.chrome");
    desktop().clearJournal();
    // Window id "0" is what a restore passes when it found no window. Chrome has none here, so
    // exactly one must appear.
    auto made = QYAppleScriptManager::runScript(QYAppleScriptManager::openTabsScript(
        "com.google.chrome", {value(), "https://second.example/" + value()}, "0", {0, 23, 800, 600}));
    ASSERT_TRUE(made);
    ASSERT_EQ(chrome->windows().size(), 1u);
    // Comparing the whole list also catches a URL split in two, an extra tab or a changed order.
    EXPECT_EQ(urls(world->tabs(chrome->windows().front())),
              (std::vector<std::string>{value(), "https://second.example/" + value()}));
    expectNothingElse();
}

TEST_P(HostileValuesTest, ChromeOpenerOpensThatFile) {
    auto chrome = launch("Chrome", "com.google.chrome");
    auto w = chrome->addWindow("Front");
    world->setTabs(w, {SimTab{"https://plain.example/", "Plain"}});
    desktop().clearJournal();
    QYAppleScriptManager::openInChrome("/tmp/" + value());
    EXPECT_EQ(urls(world->tabs(w)), (std::vector<std::string>{"https://plain.example/", "file:///tmp/" + value()}));
    expectNothingElse();
}

// The value now stands where the application is named. The title "Bystander" and the point 10, 30
// belong to the bystander's window, so a script that strayed from its target would find something
// to act on.
TEST_P(HostileValuesTest, AsABundleIdentifierItReachesNoOtherApplication) {
    launch("Finder", "com.apple.finder");
    const std::string& id = value();
    desktop().clearJournal();
    EXPECT_FALSE(QYAppleScriptManager::openDocument(id, "/tmp/a.txt"));
    EXPECT_FALSE(QYAppleScriptManager::focusDocumentWindow(id, "Bystander", "/tmp/a.txt"));
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition(id, 10, 30), "");
    EXPECT_FALSE(QYAppleScriptManager::runScript(QYAppleScriptManager::tabListScript(id)));
    EXPECT_FALSE(QYAppleScriptManager::runScript(QYAppleScriptManager::findWindowScript(id, {"https://a/"}, {})));
    EXPECT_FALSE(QYAppleScriptManager::runScript(
        QYAppleScriptManager::openTabsScript(id, {"https://a/"}, "0", {0, 23, 800, 600})));
    expectNothingElse();
}

// GoogleTest needs a distinct name for each row, made of letters, digits and underscores, so the
// names in the table must keep to that.
INSTANTIATE_TEST_SUITE_P(Scripts, HostileValuesTest, ::testing::ValuesIn(qytest::hostileValues()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
