// The create-group and edit-group windows against a store of the test's own,
// and the group applications list that opens the edit-group window.

#include <gtest/gtest.h>

#include <algorithm>

#include "editor/QYCreateGroupWindowController.h"
#include "editor/QYEditGroupWindowController.h"
#include "editor/QYPopover.h"
#include "editor/QYPreferencesGroupsAppsViewController.h"
#include "editor/QYSelectApplicationDocumentWindowController.h"
#include "store/QYDataManager.h"
#include "views/QYCustomViews.h"
#include "views/QYTableView.h"
#include "views/ViewsTest.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

// The path is built from the name, so document("a.txt") has the path /home/u/a.txt. Each call
// makes a new object, so two documents of one name are equal in name and path but not as pointers;
// the tests below compare names.
QYApplicationDocumentModelRef document(const std::string& name) {
    return std::make_shared<QYApplicationDocumentModel>(name, "/home/u/" + name, false, 0);
}

// Writes the rows in the controller's own order, with a "+" behind a ticked one, so a single
// comparison checks which rows there are, their order and their ticks. Editor ticked and Viewer
// not gives {"Editor+", "Viewer"}. It reads the row models, not the drawn cells.
std::vector<std::string> rowsOf(const QYCreateGroupWindowController& controller) {
    std::vector<std::string> rows;
    for (const auto& row : controller.applications) rows.push_back(row->name() + (row->isSelected ? "+" : ""));
    return rows;
}

}  // namespace

// Editor is set up with a document type and Viewer without one. That difference decides what a row
// click does: Editor's row opens the documents popover, Viewer's does not.
class GroupWindowsTest : public qytest::ViewsTest {
protected:
    // The store gets its applications here, before a test body builds a controller on it. Editor
    // comes first, so it is row 0 and Viewer is row 1 until a test changes the list.
    void SetUp() override {
        ViewsTest::SetUp();
        editor = runningApplication("Editor", "org.editor", {"txt"});
        viewer = runningApplication("Viewer", "org.viewer");
        store.setApplications({editor, viewer});
    }
    // The index is the position in the list as shown, so it shifts when a refresh adds or removes
    // applications. The result is null when the row's view is of another type, and callers use it
    // unchecked, so the row must exist.
    static QYSelectableTableCellView* cell(QYCreateGroupWindowController& controller, int row) {
        return dynamic_cast<QYSelectableTableCellView*>(controller.tableView()->viewAtRow(row));
    }
    // Controllers get a pointer to this store. As a fixture member it outlives them, since they
    // are locals of the test bodies.
    qytest::TestStore store;
    QYApplicationModelRef editor, viewer;
};

TEST_F(GroupWindowsTest, CreateAsksForAnApplicationThenCreatesTheGroup) {
    // Set up ahead of the controller, so the count of one further down covers the whole life of
    // the window, including the refused first attempt.
    qytest::NotificationLog willClose(QYCreateGroupWindowControllerNotification::windowWillClose());
    QYCreateGroupWindowController controller(&store);
    controller.showWindow();
    EXPECT_EQ(rowsOf(controller), (std::vector<std::string>{"Editor", "Viewer"}));
    EXPECT_EQ(controller.window()->level(), QYWindowLevels::popUpMenu);

    // No row is ticked yet. The attempt has to end in the alert alone: no group in the store, and
    // the window still open so that the user can tick something and try again.
    controller.createGroupAction();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "Please select at least one application");
    EXPECT_EQ(alerts->shown[0].button, "Ok");
    EXPECT_TRUE(store.groups().empty());
    EXPECT_TRUE(controller.window()->isVisible());

    // Editor stays unticked and so does not join the group. Its added documents must still be gone
    // after the creation, which shows that the clean-up is not limited to the ticked applications.
    editor->setUserDocuments({document("notes.txt")});
    cell(controller, 1)->clickCheckbox();  // Viewer
    controller.createGroupAction();
    ASSERT_EQ(store.groups().size(), 1u);
    const auto elements = store.groups()[0]->elements();
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->application(), viewer);
    ASSERT_EQ(willClose.posted.size(), 1u);
    // The notification carries the controller itself as its object, compared by address, so an
    // observer can tell which window is closing.
    EXPECT_EQ(willClose.posted[0].object.get(), static_cast<void*>(&controller));
    EXPECT_TRUE(editor->userDocuments().empty());
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(GroupWindowsTest, CustomizeAsksThePreferencesToShowTheNewGroup) {
    qytest::NotificationLog willClose(QYCreateGroupWindowControllerNotification::windowWillClose());
    qytest::NotificationLog show(QYMainWindowControllerNotification::showGroupPreferences());
    QYCreateGroupWindowController controller(&store);
    controller.showWindow();
    // The checkbox changes how a successful creation ends: the request to show the group's
    // preferences is posted and the closing notification is not. With the box unticked, the test
    // above expects one closing notification.
    controller.createGroupWindow()->customizeCheckbox->setChecked(true);
    // An unticked row's documents: creating forgets the added ones, keeps the choice.
    viewer->setUserDocuments({document("a.txt")});
    // Added documents and chosen documents are separate lists of an application. Both hold a.txt
    // here, so the checks can tell which of the two the creation empties.
    viewer->setSelectedDocuments(viewer->userDocuments());
    cell(controller, 0)->clickCheckbox();
    controller.createGroupAction();
    EXPECT_TRUE(viewer->userDocuments().empty());
    ASSERT_EQ(viewer->selectedDocuments().size(), 1u);
    EXPECT_EQ(viewer->selectedDocuments()[0]->name(), "a.txt");
    ASSERT_EQ(show.posted.size(), 1u);
    ASSERT_EQ(store.groups().size(), 1u);
    // The notification hands over the very group object that the store holds, not a copy, so what
    // the preferences change is the stored group.
    EXPECT_EQ(QYMainWindowControllerNotification::selectedGroup(show.posted[0]), store.groups()[0]);
    EXPECT_TRUE(willClose.posted.empty());
}

