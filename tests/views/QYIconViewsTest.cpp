// The group thumbnail grid, the icon strips, the group row cell and the
// small custom views.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWheelEvent>
#include <QScrollBar>

#include "store/QYDataManager.h"
#include "support/CaseName.h"
#include "views/QYCustomViews.h"
#include "views/QYGroupThumbnailView.h"
#include "views/QYImageHorizontalCollectionView.h"
#include "views/QYPreferencesGroupsCellView.h"
#include "views/ViewsTest.h"

namespace {

// Builds groups and icons in memory, hands them to the views and reads back frames, tooltips,
// colours and rendered pixels. The helpers stack up: anIcon makes one image, icons repeats it for
// views that take plain images, and groupOf wraps it in applications and elements for views that
// read a group. Where a view reads a group, the test sets the group field first and then calls
// reloadImages, updateUI or followGroupUpdates before it looks at the result. Size matters in the
// same way: the layout tests fix the view's size before they set images, and show the view where a
// later resize has to take effect.
platform::ImageRef anIcon() {
    auto image = std::make_shared<platform::Image>();
    image->width = image->height = 2;
    // A 2 x 2 image needs 4 pixel values; the count has to follow width and height if they change.
    image->pixels.assign(4, 0xff00ff00);
    return image;
}

std::vector<platform::ImageRef> icons(int n) {
    std::vector<platform::ImageRef> list;
    for (int i = 0; i < n; ++i) list.push_back(anIcon());
    return list;
}

// A group of applications named A0, A1, ...; those listed in `withoutIcon` have none.
QYGroupModelRef groupOf(int n, std::vector<int> withoutIcon = {}) {
    // An application without an icon still gets its element, so the group has n elements while the
    // views are expected to show fewer. groupOf(3, {1}) holds A0, A1 and A2, and a strip shows A0
    // and A2.
    auto group = std::make_shared<QYGroupModel>();
    QYGroupElementModelList elements;
    for (int i = 0; i < n; ++i) {
        const bool noIcon = std::find(withoutIcon.begin(), withoutIcon.end(), i) != withoutIcon.end();
        auto application = std::make_shared<QYApplicationModel>("A" + std::to_string(i), "", noIcon ? nullptr : anIcon(),
                                                                 std::nullopt, nullptr, "org.a" + std::to_string(i));
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(application);
        elements.push_back(element);
    }
    group->setElements(elements);
    return group;
}

std::vector<QString> toolTips(const std::vector<QYImageView*>& views) {
    std::vector<QString> tips;
    for (auto* view : views) tips.push_back(view->toolTip());
    return tips;
}

}  // namespace

class IconViewsTest : public qytest::ViewsTest {};

namespace {

// The frames are compared as a list, so their order counts as well: the first image comes first,
// and with the origin at the bottom left the first row is the lowest one.
struct GridCase {
    const char* name;
    int icons, width, height;
    std::vector<QRectF> frames;  // origin at the bottom left
};

class IconViewsGridTest : public IconViewsTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(IconViewsGridTest, ThumbnailGridFrames) {
    const GridCase& c = GetParam();
    QYGroupThumbnailView view;
    // The view is not shown here, so no resize event arrives to lay it out again. The size has to
    // be in place before setImages.
    view.resize(c.width, c.height);
    view.setImages(icons(c.icons));
    EXPECT_EQ(view.iconFrames(), c.frames);
}

// In a 100 wide view the icons are 28 wide and 33 apart. Three of them take 3 * 28 + 2 * 5 = 94,
// which leaves a margin of 3; two take 61, and half of the remaining 39 is cut to 19. Four icons
// make two rows of 2, while five put 3 in the lower row and 2 in the upper. A single icon in a 200
// wide view is 64 wide and starts at (200 - 64) / 2 = 68.
INSTANTIATE_TEST_SUITE_P(
    Icons, IconViewsGridTest,
    ::testing::Values(
        GridCase{"Five",
                 5, 100, 100,
                 {{3, 17, 28, 28}, {36, 17, 28, 28}, {69, 17, 28, 28}, {19, 50, 28, 28}, {52, 50, 28, 28}}},
        GridCase{"Four", 4, 100, 100, {{19, 17, 28, 28}, {52, 17, 28, 28}, {19, 50, 28, 28}, {52, 50, 28, 28}}},
        GridCase{"OneInAWideView", 1, 200, 100, {{68, 15, 64, 64}}},
        // Rows of 3, 3 and a single centred icon on top.
        GridCase{"Seven",
                 7, 100, 100,
                 {{3, 0, 28, 28}, {36, 0, 28, 28}, {69, 0, 28, 28}, {3, 33, 28, 28}, {36, 33, 28, 28},
                  {69, 33, 28, 28}, {36, 66, 28, 28}}}),
    qytest::CaseName());

}  // namespace

