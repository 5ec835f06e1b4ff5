#include "shell/AppDelegate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <cstdio>

#include "editor/QYCreateGroupWindowController.h"
#include "engine/QYApplicationsManager.h"
#include "platform/ax/AX.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UsageEvents.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UI.h"
#include "platform/workspace/Instance.h"
#include "platform/workspace/Workspace.h"
#include "preferences/QYPreferencesGeneralViewController.h"
#include "preferences/QYShortcut.h"
#include "scripting/QYAppleScriptManager.h"
#include "preferences/QYHotKeyStatus.h"
#include "shell/QYHotKeyBinder.h"
#include "shell/QYHotKeyDefaults.h"
#include "store/QYDataFile.h"
#include "store/QYDataManager.h"
#include "store/QYNotificationNames.h"
#include "views/QYViewSupport.h"

namespace {

constexpr const char* kBundleIdentifier = "app.quillary.Quillary";
constexpr const char* kTagProperty = "qyTag";

// A preferences window that is not there: every request does nothing.
class NoPreferencesWindow : public QYPreferencesWindowPresenting {
public:
    void setAuthorizationRequired(bool) override {}
    void showWindow() override {}
    void close() override {}
    void showAuthorization() override {}
    void showGetStarted() override {}
    void showGroups() override {}
};

bool modifiersHeld(const platform::KeyEvent& event, const QYShortcut& shortcut) {
    return (event.modifierFlags & shortcut.modifierFlags()) == shortcut.modifierFlags();
}

bool matches(const platform::KeyEvent& event, const QYShortcut& shortcut) {
    return modifiersHeld(event, shortcut) && event.keyCode == shortcut.keyCode();
}

std::optional<QYShortcut> groupShortcut() {
    return QYHotKeyDefaults::shortcut(QYShortcutDefaultsKeys::switcherDefaultKey());
}

std::optional<QYShortcut> applicationShortcut() {
    return QYHotKeyDefaults::shortcut(QYShortcutDefaultsKeys::applicationSwitcherDefaultKey());
}

}  // namespace

// ---------------------------------------------------------------------------

QYStatusItemTooltipView::QYStatusItemTooltipView(QWidget* parent, const QString& note)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName("QYStatusItemTooltipView");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QYLocalized("Quillary lives here: open this menu to switch groups."), this);
    text->setWordWrap(true);
    layout->addWidget(text);
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(note, this);
        noteLabel->setObjectName("noteLabel");
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel);
    }
    setFixedWidth(240);
    // Ready for its place: the height its wrapped text needs.
    setFixedHeight(heightForWidth(240) > 0 ? heightForWidth(240) : sizeHint().height());
}

void QYStatusItemTooltipView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    close();
}

// ---------------------------------------------------------------------------

AppDelegate::AppDelegate(std::unique_ptr<QYPreferencesWindowPresenting> preferences)
    : windowController(preferences ? std::move(preferences) : std::make_unique<NoPreferencesWindow>()) {
    buildStatusMenu();
}

AppDelegate::~AppDelegate() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    // The monitors live as long as the delegate, which in the program is until it quits.
    for (auto token : monitorTokens_) QYKeyEventMonitors::shared().remove(token);
    if (popoverTimer_) popoverTimer_->invalidate();
    if (popoverCloseTimer_) popoverCloseTimer_->invalidate();
    if (popoverMouseMonitor_) platform::ui::removeGlobalMouseDownMonitor(popoverMouseMonitor_);
    if (statusItemNativePopover) delete statusItemNativePopover.data();
}

void AppDelegate::buildStatusMenu() {
    ownedMenu_ = std::make_unique<QMenu>();
    ownedMenu_->setObjectName("statusBarMenu");
    const std::pair<StatusMenuItem, const char*> entries[] = {
        {StatusMenuItem::showSwitcher, "Show Groups"},   {StatusMenuItem::createGroup, "Create New Group"},
        {StatusMenuItem::getStarted, "Get Started"},     {StatusMenuItem::getHelp, "Get Help"},
        {StatusMenuItem::feedback, "Send Feedback"},     {StatusMenuItem::preferences, "Preferences..."},
        {StatusMenuItem::quit, "Quit Quillary"},
    };
    for (const auto& [tag, title] : entries) {
        if (tag == StatusMenuItem::getStarted || tag == StatusMenuItem::preferences || tag == StatusMenuItem::quit)
            ownedMenu_->addSeparator();
        QAction* item = ownedMenu_->addAction(QYLocalized(title));
        item->setProperty(kTagProperty, int(tag));
        QObject::connect(item, &QAction::triggered, [this, item] { statusItemMenuAction(item); });
    }
    QObject::connect(ownedMenu_.get(), &QMenu::aboutToShow, [this] {
        menuWillOpen();
        for (QAction* item : ownedMenu_->actions()) updateItem(item);
    });
    statusBarMenu = ownedMenu_.get();
}

