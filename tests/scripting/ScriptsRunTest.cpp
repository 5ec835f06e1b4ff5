// The scripts the bridge composes, run by the interpreter against the
// simulated applications: tab lists, finding and reusing browser windows,
// opening tabs, opening and focusing documents, the window title at a point.

#include <gtest/gtest.h>

#include "platform/script/interp/Interpreter.h"
#include "scripting/QYAppleScriptManager.h"
#include "support/CaseName.h"
#include "support/ScriptableWorldTest.h"

using platform::Rect;
using platform::sim::ApplicationSpec;
using platform::sim::SimDocument;
using platform::sim::SimTab;
using platform::sim::SimWindowRef;

namespace {

// Runs the scripts that QYAppleScriptManager composes, or calls its ready-made operations, against
// simulated browsers, editors and a file manager, then checks the answer and the state left
// behind. A test builds its scene through launch(), addWindow() and the shared world object, which
// holds tabs, documents and folder targets. A new window goes in front of the earlier ones, so the
// order of the addWindow calls decides which window a script meets first. Loops over two browsers
// begin with restart(), so that one browser's windows do not count for the next.
class ScriptsRunTest : public qytest::ScriptableWorldTest {
protected:
    // Runs a composed script: its text form, "<fails>" when it gives no result.
    std::string run(const std::string& source) {
        // Two different failures stay apart: no result at all gives "<fails>", a result that holds
        // no string gives "<no text>". Neither can be mistaken for a window id or for "0", the
        // answers the tests compare with.
        auto result = QYAppleScriptManager::runScript(source);
        if (!result) return "<fails>";
        return result->stringValue().value_or("<no text>");
    }
    // Keeps order and duplicates and drops the titles, so that comparing two lists checks both
    // which tabs exist and where they stand.
    static std::vector<std::string> urls(const std::vector<SimTab>& tabs) {
        std::vector<std::string> out;
        for (const auto& t : tabs) out.push_back(t.url);
        return out;
    }
};

// Two of the three windows have a name, so windows 1 and 2 are read, counted from the front. The
// unnamed front window takes one of these places: its 1 tab and the 2 of "Second" make 3 entries,
// and the tab of "Third" is left out although that window is named.
TEST_F(ScriptsRunTest, TabListVisitsAsManyWindowsAsAreNamedByIndex) {
    for (const char* id : {"com.google.chrome", "com.apple.safari"}) {
        restart();
        auto browser = launch("Browser", id);
        // Front to back: an unnamed window, then two named ones (addWindow puts each in front).
        auto third = browser->addWindow("Third", Rect{300, 300, 500, 400});
        auto second = browser->addWindow("Second", Rect{0, 23, 1440, 877});
        auto first = browser->addWindow("", Rect{-1440, 40, 800, 600});
        world->setTabs(third, {{"https://third.example/", "T"}});
        // Covers two fallbacks: a tab without a title is named after the last part of its URL,
        // page.html, and a file URL becomes a plain path, with %20 turned into a space.
        world->setTabs(second, {{"https://a.example/docs/page.html", ""}, {"file:///Users/me/My%20Notes.txt", "Notes"}});
        world->setTabs(first, {{"https://front.example/", "Front"}});

        auto tabs = QYAppleScriptManager::tabsOfBrowser(browser);
        // Both checks must stop the test when they fail, since the lines below dereference the
        // list and index it up to 2.
        ASSERT_TRUE(tabs) << id;
        ASSERT_EQ(tabs->size(), 3u) << id;
        const auto& front = *(*tabs)[0];
        EXPECT_EQ(front.name(), "Front");
        EXPECT_EQ(front.windowId(), int64_t(first->id()));
        // The x of -1440 belongs to a window left of the origin; the sign has to survive the way
        // through the script's text answer.
        EXPECT_EQ(front.realPosition(), (platform::Point{-1440, 40}));
        EXPECT_EQ(front.realSize(), (platform::Size{800, 600}));
        EXPECT_EQ((*tabs)[1]->name(), "page.html");
        EXPECT_EQ((*tabs)[1]->windowId(), int64_t(second->id()));
        EXPECT_EQ((*tabs)[1]->realSize(), (platform::Size{1440, 877}));
        EXPECT_EQ((*tabs)[2]->documentPath(), "/Users/me/My Notes.txt");
        EXPECT_TRUE((*tabs)[2]->isTab());
    }
    // A browser without windows gives nothing.
    restart();
    EXPECT_FALSE(QYAppleScriptManager::tabsOfBrowser(launch("Chrome", "com.google.chrome")));
}

// The search goes front to back. Both windows hold y.example, so the front one wins until its id
// is in the list of used windows; then the back one is found through its second tab, and with both
// used the answer is "0".
TEST_F(ScriptsRunTest, FindWindowSkipsUsedWindowsAndFindsAnyUrl) {
    auto chrome = launch("Chrome", "com.google.chrome");
    auto back = chrome->addWindow("Back");
    auto front = chrome->addWindow("Front");
    world->setTabs(back, {{"https://x.example/", "X"}, {"https://y.example/", "Y"}});
    world->setTabs(front, {{"https://y.example/", "Y"}});
    const std::string bid = "com.google.chrome";
    // Ids are handled as text here, because run() returns text and the script takes the used
    // windows as strings.
    const std::string frontId = std::to_string(front->id());
    EXPECT_EQ(run(QYAppleScriptManager::findWindowScript(bid, {"https://y.example/"}, {})), frontId);
    // One matching URL is enough: nope.example is open nowhere, and x.example, second in the list,
    // still finds the back window.
    EXPECT_EQ(run(QYAppleScriptManager::findWindowScript(bid, {"https://nope.example/", "https://x.example/"}, {})),
              std::to_string(back->id()));
    EXPECT_EQ(run(QYAppleScriptManager::findWindowScript(bid, {"https://y.example/"}, {frontId})),
              std::to_string(back->id()));
    EXPECT_EQ(run(QYAppleScriptManager::findWindowScript(bid, {"https://y.example/"},
                                                         {frontId, std::to_string(back->id())})),
              "0");
    // With no URL to look for nothing matches, even though no window is excluded. The "0" is also
    // what openTabsScript takes as the request for a new window, so the two scripts can be
    // chained.
    EXPECT_EQ(run(QYAppleScriptManager::findWindowScript(bid, {}, {})), "0");
}

// The window to reuse lies between two others, so neither taking the front window nor taking the
// last one would pass.
TEST_F(ScriptsRunTest, OpenTabsReusesAWindowOrOpensOne) {
    const QYAppleScriptManager::Frame frame{100, 50, 800, 600};
    for (const char* id : {"com.google.chrome", "com.apple.safari"}) {
        restart();
        auto browser = launch("Browser", id);
        auto other = browser->addWindow("Other", Rect{0, 0, 300, 300});
        auto window = browser->addWindow("Mine", Rect{0, 0, 400, 400});
        browser->addWindow("Front", Rect{0, 0, 200, 200});
        // Tabs are counted from 1: the third, c, starts as the current one, so that the later
        // change to b, tab 2, can be seen.
        world->setTabs(window, {{"https://a.example/", "A"}, {"https://b.example/", "B"}, {"https://c.example/", "C"}}, 3);
        world->setTabs(other, {{"https://o.example/", "O"}});

        // Into the found window: b is already there and becomes current, n opens as a new tab.
        std::string answer = run(QYAppleScriptManager::openTabsScript(
            id, {"https://n.example/", "https://b.example/"}, std::to_string(window->id()), frame));
        EXPECT_EQ(answer, std::to_string(window->id())) << id;
        // n comes first in the request but lands at the end, as tab 4, and b is not opened a
        // second time. The tabs that were not asked for stay as they were.
        EXPECT_EQ(urls(world->tabs(window)), (std::vector<std::string>{"https://a.example/", "https://b.example/",
                                                                       "https://c.example/", "https://n.example/"}))
            << id;
        EXPECT_EQ(world->activeTab(window), 2) << id;
        EXPECT_EQ(window->frame(), (Rect{100, 50, 800, 600})) << id;
        // "Front" was ahead of this window before the script ran, so the window must have been
        // raised and not merely changed in place.
        EXPECT_EQ(browser->windows().front(), window) << id;
        EXPECT_FALSE(desktop().journal("activate").empty()) << id;

        // Window id 0: a new window with every URL, at the frame.
        std::string made = run(QYAppleScriptManager::openTabsScript(
            id, {"https://p.example/", "https://q.example/"}, "0", frame));
        // The new window is in front after the script, which is how it is found here; its id must
        // also be the script's answer, so that a caller can mark it as used.
        auto fresh = browser->windows().front();
        EXPECT_EQ(made, std::to_string(fresh->id())) << id;
        EXPECT_NE(fresh, window);
        EXPECT_EQ(urls(world->tabs(fresh)), (std::vector<std::string>{"https://p.example/", "https://q.example/"})) << id;
        EXPECT_EQ(world->activeTab(fresh), 2) << id;  // each tab chosen as it opens: the last one ends chosen
        EXPECT_EQ(fresh->frame(), (Rect{100, 50, 800, 600})) << id;

        // No URLs at all: the script fails at the first item of the empty list.
        EXPECT_EQ(run(QYAppleScriptManager::openTabsScript(id, {}, "0", frame)), "<fails>") << id;
    }
}

TEST_F(ScriptsRunTest, OpenInChromeAddsATabToTheFrontWindow) {
    auto chrome = launch("Chrome", "com.google.chrome");
    QYAppleScriptManager::openInChrome("/tmp/page one.html");
    ASSERT_EQ(chrome->windows().size(), 1u);
    // Chrome was launched without windows, so this one was made by the call. The second call must
    // add to it, which is why the same reference is read again below.
    auto w = chrome->windows().front();
    EXPECT_EQ(urls(world->tabs(w)), (std::vector<std::string>{"file:///tmp/page one.html", "file:///tmp/page one.html"}));
    QYAppleScriptManager::openInChrome("file:///tmp/two.html");
    EXPECT_EQ(urls(world->tabs(w)).back(), "file:///tmp/two.html");
}

TEST_F(ScriptsRunTest, OpenDocumentThroughTheFileManager) {
    launch("Finder", "com.apple.finder");
    ApplicationSpec editor;
    editor.name = "Editor";
    editor.bundleIdentifier = "com.example.editor";
    // The editor is installed but not launched; opening the document has to start it. The quotes
    // in the file name check that the path is escaped inside the script's own quoted text.
    desktop().installApplication(editor);
    EXPECT_TRUE(QYAppleScriptManager::openDocument("com.example.editor", "/tmp/notes \"1\".txt"));
    auto app = desktop().applicationWithBundleId("com.example.editor");
    ASSERT_TRUE(app);
    // Lets the simulated desktop finish its pending work, since the new window is looked for right
    // after.
    desktop().settle();
    ASSERT_FALSE(app->windows().empty());
    EXPECT_EQ(app->windows().front()->title(), "notes \"1\".txt");
    // The identifier differs in case from the one Finder was launched with, and the item opened is
    // a folder instead of a file.
    EXPECT_TRUE(QYAppleScriptManager::openDocument("COM.apple.Finder", "/tmp"));
    // An application nobody has: the open fails inside `try`, so the answer is false.
    EXPECT_FALSE(QYAppleScriptManager::openDocument("com.example.none", "/tmp/x"));
}

// The enumerators are indexes into the windows array of the test, so both must keep the same
// order: withFile 0, titled 1, named 2, and none 3, which is the null entry.
struct FocusCase {
    const char* name;
    const char* title;
    const char* path;
    enum Window { withFile, titled, named, none } expected;
};

class ScriptsRunFocusTest : public ScriptsRunTest, public ::testing::WithParamInterface<FocusCase> {};

// Each of the three target windows can be found in one way: by its document's file, by its
// document's name, or by its own title.
TEST_P(ScriptsRunFocusTest, FocusDocumentWindowTriesEachWayInTurn) {
    const FocusCase& c = GetParam();
    auto editor = launch("Editor", "com.example.editor");
    platform::sim::WindowSpec spec;
    spec.title = "report.txt";
    spec.document = "file:///tmp/report.txt";
    auto withFile = editor->addWindow(spec);
    auto named = editor->addWindow("Untitled 3");
    auto titled = editor->addWindow("Some window");
    // The document is called "draft" and has no file, while the window has another title, so a
    // match on "draft" can come from the document's name alone.
    world->setDocument(titled, SimDocument{"draft", std::nullopt});
    // Covers the targets, so that a successful focus shows as a change of the front window and a
    // failed one as no change.
    auto front = editor->addWindow("Front");
    const SimWindowRef windows[] = {withFile, titled, named, nullptr};
    const SimWindowRef expected = windows[c.expected];
    // Drops what launching may have recorded, so that the counts below concern the focus call
    // alone.
    desktop().clearJournal();
    bool found = QYAppleScriptManager::focusDocumentWindow("com.example.editor", c.title, c.path);
    EXPECT_EQ(found, expected != nullptr);
    if (expected) {
        EXPECT_EQ(editor->windows().front(), expected);
        EXPECT_EQ(desktop().journal("activate").size(), 1u);
    } else {
        EXPECT_EQ(editor->windows().front(), front);
        EXPECT_TRUE(desktop().journal("activate").empty());
    }
}

// Each case gives values that miss the other ways: title "x" fits no window, and "/nowhere" fits
// no file. The path "/tmp/report.txt" has to match a document stored as a file URL.
INSTANTIATE_TEST_SUITE_P(Ways, ScriptsRunFocusTest,
                         ::testing::Values(FocusCase{"TheDocumentsFile", "x", "/tmp/report.txt", FocusCase::withFile},
                                           FocusCase{"TheDocumentsName", "draft", "/nowhere", FocusCase::titled},
                                           FocusCase{"TheWindowsName", "Untitled 3", "/nowhere", FocusCase::named},
                                           FocusCase{"Nothing", "nothing", "/nowhere", FocusCase::none}),
                         qytest::CaseName());

TEST_F(ScriptsRunTest, FocusDocumentWindowOfATerminalAndOfTheFileManager) {
    // A terminal: windows without documents are found by name.
    auto term = launch("Terminal", "com.googlecode.iterm2");
    auto shell = term->addWindow("~/src — zsh");
    // Lies in front of the shell's window, so that the shell has to be raised. The path given
    // below belongs to no window; the title alone decides.
    term->addWindow("other");
    EXPECT_TRUE(QYAppleScriptManager::focusDocumentWindow("com.googlecode.iterm2", "~/src — zsh", "/Users/me/src"));
    EXPECT_EQ(term->windows().front(), shell);

    // The file manager: the window whose folder is the path.
    auto finder = launch("Finder", "com.apple.finder");
    auto docs = finder->addWindow("Docs");
    auto home = finder->addWindow("Home");
    world->setTarget(docs, "/Users/me/Docs");
    // The folder of "Home" is the beginning of the path looked for, and its window is in front. A
    // comparison by prefix would pick it; the whole path has to be equal.
    world->setTarget(home, "/Users/me");
    EXPECT_TRUE(QYAppleScriptManager::focusDocumentWindow("com.apple.finder", "-", "/Users/me/Docs"));
    EXPECT_EQ(finder->windows().front(), docs);
}

// From the front the order is Right, unnamed, Left. The point (700, 25) is the top left corner of
// Right and counts as inside, whereas Left is window 3 and is not reached, so its own corner gives
// an empty title.
TEST_F(ScriptsRunTest, WindowTitleAtAPoint) {
    auto app = launch("Editor", "com.example.editor");
    app->addWindow("Left", Rect{-100, 25, 400, 300});
    app->addWindow("", Rect{0, 0, 100, 100});  // unnamed, in front
    app->addWindow("Right", Rect{700, 25, 400, 300});
    // Three windows, two named: the loop visits windows 1 and 2 only.
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("com.example.editor", 700, 25), "Right");
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("com.example.editor", -100, 25), "");
    // Raising Left makes the order Left, Right, unnamed, so the same point now finds it.
    app->window("Left")->raise();
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("com.example.editor", -100, 25), "Left");
    // Only the unnamed window covers (5, 5), since Left begins at y 25 and Right at x 700. No
    // title and no window give the same empty answer, as does an application that is not running.
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("com.example.editor", 5, 5), "");
    EXPECT_EQ(QYAppleScriptManager::windowTitleAtPosition("com.example.nothing", 700, 25), "");
}

}  // namespace
