/*
 * Shows a borrowed content widget in a frameless window that stays on top, placed beside an anchor
 * rectangle. The content is the popover's child only while attached; closePopover and the
 * destructor unparent it, since Qt would otherwise delete it with its parent. closePopover closes
 * without asking, while performClose asks shouldClose first.
 */
#include "editor/QYPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

QYPopover::QYPopover() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
}

QYPopover::~QYPopover() {
    // The content belongs to its controller, not to the popover.
    if (content_ && content_->parent() == this) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
    }
}

void QYPopover::setContentViewController(QWidget* content) {
    // content_ stays set after closePopover, so a closed popover does not attach the same content
    // again; showDocumentsPopover makes a new popover each time.
    if (content_ == content) return;
    if (content_ && content_->parent() == this) {
        layout()->removeWidget(content_);
        content_->setParent(nullptr);
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
        content_->show();
    }
}

void QYPopover::showRelativeTo(const QRect& rect, QWidget* view, Edge edge) {
    // The content's own size (never less than it needs), with the margins.
    QSize size = sizeHint();
    if (content_) {
        const QMargins m = layout()->contentsMargins();
        // Content of 300x200 with a minimum hint of 320x150 needs 320x200; the 6 pixel margins
        // make that 332x212, and a larger size hint still wins.
        size = size.expandedTo(content_->size().expandedTo(content_->minimumSizeHint()) +
                               QSize(m.left() + m.right(), m.top() + m.bottom()));
    }
    resize(size);
    if (view) {
        const QRect anchor(view->mapToGlobal(rect.topLeft()), rect.size());
        setGeometry(QYPlacePopup(size, anchor, edge, QYAvailableGeometryAt(anchor.center())));
    }
    shown_ = true;
    show();
    raise();
}

void QYPopover::closePopover() {
    shown_ = false;
    hide();
    // Hand the content back, so that it outlives the popover.
    if (content_ && content_->parent() == this) {
        layout()->removeWidget(content_);
        content_->hide();
        content_->setParent(nullptr);
    }
}

void QYPopover::performClose() {
    // Without a callback the close goes ahead, whereas requestDetach without one refuses.
    if (shouldClose && !shouldClose(this)) return;
    closePopover();
}

bool QYPopover::requestDetach() { return shouldDetach ? shouldDetach(this) : false; }

void QYPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // The content's own Escape (its Cancel or close button) comes first.
        if (content_) {
            QKeyEvent forwarded(event->type(), event->key(), event->modifiers());
            QApplication::sendEvent(content_, &forwarded);
            // An Escape that the content accepts ends here, and shouldClose is not asked.
            if (forwarded.isAccepted()) return;
        }
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}