int AppDelegate::tagOf(const QAction* item) {
    if (!item) return 0;
    QVariant tag = item->property(kTagProperty);
    return tag.isValid() ? tag.toInt() : 0;
}

QAction* AppDelegate::menuItem(StatusMenuItem tag) const {
    if (!statusBarMenu) return nullptr;
    for (QAction* item : statusBarMenu->actions())
        if (tagOf(item) == int(tag)) return item;
    return nullptr;
}

// ---- Start-up and shutdown ------------------------------------------------

void AppDelegate::applicationDidFinishLaunching() {
    // One copy of the program at a time.
    int copies = 0;
    bool selfListed = false;
    platform::RunningApplicationRef self = platform::workspace::currentApplication();
    for (const auto& app : platform::workspace::runningApplications()) {
        if (app && app->bundleIdentifier() == std::optional<std::string>(kBundleIdentifier)) {
            ++copies;
            if (self && app->processIdentifier() == self->processIdentifier()) selfListed = true;
        }
    }
    if (!selfListed) ++copies;
    // A copy whose claim of the lock or the desktop was refused ends too,
    // though the holder is not listed (yet, or ever: a lock whose pid is
    // stale or not written yet): it would run without saving.
    if (copies >= 2 || !platform::instance::claim()) {
        terminatedAtStart_ = true;
        QYApplicationControl::shared().terminate(this);
        return;
    }
    // The only copy: what a save cut short left behind is nobody's.
    qystore::removeStaleTemporaryFiles();

    // The usage-event reporter is the platform's installed one; there is no
    // crash reporter or feedback tracking on this desktop.
    QYApplicationControl::shared().activateIgnoringOtherApps();
    // Background update check: there is no update feed to ask, so it finds nothing.

    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QYAuthorizationViewControllerNames::authorizationCompletedNotificationName(), nullptr,
                       [this](const platform::Notification&) { authorizationCompleted(); });
    center.addObserver(this, QYSwitchGroupsWindowController::Notifications::groupSelected(), nullptr,
                       [this](const platform::Notification&) { hideSwitchWindowWithSelection(); });

    QYDataManager::shared().loadData();

    if (!platform::ax::isProcessTrusted()) {
        windowController->setAuthorizationRequired(true);
        windowController->showWindow();
        windowController->showAuthorization();
    } else {
        windowController->setAuthorizationRequired(false);
        authorizationCompleted();
    }

    switchController = std::make_unique<QYSwitchGroupsWindowController>();
    if (QYWindow* w = switchController->window()) w->orderOut();
    switchApplicationsController = std::make_unique<QYSwitchApplicationsWindowController>();
    if (QYWindow* w = switchApplicationsController->window()) w->orderOut();
}

// Window control went away after the start (the window manager quit): a
// hot key shows why, in the authorization pane as at a start without it,
// rather than doing nothing. What was edited is saved first: a re-check that
// succeeds reads the data file again.
void AppDelegate::showAuthorizationRequired() {
    QYDataManager::shared().saveData();
    windowController->setAuthorizationRequired(true);
    windowController->showWindow();
    windowController->showAuthorization();
}

void AppDelegate::authorizationCompleted() {
    setUpHotKeys();
    setUpStatusItem();
    QYDataManager::shared().loadData();
    if (!platform::UserDefaults::standard().boolForKey(firstLaunchSetupCompletedKey)) firstRunSetUp();
}

void AppDelegate::firstRunSetUp() {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setBool(firstLaunchSetupCompletedKey, true);
    defaults.synchronize();
    QYAppleScriptManager::runScript(QYPreferencesGeneralViewController::addLoginItemScript());
    // The hint says so only when the item is there indeed.
    loginItemNotePending_ = QYPreferencesGeneralViewController::isLoginItem();
}

