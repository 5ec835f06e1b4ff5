// The preferences window: pane switching by toolbar and by request, the
// authorization mode and its end, and closing.

#include "platform/foundation/RunLoop.h"
#include "editor/QYCreateGroupWindowController.h"
#include "platform/sim/SimUI.h"
#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYMainWindowController.h"
#include "preferences/QYShortcutRecorderView.h"

#include <QApplication>
#include <QKeyEvent>
#include "store/QYDataManager.h"

namespace {

// The same name as in the Groups pane's tests is no clash: each class sits in its own file's
// unnamed namespace.
class TestDataManager : public QYDataManager {
public:
    using QYDataManager::setGroups;
};

class MainWindowTest : public qytest::PreferencesTest {
protected:
    void SetUp() override {
        qytest::PreferencesTest::SetUp();
        store = std::unique_ptr<TestDataManager>(new TestDataManager);
    }
    std::unique_ptr<TestDataManager> store;
};

TEST_F(MainWindowTest, ToolbarAndRequestsSwitchPanes) {
    QYMainWindowController controller(store.get());
    using Ids = QYMainWindowController::ToolbarIdentifiers;
    EXPECT_EQ(QYMainWindowController::toolbarDefaultItemIdentifiers(),
              (std::vector<std::string>{"QYToolbarItemGroups", "QYToolbarItemGeneral", QYToolbar::flexibleSpaceIdentifier,
                                        "QYToolbarItemGetStarted", "QYToolbarItemAbout"}));
    // Without a window nothing happens.
    controller.showGroups();
    EXPECT_EQ(controller.selectedViewController, nullptr);
    controller.showWindow();
    // Each setActivationPolicy call is recorded, so a single entry also shows that showGroups
    // above, with no window, asked for nothing.
    EXPECT_EQ(policy->policies, std::vector<platform::ActivationPolicy>{platform::ActivationPolicy::Regular});

    // One row per pane: the request to make, the toolbar item it must select and the pane it must
    // show. id is a reference, so the Ids functions have to return strings that live as long as
    // the table; a temporary would leave it dangling.
    struct Case {
        void (QYMainWindowController::*show)();
        const std::string& id;
        QYViewController* pane;
    };
    const std::vector<Case> cases = {
        {&QYMainWindowController::showGroups, Ids::groups(), controller.groupViewController()},
        {&QYMainWindowController::showGeneral, Ids::general(), controller.generalViewController()},
        {&QYMainWindowController::showGetStarted, Ids::getStarted(), controller.getStartedViewController()},
        {&QYMainWindowController::showGetHelp, Ids::about(), controller.aboutViewController()},
    };
    // The cases build on each other: each pass starts from the window as the one before left it,
    // so the sizes are checked across real changes of pane.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QRect before = controller.window()->geometry();
        // The height the window needs beyond its content. It is measured before the switch and
        // must be the same after it: a window of 500 with a content area of 440 has 60, so a pane
        // 300 high makes the window 360.
        int chrome = before.height() - controller.contentView()->height();
        (controller.*c.show)();
        EXPECT_EQ(controller.toolbar->selectedItemIdentifier(), c.id);
        EXPECT_EQ(controller.selectedViewController, c.pane);
        EXPECT_EQ(c.pane->view()->parentWidget(), controller.contentView());
        // Only the pane shown sits in the content view.
        int panesShown = 0;
        // Adds 1 for each pane whose view has the content view as its parent, so a pane left
        // behind by the last switch would make it 2.
        for (const auto& other : cases) panesShown += other.pane->view()->parentWidget() == controller.contentView();
        EXPECT_EQ(panesShown, 1);
        // Left and top edges stay; the content area takes the pane's size.
        QRect after = controller.window()->geometry();
        EXPECT_EQ(after.topLeft(), before.topLeft());
        EXPECT_EQ(after.width(), c.pane->view()->width());
        EXPECT_EQ(after.height(), chrome + c.pane->view()->height());
        EXPECT_EQ(controller.contentView()->height(), c.pane->view()->height());
    }
    // A toolbar click switches too.
    controller.toolbar->item(Ids::general())->trigger();
    // About was left showing by the last case, so General is a real change.
    EXPECT_EQ(controller.selectedViewController, controller.generalViewController());
    EXPECT_EQ(controller.toolbar->selectedItemIdentifier(), Ids::general());
}

