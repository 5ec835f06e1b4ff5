// The group switcher's tiles cost nothing while its panel is hidden: they
// are made when it shows (or when someone asks for them), from the groups
// as they are then; their texts read on the selection's blue.

#include <QApplication>

#include <cmath>

#include "platform/foundation/UserDefaults.h"
#include "switcher/QYSwitchGroupCollectionViewItem.h"
#include "switcher/QYSwitchGroupElementCollectionViewItem.h"
#include "views/QYViewSupport.h"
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

// The contrast ratio of a text colour (blended over the background by its
// alpha) against the background, as the accessibility guidelines count it.
double contrast(const QColor& text, const QColor& background) {
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](double r, double g, double b) {
        return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
    };
    const double a = text.alphaF();
    const double r = a * text.redF() + (1 - a) * background.redF();
    const double g = a * text.greenF() + (1 - a) * background.greenF();
    const double b = a * text.blueF() + (1 - a) * background.blueF();
    const double l1 = luminance(r, g, b), l2 = luminance(background.redF(), background.greenF(), background.blueF());
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// On the selection's blue the name and the screens line read at 4.5 to 1 or
// more, in the light and the dark style; deselected they are as before.
TEST_F(SwitcherTilesTest, TheSelectedTilesTextsReadOnTheBlue) {
    QYGroupModelRef g = storedGroup("Work", {"Editor"});
    g->elements()[0]->setScreenRect(platform::Rect{0, 0, 1920, 1080});
    for (const char* style : {"Light", "Dark"}) {
        SCOPED_TRACE(style);
        platform::UserDefaults::standard().set("AppleInterfaceStyle", platform::Value(std::string(style)));
        const bool light = std::string(style) == "Light";
        QYSwitchGroupCollectionViewItem tile;
        tile.setRepresentedObject(g);
        QYSwitchGroupElementCollectionViewItem applicationTile;
        applicationTile.setRepresentedObject(g->elements()[0]);
        for (bool selected : {true, false}) {
            tile.setSelected(selected);
            applicationTile.setSelected(selected);
            auto* root = dynamic_cast<QYSwitchGroupCollectionItemRootView*>(tile.view());
            ASSERT_TRUE(root);
            const QColor name = QYTextColor(tile.textField), screens = QYTextColor(tile.resolutionTextLabel);
            const QColor applicationName = QYTextColor(applicationTile.textField);
            if (selected) {
                const QColor blue = root->selectionView->backgroundColor();
                EXPECT_GE(contrast(screens, blue), 4.5) << tile.resolutionTextLabel->text().toStdString();
                EXPECT_GE(contrast(name, blue), 4.5);
                EXPECT_GE(contrast(applicationName, blue), 4.5);
            } else {
                EXPECT_EQ(name, light ? QColor(0, 0, 0) : QColor(255, 255, 255));
                EXPECT_EQ(screens, light ? QColor(0, 0, 0, 153) : QColor(255, 255, 255, 153));
                EXPECT_EQ(applicationName, name);
            }
        }
    }
    platform::UserDefaults::standard().remove("AppleInterfaceStyle");
}

}  // namespace