TEST_F(GroupWindowsTest, TickingAnApplicationWithDocumentsSelectsThemAllAndCloseClearsThem) {
    qytest::NotificationLog willClose(QYCreateGroupWindowControllerNotification::windowWillClose());
    editor->setUserDocuments({document("a.txt"), document("b.txt")});
    QYCreateGroupWindowController controller(&store);
    controller.showWindow();
    // Nothing was chosen before the click. Ticking the row chooses both added documents, and 2 of
    // 2 makes the checkbox plain "on" rather than mixed.
    cell(controller, 0)->clickCheckbox();
    EXPECT_EQ(editor->selectedDocuments().size(), 2u);
    EXPECT_EQ(cell(controller, 0)->checkboxState(), QYControlState::on);
    // Only part of them chosen: the row shows mixed.
    editor->setSelectedDocuments({editor->userDocuments()[1]});
    // The choice was changed on the model and not through the cell, so the cell is told to read it
    // again before its state is checked.
    cell(controller, 0)->updateUI();
    EXPECT_EQ(cell(controller, 0)->checkboxState(), QYControlState::mixed);
    cell(controller, 0)->clickCheckbox();  // mixed -> on: all again
    EXPECT_EQ(editor->selectedDocuments().size(), 2u);

    // Closing without creating drops the chosen documents as well as the added ones. Creating a
    // group, as in the test above, empties only the added ones of an unticked application.
    controller.closeAction();
    EXPECT_TRUE(editor->selectedDocuments().empty());
    EXPECT_TRUE(editor->userDocuments().empty());
    ASSERT_EQ(willClose.posted.size(), 1u);
    EXPECT_FALSE(controller.window()->isVisible());
}

TEST_F(GroupWindowsTest, RowClickOpensTheChooserAndRefreshesWaitWhileItIsOpen) {
    QYCreateGroupWindowController controller(&store);
    controller.showWindow();
    controller.tableView()->clickRow(1);  // Viewer has no document types
    EXPECT_EQ(controller.documentsNativePopover, nullptr);
    // A click that opens nothing also leaves no row selected.
    EXPECT_EQ(controller.tableView()->selectedRow(), -1);

    controller.tableView()->clickRow(0);
    ASSERT_NE(controller.documentsNativePopover, nullptr);
    // The controller keeps the row being edited, and the chooser keeps the application behind it.
    // Both have to point at Editor, or the choice would land on another row.
    EXPECT_EQ(controller.editingApplication->application, editor);
    EXPECT_EQ(controller.documentsViewController->application(), editor);

    auto later = runningApplication("Alpha", "org.alpha");
    store.setApplications({later, editor});  // Viewer quit, Alpha started
    // The store already holds the new list when this is posted. Rebuilding the rows now would pull
    // the edited row from under the open popover, so the old two rows stay.
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::dataRefreshed);
    EXPECT_EQ(rowsOf(controller), (std::vector<std::string>{"Editor", "Viewer"}));

    // A click outside the popover closes it; the refresh catches up.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Closing clears both the popover and the edited row, and the refresh held back before is
    // applied without a second notification: Viewer is gone and Alpha stands first.
    QApplication::sendEvent(controller.window(), &press);
    EXPECT_EQ(controller.documentsNativePopover, nullptr);
    EXPECT_EQ(controller.editingApplication, nullptr);
    EXPECT_EQ(rowsOf(controller), (std::vector<std::string>{"Alpha", "Editor"}));
}

