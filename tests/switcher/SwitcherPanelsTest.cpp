// The switcher panels: the box sized and wrapped to its tiles, the
// selection moved by arrows and digits, the group list order with its
// trailing tile, the application list per document and most recent first.

#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/sim/SimUI.h"
#include "preferences/QYShortcut.h"
#include "support/CaseName.h"
#include "switcher/QYSwitchApplicationsWindowController.h"
#include "switcher/QYSwitchGroupCollectionViewItem.h"
#include "switcher/QYSwitchGroupElementCollectionViewItem.h"
#include "switcher/QYSwitchGroupsWindowController.h"
#include "switcher/ShellTest.h"
#include "views/QYGroupThumbnailView.h"
#include "views/QYViewSupport.h"

namespace {

using qytest::ShellTest;

class SwitcherPanelsTest : public ShellTest {};

// The item values carry nothing; the tests rely on the count alone, which gives indexes 0 to 4 and
// a box 40 + 5 * 192 = 1000 wide.
class FiveTiles : public QYSwitcherWindowController {
public:
    FiveTiles() { setItems(std::vector<std::any>(5, std::any(0))); }
};

// Gives null when the tile at this index is of another class, so callers that dereference the
// result at once rely on a group tile being there.
QYSwitchGroupCollectionViewItem* groupTileAt(QYSwitchGroupsWindowController& c, int i) {
    return dynamic_cast<QYSwitchGroupCollectionViewItem*>(c.collectionView->item(i));
}

// The tile count, screen width and row height go in; the box width, box height and the width of
// both hints are expected out.
struct BoxCase {
    const char* name;
    int tiles;
    double screenWidth, rowHeight;
    double width, height, tips;
};

class SwitcherBoxTest : public ShellTest, public ::testing::WithParamInterface<BoxCase> {};

// The expected sizes follow one rule. The box wants 40 plus 192 per tile and may take the screen
// width less 40; the wanted width divided by that limit, rounded up, gives the rows, and the
// height is 60 plus the rows times the row height. Eight tiles on 1440 want 1576 against a limit
// of 1400, which is 1.13, so two rows and 60 + 2 * 210 = 480.
TEST_P(SwitcherBoxTest, IsSizedAndWrappedToItsTiles) {
    const BoxCase& c = GetParam();
    // The screen is set before the window is made, because the width limit comes from it.
    desktop().setScreens({platform::Screen{platform::Rect{0, 0, c.screenWidth, 900}, {0, 0, c.screenWidth, 875}}});
    QYSwitchGroupsWindow window;
    // The row height goes in before the count: the constraints are read right after setItemsCount,
    // with no later call to work them out again.
    window.rowHeight = c.rowHeight;
    window.setItemsCount(c.tiles);
    EXPECT_DOUBLE_EQ(window.containerViewWidthConstraint->constant(), c.width);
    EXPECT_DOUBLE_EQ(window.containerViewHeightConstraint->constant(), c.height);
    EXPECT_DOUBLE_EQ(window.leftTipWidthConstraint->constant(), c.tips);
    EXPECT_DOUBLE_EQ(window.rightTipWidthConstraint->constant(), c.tips);
    // The constraint is only a wish; this checks that the widget itself has already been laid out
    // to it.
    EXPECT_EQ(window.containerView->width(), int(c.width));
}

// One or two tiles leave no room for the hints, so both are 0 wide; from three tiles on they get
// 165. Seven tiles want 40 + 1344 = 1384, still under 1400, which makes them the last count to fit
// one row on this screen.
INSTANTIATE_TEST_SUITE_P(Tiles, SwitcherBoxTest,
                         ::testing::Values(BoxCase{"One", 1, 1440, 210, 232, 270, 0},
                                           BoxCase{"Two", 2, 1440, 210, 424, 270, 0},
                                           BoxCase{"ThreeWithHints", 3, 1440, 210, 616, 270, 165},
                                           BoxCase{"OneOnLowerRows", 1, 1440, 190, 232, 250, 0},
                                           BoxCase{"SevenInOneRow", 7, 1440, 210, 1384, 270, 165},
                                           BoxCase{"EightInTwoRows", 8, 1440, 210, 1400, 480, 165},
                                           // 2728 / 1344 = 2.03: three rows
                                           BoxCase{"FourteenInThreeRows", 14, 1384, 210, 1344, 690, 165}),
                         qytest::CaseName());

// The count is of stored groups; the panel shows one tile more, for creating a group.
struct GridCase {
    const char* name;
    int groups;
    int screenWidth, screenHeight;
};

class SwitcherGridTest : public ShellTest, public ::testing::WithParamInterface<GridCase> {};

// Every tile, the trailing one included, lies whole inside the box, and the
// box inside the screen: the last tile (the one 0 selects) can be seen.
TEST_P(SwitcherGridTest, EveryTileLiesInsideTheBoxAndTheBoxInsideTheScreen) {
    // The sizes are not fixed here, only the relations between tile, box and screen, so the grid
    // may choose its columns and shrink its tiles freely as long as these hold.
    const GridCase& c = GetParam();
    desktop().setScreens({platform::Screen{platform::Rect{0, 0, double(c.screenWidth), double(c.screenHeight)},
                                           {0, 0, double(c.screenWidth), double(c.screenHeight)}}});
    // The screen rectangle gives each group's single element a resolution text, so that the
    // overlap check below has a second text to compare with.
    for (int i = 0; i < c.groups; ++i)
        storedGroup("Group " + std::to_string(i + 1))->elements()[0]->setScreenRect(platform::Rect{0, 0, 1920, 1080});
    QYSwitchGroupsWindowController panel;
    panel.showWindow();
    // Layout requests may still be queued after the show; geometry is read only once they have
    // been handled.
    QApplication::processEvents();
    QYSwitchGroupsWindow* window = panel.switcherWindow();
    ASSERT_EQ(panel.collectionView->numberOfItems(), c.groups + 1);
    const QRect screen(0, 0, c.screenWidth, c.screenHeight);
    const QRect box = window->boxGeometry();
    EXPECT_TRUE(screen.contains(box)) << box.width() << "x" << box.height();
    // The container is measured in global coordinates to prove that the widget really sits where
    // boxGeometry() says, since the tiles are compared with that box.
    const QRect inBox(window->containerView->mapToGlobal(QPoint(0, 0)), window->containerView->size());
    EXPECT_EQ(inBox, box);
    const auto& grid = window->grid();
    EXPECT_GE(grid.columns * grid.rows, c.groups + 1);
    // This is the tile count divided by the columns, rounded up. With 10 tiles in 4 columns it
    // would be (10 + 3) / 4 = 3 rows.
    EXPECT_EQ(grid.rows, (c.groups + 1 + grid.columns - 1) / grid.columns) << "no empty row";
    // The bound is inclusive because the trailing tile sits at index c.groups.
    for (int i = 0; i <= c.groups; ++i) {
        QWidget* tile = panel.collectionView->item(i)->view();
        const QRect r(tile->mapToGlobal(QPoint(0, 0)), tile->size());
        EXPECT_TRUE(box.contains(r)) << "tile " << i << " at " << r.x() << "," << r.y() << " " << r.width() << "x"
                                     << r.height();
        EXPECT_TRUE(tile->isVisible()) << i;
        // Smaller tiles shrink their pictures, never over the texts.
        auto* item = dynamic_cast<QYSwitchGroupCollectionViewItem*>(panel.collectionView->item(i));
        ASSERT_TRUE(item);
        // A group tile shows thumbnails and the trailing tile an image, so both are tried and the
        // one not shown is skipped. isVisibleTo asks about the widget within its tile, whatever
        // the state of the window. The geometries are relative to the parent, so comparing them
        // needs the pictures and texts to be direct children of the tile.
        for (QWidget* picture : {static_cast<QWidget*>(item->thumbnailsView), static_cast<QWidget*>(item->imageView)}) {
            if (!picture || !picture->isVisibleTo(tile)) continue;
            for (QWidget* text : {static_cast<QWidget*>(item->textField), static_cast<QWidget*>(item->resolutionTextLabel)})
                if (text && text->isVisibleTo(tile) && !text->geometry().isEmpty()) {
                    EXPECT_FALSE(picture->geometry().intersects(text->geometry()))
                        << "tile " << i << ": a picture over " << text->objectName().toStdString();
                }
            EXPECT_TRUE(tile->rect().contains(picture->geometry())) << "tile " << i;
        }
    }
    // Pressing 0 selects the trailing tile, which is there to see.
    panel.handleSwitcherKeyDown(keyDown(platform::keys::zero));
    // Indexes start at 0, so the last of c.groups + 1 tiles has the index c.groups.
    EXPECT_EQ(panel.selectedIndex->item, c.groups);
}

INSTANTIATE_TEST_SUITE_P(Groups, SwitcherGridTest,
                         ::testing::Values(GridCase{"One", 1, 1920, 1080}, GridCase{"Nine", 9, 1920, 1080},
                                           GridCase{"Eighteen", 18, 1920, 1080}, GridCase{"Forty", 40, 1920, 1080},
                                           GridCase{"FortyOnASmallScreen", 40, 1024, 768}),
                         [](const ::testing::TestParamInfo<GridCase>& row) { return std::string(row.param.name); });

TEST_F(SwitcherPanelsTest, WithoutACompositingManagerTheWindowIsTheBoxShapedRound) {
    desktop().setScreens({platform::Screen{platform::Rect{0, 0, 1440, 900}, {0, 0, 1440, 875}}});
    // Both modes run on the same screen with a new panel each, and the mode is set before the
    // panel is made, so that nothing carries over from one pass to the next.
    for (bool compositing : {false, true}) {
        SCOPED_TRACE(compositing);
        ui().setCompositingManagerRunning(compositing);
        FiveTiles panel;
        panel.window();
        panel.reloadData();
        panel.showWindow();
        QYSwitchGroupsWindow* window = panel.switcherWindow();
        EXPECT_EQ(window->coversScreen(), compositing);
        EXPECT_EQ(window->testAttribute(Qt::WA_TranslucentBackground), compositing);
        // The shape is asked of the simulated UI by native window id, so this checks what was
        // handed to the platform rather than what the widget remembers.
        std::optional<std::vector<platform::Rect>> shape = ui().windowShape(uint64_t(window->winId()));
        if (compositing) {
            EXPECT_EQ(window->geometry(), QRect(0, 0, 1440, 900));
            EXPECT_FALSE(shape) << "a translucent window needs no shape";
            continue;
        }
        // Only the box: 5 tiles, 1000 x 270, centred.
        EXPECT_EQ(window->geometry(), QRect(220, 315, 1000, 270));
        ASSERT_TRUE(shape);
        // The shape arrives as a list of rectangles; joined into one region it can be asked about
        // single points, however the corners were sliced.
        QRegion region;
        for (const auto& r : *shape)
            region += QRect(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height));
        // The points are relative to the window: its first pixel and its last one, (999, 269), are
        // cut away, while the middle and a point 24 pixels along the top edge remain. The bounding
        // rectangle shows that rounding did not shrink the box.
        EXPECT_FALSE(region.contains(QPoint(0, 0))) << "the corners are cut round";
        EXPECT_FALSE(region.contains(QPoint(999, 269)));
        EXPECT_TRUE(region.contains(QPoint(500, 135)));
        EXPECT_TRUE(region.contains(QPoint(24, 1))) << "the edges stay";
        EXPECT_TRUE(region.boundingRect() == QRect(0, 0, 1000, 270));
    }
}

