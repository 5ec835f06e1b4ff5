// The application delegate: hot keys and their defaults, the key monitors
// (moving on, back, choosing on release, Escape and Q consumed), choosing a
// group or the Create New Group tile, the status menu and its tooltip, and
// the first-run set-up.

#include <algorithm>
#include <fstream>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include "editor/QYCreateGroupWindowController.h"
#include "preferences/QYHotKeyStatus.h"
#include "preferences/QYPreferencesGeneralViewController.h"
#include "preferences/QYShortcutRecorderView.h"
#include "shell/AppDelegate.h"
#include "shell/QYHotKeyBinder.h"
#include "shell/QYHotKeyDefaults.h"
#include "shell/QYPreferencesWindowAdapter.h"
#include "platform/foundation/FileSystem.h"
#include "platform/sim/SimScriptable.h"
#include "store/QYDataFile.h"
#include "switcher/ShellTest.h"
#include "support/CaseName.h"

namespace {

using platform::keys::controlMask;
using platform::keys::optionMask;

struct RecordingPreferences : QYPreferencesWindowPresenting {
    std::vector<std::string>* log;
    explicit RecordingPreferences(std::vector<std::string>* l) : log(l) {}
    void setAuthorizationRequired(bool r) override { log->push_back(r ? "authorizationRequired" : "authorized"); }
    void showWindow() override { log->push_back("show"); }
    void close() override { log->push_back("close"); }
    void showAuthorization() override { log->push_back("authorization"); }
    void showGetStarted() override { log->push_back("getStarted"); }
    void showGroups() override { log->push_back("groups"); }
};

class AppDelegateTest : public qytest::ShellTest {
protected:
    // The refused-key status is shared by the whole process, so it is cleared before each test.
    // The script host answers with an empty result, so a test that wants real login items or a
    // record of scripts installs its own afterwards.
    void SetUp() override {
        ShellTest::SetUp();
        QYHotKeyStatus::shared().reset();
        desktop().setScriptHost([](const std::string&) { return platform::ScriptResult{}; });
    }
    // The delegate goes first, while the shared objects it uses and the base fixture's simulated
    // desktop are still there. The bindings and the installed application control would otherwise
    // reach into the next test.
    void TearDown() override {
        delegate.reset();
        QYHotKeyBinder::shared().unbindAll();
        QYApplicationControl::install(nullptr);
        ShellTest::TearDown();
    }
    // A second call would build the new delegate before the assignment destroys the old one. Tests
    // that start again therefore reset the delegate first, so that two do not exist at the same
    // time.
    AppDelegate& start() {
        delegate = std::make_unique<AppDelegate>(std::make_unique<RecordingPreferences>(&preferences));
        delegate->applicationDidFinishLaunching();
        return *delegate;
    }
    // Starts with the program's own preferences window.
    QYMainWindowController& startWithPreferencesWindow() {
        auto adapter = std::make_unique<QYPreferencesWindowAdapter>();
        // The reference has to be taken before the adapter is moved into the delegate, because the
        // local pointer is null afterwards. It is of use only as long as that delegate lives.
        QYMainWindowController& controller = adapter->controller();
        delegate = std::make_unique<AppDelegate>(std::move(adapter));
        delegate->applicationDidFinishLaunching();
        return controller;
    }
    // Asks whether the window is loaded before touching it, so a controller that has not shown
    // anything yet simply counts as not visible.
    static bool shows(QYMainWindowController& c) { return c.isWindowLoaded() && c.window()->isVisible(); }
    // The result tells whether a monitor consumed the event; false means that the event goes on to
    // the window it was meant for.
    static bool send(const platform::KeyEvent& e) { return QYKeyEventMonitors::shared().dispatch(e); }