QString AppDelegate::loginItemAddedNote() {
    return QYLocalized("Quillary now starts when you log in. To turn that off, switch off Start at login in "
                       "Preferences \u2192 General.");
}

void AppDelegate::applicationWillTerminate() { QYDataManager::shared().saveData(); }

// ---- Hot keys and key monitors --------------------------------------------

void AppDelegate::setUpHotKeys() {
    QYHotKeyDefaults::registerDefaults();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, QYHotKeyStatus::didChangeNotification());
    center.addObserver(this, QYHotKeyStatus::didChangeNotification(), nullptr, [this](const platform::Notification& n) {
        auto it = n.userInfo.find(QYHotKeyStatus::defaultsKeyInfoKey());
        if (it != n.userInfo.end() && it->second.isString()) hotKeyStatusChanged(*it->second.string());
    });
    QYHotKeyBinder::shared().bind(QYShortcutDefaultsKeys::switcherDefaultKey(), [this] { showSwitchWindow(true); });
    QYHotKeyBinder::shared().bind(QYShortcutDefaultsKeys::applicationSwitcherDefaultKey(),
                                  [this] { showSwitchApplicationWindow(); });
    // The recorder accepts Option as the only modifier already.
    if (monitorsInstalled_) return;  // the monitors live until the program quits; once is enough
    monitorsInstalled_ = true;
    auto& monitors = QYKeyEventMonitors::shared();
    monitorTokens_ = {
        monitors.add(QYKeyEventMonitors::Kind::keyDown, [this](const platform::KeyEvent& e) { return handleRepeatKeyDown(e); }),
        monitors.add(QYKeyEventMonitors::Kind::flagsChanged, [this](const platform::KeyEvent& e) { return handleFlagsChanged(e); }),
        monitors.add(QYKeyEventMonitors::Kind::keyDown, [this](const platform::KeyEvent& e) { return handleCommandKeyDown(e); }),
    };
}

bool AppDelegate::handleRepeatKeyDown(const platform::KeyEvent& event) {
    std::optional<QYShortcut> group = groupShortcut();
    if (group && matches(event, *group)) {
        if (switchShown && switchController) switchController->selectNextItem();
        return false;
    }
    std::optional<QYShortcut> application = applicationShortcut();
    if (application && matches(event, *application) && switchApplicationsShown && switchApplicationsController)
        switchApplicationsController->selectNextItem();
    return false;
}

bool AppDelegate::handleCommandKeyDown(const platform::KeyEvent& event) {
    if (event.keyCode == platform::keys::escape) {
        // Consumed only when it closed a panel: elsewhere (the status menu,
        // a dialog) Escape does what it does there.
        bool panelShown = switchShown || switchApplicationsShown;
        hideSwitchWindowWithHideApp(false);
        hideApplicationSwitchWindowWithHideApp(false);
        return panelShown;
    }
    if (event.keyCode == platform::keys::returnKey) {
        hideSwitchWindowWithSelection();
        hideApplicationSwitchWindowWithSelection();
        return false;
    }
    bool back = event.keyCode == platform::keys::grave || event.keyCode == platform::keys::section;
    std::optional<QYShortcut> group = groupShortcut();
    if (group && modifiersHeld(event, *group)) {
        if (back) {
            if (switchShown && switchController) switchController->selectPrevItem();
            return false;
        }
        if (event.keyCode == platform::keys::q) {
            hideSwitchWindowWithGroupTermination();
            return true;
        }
        return false;
    }
    std::optional<QYShortcut> application = applicationShortcut();
    if (application && modifiersHeld(event, *application) && back && switchApplicationsShown &&
        switchApplicationsController)
        switchApplicationsController->selectPrevItem();
    return false;
}

bool AppDelegate::handleFlagsChanged(const platform::KeyEvent& event) {
    if (std::optional<QYShortcut> group = groupShortcut(); group && !modifiersHeld(event, *group))
        hideSwitchWindowWithSelection();
    if (std::optional<QYShortcut> application = applicationShortcut(); application && !modifiersHeld(event, *application))
        hideApplicationSwitchWindowWithSelection();
    return false;
}