TEST_F(MainWindowTest, AuthorizationModeUntilCompletedThenGetStarted) {
    QYMainWindowController controller(store.get());
    // Set before showWindow, so the mode is already on when the window is first shown.
    controller.setAuthorizationRequired(true);
    controller.showWindow();
    controller.showAuthorization();
    QYWindow* window = controller.window();
    EXPECT_EQ(window->level(), QYWindowLevels::floating);
    EXPECT_EQ(controller.selectedViewController, controller.authorizationViewController());
    EXPECT_EQ(controller.toolbar->selectedItemIdentifier(), "");
    for (QAction* item : controller.toolbar->actions())
        if (!item->objectName().isEmpty()) {
            EXPECT_FALSE(item->isEnabled()) << item->objectName().toStdString();
        }
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The window manager is told too: no minimise, close or resize to offer.
    auto& sim = platform::sim::SimUI::shared();
    EXPECT_EQ(sim.windowActions(uint64_t(window->winId())), (platform::WindowActions{false, false, false}));
    controller.showGroups();
    // A request for another pane is dropped while the mode lasts, not kept for later: once
    // authorization is completed, Get Started shows and not Groups.
    EXPECT_EQ(controller.selectedViewController, controller.authorizationViewController());

    // Trust has to be there before recheckAction looks for it. No run loop turn follows, so
    // leaving the mode, the new pane and the toolbar state are all settled within that call.
    desktop().setTrusted(true);
    controller.authorizationViewController()->recheckAction();  // posts "authorizationCompleted"
    EXPECT_FALSE(controller.authorizationRequired());
    EXPECT_EQ(window->level(), QYWindowLevels::normal);
    EXPECT_EQ(controller.selectedViewController, controller.getStartedViewController());
    EXPECT_EQ(controller.toolbar->selectedItemIdentifier(), "QYToolbarItemGetStarted");
    EXPECT_TRUE(controller.toolbar->item("QYToolbarItemGroups")->isEnabled());
    EXPECT_TRUE(window->isVisible());
    // winId() is asked for again rather than kept, since Qt may make a new native window when the
    // window flags change. Two of the three actions are back; the middle one stays off.
    EXPECT_EQ(sim.windowActions(uint64_t(window->winId())), (platform::WindowActions{true, false, true}));

    // A second click on the selected item keeps its pane: one is always shown.
    controller.toolbar->item("QYToolbarItemGetStarted")->trigger();
    EXPECT_EQ(controller.toolbar->selectedItemIdentifier(), "QYToolbarItemGetStarted");
    EXPECT_EQ(controller.selectedViewController, controller.getStartedViewController());
    ASSERT_FALSE(policy->policies.empty());
    EXPECT_EQ(policy->policies.back(), platform::ActivationPolicy::Regular);
}

// Escape closes the window as its close button does, from any pane's views;
// in authorization mode, which has no close button, it does nothing; a
// shortcut recorder that records takes it for itself.
TEST_F(MainWindowTest, EscapeClosesTheWindowAsItsCloseButtonDoes) {
    // Sends the key straight to a widget, whatever has the focus. Qt hands a key press that a
    // widget ignores on to its parent, which is how an Escape sent to a pane's view can reach the
    // window.
    auto escape = [](QWidget* to) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
    };
    QYMainWindowController controller(store.get());
    controller.setAuthorizationRequired(true);
    controller.showWindow();
    controller.showAuthorization();
    escape(controller.authorizationViewController()->view());
    EXPECT_TRUE(controller.window()->isVisible()) << "a window without a close button closed";

    desktop().setTrusted(true);
    controller.authorizationViewController()->recheckAction();
    ASSERT_FALSE(controller.authorizationRequired());
    controller.showGeneral();
    QYShortcutRecorderView* recorder = controller.generalViewController()->shortcutView;
    ASSERT_NE(recorder, nullptr);
    recorder->startRecording();
    escape(recorder);
    // The first Escape ends the recording and is used up by that; the second, sent to the same
    // recorder, finds it idle and closes the window.
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(controller.window()->isVisible()) << "the recorder's Escape closed the window";

    escape(recorder);
    EXPECT_FALSE(controller.window()->isVisible());
    // A window that was merely hidden would pass the check above; the return to Accessory shows
    // that the whole closing was run.
    EXPECT_EQ(policy->policies.back(), platform::ActivationPolicy::Accessory) << "not closed as the button closes";
    controller.showWindow();
    controller.showGroups();
    escape(controller.groupViewController()->view());
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(MainWindowTest, ClosingReturnsToAccessoryAndShowGroupPreferencesBringsItBack) {
    QYMainWindowController controller(store.get());
    controller.showWindow();
    // The window has the program's icon for the window manager to show.
    const QIcon icon = controller.window()->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // A QIcon can be non-null and still have no picture to give, so one is asked for at 32 by 32.
    EXPECT_FALSE(icon.pixmap(32, 32).toImage().isNull());
    controller.showGeneral();
    controller.close();
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_EQ(policy->policies.back(), platform::ActivationPolicy::Accessory);

    // Once per post, with or without a group.
    platform::NotificationCenter::defaultCenter().post("MainWindowControllerNotification.showGroupPreferences");
    // Counts from the fixture's set-up, so it also shows that showWindow and close above activated
    // nothing.
    EXPECT_EQ(control->activations, 1);
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(controller.selectedViewController, controller.groupViewController());
    EXPECT_EQ(controller.toolbar->selectedItemIdentifier(), "QYToolbarItemGroups");

    // With a group, also when the window was closed: the Groups pane selects it.
    std::vector<QYGroupModelRef> groups;
    for (const char* name : {"Work", "Play"}) {
        groups.push_back(std::make_shared<QYGroupModel>());
        groups.back()->setName(name);
    }
    // The groups go into the store before the post, because the pane selects only groups that the
    // store holds.
    store->setGroups(groups);
    controller.close();
    QYMainWindowControllerNotification::post(groups[1]);
    EXPECT_EQ(control->activations, 2);
    EXPECT_TRUE(controller.window()->isVisible());
    EXPECT_EQ(controller.groupViewController()->selectedGroup(), groups[1]);
    EXPECT_EQ(controller.groupViewController()->groupTableView->selectedRow(), 1);
}

}  // namespace
