#pragma once
// The pane shown while the program cannot control the windows of the
// desktop: it says what is missing (on Linux, an EWMH window manager on this
// display) with the reason the desktop gives, checks again and quits. A
// granted permission is announced to the whole program with
// "authorizationCompleted".

#include <QLabel>
#include <QPushButton>

#include "preferences/QYViewController.h"
#include "store/QYNotificationNames.h"

class QYAuthorizationViewController : public QYViewController, public QYAuthorizationViewControllerNames {
public:
    QYAuthorizationViewController() = default;

    // The buttons' actions (sender ignored). A recheck that still finds no
    // control says the desktop's reason anew.
    void recheckAction();
    void quitAction();
    // Says the desktop's reason as it is now (the pane is shown again when
    // window control went away after the start).
    void showReason();

    // What is missing, with the desktop's reason.
    QLabel* reasonLabel = nullptr;
    QPushButton* recheckButton = nullptr;
    QPushButton* quitButton = nullptr;

    // The text of reasonLabel for the desktop's reason.
    static QString reasonText(const std::string& reason);

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    void lowerWindow();
};