// ---- Switcher panels --------------------------------------------------------

void AppDelegate::prepareToShowPanel() {
    if (createGroupController && !createGroupController->editingApplication) {
        createGroupController->close();
        createGroupController.reset();
    }
    windowController->close();
    QYApplicationControl::shared().activateIgnoringOtherApps();
}

void AppDelegate::observeWindowClose(QYSwitcherWindowController* controller, bool groups) {
    if (!controller) return;
    QYWindow* window = controller->window();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, QYWindowNotifications::willClose, window);
    center.addObserver(this, QYWindowNotifications::willClose, window, [this, groups](const platform::Notification&) {
        if (groups)
            switchWindowClosed();
        else
            switchApplicationWindowClosed();
    });
}

void AppDelegate::showSwitchWindow(bool advance) {
    if (!platform::ax::isProcessTrusted()) {
        showAuthorizationRequired();
        return;
    }
    prepareToShowPanel();
    if (switchController) {
        if (switchShown) {
            switchController->selectNextItem();
        } else {
            switchShown = true;
            switchController->deselectAll();
            switchController->showWindow();
            if (advance) {
                switchController->selectNextItem();
                if (groupWasSelected) switchController->selectNextItem();
            }
        }
    }
    observeWindowClose(switchController.get(), true);
}

void AppDelegate::showSwitchApplicationWindow() {
    if (!platform::ax::isProcessTrusted()) {
        showAuthorizationRequired();
        return;
    }
    prepareToShowPanel();
    if (switchApplicationsController) {
        if (switchApplicationsShown) {
            switchApplicationsController->selectNextItem();
        } else if (QYApplicationsManager::shared().lastGroupShown()) {
            switchApplicationsShown = true;
            switchApplicationsController->deselectAll();
            switchApplicationsController->showWindow();
            switchApplicationsController->selectNextItem();
            if (applicationWasSelected) switchApplicationsController->selectNextItem();
        }
    }
    observeWindowClose(switchApplicationsController.get(), false);
}

void AppDelegate::nextSwitchItem() {
    if (switchShown && switchController) switchController->selectNextItem();
}
void AppDelegate::previousSwitchItem() {
    if (switchShown && switchController) switchController->selectPrevItem();
}
void AppDelegate::nextApplicationSwitchItem() {
    if (switchApplicationsShown && switchApplicationsController) switchApplicationsController->selectNextItem();
}
void AppDelegate::previousApplicationSwitchItem() {
    if (switchApplicationsShown && switchApplicationsController) switchApplicationsController->selectPrevItem();
}

void AppDelegate::hidePanel(QYSwitcherWindowController* controller, bool& shown, bool hideApp) {
    if (!shown) return;
    if (controller) {
        controller->deselectAll();
        controller->close();
    }
    shown = false;
    if (hideApp) platform::ui::hide();
}

void AppDelegate::hideSwitchWindowWithHideApp(bool hideApp) { hidePanel(switchController.get(), switchShown, hideApp); }

void AppDelegate::hideApplicationSwitchWindowWithHideApp(bool hideApp) {
    hidePanel(switchApplicationsController.get(), switchApplicationsShown, hideApp);
}

QYGroupModelRef AppDelegate::chosenGroup() {
    if (!switchShown) return nullptr;
    if (!switchController) {
        switchShown = false;
        return nullptr;
    }
    QYGroupModelRef group = switchController->selectedGroup();
    if (!group) hidePanel(switchController.get(), switchShown, false);  // nothing chosen: the panel just closes
    return group;
}

void AppDelegate::hideSwitchWindowWithSelection() {
    QYGroupModelRef group = chosenGroup();
    if (!group) return;
    if (group->elements().empty()) {
        showCreateGroupWindow();
        hideSwitchWindowWithHideApp(false);
        windowController->close();
        return;
    }
    hideSwitchWindowWithHideApp(true);
    QYApplicationsManager::shared().showGroup(group);
    groupWasSelected = true;
    windowController->close();
}

void AppDelegate::hideSwitchWindowWithGroupTermination() {
    QYGroupModelRef group = chosenGroup();
    if (!group) return;
    if (group->elements().empty()) {
        windowController->close();  // the panel stays with its selection
        return;
    }
    hideSwitchWindowWithHideApp(true);
    QYApplicationsManager::shared().terminateGroup(group);
    windowController->close();
}

