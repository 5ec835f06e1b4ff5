#pragma once
// The pane shown while the program may not control the computer through the
// accessibility interface: it opens the security settings, checks the
// permission again and quits. A granted permission is announced to the whole
// program with "authorizationCompleted".

#include <QPushButton>

#include "preferences/QYViewController.h"
#include "store/QYNotificationNames.h"

class QYAuthorizationViewController : public QYViewController, public QYAuthorizationViewControllerNames {
public:
    // Where the user grants the permission.
    static const std::string& securityPreferencePaneURL();

    QYAuthorizationViewController() = default;

    // The buttons' actions (sender ignored).
    void openSystemPreferences();
    void recheckAction();
    void quitAction();

    QPushButton* openSystemPreferencesButton = nullptr;
    QPushButton* recheckButton = nullptr;
    QPushButton* quitButton = nullptr;

protected:
    QWidget* loadView() override;

private:
    void lowerWindow();
};