TEST_F(SwitcherPanelsTest, LongNamesEndInAnEllipsisAndHintsGetTheirRoom) {
    // 120 wide letters cannot fit a tile in any ordinary font, so the name has to be cut.
    const std::string longName(120, 'W');
    storedGroup(longName);
    storedGroup("Short");
    storedGroup("Third");
    // The shortcut is stored before the panel exists, because the hint text is built from it.
    // Three modifiers make that text long enough to test its room.
    QYShortcut(platform::keys::tab, QYKeys::controlMask | QYKeys::optionMask | QYKeys::shiftMask)
        .storeInUserDefaults(QYShortcutDefaultsKeys::switcherDefaultKey());
    QYSwitchGroupsWindowController panel;
    panel.showWindow();
    // text() keeps the full name while displayedText() gives what is painted, so the eliding label
    // class is needed to tell the two apart.
    auto* name = dynamic_cast<QYElidingLabel*>(groupTileAt(panel, 0)->textField);
    ASSERT_TRUE(name);
    EXPECT_EQ(name->text().toStdString(), longName) << "the tile keeps the whole name";
    const QString shown = name->displayedText();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf8("\u2026"))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("WWW"))) << "cut at the end only";
    // The ellipsis counts too: the cut text as a whole must fit the label.
    EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->contentsRect().width());
    auto* other = dynamic_cast<QYElidingLabel*>(groupTileAt(panel, 1)->textField);
    EXPECT_EQ(other->displayedText(), QStringLiteral("Short"));

    // Four tiles leave room for both hints, each as wide as its text.
    QYSwitchGroupsWindow* window = panel.switcherWindow();
    ASSERT_EQ(window->rightTipLabel->text(), QStringLiteral("Ctrl+Alt+Shift + Num to open by number"));
    // The hints are declared as plain labels, hence the cast. Equal displayed and full text means
    // that nothing was cut.
    for (QLabel* hint : {window->leftTipLabel, window->rightTipLabel}) {
        EXPECT_GE(hint->width(), hint->fontMetrics().horizontalAdvance(hint->text())) << hint->text().toStdString();
        EXPECT_EQ(static_cast<QYElidingLabel*>(hint)->displayedText(), hint->text());
    }
}

