#include "preferences/QYPreferencesAboutViewController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UsageEvents.h"
#include "views/QYViewSupport.h"

void QYPreferencesAboutButton::mousePressEvent(QMouseEvent* event) {
    // The parent is the row that addRow puts the button in, so pressing one button dims its whole
    // row.
    QYSetAlphaValue(parentWidget(), 0.5);
    QPushButton::mousePressEvent(event);
}

void QYPreferencesAboutButton::mouseReleaseEvent(QMouseEvent* event) {
    // The base class emits clicked from here, so the button's action runs before the row returns
    // to full opacity, and a slow action leaves it dimmed meanwhile. The button is used again
    // afterwards, so an action must not delete it.
    QPushButton::mouseReleaseEvent(event);
    QYSetAlphaValue(parentWidget(), 1.0);
}

QYPreferencesAboutViewController::QYPreferencesAboutViewController() : updater(std::make_shared<QYUpdater>()) {
    // The updater gets a plain pointer to this object, which the destructor has to take back.
    updater->setDelegate(this);
}

QYPreferencesAboutViewController::~QYPreferencesAboutViewController() {
    // The updater is held by a shared pointer and may outlive this controller. A delegate that
    // someone else has set since is left in place.
    if (updater && updater->delegate() == this) updater->setDelegate(nullptr);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::optional<std::string> QYPreferencesAboutViewController::bundleShortVersion() {
    QString version = QCoreApplication::applicationVersion();
    // An empty application version becomes nullopt, so that versionText uses its fixed text
    // instead of printing the word with nothing after it.
    if (version.isEmpty()) return std::nullopt;
    return version.toStdString();
}

// The word is translated and the number is not: "2.3" gives "Version 2.3" when no translation is
// installed, since translate then returns the source text.
std::string QYPreferencesAboutViewController::versionText(const std::optional<std::string>& shortVersion) {
    if (!shortVersion) return "Version 1.0.0";
    return QCoreApplication::translate("Localizable", "Version", "Version").toStdString() + " " + *shortVersion;
}

const char* QYPreferencesAboutViewController::copyrightText() {
    return "Copyright \u00a9 2027 the Quillary developers";
}

const char* QYPreferencesAboutViewController::licenceName() { return "MIT License"; }

const char* QYPreferencesAboutViewController::licenceText() {
    // The adjacent literals join into one string, so each piece must keep its trailing space or
    // two words run together. The only line breaks are the blank lines between paragraphs; the
    // text view wraps the rest.
    return "Permission is hereby granted, free of charge, to any person obtaining a copy of this software and "
           "associated documentation files (the \"Software\"), to deal in the Software without restriction, "
           "including without limitation the rights to use, copy, modify, merge, publish, distribute, sublicense, "
           "and/or sell copies of the Software, and to permit persons to whom the Software is furnished to do so, "
           "subject to the following conditions:\n\n"
           "The above copyright notice and this permission notice shall be included in all copies or substantial "
           "portions of the Software.\n\n"
           "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR IMPLIED, INCLUDING BUT "
           "NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND "
           "NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR "
           "OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN "
           "CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.";
}

QWidget* QYPreferencesAboutViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYPreferencesAboutViewController"));
    // The main window reads this size when it switches to the pane and fits itself to it.
    view->resize(600, 440);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(40, 30, 40, 30);
    auto* name = new QLabel(QStringLiteral("Quillary"), view);
    QYSetHeadingFont(name, 1.6);
    name->setAlignment(Qt::AlignHCenter);
    layout->addWidget(name);
    versionLabel = new QLabel(view);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setAlignment(Qt::AlignHCenter);
    layout->addWidget(versionLabel);
    // Both values go into one arg call, which replaces the two markers in a single pass, so a
    // percent sign in the first text could not be taken for a marker.
    copyrightLabel = new QLabel(QStringLiteral("%1. Free software under the %2:")
                                    .arg(QString::fromUtf8(copyrightText()), QString::fromUtf8(licenceName())),
                                view);
    copyrightLabel->setObjectName(QStringLiteral("copyrightLabel"));
    copyrightLabel->setAlignment(Qt::AlignHCenter);
    copyrightLabel->setWordWrap(true);
    layout->addSpacing(8);
    layout->addWidget(copyrightLabel);
    licenceView = new QPlainTextEdit(QString::fromUtf8(licenceText()), view);
    licenceView->setObjectName(QStringLiteral("licenceView"));
    licenceView->setReadOnly(true);
    // Text that does not fit scrolls, so a longer licence leaves the rest of the pane where it is.
    licenceView->setFixedHeight(150);
    layout->addWidget(licenceView);
    layout->addStretch(1);

    // Adds one row of buttons, centred by the stretch on either side. It captures local variables
    // by reference and so may only be called inside loadView.
    auto addRow = [&](std::initializer_list<std::pair<QString, std::function<void()>>> buttons) {
        auto* row = new QWidget(view);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addStretch(1);
        for (const auto& [title, action] : buttons) {
            auto* button = new QYPreferencesAboutButton(title, row);
            button->setFlat(true);
            // connect keeps its own copy of the action, so the list passed to addRow may go away
            // once the row is built.
            QObject::connect(button, &QPushButton::clicked, row, action);
            rowLayout->addWidget(button);
        }
        rowLayout->addStretch(1);
        layout->addWidget(row);
    };
    addRow({{QStringLiteral("Check for Updates"), [this] { checkForUpdatesAction(); }},
            {QStringLiteral("Send Feedback"), [this] { showFeedbackDialogWithSender(); }}});
    addRow({{QStringLiteral("What's New"), [this] { whatsNewAction(); }},
            {QStringLiteral("Get Help"), [this] { getHelpAction(); }},
            {QStringLiteral("Newsletter"), [this] { newsletterAction(); }},
            {QStringLiteral("Web Site"), [this] { officialWebPageAction(); }}});
    return view;
}

void QYPreferencesAboutViewController::viewDidLoad() {
    // The label is empty until now, as loadView creates it without text.
    versionLabel->setText(QString::fromStdString(versionText(bundleShortVersion())));
}

void QYPreferencesAboutViewController::showFeedbackDialogWithSender() {
    QYFeedbackComponent::shared().showFeedbackDialog(0);
}

// The updater passed in is ignored: beta versions are always included in the check.
bool QYPreferencesAboutViewController::updaterShouldCheckForBetaUpdates(QYUpdater*) { return true; }

void QYPreferencesAboutViewController::checkForUpdatesAction() {
    // updater is a member that may hold null, in which case the click does nothing.
    if (updater) updater->checkForUpdates();
}

// name and contentId go only to the usage log and suffix only to the web site, so changing a
// logged name does not change the page opened.
void QYPreferencesAboutViewController::openLink(const char* name, const char* contentId, const std::string& suffix) {
    platform::usage::logContentView(name, "Documentation", contentId);
    QYWebSite::open(suffix);
}

void QYPreferencesAboutViewController::whatsNewAction() { openLink("Whats New", "web-whatsnew", "/updates"); }
void QYPreferencesAboutViewController::getHelpAction() { openLink("Get Help", "web-help", "/support"); }
void QYPreferencesAboutViewController::newsletterAction() { openLink("Newsletter", "web-newsletter", "/#Subscribe"); }
void QYPreferencesAboutViewController::officialWebPageAction() { openLink("Oficial Web Page", "web-official", ""); }