TEST_F(IconViewsTest, ThumbnailShowsAtMostNineAndRelayoutsOnResize) {
    QYGroupThumbnailView view;
    view.resize(100, 100);
    view.show();  // resize events reach shown views
    view.group = groupOf(12, {1});
    view.reloadImages();
    // Both lists are optional and are dereferenced below, so the test stops here if either is
    // unset.
    ASSERT_TRUE(view.images() && view.hints());
    // Of 12 applications, the one without an icon drops out of the images and the hints alike,
    // which keeps the two lists in step. The limit of nine applies to the image views, not to
    // these lists.
    EXPECT_EQ(view.images()->size(), 11u);
    EXPECT_EQ(view.hints()->size(), 11u);
    const auto views = view.iconViews();
    ASSERT_EQ(views.size(), 9u);
    EXPECT_EQ(views[0]->toolTip(), "A0");
    EXPECT_EQ(views[1]->toolTip(), "A2");  // A1 has no icon
    EXPECT_EQ(views[0]->imageScaling(), QYImageView::Scaling::proportionallyUpOrDown);

    view.resize(400, 400);
    EXPECT_EQ(view.iconViews(), views);  // re-placed, not rebuilt
    // Three columns in 400 would leave room for about 133 each, yet the icons stop at 64.
    EXPECT_EQ(view.iconFrames()[0].width(), 64);

    view.group = nullptr;
    view.reloadImages();
    EXPECT_TRUE(view.iconViews().empty());
    EXPECT_FALSE(view.images().has_value());
    // Clearing the group drops the images but leaves the hints of the earlier group in place, so
    // the two lists can differ in length from here on.
    EXPECT_EQ(view.hints()->size(), 11u);

    // One hint for three images: the views past the end of the hints get an empty tooltip.
    view.setHints(std::vector<std::string>{"only"});
    view.setImages(icons(3));
    EXPECT_EQ(toolTips(view.iconViews()), (std::vector<QString>{"only", "", ""}));
}

TEST_F(IconViewsTest, StripPlacesSquaresAndHidesWhatDoesNotFit) {
    QYImageHorizontalCollectionView strip;
    strip.resize(100, 20);
    strip.show();
    strip.setImages(icons(6));
    std::vector<double> xs;
    std::vector<bool> hidden;
    for (auto* v : strip.iconViews()) hidden.push_back(v->isHidden());
    for (const auto& frame : strip.iconFrames()) {
        xs.push_back(frame.x());
        EXPECT_EQ(frame.size(), QSizeF(20, 20));
        EXPECT_EQ(frame.y(), 0);
    }
    // Each square is as high as the strip, 20, with a gap of 4, so they start 24 apart. The fourth
    // ends at 72 + 20 = 92 and fits in 100; the fifth would end at 116 and is hidden whole, though
    // it begins inside. Hidden icons still have their frames.
    EXPECT_EQ(xs, (std::vector<double>{0, 24, 48, 72, 96, 120}));
    EXPECT_EQ(hidden, (std::vector<bool>{false, false, false, false, true, true}));

    strip.resize(140, 20);  // the sixth fits exactly: 120 + 20 = 140
    for (auto* v : strip.iconViews()) EXPECT_FALSE(v->isHidden());

    strip.contentMode = QYImageHorizontalCollectionView::ContentMode::center;
    // Three icons take 3 * 20 + 2 * 4 = 68 of the 100, and half of the remaining 32 is 16. Five
    // take 116, where centring would give a negative start.
    strip.resize(100, 20);
    strip.setImages(icons(3));
    EXPECT_EQ(strip.iconFrames()[0].x(), 16);
    strip.setImages(icons(5));  // wider than the strip: starts at 0
    EXPECT_EQ(strip.iconFrames()[0].x(), 0);
}