// An empty optional means that the value is not set at all, which differs from being set to some
// other word.
struct StyleCase {
    const char* name;
    std::optional<std::string> defaultsValue, platformStyle;
    bool light;
};

class SwitcherStyleTest : public ShellTest, public ::testing::WithParamInterface<StyleCase> {};

// The user's setting decides when there is one, and the desktop's style is asked only without it.
// "Light" therefore wins over a dark desktop, while "Other" gives the dark look, since a setting
// that is not "Light" counts as dark. With neither set the look is light.
TEST_P(SwitcherStyleTest, TheLookFollowsTheInterfaceStyle) {
    const StyleCase& c = GetParam();
    auto& defaults = platform::UserDefaults::standard();
    if (c.defaultsValue)
        defaults.set("AppleInterfaceStyle", platform::Value(*c.defaultsValue));
    else
        defaults.remove("AppleInterfaceStyle");
    ui().setInterfaceStyle(c.platformStyle);
    QYSwitchGroupsWindow window;
    // The look is read straight after this call, so both styles have to be in place before it.
    window.awakeFromNib();
    EXPECT_EQ(window.visualEffectView->material(),
              c.light ? QYVisualEffectView::Material::light : QYVisualEffectView::Material::dark);
    // The title is black or white at 60 percent opacity: 0.6 * 255 = 153.
    EXPECT_EQ(QYTextColor(window.titleLabel), c.light ? QColor(0, 0, 0, 153) : QColor(255, 255, 255, 153));
    window.hide();
}

