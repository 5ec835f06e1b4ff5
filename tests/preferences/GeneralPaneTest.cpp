// The General pane: the login-item scripts word for word, the switch as the
// login-items service reports it and what flipping it does there, and the
// two recorders each writing only their own user-defaults key.

#include <QKeyEvent>
#include <QLayout>

#include "platform/foundation/Installation.h"
#include "platform/sim/SimScriptable.h"
#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYPreferencesGeneralViewController.h"
#include "support/CaseName.h"

using platform::sim::SimLoginItem;
using platform::sim::SimScriptableWorld;

namespace {

class GeneralPaneTest : public qytest::PreferencesTest {
protected:
    void SetUp() override {
        qytest::PreferencesTest::SetUp();
        world = SimScriptableWorld::install();
        // This is what the scripts' "path to me" yields, and so the path that a login item added
        // by the pane must carry.
        world->setPathToMe("/opt/Quillary");
    }
    // Returns copies of all the items with this name, not just the first, so that the size of the
    // result shows up duplicates.
    std::vector<SimLoginItem> itemsNamed(const std::string& name) {
        std::vector<SimLoginItem> out;
        for (const auto& i : world->loginItems())
            if (i.name == name) out.push_back(i);
        return out;
    }
    std::shared_ptr<SimScriptableWorld> world;
};

TEST_F(GeneralPaneTest, LoginItemScriptsAreExact) {
    using G = QYPreferencesGeneralViewController;
    // The script adds the item only if its name is not in the list yet. That condition is what
    // keeps a repeated switch-on from making a second item.
    EXPECT_EQ(G::addLoginItemScript(),
              "set app_path to path to me\n tell application \"System Events\"\n if \"Quillary\" is not in (name of "
              "every login item) then\n make login item at end with properties {hidden:false, path:app_path}\n end "
              "if\n end tell");
    EXPECT_EQ(G::deleteLoginItemScript(), "tell application \"System Events\" to delete login item \"Quillary\"");
    // The query walks all the items and returns a list of one value, which stays null unless a
    // name matched. The pane has to tell that null from a found item.
    EXPECT_EQ(G::loginItemQueryScript(),
              "global loginApp\n set loginApp to null \n tell application \"System Events\"\nrepeat with i from 1 to "
              "the count of login items\nset this_item to (item i of login items)\nif name of this_item is "
              "\"Quillary\" then\nset loginApp to this_item\nend if\nend repeat\nend tell\nreturn {loginApp}");
    // The lengths are a second guard on the text: an edit made alike in the pane and in the
    // literals above still fails here unless it keeps the length.
    EXPECT_EQ(G::addLoginItemScript().size(), 205u);
    EXPECT_EQ(G::deleteLoginItemScript().size(), 64u);
    EXPECT_EQ(G::loginItemQueryScript().size(), 273u);
}

// The items in place before the view loads, and the state the switch must then show.
struct LoginItemsCase {
    const char* name;
    std::vector<SimLoginItem> items;
    bool on;
};

class GeneralPaneSwitchTest : public GeneralPaneTest, public ::testing::WithParamInterface<LoginItemsCase> {};

TEST_P(GeneralPaneSwitchTest, ShowsWhetherTheLoginItemExistsWhenTheViewLoads) {
    const LoginItemsCase& c = GetParam();
    // The items are set before view() is called, because loading the view is what reads them.
    world->setLoginItems(c.items);
    QYPreferencesGeneralViewController pane;
    pane.view();
    EXPECT_EQ(pane.loginSwitchView->state(), c.on);
    // Read once, when the view loads.
    world->setLoginItems({});
    // The second call must not read the items again. In the OursAmongOthers case the list is empty
    // by now, yet the switch still has to show on.
    pane.view();
    EXPECT_EQ(pane.loginSwitchView->state(), c.on);
}

INSTANTIATE_TEST_SUITE_P(
    LoginItems, GeneralPaneSwitchTest,
    ::testing::Values(LoginItemsCase{"None", {}, false},
                      LoginItemsCase{"AnotherOne", {{"Other", "/x/Other", false}}, false},
                      LoginItemsCase{"OursAmongOthers",
                                     {{"Other", "/x/Other", false}, {"Quillary", "/opt/Quillary", false}},
                                     true}),
    qytest::CaseName());

TEST_F(GeneralPaneTest, AFailedLoginItemQueryShowsTheSwitchOff) {
    // A query that fails shows the switch off.
    world->setLoginItems({{"Quillary", "/opt/Quillary", false}});
    // Takes the place of the simulated world as the host for scripts: each script now ends in an
    // error, whatever the items are.
    desktop().setScriptHost([](const std::string&) {
        platform::ScriptResult r;
        r.error = platform::ScriptError{platform::ScriptError::Stage::Run, -600, "not running"};
        return r;
    });
    QYPreferencesGeneralViewController failing;
    failing.view();
    EXPECT_FALSE(failing.loginSwitchView->state());
}

TEST_F(GeneralPaneTest, FlippingTheSwitchAddsAndDeletesTheLoginItem) {
    // The other item is hidden, unlike the one the pane adds, so the comparison after the deletion
    // also shows that its flag was left alone.
    world->setLoginItems({{"Other", "/x/Other", true}});
    QYPreferencesGeneralViewController pane;
    pane.view();
    ASSERT_FALSE(pane.loginSwitchView->state());

    pane.loginSwitchView->click();  // on
    EXPECT_TRUE(pane.loginSwitchView->state());
    // The path comes from the one set in SetUp, and the false is the hidden:false of the add
    // script.
    EXPECT_EQ(itemsNamed("Quillary"), (std::vector<SimLoginItem>{{"Quillary", "/opt/Quillary", false}}));
    EXPECT_TRUE(QYPreferencesGeneralViewController::isLoginItem());

    // On again while the item exists: still exactly one.
    pane.loginSwitchView->setState(true);
    pane.loginSwitchAction();
    EXPECT_EQ(itemsNamed("Quillary").size(), 1u);

    pane.loginSwitchView->click();  // off
    EXPECT_FALSE(pane.loginSwitchView->state());
    EXPECT_TRUE(itemsNamed("Quillary").empty());
    EXPECT_EQ(world->loginItems(), (std::vector<SimLoginItem>{{"Other", "/x/Other", true}}));
    EXPECT_FALSE(QYPreferencesGeneralViewController::isLoginItem());

    // Off when there is none: the script fails silently and the switch stays off.
    pane.loginSwitchView->setState(false);
    pane.loginSwitchAction();
    EXPECT_FALSE(pane.loginSwitchView->state());
    EXPECT_EQ(world->loginItems().size(), 1u);
    // The scripts sent were exactly the pane's.
    auto scripts = desktop().scriptsRun();
    ASSERT_FALSE(scripts.empty());
    // The last script is the deletion that failed, so no query was sent after it to read the state
    // again.
    EXPECT_EQ(scripts.back(), QYPreferencesGeneralViewController::deleteLoginItemScript());
}

TEST_F(GeneralPaneTest, TheNoteSaysWhatTheLoginItemStarts) {
    using G = QYPreferencesGeneralViewController;
    // The first argument tells whether the program is installed and picks the sentence; the path
    // is put into either one unchanged.
    EXPECT_EQ(G::loginItemNote(true, "/usr/bin/quillary").toStdString(),
              "At login the desktop starts the installed Quillary (/usr/bin/quillary).");
    EXPECT_EQ(G::loginItemNote(false, "/home/u/src/quillary/build/bin/quillary").toStdString(),
              "Quillary runs from its build folder, so at login the desktop starts "
              "/home/u/src/quillary/build/bin/quillary: moving or deleting that folder stops it. Install Quillary "
              "(make install, or the package) and turn this on again to start the installed program instead.");
    // A path with a place marker of its own is shown as it is.
    EXPECT_EQ(G::loginItemNote(true, "/opt/%1 %2/bin/quillary").toStdString(),
              "At login the desktop starts the installed Quillary (/opt/%1 %2/bin/quillary).");

    // The tests run from the build folder: the pane says so, naming this program.
    QYPreferencesGeneralViewController pane;
    pane.view();
    // The label is dereferenced from here on, so a missing one ends the test.
    ASSERT_NE(pane.loginItemNoteLabel, nullptr);
    EXPECT_EQ(pane.loginItemNoteLabel->text(),
              G::loginItemNote(false, platform::installation::currentExecutable()));
    // The comparison above would also hold for an empty path, since both sides are built from it;
    // this rules that out.
    EXPECT_FALSE(platform::installation::currentExecutable().empty());
    // Every line of it inside the pane.
    pane.view()->layout()->activate();
    QLabel* note = pane.loginItemNoteLabel;
    // The text wraps, so the height it needs depends on the width it was given: a label lower than
    // that would cut off its last lines. The layout is activated first because the geometry of a
    // view that was never shown may not be worked out yet.
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    EXPECT_LE(note->geometry().bottom(), pane.view()->height());
}

TEST_F(GeneralPaneTest, EachRecorderWritesOnlyItsOwnKey) {
    QYPreferencesGeneralViewController pane;
    pane.view();
    const std::string& groupKey = QYShortcutDefaultsKeys::switcherDefaultKey();
    const std::string& appKey = QYShortcutDefaultsKeys::applicationSwitcherDefaultKey();
    // The key names are spelled out because they are the names settings are stored under: renaming
    // one would lose the shortcut a user has already chosen.
    EXPECT_EQ(groupKey, "switcherDefaultKey");
    EXPECT_EQ(appKey, "applicationSwitcherDefaultKey");
    EXPECT_EQ(pane.shortcutView->associatedUserDefaultsKey(), groupKey);
    EXPECT_EQ(pane.applicationSwitchShortcutView->associatedUserDefaultsKey(), appKey);
    EXPECT_EQ(pane.shortcutView->style(), 1);
    EXPECT_EQ(pane.applicationSwitchShortcutView->style(), 1);

    // Option-Tab through real key events into the first recorder.
    pane.shortcutView->click();
    ASSERT_TRUE(pane.shortcutView->isRecording());
    // Qt's Alt modifier is stored as the option mask and shown as "Alt", so this one press checks
    // the translation in both directions.
    QKeyEvent optionTab(QEvent::KeyPress, Qt::Key_Tab, Qt::AltModifier);
    QApplication::sendEvent(pane.shortcutView, &optionTab);
    // One complete key ends the recording, so a further press cannot overwrite it.
    EXPECT_FALSE(pane.shortcutView->isRecording());
    EXPECT_EQ(QYShortcut::fromUserDefaults(groupKey), QYShortcut(QYKeys::tab, QYKeys::optionMask));
    // Nothing may be stored under the other key, not even an empty value.
    EXPECT_FALSE(platform::UserDefaults::standard().object(appKey));
    EXPECT_EQ(pane.shortcutView->text().toStdString(), "Alt+Tab");

    // Control-Tab into the second one leaves the first alone.
    pane.applicationSwitchShortcutView->startRecording();
    pane.applicationSwitchShortcutView->recordKey(QYKeys::tab, QYKeys::controlMask);
    EXPECT_EQ(QYShortcut::fromUserDefaults(appKey), QYShortcut(QYKeys::tab, QYKeys::controlMask));
    EXPECT_EQ(QYShortcut::fromUserDefaults(groupKey), QYShortcut(QYKeys::tab, QYKeys::optionMask));
}

}  // namespace
