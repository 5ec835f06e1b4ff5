#include "editor/QYPopover.h"

#include <QKeyEvent>
#include <QVBoxLayout>

QYPopover::QYPopover() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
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
    adjustSize();
    if (view) {
        const QPoint topLeft = view->mapToGlobal(rect.topLeft());
        const QPoint bottomRight = view->mapToGlobal(rect.bottomRight());
        QPoint at;
        switch (edge) {
            case Edge::maxX: at = QPoint(bottomRight.x() + 1, (topLeft.y() + bottomRight.y() - height()) / 2); break;
            case Edge::minX: at = QPoint(topLeft.x() - width(), (topLeft.y() + bottomRight.y() - height()) / 2); break;
            case Edge::minY: at = QPoint((topLeft.x() + bottomRight.x() - width()) / 2, bottomRight.y() + 1); break;
            case Edge::maxY: at = QPoint((topLeft.x() + bottomRight.x() - width()) / 2, topLeft.y() - height()); break;
        }
        move(at);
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
    if (shouldClose && !shouldClose(this)) return;
    closePopover();
}

bool QYPopover::requestDetach() { return shouldDetach ? shouldDetach(this) : false; }

void QYPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}
