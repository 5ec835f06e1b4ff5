/*
 * Builds the preferences window and moves it between authorization mode and normal mode. The mode
 * is the flag authorizationRequired_: windowDidLoad sets the window up by it, the toolbar's
 * validator disables the items by it, and selectPane refuses to switch panes while it is set.
 * Every change of pane ends in switchContentView, which fits the window to the new pane. Two
 * notifications drive the controller from outside: one ends authorization mode, the other opens
 * the Groups pane, with a group selected if one is given. The toolbar and content area exist only
 * once makeWindow has run, so methods that may be called earlier test for them.
 */
#include "preferences/QYMainWindowController.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <optional>

#include "editor/QYCreateGroupWindowController.h"
#include "platform/ui/UI.h"
#include "store/QYDataManager.h"
#include "views/QYUserInterfaceServices.h"

namespace {

// The preferences window: refuses the user's close while its close button
// is disabled, and tells the window manager which actions to offer (the
// toolkit's own hints are written anew when its flags change, so the
// actions are given again after that and at each showing).
class QYMainWindow : public QYWindow {
public:
    // Cleared by windowDidLoad in authorization mode and set again by authorizationCompleted.
    bool closeEnabled = true;

    void setActions(platform::WindowActions actions) {
        actions_ = actions;
        // winId() would force the native window into being, so before it exists the actions are
        // only stored and showEvent passes them on.
        if (testAttribute(Qt::WA_WState_Created)) platform::ui::setWindowActions(uint64_t(winId()), actions);
    }

protected:
    void showEvent(QShowEvent* event) override {
        QYWindow::showEvent(event);
        // Empty until setActions is first called: a window that loads in normal mode keeps the
        // toolkit's own hints.
        if (actions_) platform::ui::setWindowActions(uint64_t(winId()), *actions_);
    }

    void closeEvent(QCloseEvent* event) override {
        // Only a close that comes from the window system is spontaneous. A close() from the
        // program's own code still goes through while the button is disabled.
        if (!closeEnabled && event->spontaneous()) {
            event->ignore();
            return;
        }
        QYWindow::closeEvent(event);
    }

private:
    std::optional<platform::WindowActions> actions_;
};

void setActivationPolicy(platform::ActivationPolicy policy) {
    QYActivationPolicyController::shared().setActivationPolicy(policy);
}

}  // namespace

QYToolbar::QYToolbar(QWidget* parent) : QToolBar(parent) {
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
}

void QYToolbar::setItems(const std::vector<std::string>& identifiers, std::function<void(const std::string&)> action) {
    auto* group = new QActionGroup(this);
    // One pane is always shown: clicking the selected item keeps it selected.
    // (Code may still select none, as authorization mode does.)
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const std::string& id : identifiers) {
        // The spacer is a plain widget and never enters items_, so it cannot be selected or
        // validated, and item() gives null for its identifier.
        if (id == flexibleSpaceIdentifier) {
            auto* spacer = new QWidget(this);
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            addWidget(spacer);
            continue;
        }
        QAction* item = addAction(QString::fromStdString(id));
        item->setObjectName(QString::fromStdString(id));
        item->setCheckable(true);
        group->addAction(item);
        items_[id] = item;
        // triggered follows a user's click but not setChecked, so selecting an item from code does
        // not call the action. selectPane relies on this: it marks the item and switches the pane
        // itself, once.
        QObject::connect(item, &QAction::triggered, this, [action, id] { action(id); });
    }
}

QAction* QYToolbar::item(const std::string& identifier) const {
    auto it = items_.find(identifier);
    return it == items_.end() ? nullptr : it->second;
}

std::string QYToolbar::selectedItemIdentifier() const {
    // The exclusive group lets at most one item be checked, so the order of the map does not
    // matter.
    for (const auto& [id, item] : items_)
        if (item->isChecked()) return id;
    return "";
}

void QYToolbar::setSelectedItemIdentifier(const std::string& identifier) {
    // An identifier that matches no item, such as the "" passed by showAuthorization, unchecks
    // them all.
    for (const auto& [id, item] : items_) item->setChecked(id == identifier);
}

