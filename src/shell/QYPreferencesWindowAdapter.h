#pragma once
// The preferences window as the application delegate sees it: each request
// goes to the real window controller, which is made with the adapter and
// lives as long as it.

#include <memory>

#include "preferences/QYMainWindowController.h"
#include "shell/AppDelegate.h"

class QYPreferencesWindowAdapter : public QYPreferencesWindowPresenting {
public:
    // dataManager: the store (nullptr: the shared one).
    explicit QYPreferencesWindowAdapter(QYDataManager* dataManager = nullptr);
    ~QYPreferencesWindowAdapter() override;

    void setAuthorizationRequired(bool required) override;
    void showWindow() override;
    void close() override;
    void showAuthorization() override;
    void showGetStarted() override;
    void showGroups() override;

    QYMainWindowController& controller() { return *controller_; }

private:
    std::unique_ptr<QYMainWindowController> controller_;
};
