// The group switcher's tiles cost nothing while its panel is hidden: they
// are made when it shows (or when someone asks for them), from the groups
// as they are then.

#include <QApplication>

#include "switcher/QYSwitchGroupCollectionViewItem.h"
#include "switcher/QYSwitchGroupsWindowController.h"
#include "switcher/ShellTest.h"

namespace {

using qytest::ShellTest;

class SwitcherTilesTest : public ShellTest {};

int tileViews(const QYSwitchGroupsWindowController& panel) {
    return int(panel.collectionView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size());
}

TEST_F(SwitcherTilesTest, AHiddenPanelMakesItsTilesWhenItShows) {
    for (int i = 0; i < 6; ++i) storedGroup("G" + std::to_string(i))->setOrderNumber(i);
    QYSwitchGroupsWindowController panel;
    panel.window()->orderOut();  // loaded shown and at once ordered out, as at start
    QApplication::processEvents();
    EXPECT_EQ(tileViews(panel), 0);

    storedGroup("Later")->setOrderNumber(6);
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupsDataRefreshed);
    QApplication::processEvents();
    EXPECT_EQ(tileViews(panel), 0) << "a hidden panel made tiles for a data change";

    panel.showWindow();
    QApplication::processEvents();
    EXPECT_EQ(tileViews(panel), 8);
    ASSERT_EQ(panel.collectionView->numberOfItems(), 8);
    auto* tile = dynamic_cast<QYSwitchGroupCollectionViewItem*>(panel.collectionView->item(6));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->textField->text(), "Later");
    panel.close();
}

TEST_F(SwitcherTilesTest, TilesAskedForWhileHiddenAreMadeThen) {
    storedGroup("A");
    QYSwitchGroupsWindowController panel;
    panel.window()->orderOut();
    QApplication::processEvents();
    ASSERT_EQ(panel.collectionView->numberOfItems(), 2);
    EXPECT_EQ(tileViews(panel), 2);
}

}  // namespace