TEST_F(GroupWindowsTest, ClickOnAnotherRowMovesThePopoverToThatRow) {
    auto writer = runningApplication("Writer", "org.writer", {"doc"});
    store.setApplications({editor, viewer, writer});
    QYCreateGroupWindowController controller(&store);
    controller.showWindow();
    controller.tableView()->clickRow(0);
    ASSERT_NE(controller.documentsNativePopover, nullptr);
    ASSERT_EQ(controller.documentsViewController->application(), editor);

    // A real click on Writer's row: the monitor closes the popover first, the
    // table then opens one for the clicked row.
    QWidget* target = cell(controller, 2)->textField;
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), target->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // One press both closes and opens, so the popover is set again by now. The order matters: if
    // the close ran after the open, it would clear the popover and the edited row just set for
    // Writer.
    ASSERT_NE(controller.documentsNativePopover, nullptr);
    ASSERT_NE(controller.editingApplication, nullptr);
    EXPECT_EQ(controller.editingApplication->application, writer);
    EXPECT_EQ(controller.documentsViewController->application(), writer);
}

TEST_F(GroupWindowsTest, ChooserBusyKeepsThePopoverOpen) {
    QYCreateGroupWindowController controller(&store);
    controller.showWindow();
    controller.tableView()->clickRow(0);
    // A document waiting for confirmation makes the chooser busy. From here on, requests to close
    // the popover are refused until the choice is settled or the whole window closes.
    controller.documentsViewController->setState(QYSelectApplicationWindowViewController::ViewState::confirmation);
    drainMainQueue();
    // The list cannot be scrolled while the popover is open, which keeps the row it belongs to in
    // place. Closing has to give the scrolling back, as checked at the end.
    EXPECT_FALSE(controller.scrollView()->isScrollEnabled);
    controller.closeDocumentsPopup();
    // The popover's own question whether it may close gets the same refusal as the controller's
    // method, so neither way loses the waiting document.
    EXPECT_FALSE(controller.popoverShouldClose(controller.documentsNativePopover.get()));
    EXPECT_NE(controller.documentsNativePopover, nullptr);
    controller.closeAction();  // closes whatever the chooser does
    EXPECT_EQ(controller.documentsNativePopover, nullptr);
    EXPECT_TRUE(controller.scrollView()->isScrollEnabled);
}

