/*
 * Builds one image view per icon, nine at most, and places them as a centred grid. Each rebuild
 * replaces all image views and then lays them out, while a resize only moves those already there.
 */
#include "views/QYGroupThumbnailView.h"

#include <algorithm>
#include <cmath>

#include "views/QYIconViewSupport.h"
#include "views/QYViewSupport.h"

QYGroupThumbnailView::QYGroupThumbnailView(QWidget* parent) : QYIconSetView(parent) {}

void QYGroupThumbnailView::reloadImages() { QYReloadGroupIcons(*this, group); }

void QYGroupThumbnailView::updateImageViews() {
    QYRemoveChildWidgets(this);
    if (!images_) return;
    const size_t n = std::min<size_t>(images_->size(), 9);
    for (size_t i = 0; i < n; ++i) {
        auto* view = new QYImageView(this);
        view->setImageScaling(QYImageView::Scaling::proportionallyUpOrDown);
        view->setImage((*images_)[i]);
        view->setToolTip(hints_ && hints_->size() > i ? QString::fromStdString((*hints_)[i]) : QString());
        // A child created under a parent that is already visible stays hidden until it is shown,
        // and layoutImages() sets only geometry.
        view->show();
    }
    layoutImages();
}

// The side comes from the column count, but the rows are then evened out. Four icons in 100 by
// 100: 3 columns, 2 rows, side min(64, 42.5, 28) = 28, then 2 per row. Each row is 61 wide and
// starts at x 19. Row 0 has y 17 from the bottom, which is 55 from the top in Qt, so the first
// icons form the lowest row.
void QYGroupThumbnailView::layoutImages() {
    const auto views = iconViews();
    const int n = static_cast<int>(views.size());
    if (n == 0) return;
    const double W = width();
    const double H = height();
    const int columns = std::min(n, 3);
    const int rows = std::min((n + columns - 1) / columns, 3);
    const double side = std::min({64.0, (H - 15) / rows, std::floor((W - 15) / columns)});
    const int perRow = std::min(3, (n + rows - 1) / rows);
    const int s = static_cast<int>(side);
    const int step = static_cast<int>(side + 5);
    int y = (static_cast<int>(H) - step * rows) / 2;
    for (int r = 0; r < rows; ++r) {
        const int first = r * perRow;
        if (first < n) {
            const int k = std::min(perRow, n - first);
            const int rowWidth = k * s + (k - 1) * 5;
            int x = (static_cast<int>(W) - rowWidth) / 2;
            for (int i = first; i < first + k; ++i) {
                // Frames are measured from the bottom; Qt measures from the top.
                views[i]->setGeometry(x, static_cast<int>(H) - y - s, s, s);
                x += step;
            }
        }
        y += step;
    }
}
