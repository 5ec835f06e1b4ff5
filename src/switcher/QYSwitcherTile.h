#pragma once
// What both kinds of switcher tile share: a root view that draws the
// selection, the numbered badge (hidden and 0 wide for a negative number)
// and following the tile's selection state on that root view.

#include <QLabel>

#include <memory>
#include <utility>
#include <vector>

#include "switcher/QYSwitcherViews.h"

class QVBoxLayout;

class QYSwitcherTile : public QYCollectionViewItem {
public:
    ~QYSwitcherTile() override;

    const double badgeDefaultWidth = 22.0;
    QYLayerView* badgeView = nullptr;
    QLabel* badgeTextLabel = nullptr;
    QYLayoutConstraint* badgeWidthConstraint = nullptr;

    int badgeNumber() const { return badgeNumber_; }
    // Every assignment refreshes the tile.
    void setBadgeNumber(int number);

    void setSelected(bool selected) override;
    // Refreshes what the tile shows; the base refreshes the badge.
    virtual void updateUI();
    // Smaller tiles get smaller pictures.
    void viewWillLayout(QSize size) override;

protected:
    QYSwitcherTile();
    // The root view of a tile (named, sized, with its selection view) and the
    // column its content goes in, the badge first.
    QYSwitchGroupCollectionItemRootView* makeRootView(const char* name, int height, int spacing, QVBoxLayout*& column);
    // The badge: corner radius 11, the number and 22 wide, or empty and 0 wide.
    void updateBadge();
    // A square picture of the tile, `side` wide at full size.
    void addPicture(QWidget* picture, int side);
    // The tile's name line: one line, cut at the end with "…" when long.
    QLabel* makeNameLine(QWidget* root, QVBoxLayout* column);
    // The colour of the tile's text in the desktop's style; `secondary` for
    // a line below the name. On the selection's blue every text is opaque
    // black, which reads there at 4.8 to 1 (white reaches only 4.4).
    QColor textColor(bool secondary) const;

private:
    int badgeNumber_ = -1;
    int fullHeight_ = 0;
    std::vector<std::pair<QWidget*, int>> pictures_;
    std::unique_ptr<QYLayoutConstraint> badgeWidth_;
};
