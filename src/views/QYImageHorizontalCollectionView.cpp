#include "views/QYImageHorizontalCollectionView.h"

#include <QResizeEvent>

#include <cmath>

#include "views/QYIconViewSupport.h"
#include "views/QYViewSupport.h"

QYImageHorizontalCollectionView::QYImageHorizontalCollectionView(QWidget* parent) : QWidget(parent) {}

void QYImageHorizontalCollectionView::setImages(std::optional<std::vector<platform::ImageRef>> images) {
    images_ = std::move(images);
    updateImageViews();
}

void QYImageHorizontalCollectionView::setHints(std::optional<std::vector<std::string>> hints) {
    hints_ = std::move(hints);
    updateImageViews();
}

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

std::vector<QYImageView*> QYImageHorizontalCollectionView::iconViews() const { return QYChildImageViews(this); }

std::vector<QRectF> QYImageHorizontalCollectionView::iconFrames() const { return QYBottomLeftFrames(this, iconViews()); }

void QYImageHorizontalCollectionView::layoutImages() {
    const auto views = iconViews();
    const int n = static_cast<int>(views.size());
    if (n == 0) return;
    const double W = width();
    const double H = height();
    double x = 0;
    if (contentMode == ContentMode::center) {
        const double rowWidth = n * H + (n - 1) * imagesGap;
        if (W > rowWidth) x = (W - rowWidth) * 0.5;
    }
    for (QYImageView* view : views) {
        view->setGeometry(static_cast<int>(std::lround(x)), 0, static_cast<int>(H), static_cast<int>(H));
        view->setHidden(x + H > W);
        x += H + imagesGap;
    }
}

void QYImageHorizontalCollectionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutImages();
}

QYGroupIconsCollectionView::QYGroupIconsCollectionView(QWidget* parent) : QYImageHorizontalCollectionView(parent) {}

void QYGroupIconsCollectionView::reloadImages() { QYReloadGroupIcons(*this, group); }
