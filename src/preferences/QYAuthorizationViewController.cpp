/*
 * Builds the pane that explains why window control is missing and lets the user check again or
 * quit. loadView makes the widgets, viewDidLoad then fills the reason label, and showReason can
 * refill it later. A successful recheck does not touch the main window's panes itself: it posts a
 * notification, and the main window controller leaves authorization mode when it receives it.
 */
#include "preferences/QYAuthorizationViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ax/AX.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/QYPreferencesSupport.h"
#include "views/QYViewSupport.h"
#include "views/QYWindowController.h"

// The reason lands in the middle of a sentence and is followed by a full stop, so it reads best as
// a clause without its own: "no display" gives "cannot do so now: no display." An empty reason
// gets the general clause instead.
QString QYAuthorizationViewController::reasonText(const std::string& reason) {
    QString why = reason.empty() ? QStringLiteral("no window manager that Quillary can work with runs here")
                                 : QString::fromStdString(reason);
    return QStringLiteral("Quillary arranges your windows through the window manager, and it cannot do so now: %1.\n\n"
                          "Start a window manager that follows the EWMH standard (openbox, xfwm4, KWin, Mutter and "
                          "most others do) on this display, then press Recheck.")
        .arg(why);
}

QWidget* QYAuthorizationViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYAuthorizationViewController"));
    view->resize(600, 320);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 30, 40, 30);
    auto* title = new QLabel(QStringLiteral("Quillary cannot arrange windows here"), view);
    QYSetHeadingFont(title, 1.4);
    layout->addWidget(title);
    reasonLabel = new QLabel(view);
    reasonLabel->setObjectName(QStringLiteral("reasonLabel"));
    reasonLabel->setWordWrap(true);
    reasonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(reasonLabel);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    recheckButton = new QPushButton(QStringLiteral("Recheck"), view);
    recheckButton->setObjectName(QStringLiteral("recheckButton"));
    quitButton = new QPushButton(QStringLiteral("Quit"), view);
    quitButton->setObjectName(QStringLiteral("quitButton"));
    buttons->addWidget(quitButton);
    buttons->addStretch(1);
    buttons->addWidget(recheckButton);
    layout->addLayout(buttons);
    // With view as the context object the connections go when the widget does. The lambdas use
    // this controller, so it must live as long as the buttons can be clicked.
    QObject::connect(recheckButton, &QPushButton::clicked, view, [this] { recheckAction(); });
    QObject::connect(quitButton, &QPushButton::clicked, view, [this] { quitAction(); });
    return view;
}

void QYAuthorizationViewController::lowerWindow() {
    if (QWidget* window = viewWindow()) qySetWindowLevel(window, QYWindowLevels::normal);
}

void QYAuthorizationViewController::viewDidLoad() { showReason(); }

void QYAuthorizationViewController::showReason() {
    // reasonLabel is null until loadView has run; a call before that does nothing, and viewDidLoad
    // fills the text later.
    if (reasonLabel) reasonLabel->setText(reasonText(platform::ax::untrustedReason()));
}

void QYAuthorizationViewController::recheckAction() {
    // Runs before the check, so the window leaves its floating level whether or not the recheck
    // succeeds.
    lowerWindow();
    platform::Value::Dictionary options;
    options[platform::ax::kAXTrustedCheckOptionPrompt] = platform::Value(true);
    if (platform::ax::isProcessTrustedWithOptions(options)) {
        platform::NotificationCenter::defaultCenter().post(authorizationCompletedNotificationName());
    } else if (reasonLabel) {
        // Asked for again after the failed check, since the reason may differ from the one on
        // show.
        reasonLabel->setText(reasonText(platform::ax::untrustedReason()));
    }
}

void QYAuthorizationViewController::quitAction() {
    QYApplicationControl::shared().terminate(this);
}