TEST_F(IconViewsTest, GroupStripTakesIconsAndNamesFromTheGroup) {
    QYGroupIconsCollectionView strip;
    strip.resize(300, 20);
    strip.group = groupOf(3, {1});
    strip.reloadImages();
    EXPECT_EQ(toolTips(strip.iconViews()), (std::vector<QString>{"A0", "A2"}));

    // A group whose applications all lack icons gives lists that are set but empty. That differs
    // from no group at all, below, where the images are unset.
    strip.group = groupOf(2, {0, 1});
    strip.reloadImages();
    EXPECT_TRUE(strip.iconViews().empty());
    EXPECT_TRUE(strip.images()->empty());
    EXPECT_TRUE(strip.hints()->empty());

    strip.group = nullptr;
    strip.reloadImages();
    EXPECT_FALSE(strip.images().has_value());
    EXPECT_TRUE(strip.hints().has_value());
}

TEST_F(IconViewsTest, GroupCellShowsHiddenGroupsFadedWithTheShowButton) {
    // The log has to exist before the first action, because it is what shows that the action
    // without a group posts nothing.
    qytest::NotificationLog refreshed(QYDataManager::Notifications::groupsDataRefreshed);
    QYPreferencesGroupsCellView cell;
    cell.showButtonAction();  // no group: nothing
    EXPECT_TRUE(refreshed.posted.empty());

    auto group = groupOf(2);
    group->setName("Work");
    group->setIsHidden(true);
    cell.group = group;
    cell.updateUI();
    EXPECT_EQ(cell.textField->text(), "Work");
    EXPECT_DOUBLE_EQ(QYAlphaValue(cell.contentView), 0.45);
    EXPECT_FALSE(cell.showGroupButton->isHidden());
    EXPECT_EQ(cell.iconsCollectionView->iconViews().size(), 2u);

    // A long name fits the row, cut at the end with "…", and its tooltip
    // holds it whole; the Show button keeps its room.
    const std::string longName = "A group with a name far longer than any row of the list can hold at all";
    group->setName(longName);
    cell.updateUI();
    cell.resize(240, 48);
    cell.show();
    // Lets Qt lay out the shown cell, since the cut text and the positions below depend on the
    // final widths.
    QApplication::processEvents();
    auto* name = dynamic_cast<QYElidingLabel*>(cell.textField.data());
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->displayedText().endsWith(QStringLiteral("\u2026"))) << name->displayedText().toStdString();
    // Both points are mapped into the cell's coordinates, so the comparison holds whatever parents
    // the two widgets have. The right end of the name may touch the button but not pass it.
    EXPECT_LE(name->mapTo(&cell, QPoint(name->width(), 0)).x(), cell.showGroupButton->mapTo(&cell, QPoint(0, 0)).x());
    EXPECT_EQ(name->toolTip().toStdString(), longName);
    cell.hide();

    // One click does three things: it unhides the group, posts a single refresh and redraws the
    // cell, as the test does not call updateUI afterwards.
    cell.showGroupButton->click();
    EXPECT_FALSE(group->isHidden());
    EXPECT_EQ(refreshed.posted.size(), 1u);
    EXPECT_DOUBLE_EQ(QYAlphaValue(cell.contentView), 1.0);
    EXPECT_TRUE(cell.showGroupButton->isHidden());
}

TEST_F(IconViewsTest, GroupCellSelectionLookAndNameUpdatesOfItsOwnGroup) {
    QYPreferencesGroupsCellView cell;
    // One cell serves both groups, so the second round also covers moving from one followed group
    // to another. The star's image depends on the background style and is the same for a favourite
    // and for any other group.
    for (bool favourite : {false, true}) {
        auto group = groupOf(1);
        group->setIsFavorite(favourite);
        cell.group = group;
        cell.followGroupUpdates();
        cell.setBackgroundStyle(QYBackgroundStyle::dark);
        EXPECT_EQ(cell.starImageView->imageName(), "sidebar_icon_fav_active");
        EXPECT_EQ(QYTextColor(cell.textField), QColor(Qt::white));
        cell.setBackgroundStyle(QYBackgroundStyle::light);
        EXPECT_EQ(cell.starImageView->imageName(), "sidebar_icon_fav");
        EXPECT_EQ(QYTextColor(cell.textField), QColor::fromRgbF(0, 0, 0, 0.75));
    }

    auto mine = groupOf(1);
    auto other = groupOf(1);
    mine->setName("Mine");
    cell.group = mine;
    // The cell has to show "Mine" by the time this returns, because the group is renamed right
    // after it.
    cell.followGroupUpdates();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Renaming alone does not reach the cell. With the new name already in the model, a cell that
    // refreshed on the other group's notification would show "Renamed" too early.
    mine->setName("Renamed");
    other->setName("Other");
    center.post(QYDataManager::Notifications::groupUpdated, other);
    EXPECT_EQ(cell.textField->text(), "Mine");
    center.post(QYDataManager::Notifications::groupUpdated, mine);
    EXPECT_EQ(cell.textField->text(), "Renamed");
}

