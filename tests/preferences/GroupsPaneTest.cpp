// The Groups pane: renaming posts "QYDataManager:GroupUpdated" on every
// change and an emptied name comes back, hiding and showing post
// "QYDataManager:GroupsDataRefreshed", the menu follows the selection, and a
// reload keeps the selected row.

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "editor/QYCreateGroupWindowController.h"
#include "platform/foundation/RunLoop.h"
#include "preferences/PreferencesTestSupport.h"
#include "preferences/QYPreferencesGroupViewController.h"
#include "store/QYDataManager.h"
#include "views/QYTableView.h"

namespace {

// Makes setGroups public, so a test can swap the store's whole list in one call.
class TestDataManager : public QYDataManager {
public:
    using QYDataManager::setGroups;
};

class GroupsPaneTest : public qytest::PreferencesTest {
protected:
    void SetUp() override {
        qytest::PreferencesTest::SetUp();
        store = std::unique_ptr<TestDataManager>(new TestDataManager);
        // List order is row order in the pane: Work is row 0, Play row 1, Music row 2.
        for (const char* name : {"Work", "Play", "Music"}) {
            auto g = std::make_shared<QYGroupModel>();
            g->setName(name);
            groups.push_back(g);
        }
        store->setGroups(groups);
    }
    std::unique_ptr<TestDataManager> store;
    // Shares the model objects with the store, so a test sees the pane's edits here and compares
    // groups by pointer. Removing a group from the store leaves this vector as it was: groups[2]
    // stays Music.
    std::vector<QYGroupModelRef> groups;
};

TEST_F(GroupsPaneTest, RenamingPostsGroupUpdatedAndAnEmptiedNameComesBack) {
    QYPreferencesGroupViewController pane(store.get());
    pane.view();
    pane.groupTableView->clickRow(1);
    ASSERT_EQ(pane.selectedGroup(), groups[1]);
    EXPECT_EQ(pane.groupNameTextField->text().toStdString(), "Play");

    // Registered after the click, so that whatever selecting a row posts stays out of the count.
    qytest::NotificationCounter updated("QYDataManager:GroupUpdated");
    pane.groupNameTextField->setFocus();
    // The controlText methods are called by hand, in the order an editor would: begin, a change
    // for each new text, end. Begin comes while the field still says "Play", as the name to fall
    // back on is the one from that moment.
    pane.controlTextDidBeginEditing();
    pane.groupNameTextField->clear();
    for (const char* text : {"G", "Ga", "Gam", "Game"}) {
        pane.groupNameTextField->setText(text);
        pane.controlTextDidChange();
        EXPECT_EQ(groups[1]->name(), text);
    }
    // Four texts, four posts: clear() above was not followed by controlTextDidChange, so it adds
    // none.
    EXPECT_EQ(updated.count(), 4);
    for (const auto& object : updated.objects) EXPECT_EQ(object.get(), groups[1].get());

    // Emptied and left: the name when editing began comes back.
    pane.controlTextDidBeginEditing();
    // Editing began anew just above, so the name to return to is "Game" and no longer "Play".
    pane.groupNameTextField->setText("");
    pane.controlTextDidChange();
    pane.controlTextDidEndEditing();
    EXPECT_EQ(groups[1]->name(), "Game");
    EXPECT_EQ(pane.groupNameTextField->text().toStdString(), "Game");
    // Two more than before: one for the change to the empty name, one for putting "Game" back.
    EXPECT_EQ(updated.count(), 6);
    EXPECT_EQ(updated.objects.back().get(), groups[1].get());

    // Emptied, then another row clicked: restored before the selection moves.
    pane.controlTextDidBeginEditing();
    pane.groupNameTextField->setText("");
    pane.controlTextDidChange();
    // No controlTextDidEndEditing this time, so the click alone has to bring the name back. The
    // order matters: once groups[2] is selected, the field belongs to another group.
    pane.groupTableView->clickRow(2);
    EXPECT_EQ(groups[1]->name(), "Game");
    EXPECT_EQ(pane.selectedGroup(), groups[2]);
}

TEST_F(GroupsPaneTest, HideAndShowPostGroupsDataRefreshedAndTheMenuFollows) {
    QYPreferencesGroupViewController pane(store.get());
    pane.view();
    // No selection: every item disabled.
    pane.updateMenuItems();
    for (QAction* item : pane.actionMenu->actions()) EXPECT_FALSE(item->isEnabled());
    // isVisibleTo asks whether the label would show if the pane's view did. The view stays hidden
    // in this test, so isVisible would be false for every widget in it.
    EXPECT_TRUE(pane.noSelectionLabel->isVisibleTo(pane.view()));
    EXPECT_FALSE(pane.rightContainerView->isVisibleTo(pane.view()));

    pane.groupTableView->clickRow(0);
    qytest::NotificationCounter refreshed("QYDataManager:GroupsDataRefreshed");
    QAction* hideItem = pane.actionMenu->actions().at(0);
    ASSERT_EQ(hideItem->data().toInt(), 1);
    // hidden is the state expected after the trigger. The first pass starts from a shown group,
    // reads "Hide" and ends hidden; the second reads "Show" and ends shown.
    for (bool hidden : {true, false}) {
        pane.updateMenuItems();
        EXPECT_TRUE(hideItem->isEnabled());
        EXPECT_EQ(hideItem->text().toStdString(), hidden ? "Hide" : "Show");
        hideItem->trigger();
        EXPECT_EQ(groups[0]->isHidden(), hidden);
        // The pane reloads on the post and keeps its selection.
        EXPECT_EQ(pane.groupTableView->selectedRow(), 0);
        EXPECT_EQ(pane.selectedGroup(), groups[0]);
    }
    EXPECT_EQ(refreshed.count(), 2);
    for (const auto& object : refreshed.objects) EXPECT_EQ(object, nullptr);
    EXPECT_EQ(pane.groupTableView->numberOfRowsShown(), 3);
}

TEST_F(GroupsPaneTest, RemovingKeepsTheRowAndTheLastRemovalClearsTheSelection) {
    QYPreferencesGroupViewController pane(store.get());
    pane.view();
    pane.groupTableView->clickRow(1);
    pane.menuItemPressed(int(QYPreferencesGroupViewController::MenuItem::remove));
    ASSERT_EQ(store->groups().size(), 2u);
    EXPECT_EQ(pane.selectedGroup(), groups[2]);  // moved into row 1
    // The plain number stands for the same remove command. Three groups less two leaves Work alone
    // in row 0, which is clicked before the last removal.
    pane.menuItemPressed(2);
    pane.groupTableView->clickRow(0);
    pane.menuItemPressed(2);
    EXPECT_TRUE(store->groups().empty());
    EXPECT_EQ(pane.selectedGroup(), nullptr);
    EXPECT_TRUE(pane.noGroupsLabel->isVisibleTo(pane.view()));
}

TEST_F(GroupsPaneTest, CreateButtonOpensTheCreateWindowAndItsCloseClosesThePreferences) {
    QYPreferencesGroupViewController pane(store.get());
    // Plays the window that holds the pane. Declared after the pane, it is destroyed first and, as
    // the Qt parent, deletes the pane's view with it.
    QWidget preferences;
    pane.view()->setParent(&preferences);
    preferences.show();

    for (bool forced : {false, true}) {
        pane.createGroupAction();
        EXPECT_EQ(policy->activationPolicy(), platform::ActivationPolicy::Accessory);
        // The window is not made inside the action: the policy changes at once, while the
        // controller is there only after the run loop has turned.
        EXPECT_EQ(pane.createGroupWindowController, nullptr);
        platform::RunLoop::main().runFor(0.2);
        ASSERT_NE(pane.createGroupWindowController, nullptr);
        EXPECT_TRUE(pane.createGroupWindowController->window()->isVisible());
        EXPECT_FALSE(preferences.isVisible());
        if (forced) {
            // A switcher about to appear closes the window; the preferences stay away.
            platform::NotificationCenter::defaultCenter().post("QYSwitchGroupsWindowController:switcherWillAppear");
            // Checked with no run loop turn in between, so the controller has to be let go during
            // the post itself.
            EXPECT_EQ(pane.createGroupWindowController, nullptr);
        } else {
            preferences.show();  // stands for the window the pane keeps out of sight
            pane.createGroupWindowController->closeAction();
            EXPECT_EQ(pane.createGroupWindowController, nullptr);
        }
        // In the first pass the window was shown again just before, so this proves that the close
        // hid it; in the second it must simply stay hidden.
        EXPECT_FALSE(preferences.isVisible());
        platform::RunLoop::main().runFor(0.01);
    }
}

// With thousands of groups only the rows in sight (and a screenful around
// them) are made; the others come as the list scrolls to them, each at the
// place it would have had among all of them.
TEST_F(GroupsPaneTest, ALongListMakesOnlyTheRowsInSight) {
    std::vector<QYGroupModelRef> many;
    for (int i = 0; i < 10000; ++i) {
        auto g = std::make_shared<QYGroupModel>();
        g->setName("Group " + std::to_string(i + 1));
        many.push_back(g);
    }
    store->setGroups(many);
    QYPreferencesGroupViewController pane(store.get());
    QWidget* view = pane.view();
    // Which rows are in sight depends on a real size, so the view is resized and shown, and its
    // events are processed, before any rows are counted.
    view->resize(700, 460);
    view->show();
    QApplication::processEvents();
    QYTableView* table = pane.groupTableView;
    ASSERT_EQ(table->numberOfRowsShown(), 10000);
    EXPECT_GT(table->numberOfRowsMade(), 1);
    EXPECT_LT(table->numberOfRowsMade(), 200) << "rows out of sight were made";
    QWidget* first = table->viewAtRow(0);
    ASSERT_NE(first, nullptr);
    const int height = first->height();
    ASSERT_GT(height, 0);
    EXPECT_EQ(table->height(), 10000 * height) << "the list is as tall as all its rows";

    // Scrolled to the end: the last rows are made, where they belong.
    QScrollArea* scroll = nullptr;
    // Climbs from the table until a QScrollArea turns up, because a QScrollArea has at least its
    // viewport between itself and its content.
    for (QWidget* w = table->parentWidget(); w && !scroll; w = w->parentWidget()) scroll = qobject_cast<QScrollArea*>(w);
    ASSERT_NE(scroll, nullptr);
    const int madeBefore = table->numberOfRowsMade();
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_GT(table->numberOfRowsMade(), madeBefore);
    EXPECT_LT(table->numberOfRowsMade(), 400);
    QWidget* last = table->viewAtRow(9999);
    ASSERT_NE(last, nullptr);
    // Rows stack without gaps, so row r starts at r * height. With a height of 40, say, row 9999
    // starts at 399960 and ends where the table does, at 400000.
    EXPECT_EQ(last->geometry(), QRect(0, 9999 * height, table->width(), height));
    EXPECT_TRUE(last->isVisible());

    // A click on a row far down selects that row's group.
    table->clickRow(9998);
    EXPECT_EQ(pane.selectedGroup(), many[9998]);
}

TEST_F(GroupsPaneTest, ADoubleClickSwitchesToTheSelectedGroup) {
    QYPreferencesGroupViewController pane(store.get());
    pane.view()->resize(700, 460);
    pane.groupTableView->resize(240, 400);
    // The view is never shown here, so the table gets its size by hand before the reload.
    // viewAtRow(1) below needs that row to be made.
    pane.groupTableView->reloadData();
    pane.tableViewDoubleAction();  // nothing selected
    for (const auto& g : groups) EXPECT_FALSE(g->selectedDate().has_value()) << g->name();

    // A double click: the first press selects the row, the double click switches.
    QWidget* row = pane.groupTableView->viewAtRow(1);
    ASSERT_NE(row, nullptr);
    // Both events go straight to the row widget, at (4, 4) in its own coordinates. Without the
    // press no row would be selected, and the double click would switch to nothing, as above.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, QPointF(4, 4), row->mapToGlobal(QPointF(4, 4)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(row, &event);
    }
    EXPECT_EQ(pane.selectedGroup(), groups[1]);
    EXPECT_TRUE(groups[1]->selectedDate().has_value());
    EXPECT_FALSE(groups[0]->selectedDate().has_value());
    EXPECT_FALSE(groups[2]->selectedDate().has_value());
}

