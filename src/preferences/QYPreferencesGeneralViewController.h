#pragma once
// The General pane: the recorders of the two hot keys, bound to their
// user-defaults keys, and the switch of the login item. The login item is
// driven by three scripts sent to the login-items service; the line under
// its switch says what it starts (the installed program, or the program in
// its build folder, which lasts only as long as that folder).

#include <QLabel>
#include <QString>

#include <string>

#include "preferences/QYShortcutRecorderView.h"
#include "preferences/QYToggleSwitch.h"
#include "preferences/QYViewController.h"

class QYPreferencesGeneralViewController : public QYViewController {
public:
    // Adds the program as a login item unless one named "Quillary" exists.
    static const std::string& addLoginItemScript();
    // Deletes the login item named "Quillary".
    static const std::string& deleteLoginItemScript();
    // A list of one item: the last login item named "Quillary", or null.
    static const std::string& loginItemQueryScript();

    QYPreferencesGeneralViewController() = default;

    // Whether the login item exists (the query script's answer).
    static bool isLoginItem();
    // The line under the switch: what the login item starts, for a program
    // at `program` that is installed (`installed`) or runs from a build
    // folder, where the item keeps the folder's path.
    static QString loginItemNote(bool installed, const std::string& program);
    // The switch's action (sender ignored).
    void loginSwitchAction();

    QYShortcutRecorderView* shortcutView = nullptr;
    QYShortcutRecorderView* applicationSwitchShortcutView = nullptr;
    QYToggleSwitch* loginSwitchView = nullptr;
    QLabel* loginItemNoteLabel = nullptr;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;
};