void AppDelegate::hideApplicationSwitchWindowWithSelection() {
    if (!switchApplicationsShown) return;
    QYGroupElementModelRef element =
        switchApplicationsController ? switchApplicationsController->selectedElement() : nullptr;
    if (!element) {
        hideApplicationSwitchWindowWithHideApp(false);  // nothing chosen: the panel just closes
        return;
    }
    hideApplicationSwitchWindowWithHideApp(true);
    QYApplicationsManager::shared().showApplication(element);
    applicationWasSelected = true;
    windowController->close();
}

void AppDelegate::switchWindowClosed() { switchShown = false; }
void AppDelegate::switchApplicationWindowClosed() { switchApplicationsShown = false; }

void AppDelegate::showCreateGroupWindow() {
    if (!platform::ax::isProcessTrusted()) {
        showAuthorizationRequired();
        return;
    }
    if (createGroupController) {
        createGroupController->showWindow();
        return;
    }
    createGroupController = std::make_unique<QYCreateGroupWindowController>();
    createGroupController->showWindow();
    windowController->close();
}

// ---- Status item ------------------------------------------------------------

void AppDelegate::setUpStatusItem() {
    QPixmap icon = QYNamedPixmap("menubar_icon");
    statusItem = std::make_unique<QSystemTrayIcon>();
    statusItem->setObjectName("statusItem");
    statusItem->setToolTip(QYLocalized("Group"));
    statusItem->setProperty("accessibilityTitle", QStringLiteral("Status Item"));
    if (!icon.isNull()) {
        // A template image: drawn in the panel's own tone.
        icon.setMask(icon.createMaskFromColor(Qt::transparent));
        statusItem->setIcon(QIcon(icon));
    }
    statusItem->setContextMenu(statusBarMenu);
    QObject::connect(statusItem.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && statusBarMenu) statusBarMenu->popup(QCursor::pos());
    });
    statusItem->show();
    if (popoverTimer_) popoverTimer_->invalidate();
    popoverTimer_ = platform::Timer::scheduled(1.0, false, [this](platform::Timer&) { showStatusItemPopover(); });
}

void AppDelegate::showStatusItemPopover() {
    if (!statusItem) return;
    if (popoverTimer_) popoverTimer_->invalidate();
    // A refused hot key's message points at the item in the tooltip's stead.
    if (!pendingRefusals_.empty()) {
        showPendingRefusals();
        return;
    }
    if (statusItemNativePopover) delete statusItemNativePopover.data();
    statusItemNativePopover =
        new QYStatusItemTooltipView(nullptr, loginItemNotePending_ ? loginItemAddedNote() : QString());
    loginItemNotePending_ = false;
    statusItemNativePopover->adjustSize();
    // Pointing at the status item from above it, or below where the item
    // sits at the top of the screen; always inside the screen. Without the
    // item's place (a tray that does not tell), at the top right corner.
    QRect anchor = statusItem->geometry();
    QRect available;
    if (!anchor.isValid()) {
        available = QYAvailableGeometryAt(QPoint());
        anchor = QRect(available.right() - 8, available.top(), 1, 1);
    } else {
        available = QYAvailableGeometryAt(anchor.center());
    }
    statusItemNativePopover->setGeometry(
        QYPlacePopup(statusItemNativePopover->size(), anchor, QYPopupEdge::maxY, available));
    statusItemNativePopover->show();
    // Transient: a press anywhere outside it, in any program, closes it.
    if (popoverMouseMonitor_) platform::ui::removeGlobalMouseDownMonitor(popoverMouseMonitor_);
    QPointer<QYStatusItemTooltipView> tooltip = statusItemNativePopover;
    popoverMouseMonitor_ = platform::ui::addGlobalMouseDownMonitor([this, tooltip](platform::Point where) {
        if (!tooltip || !tooltip->isVisible()) return;
        if (!tooltip->frameGeometry().contains(QPoint(int(where.x), int(where.y)))) closeStatusItemPopup();
    });
    if (popoverCloseTimer_) popoverCloseTimer_->invalidate();
    popoverCloseTimer_ = platform::Timer::scheduled(7.0, false, [this](platform::Timer&) { closeStatusItemPopup(); });
}