TEST_F(GroupsPaneTest, SelectGroupFollowsOnlyTheStoresGroupsAndAReloadSelectsNothingNew) {
    QYPreferencesGroupViewController pane(store.get());
    pane.view();
    EXPECT_EQ(pane.selectedGroup(), nullptr);
    pane.selectGroup(groups[2]);
    EXPECT_EQ(pane.selectedGroup(), groups[2]);
    EXPECT_EQ(pane.groupTableView->selectedRow(), 2);
    EXPECT_EQ(pane.groupNameTextField->text().toStdString(), "Music");
    EXPECT_TRUE(pane.rightContainerView->isVisibleTo(pane.view()));
    pane.selectGroup(std::make_shared<QYGroupModel>());  // not one of the store's groups
    EXPECT_EQ(pane.selectedGroup(), groups[2]);
    EXPECT_EQ(pane.groupTableView->selectedRow(), 2);

    // From no groups at all, the first group to come is not selected by itself.
    store->setGroups({});
    pane.reloadData();
    EXPECT_EQ(pane.selectedGroup(), nullptr);
    EXPECT_TRUE(pane.noGroupsLabel->isVisibleTo(pane.view()));
    store->setGroups({groups[0]});
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupsDataRefreshed);
    EXPECT_EQ(pane.selectedGroup(), nullptr);
    // -1 stands for no row. The reload came through the notification this time, not by a direct
    // call.
    EXPECT_EQ(pane.groupTableView->selectedRow(), -1);
    EXPECT_FALSE(pane.noGroupsLabel->isVisibleTo(pane.view()));
    EXPECT_TRUE(pane.noSelectionLabel->isVisibleTo(pane.view()));
}

TEST_F(GroupsPaneTest, ClickBesideTheRowsRestoresAnEmptiedName) {
    QYPreferencesGroupViewController pane(store.get());
    pane.view()->resize(700, 460);
    pane.groupTableView->resize(240, 400);
    pane.groupTableView->reloadData();
    pane.groupTableView->clickRow(0);
    pane.controlTextDidBeginEditing();
    pane.groupNameTextField->setText("");
    pane.controlTextDidChange();
    ASSERT_EQ(groups[0]->name(), "");

    // Has to miss every row. Three rows of equal height end above y 390 as long as a row is at
    // most 130 high; the point still lies inside the table's 400.
    const QPointF below(10, 390);
    QMouseEvent press(QEvent::MouseButtonPress, below, pane.groupTableView->mapToGlobal(below), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(pane.groupTableView, &press);
    EXPECT_EQ(groups[0]->name(), "Work");
    EXPECT_EQ(pane.selectedGroup(), groups[0]);
}

}  // namespace
