/*
 * Lays square icons in a single row and hides those that would be cut off. The gap and content
 * mode are plain fields, so a change shows only with the next layout.
 */
#include "views/QYImageHorizontalCollectionView.h"

#include <cmath>

#include "views/QYIconViewSupport.h"
#include "views/QYViewSupport.h"

QYImageHorizontalCollectionView::QYImageHorizontalCollectionView(QWidget* parent) : QYIconSetView(parent) {}

void QYImageHorizontalCollectionView::updateImageViews() {
    QYRemoveChildWidgets(this);
    if (!images_ || images_->empty()) return;
    for (size_t i = 0; i < images_->size(); ++i) {
        auto* view = new QYImageView(this);
        view->setImage((*images_)[i]);
        view->setToolTip(hints_ && hints_->size() > i ? QString::fromStdString((*hints_)[i]) : QString());
    }
    layoutImages();
}

void QYImageHorizontalCollectionView::layoutImages() {
    const auto views = iconViews();
    const int n = static_cast<int>(views.size());
    if (n == 0) return;
    const double W = width();
    const double H = height();
    double x = 0;
    // Centring applies only when the whole row fits. With height 20, gap 4 and width 60, two icons
    // take 44 and start at 8; three would take 68, so they start at 0.
    if (contentMode == ContentMode::center) {
        const double rowWidth = n * H + (n - 1) * imagesGap;
        if (W > rowWidth) x = (W - rowWidth) * 0.5;
    }
    for (QYImageView* view : views) {
        view->setGeometry(static_cast<int>(std::lround(x)), 0, static_cast<int>(H), static_cast<int>(H));
        // This also shows newly made icons and brings hidden ones back when the strip widens. In
        // the 60 wide strip the third icon would end at 68 and is hidden.
        view->setHidden(x + H > W);
        x += H + imagesGap;
    }
}

QYGroupIconsCollectionView::QYGroupIconsCollectionView(QWidget* parent) : QYImageHorizontalCollectionView(parent) {}

void QYGroupIconsCollectionView::reloadImages() { QYReloadGroupIcons(*this, group); }