INSTANTIATE_TEST_SUITE_P(Styles, SwitcherStyleTest,
                         ::testing::Values(StyleCase{"NeitherSet", std::nullopt, std::nullopt, true},
                                           StyleCase{"TheSettingBeforeTheDesktop", "Light", "Dark", true},
                                           StyleCase{"DarkSetting", "Dark", std::nullopt, false},
                                           StyleCase{"DarkDesktop", std::nullopt, "Dark", false},
                                           StyleCase{"AnotherSettingIsDark", "Other", std::nullopt, false}),
                         qytest::CaseName());

// A panel of five plain tiles.

TEST_F(SwitcherPanelsTest, ArrowsAndDigitsMoveTheSelection) {
    FiveTiles panel;
    panel.window();
    panel.reloadData();
    // The steps form one run, each starting from the selection the one before left. Arrows wrap:
    // left from 0 gives 4, right from 4 gives 0. Digits count from one, so three selects index 2,
    // and a digit past the end takes the last tile, as seven does here. Zero also selects the last
    // tile. Equal and minus are not selection keys and leave index 2 alone.
    struct Step {
        uint16_t key;
        std::optional<int> selected;
    } steps[] = {
        {platform::keys::leftArrow, 0},  {platform::keys::leftArrow, 4}, {platform::keys::rightArrow, 0},
        {platform::keys::seven, 4},      {platform::keys::one, 0},       {platform::keys::five, 4},
        {platform::keys::six, 4},        {platform::keys::three, 2},     {platform::keys::equal, 2},
        {platform::keys::minus, 2},      {platform::keys::zero, 4},      {platform::keys::rightArrow, 0},
        {platform::keys::two, 1},        {platform::keys::four, 3},
    };
    for (const Step& s : steps) {
        // The monitor handles the key but reports false, so the event is still passed on to
        // others.
        EXPECT_FALSE(QYKeyEventMonitors::shared().dispatch(ShellTest::keyDown(s.key))) << "the key goes on";
        SCOPED_TRACE(s.key);
        ASSERT_TRUE(panel.selectedIndex.has_value());
        EXPECT_EQ(panel.selectedIndex->item, *s.selected);
        // The controller's index and the view's own selection are kept separately and must agree
        // after every step, also when the key changed nothing.
        EXPECT_EQ(panel.collectionView->selectionIndexPaths(), std::set<QYIndexPath>{*panel.selectedIndex});
    }
    panel.deselectAll();
    // With no selection, right must not count from some remembered index: the last step left 3,
    // which would give 4.
    QYKeyEventMonitors::shared().dispatch(keyDown(platform::keys::rightArrow));
    EXPECT_EQ(panel.selectedIndex->item, 0) << "next from no selection is the first tile";
}

