/*
 * Links a window and its controller in both directions: the controller owns the window and creates
 * it on demand, while the window holds a plain pointer back. Close, activation and Escape events
 * arrive at the window first and are passed on through that pointer, so each forwarding step
 * checks it for null. Dragging by the background is handled in the window alone.
 */
#include "views/QYWindowController.h"

#include <QKeyEvent>

#include <QCloseEvent>
#include <QEvent>
#include <QMouseEvent>

#include "platform/foundation/NotificationCenter.h"
#include "views/QYViewSupport.h"

QYWindow::QYWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

QYWindow::~QYWindow() = default;

// Any level above normal maps to the same stay-on-top hint. Qt hides a visible window when this
// flag changes, so the window must be shown again afterwards.
void QYWindow::setLevel(int level) {
    level_ = level;
    setWindowFlag(Qt::WindowStaysOnTopHint, level > QYWindowLevels::normal);
}

void QYWindow::makeKeyAndOrderFront() {
    show();
    raise();
    activateWindow();
}

void QYWindow::orderOut() { hide(); }

void QYWindow::closeEvent(QCloseEvent* event) {
    // The notice goes out with a pointer that does not own the window.
    platform::NotificationCenter::defaultCenter().post(QYWindowNotifications::willClose,
                                                       platform::ObjectRef(platform::ObjectRef(), this));
    // Observers of the notice have already run by now; the controller hears next, before the base
    // class handles the event.
    if (controller_) controller_->windowWillClose();
    QWidget::closeEvent(event);
}

void QYWindow::changeEvent(QEvent* event) {
    // Qt sends this one event type for both gaining and losing activation, so the window's present
    // state decides which call is made.
    if (event->type() == QEvent::ActivationChange && controller_) {
        if (isActiveWindow())
            controller_->windowDidBecomeKey();
        else
            controller_->windowDidResignKey(this);
    }
    QWidget::changeEvent(event);
}

void QYWindow::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out, so it alone does not disqualify Escape; Shift, Ctrl or Alt
    // still do.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (event->key() == Qt::Key_Escape && plain && controller_ && controller_->cancelOperation()) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QYWindow::mousePressEvent(QMouseEvent* event) {
    if (isMovableByWindowBackground() && event->button() == Qt::LeftButton) {
        dragging_ = true;
        // With the pointer at (500, 300) and the frame at (420, 280) the offset is (80, 20);
        // moving the pointer to (510, 310) then puts the frame at (430, 290).
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QWidget::mousePressEvent(event);
}

void QYWindow::mouseMoveEvent(QMouseEvent* event) {
    // No release handler ends a drag; the first move without the left button held does.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - dragOffset_);
    else
        dragging_ = false;
    QWidget::mouseMoveEvent(event);
}

QYWindowController::QYWindowController() = default;

// The back pointer is cleared before the member's destructor deletes the window, so events during
// that deletion cannot call into a controller being destroyed.
QYWindowController::~QYWindowController() {
    if (window_) window_->setController(nullptr);
}

QYWindow* QYWindowController::window() {
    if (!window_) {
        window_.reset(makeWindow());
        if (!window_) return nullptr;
        // Both links are in place before windowDidLoad runs, so an override may call window() and
        // gets this window instead of starting a second creation. When makeWindow gives null,
        // nothing is stored and the next call tries again.
        window_->setController(this);
        windowDidLoad();
    }
    return window_.get();
}

void QYWindowController::showWindow() {
    if (QYWindow* w = window()) w->makeKeyAndOrderFront();
}

void QYWindowController::close() {
    // Uses the member, not window(), so closing never creates a window.
    if (window_) window_->close();
}

QYWindow* QYWindowController::makeWindow() { return new QYWindow(); }