// Escape, on whichever view has the focus, does what the Cancel or close
// button at hand does: the documents popover's first (Cancel while a
// document waits for Done, then its close button), then the window's.
TEST_F(GroupWindowsTest, EscapeDoesWhatTheCancelAndCloseButtonsDo) {
    // Returns whether the press was taken. Qt passes an ignored key press on to the parent
    // widgets, so true means that a view on the way, or a filter, handled it.
    auto escape = [](QWidget* to) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(to, &press);
        return press.isAccepted();
    };
    // Both windows go through the same steps by way of the base class, and the edit window is
    // given no group. The log and the controller are made anew in each pass, so the closing count
    // starts at zero.
    for (bool edit : {false, true}) {
        SCOPED_TRACE(edit ? "edit window" : "create-group window");
        qytest::NotificationLog willClose(QYCreateGroupWindowControllerNotification::windowWillClose());
        // Needed in each pass, because closing the window at the end of the first one empties
        // Editor's documents.
        editor->setUserDocuments({document("a.txt"), document("b.txt")});
        std::unique_ptr<QYCreateGroupWindowController> controller =
            edit ? std::make_unique<QYEditGroupWindowController>(&store)
                 : std::make_unique<QYCreateGroupWindowController>(&store);
        controller->showWindow();
        cell(*controller, 0)->clickCheckbox();
        ASSERT_EQ(editor->selectedDocuments().size(), 2u);

        controller->tableView()->clickRow(0);
        ASSERT_NE(controller->documentsNativePopover, nullptr);
        // A borrowed pointer; the controller holds the chooser. It is used only as long as the
        // popover is open.
        QYSelectApplicationWindowViewController* chooser = controller->documentsViewController.get();
        chooser->setState(QYSelectApplicationWindowViewController::ViewState::confirmation);
        // On the popover's window or its views alike.
        EXPECT_TRUE(escape(controller->documentsNativePopover.get()));
        EXPECT_EQ(chooser->state(), QYSelectApplicationWindowViewController::ViewState::normal) << "as Cancel";
        ASSERT_NE(controller->documentsNativePopover, nullptr);
        // The first Escape put the chooser back to normal, so the waiting state is set again for
        // the press on the chooser itself.
        chooser->setState(QYSelectApplicationWindowViewController::ViewState::confirmation);
        EXPECT_TRUE(escape(chooser));
        EXPECT_EQ(chooser->state(), QYSelectApplicationWindowViewController::ViewState::normal) << "as Cancel";
        ASSERT_NE(controller->documentsNativePopover, nullptr);
        // The window's own views hand it on to the popover while it is open.
        EXPECT_TRUE(escape(controller->tableView()));
        EXPECT_EQ(controller->documentsNativePopover, nullptr) << "as the popover's close button";
        EXPECT_TRUE(controller->window()->isVisible());
        EXPECT_TRUE(willClose.posted.empty());

        // The same view gets the same key as before, but with no popover left the press now closes
        // the window: one step per press, innermost first.
        EXPECT_TRUE(escape(controller->tableView()));
        EXPECT_FALSE(controller->window()->isVisible()) << "as the close button";
        EXPECT_EQ(willClose.posted.size(), 1u);
        EXPECT_TRUE(editor->selectedDocuments().empty());
        EXPECT_TRUE(editor->userDocuments().empty());
    }
}

TEST_F(GroupWindowsTest, EditWindowTicksTheGroupsApplicationsAndSaves) {
    // This application is not running and is not in the store's list. Its row can come only from
    // the group.
    auto absent = std::make_shared<QYApplicationModel>("Drawing", "", nullptr, std::nullopt, nullptr, "org.drawing");
    auto group = std::make_shared<QYGroupModel>();
    auto withDocs = std::make_shared<QYGroupElementModel>();
    withDocs->setApplication(editor);
    withDocs->setDocuments({document("stored.txt")});
    auto notRunning = std::make_shared<QYGroupElementModel>();
    notRunning->setApplication(absent);
    group->setElements({withDocs, notRunning});
    store.setGroups({group});

    QYEditGroupWindowController controller(&store);
    controller.showWindow();
    // The rows are now the store's two applications plus the group's one that is not running,
    // three in all, ticked where the group has an element. The documents stored in the group
    // become Editor's chosen ones.
    controller.setGroup(group);
    EXPECT_EQ(rowsOf(controller), (std::vector<std::string>{"Drawing+", "Editor+", "Viewer"}));
    ASSERT_EQ(editor->selectedDocuments().size(), 1u);
    EXPECT_EQ(editor->selectedDocuments()[0]->name(), "stored.txt");

    // What the user unticks stays so through a refresh, also for an
    // application that is not running.
    cell(controller, 0)->clickCheckbox();  // Drawing off
    // The refresh rebuilds the rows while the group still contains Drawing. Taking the ticks from
    // the group again would bring back the one just removed.
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::dataRefreshed);
    EXPECT_EQ(rowsOf(controller), (std::vector<std::string>{"Drawing", "Editor+", "Viewer"}));
    cell(controller, 2)->clickCheckbox();  // Viewer on
    qytest::NotificationLog refreshed(QYDataManager::Notifications::groupsDataRefreshed);
    // Saving rewrites the elements of the same group object: Drawing drops out and Viewer comes
    // in, so 2 - 1 + 1 = 2. Observers get one notification for the whole save.
    controller.editGroupAction();
    const auto elements = group->elements();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->application(), editor);
    EXPECT_EQ(elements[1]->application(), viewer);
    EXPECT_EQ(refreshed.posted.size(), 1u);
    EXPECT_FALSE(controller.window()->isVisible());

    // Nothing ticked: the alert, the group stays.
    controller.showWindow();
    // Unticks the row models directly, without going through the cells. The controller still has
    // its group from before, so this save fails for want of a tick and not of a group.
    for (auto& row : controller.applications) row->isSelected = false;
    controller.editGroupAction();
    ASSERT_EQ(alerts->shown.size(), 1u);
    EXPECT_EQ(alerts->shown[0].message, "Please select at least one application");
    EXPECT_EQ(group->elements().size(), 2u);
}

