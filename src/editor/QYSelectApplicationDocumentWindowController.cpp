/*
 * Once its window has loaded, watches left mouse presses and closes the window when one lands in a
 * different window. The handler returns false on every path, whether or not it closed anything.
 * The watch ends when the window closes.
 */
#include "editor/QYSelectApplicationDocumentWindowController.h"

#include <QMouseEvent>

QYSelectApplicationDocumentWindowController::QYSelectApplicationDocumentWindowController() = default;

void QYSelectApplicationDocumentWindowController::windowDidLoad() {
    QYWindowController::windowDidLoad();
    QPointer<QYWindow> own = window();
    // The handler holds the controller weakly: through the window it controls.
    monitor = std::make_shared<QYLocalEventMonitor>(
        std::vector<QEvent::Type>{QEvent::MouseButtonPress}, [own](QEvent* event, QWidget* eventWindow) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            if (!own || !own->controller()) return false;
            if (eventWindow != own.data()) own->controller()->close();
            return false;
        });
}

void QYSelectApplicationDocumentWindowController::windowWillClose() {
    // monitor stays null until windowDidLoad() has run.
    if (monitor) monitor->remove();
}