TEST_F(SwitcherPanelsTest, QtKeysReachThePanelAndTheCollectionViewIgnoresThem) {
    FiveTiles panel;
    panel.window();
    panel.reloadData();
    QKeyEvent five(QEvent::KeyPress, Qt::Key_5, Qt::AltModifier);
    // The event goes to the collection view, not to the panel: Qt hands an ignored key on to the
    // parent widget, and that is how the panel gets it. The Alt modifier does not stop the digit
    // from selecting.
    QApplication::sendEvent(panel.collectionView, &five);
    ASSERT_TRUE(panel.selectedIndex.has_value());
    EXPECT_EQ(panel.selectedIndex->item, 4);
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QApplication::sendEvent(panel.collectionView, &left);
    // From 4 to 3 shows a single move. If the view also acted on the key before passing it on, the
    // selection would have moved twice.
    EXPECT_EQ(panel.selectedIndex->item, 3) << "one press moves one tile";
    EXPECT_EQ(panel.collectionView->selectionIndexPaths(), (std::set<QYIndexPath>{QYIndexPath{0, 3}}));

    // The release event still carries Alt among its modifiers, yet the key is going up. The
    // conversion must take it out, leaving 0, or a release of the shortcut's modifier would look
    // as if it were still held.
    auto release = QYKeyEventMonitors::fromQt(QKeyEvent(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier));
    ASSERT_TRUE(release.has_value());
    EXPECT_EQ(release->type, platform::KeyEvent::Type::FlagsChanged);
    EXPECT_EQ(release->modifierFlags, 0u);
}

// The keyboard is taken before the panel shows: a grab taken once the
// manager has focused the panel would take the focus from it, closing it.
TEST_F(SwitcherPanelsTest, TheKeyboardIsTakenBeforeThePanelShows) {
    // An event filter sees the event before the window does, so the state is sampled at the moment
    // of the show. Only the first show counts, and returning false lets the window handle the
    // event as usual.
    struct AtShow : QObject {
        platform::sim::SimUI& ui;
        std::optional<bool> grabbed;
        explicit AtShow(platform::sim::SimUI& u) : ui(u) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show && !grabbed) grabbed = ui.isKeyboardGrabbed();
            return false;
        }
    } atShow(ui());
    // The panel is declared after the filter object and so destroyed before it, which keeps the
    // filter alive for as long as the window may send events.
    FiveTiles panel;
    QYSwitchGroupsWindow* window = panel.switcherWindow();
    ASSERT_TRUE(window);
    window->installEventFilter(&atShow);
    panel.showWindow();
    ASSERT_TRUE(atShow.grabbed.has_value()) << "the panel did not show";
    EXPECT_TRUE(*atShow.grabbed) << "the keyboard was taken only after the panel showed";
    window->removeEventFilter(&atShow);
    panel.close();
}