    // Declared before the delegate, and so destroyed after it: the recording window inside the
    // delegate keeps a pointer to this list.
    std::vector<std::string> preferences;
    std::vector<std::string> scripts;
    std::unique_ptr<AppDelegate> delegate;
};

// Registered defaults are a fallback beneath the stored values: they show when nothing is stored
// and do not replace what is.
TEST_F(AppDelegateTest, HotKeyDefaultsAreRegisteredNotWrittenAndReadAfresh) {
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_FALSE(QYHotKeyDefaults::shortcut("switcherDefaultKey").has_value()) << "nothing before registration";
    // Stored before the registration, so that the registration has the chance to overwrite it and
    // must not.
    QYShortcut(12, optionMask | controlMask).storeInUserDefaults("applicationSwitcherDefaultKey");
    QYHotKeyDefaults::registerDefaults();
    EXPECT_EQ(QYHotKeyDefaults::shortcut("switcherDefaultKey"), QYShortcut(48, 0x80000));
    EXPECT_EQ(QYHotKeyDefaults::shortcut("applicationSwitcherDefaultKey"), QYShortcut(12, optionMask | controlMask))
        << "a recorded shortcut stays";
    // With the stored value gone the registered one shows through at the next read, which proves
    // that the shortcut is not cached.
    defaults.remove("applicationSwitcherDefaultKey");
    EXPECT_EQ(QYHotKeyDefaults::shortcut("applicationSwitcherDefaultKey"), QYShortcut(48, 0x40000));
    // A stored value of the wrong type hides the registered default and does not fall back to it.
    defaults.set("applicationSwitcherDefaultKey", platform::Value(std::string("Control-Tab")));
    EXPECT_FALSE(QYHotKeyDefaults::shortcut("applicationSwitcherDefaultKey").has_value()) << "a text is no shortcut";
}

TEST_F(AppDelegateTest, StartWithTrustBindsBothHotKeysAndFollowsANewShortcut) {
    start();
    auto keys = ui().registeredHotKeys();
    ASSERT_EQ(keys.size(), 2u);
    // A set, so that the order in which the two keys were registered does not matter.
    std::set<std::pair<uint16_t, uint64_t>> registered;
    for (const auto& k : keys) registered.insert({k.keyCode, k.modifierFlags});
    EXPECT_EQ(registered, (std::set<std::pair<uint16_t, uint64_t>>{{48, optionMask}, {48, controlMask}}));
    EXPECT_EQ(std::count(preferences.begin(), preferences.end(), "authorization"), 0);

    // The change notice of the defaults re-registers at once: no run-loop turn.
    QYShortcut(49, controlMask).storeInUserDefaults("switcherDefaultKey");
    EXPECT_FALSE(ui().pressHotKey(48, optionMask)) << "the old shortcut is let go";
    EXPECT_TRUE(ui().pressHotKey(49, controlMask));
    EXPECT_TRUE(delegate->switchShown);
    // Closes the panel, so that the next press starts with none shown. The event being consumed
    // also proves that the panel was open.
    EXPECT_TRUE(send(keyDown(platform::keys::escape)));
    // Removing the recorded one returns to the registered default.
    platform::UserDefaults::standard().remove("switcherDefaultKey");
    EXPECT_FALSE(ui().pressHotKey(49, controlMask));
    EXPECT_TRUE(ui().pressHotKey(48, optionMask));
    // Still two after a change and its reversal: a re-registration leaves no old binding behind.
    EXPECT_EQ(ui().registeredHotKeys().size(), 2u);

    // Another store's changes are not the program's hot keys.
    platform::UserDefaults other(std::string(std::getenv("XDG_CONFIG_HOME")) + "/other-defaults.plist");
    // Written to a separate file store under the same key name. The binder must tell the stores
    // apart, not just the keys: the default still fires and the foreign shortcut does not.
    QYShortcut(12, controlMask).storeInUserDefaults("switcherDefaultKey", other);
    EXPECT_TRUE(ui().pressHotKey(48, optionMask) && !ui().pressHotKey(12, controlMask));

    // Once nothing is bound, changes register nothing.
    QYHotKeyBinder::shared().unbindAll();
    // Nothing comes back although the store does change, so unbinding also ends the following of
    // changes.
    QYShortcut(49, controlMask).storeInUserDefaults("switcherDefaultKey");
    EXPECT_TRUE(ui().registeredHotKeys().empty());
}

// A refused key is reported in four places: standard error, a message at the status item, the menu
// item's text and the recorder. The test follows one refusal through them, then a key that works,
// then the refusal again.
TEST_F(AppDelegateTest, AHotKeyHeldByAnotherProgramIsSaidAndANewOneIsTriedAtOnce) {
    // The window manager holds Alt+Tab, as a stock openbox does.
    ui().holdHotKeyElsewhere(platform::keys::tab, optionMask);
    ::testing::internal::CaptureStderr();
    // The keys are bound during the start, so the capture of standard error has to begin before
    // it.
    start();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // One line on standard error, naming the key and where to choose another.
    size_t lines = 0;
    // Each search begins one character after the last hit, so the loop counts the lines by their
    // prefix and ends when none is left.
    for (size_t at = said.find("Quillary:"); at != std::string::npos; at = said.find("Quillary:", at + 1)) ++lines;
    EXPECT_EQ(lines, 1u) << said;
    EXPECT_NE(said.find("Alt+Tab"), std::string::npos) << said;
    EXPECT_NE(said.find("Preferences \u2192 General"), std::string::npos) << said;
    EXPECT_TRUE(QYHotKeyStatus::shared().isRefused("switcherDefaultKey"));
    EXPECT_FALSE(QYHotKeyStatus::shared().isRefused("applicationSwitcherDefaultKey"));
    // A message at the status item says the same, once the item has its place.
    EXPECT_TRUE(delegate->statusItemMessages.empty());
    // The message waits about one second after the start: the list is empty before this run of the
    // loop and has one entry after it.
    platform::RunLoop::main().runFor(1.01);
    ASSERT_EQ(delegate->statusItemMessages.size(), 1u);
    const QString body = delegate->statusItemMessages[0].body;
    EXPECT_TRUE(body.contains("Alt+Tab") && body.contains(QString::fromUtf8("Preferences \u2192 General")))
        << body.toStdString();
    // The menu item and the recorder show that the key is not active.
    QAction* item = delegate->menuItem(AppDelegate::StatusMenuItem::showSwitcher);
    // The item's text is worked out on this call, so it is repeated after each change. The part
    // after the tab character is the shortcut.
    delegate->updateItem(item);
    EXPECT_EQ(item->text().section('\t', 1).toStdString(), "Alt+Tab (not active)");
    QYShortcutRecorderView recorder;
    recorder.setAssociatedUserDefaultsKey("switcherDefaultKey");
    EXPECT_TRUE(recorder.showsInactive());
    EXPECT_EQ(recorder.text().toStdString(), "Alt+Tab (not active)");

    // Another key recorded is tried at once, and works.
    recorder.startRecording();
    // Recording stores the shortcut under the associated key; that change makes the binder try it,
    // and the binder's outcome clears the refusal the recorder and the menu show. No run-loop turn
    // is needed in between.
    recorder.recordKey(platform::keys::space, controlMask | optionMask);
    EXPECT_FALSE(QYHotKeyStatus::shared().isRefused("switcherDefaultKey"));
    EXPECT_FALSE(recorder.showsInactive());
    EXPECT_EQ(recorder.text().toStdString(), "Ctrl+Alt+Space");
    delegate->updateItem(item);
    EXPECT_EQ(item->text().section('\t', 1).toStdString(), "Ctrl+Alt+Space");
    EXPECT_TRUE(ui().pressHotKey(platform::keys::space, controlMask | optionMask));
    EXPECT_TRUE(delegate->switchShown);
    EXPECT_EQ(delegate->statusItemMessages.size(), 1u) << "a key taken is no news";

    // Recording the held key again is refused again, and said again.
    ::testing::internal::CaptureStderr();
    // Stored directly and not through the recorder, which must still show the refusal, so it
    // follows the shared status and not its own last recording.
    QYShortcut(platform::keys::tab, optionMask).storeInUserDefaults("switcherDefaultKey");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Alt+Tab"), std::string::npos);
    EXPECT_TRUE(recorder.showsInactive());
    // This second message is there at once, with no wait of a second, since the status item
    // already has its place.
    EXPECT_EQ(delegate->statusItemMessages.size(), 2u);
}

TEST_F(AppDelegateTest, ThePanelsAreNotShownAtStartUp) {
    // Each panel's window is loaded at start-up and must not come on screen
    // until its hot key: a flash of both otherwise.
    struct ShowSpy : QObject {
        // Counts the show events of top-level widgets with the panel's object name. Looking at
        // visibility after the start would miss a panel that was shown and hidden again.
        int shows = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            // An application-wide filter sees events of objects that are not widgets too, so the
            // cast is checked before isWindow() is called.
            if (e->type() == QEvent::Show && qobject_cast<QWidget*>(o) && static_cast<QWidget*>(o)->isWindow() &&
                o->objectName() == "QYSwitchGroupsWindow")
                ++shows;
            // False lets the event go on to its receiver; the spy watches without changing what
            // the start does.
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    start();
    // Delivers what the start left in the event queue, so that a delayed show is counted as well.
    QApplication::processEvents();
    qApp->removeEventFilter(&spy);
    EXPECT_EQ(spy.shows, 0);
    ASSERT_TRUE(delegate->switchController && delegate->switchController->isWindowLoaded());
    EXPECT_FALSE(delegate->switchController->window()->isVisible());
    EXPECT_FALSE(delegate->switchApplicationsController->window()->isVisible());
}

TEST_F(AppDelegateTest, TheTooltipStaysInsideTheScreenAndAPressOutsideItClosesIt) {
    start();
    platform::RunLoop::main().runFor(1.01);
    // A guarded pointer, which becomes null if the tooltip is deleted. The last check reads it
    // after the closing, so closing has to hide the tooltip and leave the object in place.
    QPointer<QYStatusItemTooltipView> tooltip = delegate->statusItemNativePopover;
    ASSERT_TRUE(tooltip && tooltip->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Uses the frame, not just the content, and the area left free by desktop panels, so a tooltip
    // partly under one would fail.
    EXPECT_TRUE(screen.contains(tooltip->frameGeometry()))
        << tooltip->frameGeometry().x() << "," << tooltip->frameGeometry().y() << " in " << screen.width();
    // A press on it (its own click closes it) is not one outside it.
    ui().pressMouse(platform::Point{double(tooltip->geometry().center().x()), double(tooltip->geometry().center().y())});
    // A short turn of the run loop, so that the press has been handled before the visibility is
    // read.
    platform::RunLoop::main().runFor(0.01);
    EXPECT_TRUE(tooltip->isVisible());
    // A press anywhere else, in any program, closes it.
    ui().pressMouse(platform::Point{double(tooltip->geometry().left() - 50), double(tooltip->geometry().bottom() + 50)});
    platform::RunLoop::main().runFor(0.01);
    EXPECT_FALSE(tooltip->isVisible());
}

// Records the terminations asked of the application object.
struct RecordingApplicationControl : QYApplicationControl {
    int terminations = 0;
    void activateIgnoringOtherApps() override {}
    // Only counts, so the test process goes on and can look at what the delegate left undone.
    void terminate(const void*) override { ++terminations; }
};

// A running application with the same bundle identifier is what marks this start as the second
// copy. The delegate must stop before it loads data, binds keys or builds windows.
TEST_F(AppDelegateTest, ASecondCopyEndsDuringItsStartUpAndTouchesNothing) {
    auto control = std::make_shared<RecordingApplicationControl>();
    QYApplicationControl::install(control);
    QYDataManager::shared().loadData();  // so that the group below is saved
    QYGroupModelRef stored = storedGroup("A", {"Alpha"});
    ASSERT_TRUE(QYDataManager::shared().dataFilePath());
    std::string dataFile = *QYDataManager::shared().dataFilePath();
    // Taken after the group was saved and before the start, so that an unchanged time shows that
    // the start wrote nothing.
    auto written = std::filesystem::last_write_time(dataFile);
    platform::sim::ApplicationSpec running;
    running.name = "Quillary";
    running.bundleIdentifier = "app.quillary.Quillary";
    // Must be running before start(), because the check for another copy is made during the
    // start-up.
    desktop().launch(running);

    start();
    EXPECT_TRUE(delegate->terminatedAtStart());
    EXPECT_EQ(control->terminations, 1);
    EXPECT_TRUE(preferences.empty()) << "no window comes up";
    EXPECT_FALSE(delegate->statusItem);
    EXPECT_FALSE(delegate->switchController || delegate->switchApplicationsController);
    EXPECT_TRUE(ui().registeredHotKeys().empty());
    ASSERT_EQ(QYDataManager::shared().groups().size(), 1u);
    // Compares the object and not the name: a reload would put new group objects in the store,
    // equal in name but not identical.
    EXPECT_EQ(QYDataManager::shared().groups().front(), stored) << "the data file is not read again";
    EXPECT_EQ(std::filesystem::last_write_time(dataFile), written) << "nor written";
}

// The name of a leftover is ".data.plist.tmp-" followed by exactly six letters or digits. Removal
// belongs to the copy that runs alone, because for a second one the same file may be a save in
// progress.
TEST_F(AppDelegateTest, TheOnlyCopyRemovesWhatSavesCutShortLeftAndNothingElse) {
    const std::string folder = qystore::dataFolder(*qystore::applicationSupportFolder());
    ASSERT_TRUE(platform::fs::createDirectory(folder));
    const std::vector<std::string> stale = {".data.plist.tmp-AbC123", ".data.plist.tmp-zz9ZZ0"};
    // Near misses, each wrong in one point: another file altogether, no leading dot, five
    // characters, seven characters, another base name, and a dot among the six characters.
    const std::vector<std::string> others = {"notes.txt", "data.plist.tmp-AbC123", ".data.plist.tmp-AbC12",
                                             ".data.plist.tmp-AbC1234", ".other.plist.tmp-AbC123",
                                             ".data.plist.tmp-A.C123"};
    for (const auto& name : stale) std::ofstream(platform::fs::joinPath(folder, name)) << "part";
    for (const auto& name : others) std::ofstream(platform::fs::joinPath(folder, name)) << "keep";
    // "Folder" has six letters, so the name fits the pattern; it must stay because it is a
    // directory.
    ASSERT_TRUE(platform::fs::createDirectory(platform::fs::joinPath(folder, ".data.plist.tmp-Folder")));

    // A second copy leaves them: the first may be saving.
    auto control = std::make_shared<RecordingApplicationControl>();
    QYApplicationControl::install(control);
    platform::sim::ApplicationSpec running;
    running.name = "Quillary";
    running.bundleIdentifier = "app.quillary.Quillary";
    auto first = desktop().launch(running);
    start();
    ASSERT_TRUE(delegate->terminatedAtStart());
    for (const auto& name : stale) EXPECT_TRUE(platform::fs::fileExists(platform::fs::joinPath(folder, name))) << name;

    delegate.reset();
    // With the first copy gone the next start is the only one. The previous delegate was dropped
    // beforehand, as it had ended its own start-up early.
    first->terminate();
    start();
    ASSERT_FALSE(delegate->terminatedAtStart());
    for (const auto& name : stale) EXPECT_FALSE(platform::fs::fileExists(platform::fs::joinPath(folder, name))) << name;
    std::vector<std::string> kept = others;
    kept.push_back(".data.plist.tmp-Folder");
    // Read as a listing, so that the directory is found in the same way as the files.
    const std::vector<std::string> left = platform::fs::listDirectory(folder);
    for (const auto& name : kept) EXPECT_TRUE(std::count(left.begin(), left.end(), name)) << name << " was removed";
}

// Without trust the start stops halfway: the panel controllers exist, but no key is bound and
// there is no status item. The notice of completed authorization does the remaining half.
TEST_F(AppDelegateTest, StartWithoutTrustShowsOnlyTheAuthorizationPane) {
    desktop().setTrusted(false);
    start();
    // The order matters: the window is put in its authorization mode before it is shown, and the
    // pane is chosen last.
    EXPECT_EQ(preferences, (std::vector<std::string>{"authorizationRequired", "show", "authorization"}));
    EXPECT_TRUE(ui().registeredHotKeys().empty());
    EXPECT_FALSE(delegate->statusItem);
    EXPECT_TRUE(delegate->switchController && delegate->switchApplicationsController);

    desktop().setTrusted(true);
    platform::NotificationCenter::defaultCenter().post("authorizationCompleted");
    EXPECT_EQ(ui().registeredHotKeys().size(), 2u);
    EXPECT_TRUE(delegate->statusItem);
}

// The window manager went away after the start: each hot key shows the
// authorization pane with the reason, as a start without one does, instead
// of doing nothing; once control is back, the hot keys work again.
TEST_F(AppDelegateTest, AHotKeyWithoutWindowControlShowsTheAuthorizationPane) {
    storedGroup("A", {"Alpha"});
    start();
    // The application hot key needs a group that was shown last, so without this step the control
    // key could fail for another reason than the missing trust.
    QYApplicationsManager::shared().showGroup(delegate->switchController->groups.front());
    ASSERT_TRUE(drain());
    preferences.clear();
    // Withdrawn after the keys were bound. They stay registered and still fire, so trust has to be
    // asked for again at each press.
    desktop().setTrusted(false);
    const std::vector<std::string> authorization{"authorizationRequired", "show", "authorization"};
    for (uint64_t modifiers : {optionMask, controlMask}) {
        ASSERT_TRUE(ui().pressHotKey(48, modifiers));
        EXPECT_EQ(preferences, authorization) << "modifiers " << modifiers;
        EXPECT_FALSE(delegate->switchShown || delegate->switchApplicationsShown);
        // Empties the list for the next key, and after the second one for the count at the end,
        // which must find no further authorization pane.
        preferences.clear();
    }

    desktop().setTrusted(true);
    platform::NotificationCenter::defaultCenter().post("authorizationCompleted");
    ASSERT_TRUE(ui().pressHotKey(48, optionMask));
    EXPECT_TRUE(delegate->switchShown);
    EXPECT_EQ(std::count(preferences.begin(), preferences.end(), "authorization"), 0);
}

// Walks three tiles with the modifier held, chooses by releasing it, and opens the panel again to
// see how the choice changes the order and the preselection.
TEST_F(AppDelegateTest, TheGroupHotKeyMovesOnBackAndReleasingTheModifierChooses) {
    auto a = storedGroup("A", {"Alpha"}), b = storedGroup("B", {"Beta"}), c = storedGroup("C", {"Gamma"});
    start();
    // The start-up reloaded the store from its file: take the groups it holds now.
    std::vector<QYGroupModelRef> groups = delegate->switchController->groups;
    ASSERT_EQ(names(groups), (std::vector<std::string>{"A", "B", "C"}));

    ASSERT_TRUE(ui().pressHotKey(48, optionMask));
    ASSERT_TRUE(delegate->switchShown);
    EXPECT_EQ(delegate->switchController->selectedIndex->item, 0) << "the first tile before any choice";
    // Tab moves on and is not consumed, so send() gives false. Two of them take the selection from
    // 0 to 2.
    EXPECT_FALSE(send(keyDown(48, optionMask)));
    EXPECT_FALSE(send(keyDown(48, optionMask)));
    EXPECT_EQ(delegate->switchController->selectedIndex->item, 2);
    EXPECT_FALSE(send(keyDown(platform::keys::grave, optionMask)));
    EXPECT_EQ(delegate->switchController->selectedIndex->item, 1);
    // From 1 the section key steps back to 0, as grave did from 2 to 1, and the right arrow goes
    // on to 1 again. B, the second group, is thus the one chosen below.
    EXPECT_FALSE(send(keyDown(platform::keys::section, optionMask)));
    EXPECT_FALSE(send(keyDown(platform::keys::rightArrow, optionMask)));
    EXPECT_EQ(delegate->switchController->selectedIndex->item, 1);

    // A change to no modifiers at all is the release that chooses the selected tile.
    EXPECT_FALSE(send(flagsChanged(0)));
    EXPECT_FALSE(delegate->switchShown);
    EXPECT_TRUE(delegate->groupWasSelected);
    EXPECT_EQ(ui().hideCount(), 1) << "the program hides itself before the switch";
    EXPECT_EQ(QYApplicationsManager::shared().lastGroupShown(), groups[1]);
    // Lets the switch to the group finish before the panel is opened again.
    ASSERT_TRUE(drain());

    // Once a group was chosen, the hot key preselects the second tile: the
    // group chosen before the last one.
    ASSERT_TRUE(ui().pressHotKey(48, optionMask));
    // The chosen group has moved to the front, so item 1 is a different one. Pressing and
    // releasing the hot key therefore goes back and forth between two groups.
    EXPECT_EQ(names(delegate->switchController->groups).front(), "B");
    EXPECT_EQ(delegate->switchController->selectedIndex->item, 1);
    EXPECT_TRUE(send(keyDown(platform::keys::escape)));
    EXPECT_FALSE(delegate->switchShown);
    EXPECT_EQ(ui().hideCount(), 1) << "Escape does not hide the program";

    // A panel that closes itself (a click outside, losing key status) is hidden for the delegate too.
    ASSERT_TRUE(ui().pressHotKey(48, optionMask));
    ASSERT_TRUE(delegate->switchShown);
    // Closed at the controller, without passing through the delegate, whose own flag must follow.
    // If it stayed true, the release after it would choose a group.
    delegate->switchController->close();
    EXPECT_FALSE(delegate->switchShown);
    EXPECT_FALSE(send(flagsChanged(0)));
    EXPECT_EQ(QYApplicationsManager::shared().lastGroupShown(), groups[1]) << "a release then chooses nothing";
}

// A key press with its modifiers, and whether a monitor is expected to consume it while no panel
// is open.
struct KeyCase {
    const char* name;
    uint16_t keyCode;
    uint64_t modifiers;
    bool consumed;
};

class AppDelegateKeyTest : public AppDelegateTest, public ::testing::WithParamInterface<KeyCase> {};

// With no panel shown.
TEST_P(AppDelegateKeyTest, IsConsumedOrPassesOn) {
    storedGroup("A", {"Alpha"});
    start();
    // Alt+Q is consumed even with no panel shown, whereas plain Q and Ctrl+Q pass on, as do
    // Escape, Return and Alt+A.
    EXPECT_EQ(send(keyDown(GetParam().keyCode, GetParam().modifiers)), GetParam().consumed);
}

INSTANTIATE_TEST_SUITE_P(Keys, AppDelegateKeyTest,
                         ::testing::Values(
                             // Escape with no panel shown is left to the window it was typed in
                             // (the status menu, a dialog).
                             KeyCase{"Escape", platform::keys::escape, 0, false},
                             KeyCase{"AltEscape", platform::keys::escape, optionMask, false},
                             KeyCase{"AltQ", platform::keys::q, optionMask, true},
                             KeyCase{"CtrlQ", platform::keys::q, controlMask, false},
                             KeyCase{"Q", platform::keys::q, 0, false},
                             KeyCase{"Return", platform::keys::returnKey, 0, false},
                             KeyCase{"AltA", platform::keys::a, optionMask, false}),
                         qytest::CaseName());

TEST_F(AppDelegateTest, EscapeClosesAPanelAndQQuitsTheChosenGroup) {
    auto g = storedGroup("A", {"Alpha"});
    start();
    // Q with the group's modifiers quits the chosen group's applications.
    desktop().setScriptHost([this](const std::string& s) {
        // This host is installed after the start, so the list holds no start-up scripts and the
        // search at the end concerns what followed.
        scripts.push_back(s);
        return platform::ScriptResult{};
    });
    // Escape closing a panel is the program's own.
    ASSERT_TRUE(ui().pressHotKey(48, optionMask));
    EXPECT_TRUE(send(keyDown(platform::keys::escape, optionMask)));
    EXPECT_FALSE(delegate->switchShown);

    ASSERT_TRUE(ui().pressHotKey(48, optionMask));
    EXPECT_TRUE(send(keyDown(platform::keys::q, optionMask)));
    EXPECT_FALSE(delegate->switchShown);
    // One hiding for the two closings: Q hides the program, as a choice does, and the Escape
    // before it did not.
    EXPECT_EQ(ui().hideCount(), 1);
    EXPECT_TRUE(std::any_of(scripts.begin(), scripts.end(),
                            [](const std::string& s) { return s.find("org.example.Alpha") != std::string::npos; }));
}

TEST_F(AppDelegateTest, TheCreateTileOpensTheCreateGroupWindowAndKeepsTheProgramVisible) {
    start();
    // The argument decides on the preselection: false, the menu's way, selects nothing, while the
    // hot key's way selects a tile.
    delegate->showSwitchWindow(false);
    ASSERT_TRUE(delegate->switchShown);
    EXPECT_FALSE(delegate->switchController->selectedIndex.has_value()) << "the menu's show preselects nothing";
    // The zero key selects the Create New Group tile. The next two keys show the difference there:
    // Q is consumed but has no group to quit, and Return opens the window.
    send(keyDown(platform::keys::zero));
    EXPECT_TRUE(send(keyDown(platform::keys::q, optionMask)));
    EXPECT_TRUE(delegate->switchShown) << "Q on the Create New Group tile leaves the panel open";
    send(keyDown(platform::keys::returnKey));
    EXPECT_FALSE(delegate->switchShown);
    ASSERT_TRUE(delegate->createGroupController);
    // Hiding the program would take the new window away with it, so this choice leaves out the
    // hiding that choosing a group does.
    EXPECT_EQ(ui().hideCount(), 0);

    // Showing a panel drops a create-group window that edits no application.
    delegate->showSwitchWindow(true);
    EXPECT_FALSE(delegate->createGroupController);
    // Releasing with no tile selected closes without choosing.
    QYGroupModelRef before = QYApplicationsManager::shared().lastGroupShown();
    // Takes the preselection away, so that the release finds no tile. The last group shown must
    // stay as it was before.
    delegate->switchController->deselectAll();
    send(flagsChanged(0));
    EXPECT_FALSE(delegate->switchShown);
    EXPECT_FALSE(delegate->groupWasSelected);
    EXPECT_EQ(QYApplicationsManager::shared().lastGroupShown(), before);
}

TEST_F(AppDelegateTest, TheApplicationHotKeyNeedsAGroupShownLastAndChoosesOnRelease) {
    auto g = storedGroup("A", {"Alpha", "Beta"});
    start();
    // Taken from the controller and not from storedGroup(), since the start-up reloads the store
    // and the earlier object is no longer the one in it.
    QYApplicationsManager::shared().showGroup(delegate->switchController->groups.front());
    ASSERT_TRUE(drain());
    ASSERT_TRUE(ui().pressHotKey(48, controlMask));
    ASSERT_TRUE(delegate->switchApplicationsShown);
    EXPECT_EQ(delegate->switchApplicationsController->selectedIndex->item, 0);
    ASSERT_EQ(delegate->switchApplicationsController->elements.size(), 2u);
    send(keyDown(48, controlMask));
    EXPECT_EQ(delegate->switchApplicationsController->selectedIndex->item, 1);
    // Read before the release, because the release closes the panel. The element is kept so that
    // its date can be checked afterwards.
    QYGroupElementModelRef chosen = delegate->switchApplicationsController->selectedElement();
    send(flagsChanged(0));
    EXPECT_FALSE(delegate->switchApplicationsShown);
    EXPECT_TRUE(delegate->applicationWasSelected);
    EXPECT_TRUE(chosen->selectedDate().has_value()) << "the engine stamps the chosen element";
}

TEST_F(AppDelegateTest, ReturnInTheApplicationPanelOfAnEmptyGroupOnlyClosesIt) {
    start();
    // Shown directly and not stored: it counts as the last group shown, which is what opens the
    // application panel, while having no elements.
    auto empty = std::make_shared<QYGroupModel>();
    empty->setName("Empty");
    QYApplicationsManager::shared().showGroup(empty);
    ASSERT_TRUE(drain());
    ASSERT_TRUE(ui().pressHotKey(48, controlMask));
    ASSERT_TRUE(delegate->switchApplicationsShown);
    EXPECT_TRUE(delegate->switchApplicationsController->elements.empty());
    EXPECT_FALSE(delegate->switchApplicationsController->selectedIndex.has_value());
    // Not consumed, and there is no selected index to use: Return closes the panel without
    // choosing, so the program is not hidden either.
    EXPECT_FALSE(send(keyDown(platform::keys::returnKey)));
    EXPECT_FALSE(delegate->switchApplicationsShown);
    EXPECT_FALSE(delegate->switchApplicationsController->window()->isVisible());
    EXPECT_FALSE(delegate->applicationWasSelected);
    EXPECT_EQ(ui().hideCount(), 0) << "nothing chosen: the program stays visible";
}

// A window with an application being edited holds unsaved input, so a panel must leave it alone.
// In the test of the create tile the same call drops a window that edits nothing.
TEST_F(AppDelegateTest, ACreateGroupWindowBusyWithDocumentsOutlivesAPanelAndIsShownAgain) {
    start();
    preferences.clear();
    delegate->showCreateGroupWindow();
    ASSERT_TRUE(delegate->createGroupController);
    // Kept for comparing identity only; the delegate owns the controller.
    QYCreateGroupWindowController* made = delegate->createGroupController.get();
    EXPECT_TRUE(made->window()->isVisible());
    // Making the window closes the preferences. The list was cleared after the start, so this one
    // call is what showing it caused.
    EXPECT_EQ(preferences, (std::vector<std::string>{"close"}));

    // Setting this is what marks the window as busy.
    made->editingApplication = std::make_shared<QYSelectableApplicationModel>(application("Alpha"));
    delegate->showSwitchWindow(true);
    EXPECT_EQ(delegate->createGroupController.get(), made);
    EXPECT_TRUE(made->window()->isVisible());
    EXPECT_TRUE(send(keyDown(platform::keys::escape)));

    // Asked again, the same window comes back and the preferences are left alone.
    made->close();
    preferences.clear();
    delegate->showCreateGroupWindow();
    EXPECT_EQ(delegate->createGroupController.get(), made);
    EXPECT_TRUE(made->window()->isVisible());
    // Bringing the existing window back records no second "close", unlike making it.
    EXPECT_TRUE(preferences.empty());
}

// Follows the tooltip by time: about one second after the start it appears, at 7.91 seconds it is
// still there, at 8.11 it is gone.
TEST_F(AppDelegateTest, StatusMenuLabelsTheSwitcherAndTheTooltipComesAndGoes) {
    start();
    ASSERT_TRUE(delegate->statusItem);
    EXPECT_EQ(delegate->statusItem->toolTip(), "Group");
    EXPECT_FALSE(delegate->statusItemNativePopover);
    platform::RunLoop::main().runFor(1.01);
    ASSERT_TRUE(delegate->statusItemNativePopover);
    EXPECT_TRUE(delegate->statusItemNativePopover->isVisible());
    platform::RunLoop::main().runFor(6.9);
    EXPECT_TRUE(delegate->statusItemNativePopover->isVisible());
    platform::RunLoop::main().runFor(0.2);
    EXPECT_FALSE(delegate->statusItemNativePopover->isVisible());

    QAction* item = delegate->menuItem(AppDelegate::StatusMenuItem::showSwitcher);
    ASSERT_TRUE(item);
    delegate->updateItem(item);
    EXPECT_EQ(item->property("keyEquivalent").toString(), QStringLiteral("Tab"));
    EXPECT_EQ(item->text().section('\t', 1).toStdString(), "Alt+Tab") << "keys by their Linux names";
    // The key and its modifiers are also kept as properties, apart from the text, and both must
    // follow a newly stored shortcut once the item is updated.
    EXPECT_EQ(item->property("keyEquivalentModifierMask").toULongLong(), optionMask);
    QYShortcut(49, controlMask).storeInUserDefaults("switcherDefaultKey");
    delegate->updateItem(item);
    EXPECT_EQ(item->property("keyEquivalentModifierMask").toULongLong(), controlMask);
    EXPECT_EQ(item->text().section('\t', 1).toStdString(), "Ctrl+Space");

    delegate->statusItemMenuAction(delegate->menuItem(AppDelegate::StatusMenuItem::preferences));
    // Opening the preferences turns the program into a regular application; the last recorded call
    // shows that the groups pane is the one chosen.
    EXPECT_EQ(ui().activationPolicy(), platform::ActivationPolicy::Regular);
    EXPECT_EQ(preferences.back(), "groups");
    delegate->statusItemMenuAction(item);
    EXPECT_TRUE(delegate->switchShown);
    EXPECT_FALSE(delegate->switchController->selectedIndex.has_value());
}

// The stored flag of the completed set-up, not the delegate, remembers the first run, so a second
// delegate on the same defaults adds nothing.
TEST_F(AppDelegateTest, TheFirstRunAddsTheLoginItemOnce) {
    // Replaced before the start, since the script that adds the login item runs during it.
    desktop().setScriptHost([this](const std::string& s) {
        scripts.push_back(s);
        return platform::ScriptResult{};
    });
    start();
    EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("firstLaunchSetupCompletedKey"));
    // The add script once; the hint's query, which only reads, aside.
    auto loginScripts = [&] {
        // Counts afresh on each call, over the scripts gathered so far. The query mentions the
        // login item too and is left out by comparing it with its exact text.
        return std::count_if(scripts.begin(), scripts.end(), [](const std::string& s) {
            return s.find("login item") != std::string::npos &&
                   s != QYPreferencesGeneralViewController::loginItemQueryScript();
        });
    };
    EXPECT_EQ(loginScripts(), 1);
    delegate.reset();
    // The binder is shared and outlives the delegate, so the bindings of the first run are
    // released before the second start.
    QYHotKeyBinder::shared().unbindAll();
    start();
    EXPECT_EQ(loginScripts(), 1);
}

TEST_F(AppDelegateTest, TheFirstRunHintSaysThatItAddedTheLoginItemAndWhereToTurnItOff) {
    // Takes the place of the empty script host from SetUp, so that the login item is really added
    // and can be counted.
    auto world = platform::sim::SimScriptableWorld::install();
    world->setPathToMe("/opt/Quillary");
    // Three outcomes are kept apart: no value when there is no tooltip, an empty text when the
    // tooltip has no note, and the note's text otherwise.
    auto noteOfTooltip = [this]() -> std::optional<QString> {
        platform::RunLoop::main().runFor(1.01);
        if (!delegate->statusItemNativePopover) return std::nullopt;
        auto* note = delegate->statusItemNativePopover->findChild<QLabel*>("noteLabel");
        return note ? std::optional(note->text()) : std::optional(QString());
    };
    const QString note = AppDelegate::loginItemAddedNote();
    EXPECT_TRUE(note.contains("starts when you log in") && note.contains("Start at login") &&
                note.contains(QString::fromUtf8("Preferences \u2192 General")))
        << note.toStdString();

    start();
    ASSERT_EQ(world->loginItems().size(), 1u);
    EXPECT_EQ(noteOfTooltip(), note);

    // Later runs leave the login item alone and say nothing of it.
    delegate.reset();
    QYHotKeyBinder::shared().unbindAll();
    start();
    // An empty text and not a missing value: the tooltip still appears on a later run, just
    // without the note.
    EXPECT_EQ(noteOfTooltip(), QString());
}

// The set-up ran but added nothing, so the tooltip has no note label at all.
TEST_F(AppDelegateTest, TheFirstRunHintIsSilentWhenTheLoginItemCouldNotBeAdded) {
    // The login-items service answers nothing (SetUp): no item, no claim of one.
    start();
    platform::RunLoop::main().runFor(1.01);
    ASSERT_TRUE(delegate->statusItemNativePopover);
    EXPECT_FALSE(delegate->statusItemNativePopover->findChild<QLabel*>("noteLabel"));
}

TEST_F(AppDelegateTest, TheFirstRunHintGoesWithARefusedHotKeysMessage) {
    // The message of a refused key shows in the tooltip's stead: it carries the hint.
    auto world = platform::sim::SimScriptableWorld::install();
    world->setPathToMe("/opt/Quillary");
    ui().holdHotKeyElsewhere(platform::keys::tab, optionMask);
    ::testing::internal::CaptureStderr();
    // The refusal is written to standard error here; it is captured and thrown away, as this test
    // is about the message at the status item.
    start();
    ::testing::internal::GetCapturedStderr();
    platform::RunLoop::main().runFor(1.01);
    ASSERT_EQ(delegate->statusItemMessages.size(), 1u);
    EXPECT_TRUE(delegate->statusItemMessages[0].body.contains(AppDelegate::loginItemAddedNote()))
        << delegate->statusItemMessages[0].body.toStdString();
}

// The pane is a function and not a value, because the window controller that holds the pane does
// not exist until the test has started.
struct StatusMenuCase {
    const char* name;
    AppDelegate::StatusMenuItem item;
    QYViewController* (*pane)(QYMainWindowController&);
    std::string toolbarItem;
};

class AppDelegateStatusMenuTest : public AppDelegateTest, public ::testing::WithParamInterface<StatusMenuCase> {};

TEST_P(AppDelegateStatusMenuTest, OpensThePreferencesWindowOnItsPane) {
    const StatusMenuCase& c = GetParam();
    storedGroup("A", {"Alpha"});
    QYMainWindowController& preferencesWindow = startWithPreferencesWindow();
    EXPECT_FALSE(preferencesWindow.isWindowLoaded()) << "a trusted start shows no window";
    // Set beforehand, so that the regular policy at the end is a change made by the menu item.
    ui().setActivationPolicy(platform::ActivationPolicy::Accessory);
    delegate->menuItem(c.item)->trigger();
    ASSERT_TRUE(shows(preferencesWindow));
    EXPECT_EQ(preferencesWindow.selectedViewController, c.pane(preferencesWindow));
    EXPECT_EQ(preferencesWindow.toolbar->selectedItemIdentifier(), c.toolbarItem);
    EXPECT_FALSE(preferencesWindow.authorizationRequired());
    EXPECT_EQ(ui().activationPolicy(), platform::ActivationPolicy::Regular);
}

// The lambdas capture nothing, so they convert to plain function pointers. Their return type is
// written out so that each gives the common base pointer the case expects.
INSTANTIATE_TEST_SUITE_P(
    Items, AppDelegateStatusMenuTest,
    ::testing::Values(StatusMenuCase{"Preferences", AppDelegate::StatusMenuItem::preferences,
                                     [](QYMainWindowController& w) -> QYViewController* {
                                         return w.groupViewController();
                                     },
                                     "QYToolbarItemGroups"},
                      StatusMenuCase{"GetStarted", AppDelegate::StatusMenuItem::getStarted,
                                     [](QYMainWindowController& w) -> QYViewController* {
                                         return w.getStartedViewController();
                                     },
                                     "QYToolbarItemGetStarted"}),
    qytest::CaseName());

// The window opens on the get-started pane, so that its return on the groups pane, with the right
// group selected, comes from the notice and not from its earlier state.
TEST_F(AppDelegateTest, ASwitcherPanelTakesThePreferencesWindowAwayAndTheGroupNoticeBringsItBack) {
    auto g = storedGroup("A", {"Alpha"});
    QYMainWindowController& preferencesWindow = startWithPreferencesWindow();
    delegate->menuItem(AppDelegate::StatusMenuItem::getStarted)->trigger();
    ASSERT_TRUE(shows(preferencesWindow));

    // A switcher panel takes the window away; the editor's notice brings it
    // back on the group.
    delegate->showSwitchWindow(true);
    EXPECT_FALSE(shows(preferencesWindow));
    EXPECT_TRUE(send(keyDown(platform::keys::escape)));
    QYGroupModelRef group = delegate->switchController->groups.front();
    // Posted straight to the notice, as no editor is open here; the delegate brings the window
    // back while handling it.
    QYMainWindowControllerNotification::post(group);
    ASSERT_TRUE(shows(preferencesWindow));
    EXPECT_EQ(preferencesWindow.selectedViewController, preferencesWindow.groupViewController());
    EXPECT_EQ(preferencesWindow.groupViewController()->selectedGroup(), group);
}

// The same halted start as with the recorded preferences, here with the real window: the groups
// item is disabled and the window floats above others until trust is given.
TEST_F(AppDelegateTest, AnUntrustedStartHoldsThePreferencesWindowInAuthorizationMode) {
    desktop().setTrusted(false);
    QYMainWindowController& preferencesWindow = startWithPreferencesWindow();
    ASSERT_TRUE(shows(preferencesWindow));
    EXPECT_TRUE(preferencesWindow.authorizationRequired());
    EXPECT_EQ(preferencesWindow.selectedViewController, preferencesWindow.authorizationViewController());
    EXPECT_FALSE(preferencesWindow.toolbar->item("QYToolbarItemGroups")->isEnabled());
    EXPECT_EQ(preferencesWindow.window()->level(), QYWindowLevels::floating);
    EXPECT_FALSE(delegate->statusItem);

    desktop().setTrusted(true);
    // Takes the way of the pane's own recheck instead of posting the notice by hand, so the link
    // from the pane to the delegate is covered too.
    preferencesWindow.authorizationViewController()->recheckAction();
    EXPECT_TRUE(delegate->statusItem) << "the delegate finishes its set-up";
    EXPECT_EQ(ui().registeredHotKeys().size(), 2u);
    EXPECT_FALSE(preferencesWindow.authorizationRequired());
    // The window stays open and moves on to the get-started pane, where the authorization pane was
    // before.
    EXPECT_EQ(preferencesWindow.selectedViewController, preferencesWindow.getStartedViewController());
    EXPECT_TRUE(shows(preferencesWindow));
}

}  // namespace
