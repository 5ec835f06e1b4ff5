/*
 * Collects a group's icons, and keeps the images and tool tips from which the icon views are
 * rebuilt. The child widgets themselves are the only list of icon views, so layout and frames
 * depend on which children exist and in what order.
 */
#include "views/QYIconViewSupport.h"

#include <QResizeEvent>

#include "views/QYViewSupport.h"

// Icons and names are added in pairs, so equal indexes belong together. If the second of three
// applications has no icon, both lists hold just the first and third.
QYGroupIcons QYIconsOfGroup(const QYGroupModel& group) {
    QYGroupIcons out;
    for (const auto& element : group.elements()) {
        const auto application = element ? element->application() : nullptr;
        if (!application) continue;
        auto icon = application->icon();
        if (!icon) continue;
        out.icons.push_back(std::move(icon));
        out.names.push_back(application->name());
    }
    return out;
}

void QYRemoveChildWidgets(QWidget* widget) {
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        child->hide();
        // Detaching takes effect at once, while deletion waits for the event loop. Without it
        // iconViews() would still count the old icons during the rebuild.
        child->setParent(nullptr);
        child->deleteLater();
    }
}

std::vector<QYImageView*> QYChildImageViews(const QWidget* widget) {
    std::vector<QYImageView*> views;
    for (QObject* child : widget->children())
        if (auto* view = dynamic_cast<QYImageView*>(child)) views.push_back(view);
    return views;
}

std::vector<QRectF> QYBottomLeftFrames(const QWidget* widget, const std::vector<QYImageView*>& views) {
    std::vector<QRectF> frames;
    for (QYImageView* view : views) {
        const QRect g = view->geometry();
        frames.emplace_back(g.x(), widget->height() - g.y() - g.height(), g.width(), g.height());
    }
    return frames;
}

// Rebuilds with the hints held at that moment; new hints set afterwards rebuild once more and
// bring the tool tips in line.
void QYIconSetView::setImages(std::optional<std::vector<platform::ImageRef>> images) {
    images_ = std::move(images);
    updateImageViews();
}

void QYIconSetView::setHints(std::optional<std::vector<std::string>> hints) {
    hints_ = std::move(hints);
    updateImageViews();
}

std::vector<QYImageView*> QYIconSetView::iconViews() const { return QYChildImageViews(this); }

std::vector<QRectF> QYIconSetView::iconFrames() const { return QYBottomLeftFrames(this, iconViews()); }

void QYIconSetView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutImages();
}
