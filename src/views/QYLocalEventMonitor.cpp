#include "views/QYLocalEventMonitor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QInputEvent>
#include <QWindow>
#include <QWidget>

#include <algorithm>

QYLocalEventMonitor::QYLocalEventMonitor(std::vector<QEvent::Type> types, Handler handler)
    : types_(std::move(types)), handler_(std::move(handler)) {
    if (QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        installed_ = true;
    }
}

QYLocalEventMonitor::~QYLocalEventMonitor() { remove(); }

std::vector<QEvent::Type> QYLocalEventMonitor::mouseDownAndScrollTypes() {
    return {QEvent::MouseButtonPress, QEvent::Wheel};
}

void QYLocalEventMonitor::remove() {
    if (!installed_) return;
    installed_ = false;
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
}

bool QYLocalEventMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (!installed_ || !handler_) return false;
    if (std::find(types_.begin(), types_.end(), event->type()) == types_.end()) return false;
    QWidget* window = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
        window = widget->window();
    } else if (auto* handle = qobject_cast<QWindow*>(watched)) {
        // A widget window hands the event on to its widgets; the monitor
        // sees it there. Other windows have no widget.
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            if (topLevel->windowHandle() == handle) return false;
    } else {
        return false;
    }
    // Qt offers a mouse event to each parent in turn; the monitor sees it once.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && event == lastEvent_ && event->type() == lastType_ && lastReceiver_ && widget != lastReceiver_ &&
        widget->isAncestorOf(lastReceiver_))
        return false;
    lastEvent_ = event;
    lastType_ = event->type();
    lastReceiver_ = widget;
    return handler_(event, window);
}
