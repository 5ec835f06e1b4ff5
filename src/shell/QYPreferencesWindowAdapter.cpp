#include "shell/QYPreferencesWindowAdapter.h"

QYPreferencesWindowAdapter::QYPreferencesWindowAdapter(QYDataManager* dataManager)
    : controller_(std::make_unique<QYMainWindowController>(dataManager)) {}

QYPreferencesWindowAdapter::~QYPreferencesWindowAdapter() = default;

void QYPreferencesWindowAdapter::setAuthorizationRequired(bool required) {
    controller_->setAuthorizationRequired(required);
}

void QYPreferencesWindowAdapter::showWindow() {
    controller_->showWindow();
    if (QYWindow* window = controller_->window()) window->makeKeyAndOrderFront();
}

void QYPreferencesWindowAdapter::close() {
    // Only a window on screen is closed: closing saves the data and makes the
    // program an accessory again, which the switcher panels (that close this
    // window each time they show) must not do while it is hidden.
    if (controller_->isWindowLoaded() && controller_->window()->isVisible()) controller_->close();
}

void QYPreferencesWindowAdapter::showAuthorization() { controller_->showAuthorization(); }
void QYPreferencesWindowAdapter::showGetStarted() { controller_->showGetStarted(); }
void QYPreferencesWindowAdapter::showGroups() { controller_->showGroups(); }