TEST_F(IconViewsTest, ScrollViewDropsWheelEventsWhileDisabled) {
    QWidget outer;
    auto* scroll = new QYScrollView(&outer);
    scroll->resize(100, 100);
    auto* content = new QWidget();
    content->setMinimumSize(100, 1000);
    scroll->setWidget(content);
    outer.resize(100, 100);
    outer.show();
    // The scroll bar has no range until the layout has run. Without one its value would stay 0 in
    // either state and the test would show nothing.
    QApplication::processEvents();

    auto wheel = [&] {
        // An angle delta of -120 is one notch of a common wheel, turned towards the user, which
        // scrolls down.
        QWheelEvent event(QPointF(50, 50), scroll->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(scroll->viewport(), &event);
        return event.isAccepted();
    };
    scroll->isScrollEnabled = false;
    EXPECT_TRUE(wheel());  // taken, so no enclosing view sees it
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    scroll->isScrollEnabled = true;
    wheel();
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(IconViewsTest, ColoredViewReplacesWhatLiesBelowAndCustomButtonColoursItsTitleOnce) {
    QYColoredView view;
    view.resize(20, 20);
    QImage blank(20, 20, QImage::Format_ARGB32);
    blank.fill(Qt::red);
    QImage plain = blank;
    // Empty render flags leave out the window background and the children, so only what the view
    // itself paints can change the red.
    view.render(&plain, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(plain.pixelColor(10, 10), QColor(Qt::red));  // no colour: draws nothing
    view.color = QColor(0, 0, 255, 128);
    // In an opaque window there is no alpha to keep: the colour is blended
    // over what lies below, never copied into a black square.
    EXPECT_FALSE(view.copiesColor());
    QImage blended = blank;
    view.render(&blended, QPoint(), QRegion(), QWidget::RenderFlags());
    // Alpha 128 of 255 blue over opaque red keeps 255 - 128 = 127 of the red and adds 128 of blue.
    // The margin of 2 allows for rounding.
    EXPECT_EQ(blended.pixelColor(10, 10).alpha(), 255);
    EXPECT_NEAR(blended.pixelColor(10, 10).red(), 127, 2);
    EXPECT_NEAR(blended.pixelColor(10, 10).blue(), 128, 2);
    // In a window drawn with transparency the colour replaces it, alpha included.
    view.setAttribute(Qt::WA_TranslucentBackground);
    EXPECT_TRUE(view.copiesColor());
    QImage filled = blank;
    view.render(&filled, QPoint(), QRegion(), QWidget::RenderFlags());
    EXPECT_EQ(filled.pixelColor(10, 10).alpha(), 128);  // copied, not blended over red
    EXPECT_EQ(filled.pixelColor(10, 10).red(), 0);
    // Rounded corners leave the corner itself as it was.
    view.cornerRadius = 8.0;
    QImage rounded = blank;
    view.render(&rounded, QPoint(), QRegion(), QWidget::RenderFlags());
    // With a radius of 8 the pixel at (0, 0) lies outside the arc, while (10, 10) is well inside.
    EXPECT_EQ(rounded.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(rounded.pixelColor(10, 10).alpha(), 128);

    QYCustomButton button;
    button.setText("Next");
    const QColor standard = button.palette().color(QPalette::ButtonText);
    // awakeFromNib is what applies textColor to the palette. Without a colour it leaves the
    // standard one, and a colour set later has no effect until it is called again.
    button.awakeFromNib();
    EXPECT_FALSE(button.hasAttributedTitle());
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), standard);
    button.textColor = QColor(Qt::blue);
    button.awakeFromNib();
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::blue));
    EXPECT_EQ(button.text(), "Next");
    button.textColor = QColor(Qt::green);  // only stored
    EXPECT_EQ(button.palette().color(QPalette::ButtonText), QColor(Qt::blue));
}