TEST_F(SwitcherPanelsTest, AClickOutsideTheBoxClosesThePanel) {
    // With a compositing manager the window covers the screen around the box.
    ui().setCompositingManagerRunning(true);
    FiveTiles panel;
    panel.showWindow();
    QYSwitchGroupsWindow* window = panel.switcherWindow();
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(ui().isKeyboardGrabbed()) << "the keyboard is grabbed while the panel shows";
    // The container's geometry is relative to the window, which is what the local position of a
    // mouse event needs.
    QPoint inside = window->containerView->geometry().center();
    QMouseEvent in(QEvent::MouseButtonPress, inside, window->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
    QApplication::sendEvent(window, &in);
    EXPECT_TRUE(window->isVisible());
    // The window starts at the screen's corner here and the box is centred, so this point is in
    // the window but outside the box. Closing must also give the keyboard back.
    QPoint outside(2, 2);
    QMouseEvent out(QEvent::MouseButtonPress, outside, window->mapToGlobal(outside), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(window, &out);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(ui().isKeyboardGrabbed());
}

QYSwitchGroupCollectionViewItem* groupTile(QYSwitchGroupsWindowController& c, int i) {
    return dynamic_cast<QYSwitchGroupCollectionViewItem*>(c.collectionView->item(i));
}

TEST_F(SwitcherPanelsTest, GroupsComeMostRecentFirstThenByOrderWithTheCreateTileLast) {
    auto a = storedGroup("A"), b = storedGroup("B"), c = storedGroup("C"), hidden = storedGroup("Hidden");
    // The orders are set by hand so that the first expectation rests on them alone, no group
    // having a date yet.
    for (auto [g, n] : {std::pair{a, 0}, {b, 1}, {c, 2}, {hidden, 3}}) g->setOrderNumber(n);
    hidden->setIsHidden(true);
    QYSwitchGroupsWindowController panel;
    panel.window();
    EXPECT_EQ(names(panel.groups), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(panel.switcherWindow()->titleLabel->text(), "Groups");

    c->setSelectedDate(platform::Date{100});
    b->setSelectedDate(platform::Date{200});
    // The post makes the panel read the store again. B has the later date, 200, and comes before C
    // with 100; A has no date and follows, while the hidden group stays out.
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupsDataRefreshed);
    EXPECT_EQ(names(panel.groups), (std::vector<std::string>{"B", "C", "A"}));
    ASSERT_EQ(panel.collectionView->numberOfItems(), 4);
    EXPECT_EQ(panel.switcherWindow()->itemsCount(), 4);
    EXPECT_EQ(groupTile(panel, 0)->textField->text(), "B");
    EXPECT_EQ(groupTile(panel, 0)->badgeNumber(), 1);
    // Three visible groups put the trailing tile at index 3. Its badge shows 0, matching the key
    // that selects it.
    auto* last = groupTile(panel, 3);
    EXPECT_EQ(last->textField->text(), "Create New Group");
    EXPECT_EQ(last->imageView->imageName(), "switcher_icon_new");
    EXPECT_EQ(last->badgeNumber(), 0);
    EXPECT_EQ(last->badgeTextLabel->text(), "0");

    // An index of -1 stands for the last tile. Asking for its group makes a new one instead of
    // returning null, so null is left to mean that nothing is selected.
    panel.selectItem(-1);
    QYGroupModelRef chosen = panel.selectedGroup();
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->elements().empty()) << "the trailing tile yields a new empty group";
    panel.selectItem(1);
    EXPECT_EQ(panel.selectedGroup(), c);
    panel.deselectAll();
    EXPECT_EQ(panel.selectedGroup(), nullptr);

    // The only group hidden: the trailing tile alone, a reused tile showing it.
    for (auto& g : {a, b, c}) g->setIsHidden(true);
    // Hiding posts nothing here, so the reload is asked for directly. The tile at index 0 showed B
    // before and must drop that group along with its thumbnails.
    panel.reloadData();
    ASSERT_EQ(panel.collectionView->numberOfItems(), 1);
    EXPECT_EQ(groupTile(panel, 0)->textField->text(), "Create New Group");
    EXPECT_EQ(groupTile(panel, 0)->thumbnailsView->group, nullptr);
    // One tile again: 40 + 192 = 232.
    EXPECT_DOUBLE_EQ(panel.switcherWindow()->containerViewWidthConstraint->constant(), 232);
}

TEST_F(SwitcherPanelsTest, OnlyTheFirstNineGroupTilesAreNumbered) {
    for (int i = 0; i < 12; ++i) storedGroup("G" + std::to_string(i))->setOrderNumber(i);
    QYSwitchGroupsWindowController panel;
    panel.window();
    ASSERT_EQ(panel.collectionView->numberOfItems(), 13);
    // Indexes 0 to 8 carry the numbers 1 to 9; 9, 10 and 11 have no digit key and get -1, which
    // folds the badge to no width.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(groupTile(panel, i)->badgeNumber(), i < 9 ? i + 1 : -1) << i;
    EXPECT_DOUBLE_EQ(groupTile(panel, 10)->badgeWidthConstraint->constant(), 0.0);
    EXPECT_DOUBLE_EQ(groupTile(panel, 8)->badgeWidthConstraint->constant(), 22.0);
    QYKeyEventMonitors::shared().dispatch(keyDown(platform::keys::nine));
    // The names count from 0, so key nine, index 8, is "G8". Zero jumps to index 12, past the
    // groups without a number.
    EXPECT_EQ(panel.selectedGroup()->name(), "G8");
    QYKeyEventMonitors::shared().dispatch(keyDown(platform::keys::zero));
    EXPECT_EQ(panel.selectedIndex->item, 12);
}

TEST_F(SwitcherPanelsTest, AClickAnnouncesTheChoiceAndShowingAnnouncesThePanel) {
    storedGroup("A");
    QYSwitchGroupsWindowController panel;
    // The counters start before the show, so its announcement is seen. The names are written out
    // because they are what other observers listen for.
    qytest::PostCounter selected("QYSwitchGroupsWindowController:groupSelected");
    qytest::PostCounter appearing("QYSwitchGroupsWindowController:switcherWillAppear");
    // The modifier value here reads as "Alt" in both hints, so they follow the stored shortcut and
    // not a fixed text.
    QYShortcut(48, 0x80000).storeInUserDefaults(QYShortcutDefaultsKeys::switcherDefaultKey());
    panel.showWindow();
    EXPECT_EQ(appearing.count, 1);
    EXPECT_EQ(panel.switcherWindow()->leftTipLabel->text(), QStringLiteral("Alt + Esc to cancel"));
    EXPECT_EQ(panel.switcherWindow()->rightTipLabel->text(), QStringLiteral("Alt + Num to open by number"));
    QYKeyEventMonitors::shared().dispatch(keyDown(platform::keys::rightArrow));
    EXPECT_EQ(selected.count, 0) << "keyboard selection announces nothing";
    // A click is a final choice and is announced once; an arrow only moves the selection, which is
    // why the count was still 0 above.
    panel.collectionView->clickItem(0);
    EXPECT_EQ(selected.count, 1);
    EXPECT_EQ(panel.selectedIndex->item, 0);
    panel.close();
}

TEST_F(SwitcherPanelsTest, AGroupTileShowsItsScreensAndFollowsItsName) {
    QYGroupModelRef g = storedGroup("Work", {"Editor", "Viewer"});
    auto elements = g->elements();
    // The fractions are dropped, not rounded, which would give 1441 x 901. The second element's
    // own 1440 x 900 then adds no second line, and its document brings in the other size.
    elements[0]->setScreenRect(platform::Rect{0, 0, 1440.6, 900.9});
    elements[1]->setScreenRect(platform::Rect{0, 0, 1440, 900});
    auto document = QYApplicationDocumentModel::withPath("/tmp/a.txt");
    document->setScreenRect(platform::Rect{1440, 0, 1920, 1080});
    elements[1]->setDocuments({document});
    QYGroupModelRef other = storedGroup("Other");

    // The tile stands alone, without a panel, so no number is given to it and its badge has no
    // width.
    QYSwitchGroupCollectionViewItem tile;
    tile.setRepresentedObject(g);
    QStringList lines = tile.resolutionTextLabel->text().split('\n');
    // The order of the lines is not part of the check, so they are sorted first.
    lines.sort();
    EXPECT_EQ(lines, (QStringList{"1440 x 900", "1920 x 1080"}));
    EXPECT_EQ(tile.thumbnailsView->group, g);
    EXPECT_DOUBLE_EQ(tile.badgeWidthConstraint->constant(), 0.0);
    // Half of the 22 that a numbered badge is wide, which makes it round.
    EXPECT_DOUBLE_EQ(tile.badgeView->cornerRadius(), 11.0);

    auto& center = platform::NotificationCenter::defaultCenter();
    g->setName("Work 2");
    // Renaming alone is not relied on: the tile takes the new name when the update is posted for
    // its group.
    center.post(QYDataManager::Notifications::groupUpdated, g);
    EXPECT_EQ(tile.textField->text(), "Work 2");
    other->setName("Elsewhere");
    // Giving the tile another group must also end its watch on the first; otherwise the next post
    // would write "Work 3" over this name.
    tile.setRepresentedObject(other);
    g->setName("Work 3");
    center.post(QYDataManager::Notifications::groupUpdated, g);
    EXPECT_EQ(tile.textField->text(), "Elsewhere") << "the first group's renames no longer reach the tile";

    tile.setSelected(true);
    auto* root = dynamic_cast<QYSwitchGroupCollectionItemRootView*>(tile.view());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->selectionView->backgroundColor(), QColor(18, 120, 225));
    tile.setSelected(false);
    EXPECT_EQ(root->selectionView->backgroundColor().alpha(), 0);
}