void AppDelegate::closeStatusItemPopup() {
    if (popoverMouseMonitor_) platform::ui::removeGlobalMouseDownMonitor(popoverMouseMonitor_);
    popoverMouseMonitor_ = 0;
    if (statusItemNativePopover) statusItemNativePopover->close();
}

void AppDelegate::menuWillOpen() { closeStatusItemPopup(); }

bool AppDelegate::updateItem(QAction* item) {
    if (tagOf(item) != int(StatusMenuItem::showSwitcher)) return true;
    std::optional<QYShortcut> shortcut = groupShortcut();
    if (!shortcut) return true;
    QString key = QString::fromStdString(shortcut->keyCodeString());
    item->setProperty("keyEquivalent", key);
    item->setProperty("keyEquivalentModifierMask", qulonglong(shortcut->modifierFlags()));
    QString title = item->text().section('\t', 0, 0);
    QString label = QString::fromStdString(shortcut->displayName());
    if (QYHotKeyStatus::shared().isRefused(QYShortcutDefaultsKeys::switcherDefaultKey()))
        label += QStringLiteral(" (not active)");
    item->setText(title + '\t' + label);
    return true;
}

void AppDelegate::hotKeyStatusChanged(const std::string& defaultsKey) {
    if (!QYHotKeyStatus::shared().isRefused(defaultsKey)) return;
    std::optional<QYShortcut> shortcut = QYHotKeyDefaults::shortcut(defaultsKey);
    const std::string name = shortcut ? shortcut->displayName() : std::string("?");
    const std::string panel =
        defaultsKey == QYShortcutDefaultsKeys::switcherDefaultKey() ? "group switcher" : "application switcher";
    std::fprintf(stderr,
                 "Quillary: the %s hot key %s does not work: another program (the window manager?) holds it. "
                 "Choose another key in Preferences \u2192 General.\n",
                 panel.c_str(), name.c_str());
    std::fflush(stderr);
    pendingRefusals_.push_back(name + " (" + panel + ")");
    showPendingRefusals();
}

void AppDelegate::showPendingRefusals() {
    // A tray item that has just come up has no place yet for the message to
    // point at: the tooltip's moment, a second on, shows what waits.
    if (!statusItem || pendingRefusals_.empty() || (popoverTimer_ && popoverTimer_->isValid())) return;
    QStringList keys;
    for (const auto& k : pendingRefusals_) keys << QString::fromStdString(k);
    pendingRefusals_.clear();
    StatusItemMessage message{QYLocalized("Hot key not active"),
                              QStringLiteral("Another program holds %1. Choose another key in Preferences \u2192 General.")
                                  .arg(keys.join(QStringLiteral(" and ")))};
    // The first run's hint, which this message shows in the tooltip's stead.
    if (loginItemNotePending_) {
        message.body += QStringLiteral("\n\n") + loginItemAddedNote();
        loginItemNotePending_ = false;
    }
    statusItemMessages.push_back(message);
    statusItem->showMessage(message.title, message.body, QSystemTrayIcon::Warning, 15000);
}

void AppDelegate::statusItemMenuAction(QAction* sender) {
    QYApplicationControl::shared().activateIgnoringOtherApps();
    switch (StatusMenuItem(tagOf(sender))) {
        case StatusMenuItem::showSwitcher: showSwitchWindow(false); break;
        case StatusMenuItem::createGroup: showCreateGroupWindow(); break;
        case StatusMenuItem::getStarted:
            platform::ui::setActivationPolicy(platform::ActivationPolicy::Regular);
            windowController->showWindow();
            windowController->showGetStarted();
            break;
        case StatusMenuItem::getHelp:
            platform::usage::logContentView("Get Help", "Documentation", "web-help");
            QYWebSite::open("/support");
            break;
        case StatusMenuItem::preferences:
            platform::ui::setActivationPolicy(platform::ActivationPolicy::Regular);
            windowController->showWindow();
            windowController->showGroups();
            break;
        case StatusMenuItem::quit: QYApplicationControl::shared().terminate(this); break;
        case StatusMenuItem::feedback: showFeedbackDialog(); break;
        default: break;
    }
}

void AppDelegate::showFeedbackDialog() { QYFeedbackComponent::shared().showFeedbackDialog(0); }