TEST_F(GroupWindowsTest, EditWindowKeepsTheChosenDocumentsAndWithoutAGroupOnlyCloses) {
    auto group = std::make_shared<QYGroupModel>();
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(editor);
    element->setDocuments({document("stored.txt")});
    group->setElements({element});
    store.setGroups({group});
    QYEditGroupWindowController controller(&store);
    controller.showWindow();
    controller.setGroup(group);
    ASSERT_EQ(rowsOf(controller), (std::vector<std::string>{"Editor+", "Viewer"}));

    // Other documents chosen in the popover stay chosen once it closes.
    controller.tableView()->clickRow(0);
    ASSERT_NE(controller.documentsNativePopover, nullptr);
    // The chosen document differs from the stored one. If closing the popover applied the group's
    // documents again, stored.txt would be back here.
    editor->setSelectedDocuments({document("other.txt")});
    controller.closeDocumentsPopup();
    ASSERT_EQ(controller.documentsNativePopover, nullptr);
    ASSERT_EQ(editor->selectedDocuments().size(), 1u);
    EXPECT_EQ(editor->selectedDocuments()[0]->name(), "other.txt");

    qytest::NotificationLog refreshed(QYDataManager::Notifications::groupsDataRefreshed);
    // This window is never given a group. A row is ticked, so the alert does not apply, but there
    // is nothing to write to: saving just closes the window and posts no refresh.
    QYEditGroupWindowController bare(&store);
    bare.showWindow();
    bare.applications.front()->isSelected = true;
    bare.editGroupAction();
    EXPECT_FALSE(bare.window()->isVisible());
    EXPECT_TRUE(alerts->shown.empty());
    EXPECT_TRUE(refreshed.posted.empty());
    EXPECT_EQ(group->elements().size(), 1u);
}

// Edit Applications, Add File, Done, Save: the group keeps the stored
// document and the added one, whatever refreshes come between.
TEST_F(GroupWindowsTest, EditWindowKeepsAFileAddedThroughTheChooser) {
    // Gives the simulated Editor an open window with the title of the file that is added below.
    desktop().applicationWithBundleId("org.editor")->addWindow("draft.txt", {40, 30, 500, 400});
    auto group = std::make_shared<QYGroupModel>();
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(editor);
    element->setDocuments({document("stored.txt")});
    group->setElements({element});
    store.setGroups({group});
    QYEditGroupWindowController controller(&store);
    controller.showWindow();
    controller.setGroup(group);

    controller.tableView()->clickRow(0);
    ASSERT_NE(controller.documentsNativePopover, nullptr);
    auto* chooser = controller.documentsViewController.get();
    // Sets the opened document and the waiting state directly instead of going through Add File.
    // The main queue is drained after this step and after Done, so that work each has queued is
    // finished before the next.
    chooser->openedDocument = QYApplicationDocumentModel::withPath("/home/u/draft.txt");
    chooser->setState(QYSelectApplicationWindowViewController::ViewState::confirmation);
    drainMainQueue();
    chooser->confirmFileAction();  // Done
    drainMainQueue();
    ASSERT_TRUE(alerts->shown.empty());
    controller.closeDocumentsPopup();
    // A refresh between closing the popover and saving is where the added file could get lost, if
    // the rows took their documents from the group, which so far has only stored.txt.
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::dataRefreshed);

    controller.editGroupAction();  // Save
    ASSERT_EQ(group->elements().size(), 1u);
    std::vector<std::string> names;
    for (const auto& d : group->elements()[0]->documents()) names.push_back(d->name());
    // Sorted because the order of the documents is not what is checked, only that both are there
    // once.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"draft.txt", "stored.txt"}));
}