// A tile named after a document shows the last part of the path, "b1" for "/d/b1".
QYApplicationDocumentModelRef documentNamed(const std::string& path, bool fullScreen = false) {
    auto d = QYApplicationDocumentModel::withPath(path);
    d->setIsFullscreen(fullScreen);
    return d;
}

// A tile of another class yields "?" instead of a crash, so it turns up as a difference in the
// compared lists.
std::vector<std::string> tileNames(QYSwitchApplicationsWindowController& panel) {
    std::vector<std::string> out;
    for (int i = 0; i < panel.collectionView->numberOfItems(); ++i) {
        auto* tile = dynamic_cast<QYSwitchGroupElementCollectionViewItem*>(panel.collectionView->item(i));
        out.push_back(tile ? tile->textField->text().toStdString() : "?");
    }
    return out;
}

TEST_F(SwitcherPanelsTest, ApplicationTilesPerDocumentMostRecentFirst) {
    QYSwitchApplicationsWindowController panel;
    panel.window();
    // The panel can be built before a group has been shown; it then has an empty list rather than
    // a failure.
    EXPECT_TRUE(panel.elements.empty()) << "no group shown yet";

    auto g = std::make_shared<QYGroupModel>();
    g->setName("Desk");
    auto a = std::make_shared<QYGroupElementModel>(), b = std::make_shared<QYGroupElementModel>(),
         c = std::make_shared<QYGroupElementModel>();
    a->setApplication(application("Alpha"));
    b->setApplication(application("Beta"));
    b->setDocuments({documentNamed("/d/b1", true), documentNamed("/d/b2"), documentNamed("/d/b3")});
    c->setApplication(application("Gamma"));
    c->setDocuments({documentNamed("/d/c1")});
    g->setElements({a, b, c});
    // Showing a group is queued work, so the queue is drained before the panel opens; the panel
    // takes the group the manager shows at that time.
    QYApplicationsManager::shared().showGroup(g);
    ASSERT_TRUE(drain());

    // The application panel announces itself under the groups controller's name, so one observer
    // hears both panels.
    qytest::PostCounter appearing("QYSwitchGroupsWindowController:switcherWillAppear");
    QYShortcut(48, 0x40000).storeInUserDefaults(QYShortcutDefaultsKeys::applicationSwitcherDefaultKey());
    panel.showWindow();
    EXPECT_EQ(appearing.count, 1);
    EXPECT_EQ(panel.switcherWindow()->titleLabel->text(), "Desk");
    EXPECT_EQ(panel.switcherWindow()->rightTipLabel->text(), QStringLiteral("Ctrl +  Num to open by number"));
    std::vector<std::string> shown = tileNames(panel);
    // Alpha has no documents and gives one tile with the application's name, Beta gives three,
    // Gamma one: 1 + 3 + 1 = 5.
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown.front(), "Alpha");
    EXPECT_EQ(shown.back(), "c1") << "an element with one document keeps one tile, named by it";
    // Only the set of Beta's documents is checked between the two ends, not their order, hence the
    // sort.
    std::vector<std::string> middle(shown.begin() + 1, shown.end() - 1);
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle, (std::vector<std::string>{"b1", "b2", "b3"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(dynamic_cast<QYSwitchGroupElementCollectionViewItem*>(panel.collectionView->item(i))->badgeNumber(),
                  i + 1);

    // Choosing Gamma stamps it; the next show of the same group lists it first.
    panel.selectItem(4);
    // Tile 4 leads back to its element: tiles are per document, but the choice and its date belong
    // to the element.
    ASSERT_EQ(panel.selectedElement(), c);
    c->setSelectedDate(platform::Date::now());
    panel.close();
    panel.showWindow();
    shown = tileNames(panel);
    EXPECT_EQ(shown.front(), "c1");
    EXPECT_EQ(shown[1], "Alpha");

    // A rename of the shown group rebuilds the list, dates cleared.
    g->setName("Desk 2");
    // A reopening kept the date, but an update of the group does not: the list is rebuilt in
    // element order, so Alpha leads again and Gamma's date is gone.
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupUpdated, g);
    EXPECT_EQ(panel.switcherWindow()->titleLabel->text(), "Desk 2");
    EXPECT_EQ(tileNames(panel).front(), "Alpha");
    EXPECT_FALSE(c->selectedDate().has_value());
    panel.close();
}

