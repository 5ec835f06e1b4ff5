/*
 * Lays out two shortcut recorders, a login switch and a note in a grid, then fills them in.
 * loadView creates the widgets and viewDidLoad binds and sets them, so viewDidLoad relies on the
 * pointers that loadView stored. The login state is not kept in a field: isLoginItem asks for it
 * with a script, and a click on the switch runs the script that adds or deletes the item. All
 * three scripts find the item by the name "Quillary", so a change of that name has to be made in
 * each of them.
 */
#include "preferences/QYPreferencesGeneralViewController.h"

#include <QGridLayout>
#include <QLabel>

#include <algorithm>

#include "platform/foundation/Installation.h"
#include "scripting/QYAppleScriptManager.h"
#include "views/QYViewSupport.h"

namespace {

// The separator goes between lines, not before the first or after the last: "a" and "b" with a
// newline and a space give "a", newline, space, "b". An empty list gives an empty string.
std::string joined(std::initializer_list<const char*> lines, const std::string& separator) {
    std::string out;
    bool first = true;
    for (const char* line : lines) {
        if (!first) out += separator;
        out += line;
        first = false;
    }
    return out;
}

}  // namespace

// Built on the first call and kept in a static, so the returned reference stays valid while the
// program runs. The name test comes before the make command, so a second run adds no second item.
// An item that is already there keeps its old path, and must be deleted before a new path can be
// stored.
const std::string& QYPreferencesGeneralViewController::addLoginItemScript() {
    static const std::string script = joined(
        {
            "set app_path to path to me",
            "tell application \"System Events\"",
            "if \"Quillary\" is not in (name of every login item) then",
            "make login item at end with properties {hidden:false, path:app_path}",
            "end if",
            "end tell",
        },
        "\n ");
    return script;
}

const std::string& QYPreferencesGeneralViewController::deleteLoginItemScript() {
    static const std::string script = "tell application \"System Events\" to delete login item \"Quillary\"";
    return script;
}

// The loop runs to its end without stopping at a match, so with two items of the same name the
// later one replaces the earlier in loginApp. With no match loginApp keeps its starting null,
// which isLoginItem looks for.
const std::string& QYPreferencesGeneralViewController::loginItemQueryScript() {
    static const std::string script = joined(
        {
            "global loginApp",
            " set loginApp to null ",
            " tell application \"System Events\"",
            "repeat with i from 1 to the count of login items",
            "set this_item to (item i of login items)",
            "if name of this_item is \"Quillary\" then",
            "set loginApp to this_item",
            "end if",
            "end repeat",
            "end tell",
            "return {loginApp}",
        },
        "\n");
    return script;
}

QWidget* QYPreferencesGeneralViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYPreferencesGeneralViewController"));
    auto* grid = new QGridLayout(view);
    grid->setContentsMargins(40, 30, 40, 30);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(14);
    grid->addWidget(new QLabel(QStringLiteral("Group switcher:"), view), 0, 0, Qt::AlignRight);
    shortcutView = new QYShortcutRecorderView(view);
    shortcutView->setObjectName(QStringLiteral("shortcutView"));
    grid->addWidget(shortcutView, 0, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Application switcher:"), view), 1, 0, Qt::AlignRight);
    applicationSwitchShortcutView = new QYShortcutRecorderView(view);
    applicationSwitchShortcutView->setObjectName(QStringLiteral("applicationSwitchShortcutView"));
    grid->addWidget(applicationSwitchShortcutView, 1, 1, Qt::AlignLeft);
    grid->addWidget(new QLabel(QStringLiteral("Start at login:"), view), 2, 0, Qt::AlignRight);
    loginSwitchView = new QYToggleSwitch(view);
    loginSwitchView->setObjectName(QStringLiteral("loginSwitchView"));
    loginSwitchView->setAction([this](QYToggleSwitch*) { loginSwitchAction(); });
    grid->addWidget(loginSwitchView, 2, 1, Qt::AlignLeft);
    // When an installation is found the note names its program, otherwise the executable that is
    // running now. The same result chooses the sentence, so text and path agree.
    std::optional<platform::installation::Installation> installed = platform::installation::current();
    loginItemNoteLabel = new QLabel(
        loginItemNote(installed.has_value(), installed ? installed->program : platform::installation::currentExecutable()),
        view);
    loginItemNoteLabel->setObjectName(QStringLiteral("loginItemNoteLabel"));
    loginItemNoteLabel->setWordWrap(true);
    loginItemNoteLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(loginItemNoteLabel, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    // Tall enough for the note's wrapped lines.
    view->resize(600, std::max(220, grid->totalHeightForWidth(600)));
    return view;
}

void QYPreferencesGeneralViewController::viewDidLoad() {
    shortcutView->setAssociatedUserDefaultsKey(QYShortcutDefaultsKeys::switcherDefaultKey());
    shortcutView->setStyle(1);
    applicationSwitchShortcutView->setAssociatedUserDefaultsKey(QYShortcutDefaultsKeys::applicationSwitcherDefaultKey());
    applicationSwitchShortcutView->setStyle(1);
    loginSwitchView->setState(isLoginItem());
}

// Three answers are told apart. No result at all counts as no login item, a result without a text
// form counts as an existing item, and a text counts as one unless it is exactly "null".
bool QYPreferencesGeneralViewController::isLoginItem() {
    std::optional<platform::AppleEventDescriptor> result = QYAppleScriptManager::runScript(loginItemQueryScript());
    if (!result) return false;
    std::optional<std::string> text = result->stringValue();
    if (!text) return true;
    return *text != "null";
}

// The path is put in after QYLocalized has returned, so the text it gives back must still hold %1.
QString QYPreferencesGeneralViewController::loginItemNote(bool installed, const std::string& program) {
    const QString path = QString::fromStdString(program);
    if (installed) return QYLocalized("At login the desktop starts the installed Quillary (%1).").arg(path);
    return QYLocalized("Quillary runs from its build folder, so at login the desktop starts %1: moving or deleting "
                       "that folder stops it. Install Quillary (make install, or the package) and turn this on "
                       "again to start the installed program instead.")
        .arg(path);
}

// Turning the switch off and on again deletes the item and makes a new one, which is how a changed
// program path gets stored. Without a switch the delete branch is taken.
void QYPreferencesGeneralViewController::loginSwitchAction() {
    if (loginSwitchView && loginSwitchView->state()) {
        QYAppleScriptManager::runScript(addLoginItemScript());
    } else {
        QYAppleScriptManager::runScript(deleteLoginItemScript());
    }
}
