#include "preferences/QYAuthorizationViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/ax/AX.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/QYPreferencesSupport.h"
#include "views/QYViewSupport.h"
#include "views/QYWindowController.h"

const std::string& QYAuthorizationViewController::securityPreferencePaneURL() {
    static const std::string url = "file:///System/Library/PreferencePanes/Security.prefPane";
    return url;
}

QWidget* QYAuthorizationViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYAuthorizationViewController"));
    view->resize(600, 320);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 30, 40, 30);
    auto* title = new QLabel(QStringLiteral("Quillary needs your permission"), view);
    QYSetHeadingFont(title, 1.4);
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("To arrange the windows of your applications, Quillary must be allowed to "
                                           "control your computer through the accessibility interface. Grant the "
                                           "permission in the security settings, then press Recheck."),
                            view);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    openSystemPreferencesButton = new QPushButton(QStringLiteral("Open Security Settings"), view);
    openSystemPreferencesButton->setObjectName(QStringLiteral("openSystemPreferencesButton"));
    recheckButton = new QPushButton(QStringLiteral("Recheck"), view);
    recheckButton->setObjectName(QStringLiteral("recheckButton"));
    quitButton = new QPushButton(QStringLiteral("Quit"), view);
    quitButton->setObjectName(QStringLiteral("quitButton"));
    buttons->addWidget(quitButton);
    buttons->addStretch(1);
    buttons->addWidget(openSystemPreferencesButton);
    buttons->addWidget(recheckButton);
    layout->addLayout(buttons);
    QObject::connect(openSystemPreferencesButton, &QPushButton::clicked, view, [this] { openSystemPreferences(); });
    QObject::connect(recheckButton, &QPushButton::clicked, view, [this] { recheckAction(); });
    QObject::connect(quitButton, &QPushButton::clicked, view, [this] { quitAction(); });
    return view;
}

void QYAuthorizationViewController::lowerWindow() {
    if (QWidget* window = viewWindow()) qySetWindowLevel(window, QYWindowLevels::normal);
}

void QYAuthorizationViewController::openSystemPreferences() {
    lowerWindow();
    platform::workspace::openURL(securityPreferencePaneURL());
}

void QYAuthorizationViewController::recheckAction() {
    lowerWindow();
    platform::Value::Dictionary options;
    options[platform::ax::kAXTrustedCheckOptionPrompt] = platform::Value(true);
    if (platform::ax::isProcessTrustedWithOptions(options)) {
        platform::NotificationCenter::defaultCenter().post(authorizationCompletedNotificationName());
    }
}

void QYAuthorizationViewController::quitAction() {
    QYApplicationControl::shared().terminate(this);
}