void QYToolbar::validateVisibleItems() {
    // Without a validator every item is enabled. The result is not kept up to date by itself: call
    // this again whenever what the validator looks at has changed.
    for (const auto& [id, item] : items_) item->setEnabled(validator ? validator(item) : true);
}

const std::string& QYMainWindowController::ToolbarIdentifiers::about() {
    static const std::string id = "QYToolbarItemAbout";
    return id;
}
const std::string& QYMainWindowController::ToolbarIdentifiers::groups() {
    static const std::string id = "QYToolbarItemGroups";
    return id;
}
const std::string& QYMainWindowController::ToolbarIdentifiers::general() {
    static const std::string id = "QYToolbarItemGeneral";
    return id;
}
const std::string& QYMainWindowController::ToolbarIdentifiers::getStarted() {
    static const std::string id = "QYToolbarItemGetStarted";
    return id;
}

QYMainWindowController::QYMainWindowController(QYDataManager* dataManager)
    : dataManager_(dataManager),
      groupViewController_(std::make_unique<QYPreferencesGroupViewController>(dataManager)),
      generalViewController_(std::make_unique<QYPreferencesGeneralViewController>()),
      getStartedViewController_(std::make_unique<QYPreferencesGetStartedViewController>()),
      aboutViewController_(std::make_unique<QYPreferencesAboutViewController>()),
      authorizationViewController_(std::make_unique<QYAuthorizationViewController>()) {
    // Both callbacks capture this and are registered under this pointer, which is what the
    // destructor uses to remove them.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QYAuthorizationViewController::authorizationCompletedNotificationName(), nullptr,
                       [this](const platform::Notification&) { authorizationCompleted(); });
    center.addObserver(this, QYMainWindowControllerNotification::showGroupPreferences(), nullptr,
                       [this](const platform::Notification& n) { showPreferences(n); });
}

QYMainWindowController::~QYMainWindowController() {
    // Done first, so that no notification can reach the callbacks while the members are being
    // destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    // The panes' views live in the window's content view: take them out first.
    for (QYViewController* pane :
         std::initializer_list<QYViewController*>{groupViewController_.get(), generalViewController_.get(),
                                                  getStartedViewController_.get(), aboutViewController_.get(),
                                                  authorizationViewController_.get()})
        if (pane->isViewLoaded()) pane->view()->setParent(nullptr);
}

// Changes the flag and the toolbar items, not the pane on show: showAuthorization or
// authorizationCompleted does that. Before the window is loaded only the flag is set, and
// windowDidLoad reads it.
void QYMainWindowController::setAuthorizationRequired(bool required) {
    authorizationRequired_ = required;
    if (toolbar) toolbar->validateVisibleItems();
}

std::vector<std::string> QYMainWindowController::toolbarAllowedItemIdentifiers() {
    return {ToolbarIdentifiers::about(), ToolbarIdentifiers::groups(), ToolbarIdentifiers::general(),
            ToolbarIdentifiers::getStarted()};
}

// The flexible space pushes Get Started and About to the far end of the toolbar.
std::vector<std::string> QYMainWindowController::toolbarDefaultItemIdentifiers() {
    return {ToolbarIdentifiers::groups(), ToolbarIdentifiers::general(), QYToolbar::flexibleSpaceIdentifier,
            ToolbarIdentifiers::getStarted(), ToolbarIdentifiers::about()};
}

std::vector<std::string> QYMainWindowController::toolbarSelectableItemIdentifiers() {
    return toolbarAllowedItemIdentifiers();
}

// The item makes no difference: all are enabled or disabled together.
bool QYMainWindowController::validateToolbarItem(QAction*) const { return !authorizationRequired_; }