TEST_F(GroupWindowsTest, ApplicationsListOpensAndClosesTheEditWindow) {
    auto& policy = QYActivationPolicyController::shared();
    // The policy belongs to a shared object, so the test sets a known starting value. The checks
    // below follow it to Accessory while the edit window is open and back to Regular.
    policy.setActivationPolicy(platform::ActivationPolicy::Regular);
    QWidget preferences;
    auto* list = new QYPreferencesGroupsAppsViewController(&preferences, true, &store);
    preferences.show();
    list->tableView->reloadData();
    EXPECT_EQ(list->tableView->numberOfRowsShown(), 0);

    // Neither running nor found at its path. It still gets a row of its own in the list, with the
    // warning icon hidden.
    auto missing = std::make_shared<QYApplicationModel>("Gone", "file:///nowhere/gone", nullptr, std::nullopt,
                                                        nullptr, "org.gone");
    auto group = std::make_shared<QYGroupModel>();
    QYGroupElementModelList elements;
    for (const auto& application : {editor, viewer, missing}) {
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(application);
        elements.push_back(element);
    }
    group->setElements(elements);
    // The list shows one row per element of its group, and none without a group. Assigning the
    // group is followed by a reload before the rows are counted.
    list->group = group;
    list->tableView->reloadData();
    ASSERT_EQ(list->tableView->numberOfRowsShown(), 3);
    auto* goneRow = dynamic_cast<QYApplicationTableCellView*>(list->tableView->viewAtRow(2));
    ASSERT_NE(goneRow, nullptr);
    EXPECT_TRUE(goneRow->warningIcon->isHidden());

    // The list's own edit button opens it.
    ASSERT_TRUE(list->editButton);
    EXPECT_TRUE(list->editButton->isVisible());
    list->editButton->click();
    EXPECT_EQ(policy.activationPolicy(), platform::ActivationPolicy::Accessory);
    // The click works in two stages. The policy changes at once, but the window's controller does
    // not exist until the main loop has run for a while, so a check right after the click finds
    // none.
    EXPECT_EQ(list->editGroupWindowController, nullptr);
    runMainLoop(0.2);
    ASSERT_NE(list->editGroupWindowController, nullptr);
    EXPECT_TRUE(list->editGroupWindowController->window()->isVisible());
    EXPECT_EQ(list->editGroupWindowController->group(), group);
    EXPECT_FALSE(preferences.isVisible());

    // Closed by the user, the window gives everything back: the policy, the preferences window and
    // the controller. The main queue is drained first, so that queued work is done before the
    // checks.
    list->editGroupWindowController->close();
    drainMainQueue();
    EXPECT_EQ(policy.activationPolicy(), platform::ActivationPolicy::Regular);
    EXPECT_EQ(list->editGroupWindowController, nullptr);
    EXPECT_TRUE(preferences.isVisible());

    // A switcher about to appear closes the window without bringing the preferences back.
    list->editGroupAction();
    runMainLoop(0.2);
    ASSERT_NE(list->editGroupWindowController, nullptr);
    // The effects are checked straight after the post, without turning the main loop, so the
    // window must be gone by the time the post returns. The policy stays Accessory, unlike after
    // an ordinary close.
    platform::NotificationCenter::defaultCenter().post(QYSwitchGroupsWindowControllerNames::switcherWillAppear);
    EXPECT_EQ(list->editGroupWindowController, nullptr);
    EXPECT_EQ(policy.activationPolicy(), platform::ActivationPolicy::Accessory);
    EXPECT_FALSE(preferences.isVisible());
}

TEST_F(GroupWindowsTest, DocumentWindowClosesOnALeftClickIntoAnotherWindow) {
    QYSelectApplicationDocumentWindowController controller;
    controller.showWindow();
    QWidget other;
    other.show();
    // The target widget decides whether a press counts as inside or outside; the positions are the
    // same for each press.
    auto click = [](QWidget* target, Qt::MouseButton button) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    };
    // The two presses that must not close the window: the left button inside it and the right
    // button outside. Only both conditions together, left and outside, close it.
    click(controller.window(), Qt::LeftButton);
    click(&other, Qt::RightButton);
    EXPECT_TRUE(controller.window()->isVisible());
    click(&other, Qt::LeftButton);
    EXPECT_FALSE(controller.window()->isVisible());
    // Closing also takes the monitor away, and showing the window again does not install it anew.
    EXPECT_FALSE(controller.monitor->isInstalled());
    // Shown again, it no longer closes on outside clicks.
    controller.showWindow();
    click(&other, Qt::LeftButton);
    EXPECT_TRUE(controller.window()->isVisible());
}
