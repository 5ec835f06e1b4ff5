// What a user sees of popups and selections: a popup beside its anchor stays
// inside the screen whichever screen edge the anchor sits at, a popover
// takes its content's size and stays above other windows, and the name of a
// selected row reads on the selection behind it.

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <cmath>

#include "editor/QYPopover.h"
#include "model/QYGroupModel.h"
#include "views/QYPreferencesGroupsCellView.h"
#include "views/ViewsTest.h"

namespace {

class PopupAndSelectionTest : public qytest::ViewsTest {};

struct PlacementCase {
    const char* name;
    QRect anchor;
    QYPopupEdge edge;
    // Where the popup must end up, relative to the anchor.
    enum Side { right, left, below, above } side;
};

class PopupPlacement : public qytest::ViewsTest, public ::testing::WithParamInterface<PlacementCase> {};

const QRect kScreen(0, 0, 1920, 1080);
const QSize kPopup(340, 380);

TEST_P(PopupPlacement, InsideTheScreenOnTheSideThatHasRoom) {
    const PlacementCase& c = GetParam();
    QRect at = QYPlacePopup(kPopup, c.anchor, c.edge, kScreen);
    EXPECT_EQ(at.size(), kPopup);
    EXPECT_TRUE(kScreen.contains(at)) << at.x() << "," << at.y();
    switch (c.side) {
        case PlacementCase::right: EXPECT_GT(at.left(), c.anchor.right()); break;
        case PlacementCase::left: EXPECT_LT(at.right(), c.anchor.left()); break;
        case PlacementCase::below: EXPECT_GT(at.top(), c.anchor.bottom()); break;
        case PlacementCase::above: EXPECT_LT(at.bottom(), c.anchor.top()); break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Anchors, PopupPlacement,
    ::testing::Values(
        PlacementCase{"MiddleToTheRight", QRect(800, 500, 300, 40), QYPopupEdge::maxX, PlacementCase::right},
        // A row near the right edge (seen at x = 1889 of 1920): flipped to its left.
        PlacementCase{"RightEdgeFlipsLeft", QRect(1500, 500, 380, 40), QYPopupEdge::maxX, PlacementCase::left},
        PlacementCase{"LeftEdgeFlipsRight", QRect(0, 500, 300, 40), QYPopupEdge::minX, PlacementCase::right},
        // A row near the top (seen at y = -31): moved down into the screen.
        PlacementCase{"TopEdgeStaysInside", QRect(800, 0, 300, 40), QYPopupEdge::maxX, PlacementCase::right},
        PlacementCase{"BottomEdgeStaysInside", QRect(800, 1040, 300, 40), QYPopupEdge::maxX, PlacementCase::right},
        // A tray item at the top: the tooltip goes below it; at the bottom, above.
        PlacementCase{"TrayAtTheTop", QRect(1880, 0, 24, 24), QYPopupEdge::maxY, PlacementCase::below},
        PlacementCase{"TrayAtTheBottom", QRect(1880, 1056, 24, 24), QYPopupEdge::maxY, PlacementCase::above}),
    [](const ::testing::TestParamInfo<PlacementCase>& row) { return std::string(row.param.name); });

TEST_F(PopupAndSelectionTest, APopoverTakesItsContentsSizeAndStaysAboveOtherWindows) {
    QWidget anchor;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    anchor.setGeometry(screen.right() - 200, screen.top() + 5, 200, 40);
    anchor.show();
    QWidget content;
    auto* hint = new QLabel(QStringLiteral("Click the Add File button to add a file that will be opened with the "
                                           "current application."),
                            &content);
    hint->setWordWrap(true);
    content.resize(320, 360);
    QYPopover popover;
    popover.setContentViewController(&content);
    popover.showRelativeTo(anchor.rect(), &anchor, QYPopover::Edge::maxX);
    EXPECT_GE(popover.width(), 320);
    EXPECT_GE(popover.height(), 360);
    EXPECT_GE(content.width(), 320) << "the content keeps its own size";
    EXPECT_TRUE(screen.contains(popover.geometry()));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    popover.closePopover();
}

// WCAG's relative luminance and contrast ratio.
double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(PopupAndSelectionTest, TheSelectedGroupsNameReadsOnWhatIsPaintedBehindIt) {
    QYPreferencesGroupsCellView cell;
    cell.group = std::make_shared<QYGroupModel>();
    cell.group->setName("Writing");
    cell.updateUI();
    cell.resize(240, 48);
    for (auto style : {QYBackgroundStyle::light, QYBackgroundStyle::dark}) {
        cell.setBackgroundStyle(style);
        QImage picture(cell.size(), QImage::Format_ARGB32);
        picture.fill(Qt::white);  // the table's own background
        cell.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        // Behind the name: the pixel at the cell's left edge, level with it.
        const QColor behind = picture.pixelColor(1, cell.textField->geometry().center().y() +
                                                        cell.textField->parentWidget()->y());
        const QColor text = QYTextColor(cell.textField);
        EXPECT_GE(contrast(text, behind), 4.5) << int(style) << " text " << text.name().toStdString() << " on "
                                               << behind.name().toStdString();
        // And the darkest pixel drawn inside the name field is the text's own.
        const QRect field(cell.textField->mapTo(&cell, QPoint(0, 0)), cell.textField->size());
        double best = 1;
        for (int y = field.top(); y <= field.bottom(); ++y)
            for (int x = field.left(); x <= field.right(); ++x) best = std::max(best, contrast(picture.pixelColor(x, y), behind));
        EXPECT_GE(best, 4.5) << "the name is drawn, in a readable colour";
    }
}

}  // namespace
