#include "preferences/QYToggleSwitch.h"

#include <QPainter>

QYToggleSwitch::QYToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setFixedSize(sizeHint());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_(this);
    });
}

void QYToggleSwitch::setState(bool on) {
    QSignalBlocker block(this);
    setChecked(on);
    update();
}

void QYToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    qreal radius = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(51, 199, 72) : QColor(0, 0, 0, 40));
    p.drawRoundedRect(track, radius, radius);
    qreal knob = track.height() - 4;
    qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
