#pragma once
// The window of both switcher panels: a frameless, transparent window over
// the whole main screen, above ordinary windows, that shows one box in its
// middle (the container view) with a blurred background, a title, two hint
// labels and the collection view of tiles. The box is sized to the number of
// tiles and wraps them into rows when one row would be wider than the
// screen; the hints hide when the box is too narrow for them.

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

    // The main screen's frame in Qt's coordinates (top-left origin); none
    // without a main screen.
    static std::optional<QRect> mainScreenGeometry();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeContainer();

    int itemsCount_ = 0;
    std::unique_ptr<QYLayoutConstraint> widthConstraint_, heightConstraint_, leftTipConstraint_, rightTipConstraint_;
};