// Sets toolbar and contentView_, which the window owns as their Qt parent. windowDidLoad needs
// both.
QYWindow* QYMainWindowController::makeWindow() {
    auto* window = new QYMainWindow;
    window->setObjectName(QStringLiteral("MainWindow"));
    window->setWindowTitle(QStringLiteral("Quillary Preferences"));
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolbar = new QYToolbar(window);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    static const std::map<std::string, const char*> labels = {{ToolbarIdentifiers::groups(), "Groups"},
                                                              {ToolbarIdentifiers::general(), "General"},
                                                              {ToolbarIdentifiers::getStarted(), "Get Started"},
                                                              {ToolbarIdentifiers::about(), "About"}};
    toolbar->setItems(toolbarDefaultItemIdentifiers(), [this](const std::string& id) { toolbarItemAction(id); });
    // item() is used without a null test, so each identifier in labels must also be in
    // toolbarDefaultItemIdentifiers. An item left out of labels would show its raw identifier as
    // its text. A new pane therefore needs an entry in both, and a branch in toolbarItemAction.
    for (const auto& [id, label] : labels) toolbar->item(id)->setText(QString::fromUtf8(label));
    toolbar->validator = [this](QAction* item) { return validateToolbarItem(item); };
    layout->addWidget(toolbar);
    contentView_ = new QWidget(window);
    contentView_->setObjectName(QStringLiteral("contentView"));
    contentView_->resize(600, 400);
    layout->addWidget(contentView_, 1);
    // A first size only, the toolbar's height on top of a 400 pixel content area;
    // switchContentView replaces it with a fixed size.
    window->resize(600, 400 + toolbar->sizeHint().height());
    return window;
}

void QYMainWindowController::windowDidLoad() {
    // The cast holds because makeWindow creates a QYMainWindow.
    auto* w = static_cast<QYMainWindow*>(window());
    if (authorizationRequired_) {
        // Only authorization mode picks its pane here. In normal mode the content area stays empty
        // until one of the show methods or a toolbar click fills it.
        switchContentView(authorizationViewController_.get());
        setActivationPolicy(platform::ActivationPolicy::Regular);
        qySetWindowLevel(w, QYWindowLevels::floating);
        w->closeEnabled = false;
        // Changing window flags hides a visible window in Qt, so its visibility is read before the
        // first change and restored after the last.
        bool visible = w->isVisible();
        w->setWindowFlag(Qt::WindowCloseButtonHint, false);
        w->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        w->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        // Not resizable, no close and no minimise while authorization runs.
        w->setActions(platform::WindowActions{false, false, false});
        if (visible) w->show();
    } else {
        qySetWindowLevel(w, QYWindowLevels::normal);
        setActivationPolicy(platform::ActivationPolicy::Regular);
    }
    if (toolbar) toolbar->validateVisibleItems();
}

// Shows a pane and fits the window to it. The old pane's view is only hidden and taken out, not
// deleted, so it comes back with its state when its pane is chosen again.
void QYMainWindowController::switchContentView(QYViewController* pane) {
    QYWindow* w = window();
    if (!w || !contentView_ || !pane) return;
    // Brings the layout up to date first; otherwise the content height read below could be an old
    // one and the height computed for the window would be off.
    if (w->layout()) w->layout()->activate();
    QRect frame = w->geometry();
    int contentHeight = contentView_->height();
    QWidget* paneView = pane->view();
    QSize paneSize = paneView->size();
    // The pane already on show is not taken out, so choosing it again only repeats the sizing.
    if (selectedViewController && selectedViewController->isViewLoaded() && selectedViewController != pane) {
        QWidget* old = selectedViewController->view();
        old->hide();
        old->setParent(nullptr);
    }
    // What the window needs beyond the content area, that is the toolbar. With a window 460 high
    // and content 400 high it is 60, so the About pane of 600 by 440 makes the window 600 by 500.
    int chrome = frame.height() - contentHeight;
    // Keeps the left and top edges; the content area takes the pane's size.
    w->setFixedSize(paneSize.width(), chrome + paneSize.height());
    w->setGeometry(frame.x(), frame.y(), paneSize.width(), chrome + paneSize.height());
    contentView_->resize(paneSize);
    paneView->setParent(contentView_);
    paneView->move(paneView->pos());
    // Needed even for a view shown before: setParent hides a widget, and a pane that was switched
    // away was hidden explicitly.
    paneView->show();
    // Set last, because the test above needs the previous pane.
    selectedViewController = pane;
}

