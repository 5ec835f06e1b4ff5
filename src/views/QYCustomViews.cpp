/*
 * Paints and filters input for three small widgets that share no state. The button recolours its
 * title only when awakeFromNib() runs, so a colour set later needs another call. The coloured view
 * reads its colour and radius at each paint. The scroll view leads wheel events from both of its
 * handlers into scrollWheel(), where one flag decides.
 */
#include "views/QYCustomViews.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QScrollBar>
#include <QWheelEvent>

QYCustomButton::QYCustomButton(QWidget* parent) : QPushButton(parent) {}

void QYCustomButton::awakeFromNib() {
    if (!textColor) return;
    // The title keeps its text and the button's font, centred, in the colour.
    QPalette palette = this->palette();
    palette.setColor(QPalette::ButtonText, *textColor);
    palette.setColor(QPalette::WindowText, *textColor);
    setPalette(palette);
    setFont(font());
    setStyleSheet(QStringLiteral("text-align: center;"));
    attributedTitle_ = true;
}

QYColoredView::QYColoredView(QWidget* parent) : QWidget(parent) {}

bool QYColoredView::copiesColor() const {
    // The attribute is asked of the top-level window, not of this view, since that is where the
    // transparency is set.
    const QWidget* top = window();
    return top && top->testAttribute(Qt::WA_TranslucentBackground);
}

void QYColoredView::paintEvent(QPaintEvent* event) {
    if (color) {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setCompositionMode(copiesColor() ? QPainter::CompositionMode_Source
                                                 : QPainter::CompositionMode_SourceOver);
        painter.setClipRect(event->rect());
        if (cornerRadius > 0) {
            QPainterPath path;
            // The path spans the whole view and the clip limits the drawing to the exposed part.
            // Built from the event's rectangle, the rounded corners would appear in the middle of
            // the view on a partial redraw.
            path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
            painter.fillPath(path, *color);
        } else {
            painter.fillRect(event->rect(), *color);
        }
    }
    QWidget::paintEvent(event);
}

QYScrollView::QYScrollView(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
}

void QYScrollView::scrollWheel(QWheelEvent* event) {
    if (isScrollEnabled) {
        QScrollArea::wheelEvent(event);
        return;
    }
    // Dropped: accepted here so that no enclosing view scrolls either.
    event->accept();
}

void QYScrollView::wheelEvent(QWheelEvent* event) { scrollWheel(event); }

bool QYScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        scrollWheel(static_cast<QWheelEvent*>(event));
        // Ends the handling here, so the base class does not process the same wheel event again.
        return true;
    }
    return QScrollArea::viewportEvent(event);
}