TEST_F(SwitcherPanelsTest, AnotherGroupShownRebuildsTheApplicationList) {
    // Builds the group directly, outside the shared store, since the panel gets it from the
    // manager.
    auto makeGroup = [](const std::string& name, const std::vector<std::string>& applications) {
        auto g = std::make_shared<QYGroupModel>();
        g->setName(name);
        QYGroupElementModelList list;
        for (const auto& a : applications) {
            auto e = std::make_shared<QYGroupElementModel>();
            e->setApplication(application(a));
            list.push_back(e);
        }
        g->setElements(list);
        return g;
    };
    auto first = makeGroup("First", {"Alpha"}), second = makeGroup("Second", {"Xeno", "Yak"});
    QYSwitchApplicationsWindowController panel;
    panel.window();
    QYApplicationsManager::shared().showGroup(first);
    ASSERT_TRUE(drain());
    panel.showWindow();
    EXPECT_EQ(tileNames(panel), (std::vector<std::string>{"Alpha"}));
    panel.close();

    // Without the clearing this date would put Yak first, so the order Xeno, Yak shows that
    // switching to another group starts afresh.
    second->elements()[1]->setSelectedDate(platform::Date{500});
    QYApplicationsManager::shared().showGroup(second);
    ASSERT_TRUE(drain());
    panel.showWindow();
    EXPECT_EQ(panel.group(), second);
    EXPECT_EQ(panel.switcherWindow()->titleLabel->text(), "Second");
    EXPECT_EQ(tileNames(panel), (std::vector<std::string>{"Xeno", "Yak"})) << "element order, dates cleared";
    for (const auto& e : second->elements()) EXPECT_FALSE(e->selectedDate().has_value());

    // The first group's renames no longer reach the panel: a rebuild would clear this date.
    second->elements()[1]->setSelectedDate(platform::Date{600});
    first->setName("First 2");
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupUpdated, first);
    EXPECT_TRUE(second->elements()[1]->selectedDate().has_value());
    EXPECT_EQ(panel.switcherWindow()->titleLabel->text(), "Second");
    panel.close();
}

}  // namespace