// Set authorizationRequired_ before calling this, since the validator reads it to disable the
// items. Without a loaded window it does nothing, and windowDidLoad shows the pane if the flag is
// set.
void QYMainWindowController::showAuthorization() {
    if (!toolbar) return;
    toolbar->validateVisibleItems();
    toolbar->setSelectedItemIdentifier("");
    switchContentView(authorizationViewController_.get());
    // The pane may have been loaded long ago, and viewDidLoad filled in the reason of that time,
    // so it is asked for anew.
    authorizationViewController_->showReason();
}

// The one gate for the four show methods: a request made from code during authorization mode is
// dropped, not remembered.
void QYMainWindowController::selectPane(const std::string& identifier, QYViewController* pane) {
    if (!toolbar || authorizationRequired_) return;
    toolbar->setSelectedItemIdentifier(identifier);
    switchContentView(pane);
}

void QYMainWindowController::showGetStarted() {
    selectPane(ToolbarIdentifiers::getStarted(), getStartedViewController_.get());
}
void QYMainWindowController::showGetHelp() { selectPane(ToolbarIdentifiers::about(), aboutViewController_.get()); }
void QYMainWindowController::showGroups() { selectPane(ToolbarIdentifiers::groups(), groupViewController_.get()); }
void QYMainWindowController::showGeneral() {
    selectPane(ToolbarIdentifiers::general(), generalViewController_.get());
}

// Runs after a click, when the action group has already checked the item, so only the content is
// switched. It does not test authorizationRequired_ but relies on the items being disabled. An
// unknown identifier is ignored.
void QYMainWindowController::toolbarItemAction(const std::string& identifier) {
    if (identifier == ToolbarIdentifiers::groups()) switchContentView(groupViewController_.get());
    else if (identifier == ToolbarIdentifiers::general()) switchContentView(generalViewController_.get());
    else if (identifier == ToolbarIdentifiers::getStarted()) switchContentView(getStartedViewController_.get());
    else if (identifier == ToolbarIdentifiers::about()) switchContentView(aboutViewController_.get());
}

void QYMainWindowController::authorizationCompleted() {
    // Must come before showGetStarted, because selectPane returns early while the flag is set.
    setAuthorizationRequired(false);
    // A window never loaded has nothing to leave: it loads in normal mode.
    if (!isWindowLoaded()) return;
    showGetStarted();
    auto* w = static_cast<QYMainWindow*>(window());
    qySetWindowLevel(w, QYWindowLevels::normal);
    w->closeEnabled = true;
    // As in windowDidLoad, the flag changes hide a visible window, which is then shown again.
    bool visible = w->isVisible();
    w->setWindowFlag(Qt::WindowCloseButtonHint, true);
    w->setWindowFlag(Qt::WindowMinimizeButtonHint, true);
    // The style set for authorization stays: still not resizable.
    w->setActions(platform::WindowActions{true, false, true});
    if (visible) w->show();
    setActivationPolicy(platform::ActivationPolicy::Regular);
    w->makeKeyAndOrderFront();
}

void QYMainWindowController::showPreferences(const platform::Notification& notification) {
    QYApplicationControl::shared().activateIgnoringOtherApps();
    // Comes before showGroups, which does nothing until makeWindow has set toolbar.
    showWindow();
    if (QYWindow* w = window()) w->makeKeyAndOrderFront();
    showGroups();
    // Without a group in the notification the pane keeps the selection it has.
    if (QYGroupModelRef group = QYMainWindowControllerNotification::selectedGroup(notification))
        groupViewController_->selectGroup(group);
}

// A null dataManager_ stands for the shared store, which is looked up only at this point.
void QYMainWindowController::windowWillClose() {
    (dataManager_ ? *dataManager_ : QYDataManager::shared()).saveData();
    setActivationPolicy(platform::ActivationPolicy::Accessory);
}
