#pragma once
// The window of both switcher panels, above ordinary windows: one box (the
// container view) in the middle of the main screen with a blurred
// background, a title, two hint labels and the collection view of tiles.
// Where a compositing manager runs, the window is transparent and covers the
// whole screen; elsewhere it covers only the box, its corners cut by a window
// shape, so that nothing around the box is painted over. The box is sized
// to the tiles: one grid computation gives the columns and rows, smaller
// tiles where the screen cannot hold them at full size, so that every tile
// lies inside the box and the box inside the screen. The hints take the room
// their texts need, and hide when the box is too narrow for them.

#include <QLabel>

#include <memory>

#include "switcher/QYSwitcherViews.h"
#include "views/QYWindowController.h"

class QYSwitchGroupsWindow : public QYWindow {
public:
    QYSwitchGroupsWindow();
    ~QYSwitchGroupsWindow() override;

    // Outlets
    QYLayerView* containerView = nullptr;
    QYVisualEffectView* visualEffectView = nullptr;
    QYKeybordlessCollectionView* collectionView = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* rightTipLabel = nullptr;
    QLabel* leftTipLabel = nullptr;
    QYLayoutConstraint* containerViewWidthConstraint = nullptr;
    QYLayoutConstraint* containerViewHeightConstraint = nullptr;
    QYLayoutConstraint* leftTipWidthConstraint = nullptr;
    QYLayoutConstraint* rightTipWidthConstraint = nullptr;

    double rowHeight = 210.0;
    const double titleLabelMinimumWidth = 150.0;
    const double leftTipLabelWidth = 165.0;
    const double rightTipLabelWidth = 165.0;
    const double headerHeight = 40.0;
    const double rowTotalMargin = 20.0;
    const int itemWidth = 192;
    const double horizontalTotalMargin = 40.0;

    int itemsCount() const { return itemsCount_; }
    // Every assignment runs updateFrame.
    void setItemsCount(int count);

    // Called once the window's views are made (what loading it does).
    virtual void awakeFromNib();
    virtual void updateFrame();
    virtual void updateColor();
    bool acceptsFirstResponder() const { return true; }
    bool canBecomeKeyWindow() const override { return true; }

    // The look of the desktop: "AppleInterfaceStyle" of the standard user
    // defaults, else the platform's appearance; light when that is absent or
    // "Light".
    static bool isLightStyle();

    // The main screen's frame in Qt's global coordinates (top-left origin,
    // device-independent pixels); none without a main screen.
    static std::optional<QRect> mainScreenGeometry();

    // The tiles' grid for a number of tiles on a screen: columns and rows
    // (every tile has its cell), the tiles' scale (1 at full size) and the
    // box's size.
    struct Grid {
        int columns = 1;
        int rows = 1;
        double scale = 1.0;
        double width = 0;
        double height = 0;
    };
    Grid gridFor(int items, QSize screen) const;
    const Grid& grid() const { return grid_; }
    // Whether the window is transparent over the whole screen (a compositing
    // manager runs), as it was made.
    bool coversScreen() const { return coversScreen_; }
    // The box's rectangle in global coordinates.
    QRect boxGeometry() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeContainer();
    // The width a hint label needs for its text (at least the given one).
    static double hintWidth(QLabel* label, double minimum);

    int itemsCount_ = 0;
    bool coversScreen_ = false;
    Grid grid_;
    std::unique_ptr<QYLayoutConstraint> widthConstraint_, heightConstraint_, leftTipConstraint_, rightTipConstraint_;
};
