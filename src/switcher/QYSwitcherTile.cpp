/*
 * Builds the widgets that switcher tiles have in common and keeps them in step with selection,
 * badge number and tile size. makeRootView supplies the root and a column, which a subclass fills
 * with pictures and a name line. Pictures registered through addPicture are the ones
 * viewWillLayout shrinks when a tile is lower than the height given to makeRootView.
 */
#include "switcher/QYSwitcherTile.h"

#include <QVBoxLayout>

#include "switcher/QYSwitchGroupsWindow.h"
#include "views/QYViewSupport.h"

#include <algorithm>

QYSwitcherTile::QYSwitcherTile() = default;
QYSwitcherTile::~QYSwitcherTile() = default;

QYSwitchGroupCollectionItemRootView* QYSwitcherTile::makeRootView(const char* name, int height, int spacing,
                                                                 QVBoxLayout*& column) {
    auto* root = new QYSwitchGroupCollectionItemRootView();
    root->setObjectName(name);
    root->resize(192, height);
    fullHeight_ = height;
    root->selectionView = new QYLayerView(root);
    root->selectionView->setObjectName("selectionView");
    // Presses must fall through the highlight to the collection view, which finds the tile by its
    // geometry.
    root->selectionView->setAttribute(Qt::WA_TransparentForMouseEvents);

    column = new QVBoxLayout(root);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(spacing);

    badgeView = new QYLayerView(root);
    badgeView->setObjectName("badgeView");
    badgeView->setBackgroundColor(QColor(128, 128, 128, 200));
    badgeView->setFixedHeight(22);
    badgeTextLabel = new QLabel(badgeView);
    badgeTextLabel->setObjectName("badgeTextLabel");
    badgeTextLabel->setAlignment(Qt::AlignCenter);
    QYSetTextColor(badgeTextLabel, Qt::white);
    auto* badgeLayout = new QVBoxLayout(badgeView);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(badgeTextLabel);
    badgeWidth_ = std::make_unique<QYLayoutConstraint>(badgeView, QYLayoutConstraint::Attribute::width, 0.0);
    badgeWidthConstraint = badgeWidth_.get();
    column->addWidget(badgeView, 0, Qt::AlignLeft);
    return root;
}

void QYSwitcherTile::setSelected(bool selected) {
    // The base stores the flag first, because textColor reads isSelected() when viewWillAppear
    // recolours the texts.
    QYCollectionViewItem::setSelected(selected);
    if (auto* root = dynamic_cast<QYSwitchGroupCollectionItemRootView*>(view())) root->setIsSelected(selected);
    viewWillAppear();  // the texts' colours follow the selection
}

void QYSwitcherTile::setBadgeNumber(int number) {
    badgeNumber_ = number;
    updateUI();
}

void QYSwitcherTile::updateUI() {
    view();  // the outlets exist from here on
    updateBadge();
}

void QYSwitcherTile::updateBadge() {
    if (!badgeView) return;
    // Half the badge's height of 22, so at 22 wide the badge is a circle. Zero is a real number
    // here and shows "0"; only negative numbers empty the badge.
    badgeView->setCornerRadius(11.0);
    if (badgeNumber_ >= 0) {
        badgeTextLabel->setText(QString::number(badgeNumber_));
        badgeWidthConstraint->setConstant(badgeDefaultWidth);
    } else {
        badgeTextLabel->setText(QString());
        badgeWidthConstraint->setConstant(0.0);
    }
}

void QYSwitcherTile::addPicture(QWidget* picture, int side) {
    picture->setFixedSize(side, side);
    // The full-size side is kept, so scaling starts from it each time and a tile can grow back.
    // The widget is not owned here.
    pictures_.emplace_back(picture, side);
}

QLabel* QYSwitcherTile::makeNameLine(QWidget* root, QVBoxLayout* column) {
    auto* name = new QYElidingLabel(root);
    name->setObjectName("textField");
    name->setAlignment(Qt::AlignCenter);
    column->addWidget(name);
    return name;
}

QColor QYSwitcherTile::textColor(bool secondary) const {
    if (isSelected()) return QColor(0, 0, 0);
    const int alpha = secondary ? 153 : 255;
    return QYSwitchGroupsWindow::isLightStyle() ? QColor(0, 0, 0, alpha) : QColor(255, 255, 255, alpha);
}

void QYSwitcherTile::viewWillLayout(QSize size) {
    if (fullHeight_ <= 0) return;
    // Never enlarges: with a full height of 190 and a tile 95 high the scale is 0.5, and a picture
    // of side 64 becomes 32.
    double scale = std::min(1.0, double(size.height()) / fullHeight_);
    auto apply = [&] {
        for (auto& [picture, side] : pictures_) {
            const int scaled = std::max(8, int(side * scale));
            if (picture->width() != scaled) picture->setFixedSize(scaled, scaled);
        }
    };
    apply();
    // The texts keep their size: the pictures give up what the tile lacks,
    // so that none lies over a name.
    QLayout* layout = view()->layout();
    // Each round takes a tenth off the scale until the column fits. The layout is invalidated
    // first so that its minimum height counts the new picture sizes; the limits end the loop when
    // the texts alone are too high.
    for (int step = 0; layout && step < 30 && scale > 0.05; ++step) {
        layout->invalidate();
        if (layout->minimumSize().height() <= size.height()) break;
        scale *= 0.9;
        apply();
    }
}
