/*
 * Shows one table row per element of the current group and runs the edit window for that group.
 * The edit button calls editGroupAction(), whose timer later reaches openEditWindow(); the
 * window's willClose notice then leads to editWindowClosed(), which restores the regular
 * activation policy, reloads the table and shows the preferences window again.
 * forceCloseEditWindow() ends the edit without that return path, because it drops the willClose
 * observer first. The table callbacks read group when they are called, so a new group needs a
 * table reload to become visible.
 */
#include "editor/QYPreferencesGroupsAppsViewController.h"

#include <QVBoxLayout>

#include "platform/foundation/OperationQueue.h"
#include "views/QYApplicationTableCellView.h"
#include "views/QYTableView.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYViewSupport.h"

QYPreferencesGroupsAppsViewController::QYPreferencesGroupsAppsViewController(QWidget* parent, bool registerForSwitcher,
                                                                             QYDataManager* dataManager)
    : QWidget(parent), dataManager_(dataManager) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* table = new QYTableView(this);
    table->setObjectName(QStringLiteral("tableView"));
    tableView = table;
    layout->addWidget(table, 1);
    auto* edit = new QPushButton(QYLocalized("Edit Applications…"), this);
    edit->setObjectName(QStringLiteral("editButton"));
    editButton = edit;
    layout->addWidget(edit, 0, Qt::AlignRight);
    QObject::connect(edit, &QPushButton::clicked, this, [this] { editGroupAction(); });
    table->registerCell(QYApplicationTableCellView::identifier, [] {
        auto* cell = new QYApplicationTableCellView();
        cell->awakeFromNib();
        return cell;
    });
    table->numberOfRows = [this] { return numberOfRowsInTableView(); };
    table->viewForRow = [this](int row) { return viewForRow(row); };
    if (registerForSwitcher)
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QYSwitchGroupsWindowControllerNames::switcherWillAppear, nullptr,
            [this](const platform::Notification&) { forceCloseEditWindow(); });
}

QYPreferencesGroupsAppsViewController::~QYPreferencesGroupsAppsViewController() {
    // The observer callbacks hold a bare this, so they must be unregistered before the object is
    // gone.
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    if (openTimer_) openTimer_->invalidate();
}

int QYPreferencesGroupsAppsViewController::numberOfRowsInTableView() const {
    return group ? static_cast<int>(group->elements().size()) : 0;
}

QWidget* QYPreferencesGroupsAppsViewController::viewForRow(int row) {
    if (!group || !tableView) return nullptr;
    const auto elements = group->elements();
    // With 3 elements, rows 0 to 2 are valid and row 3 gives nullptr.
    if (row < 0 || row >= static_cast<int>(elements.size())) return nullptr;
    auto* cell = dynamic_cast<QYApplicationTableCellView*>(tableView->makeView(QYApplicationTableCellView::identifier));
    if (!cell) return nullptr;
    // An element without an application still takes up a row, which keeps row numbers equal to
    // element indexes.
    if (const auto application = elements[row] ? elements[row]->application() : nullptr) {
        cell->setModel(application);
        cell->setIsWarningIconHidden(true);
    }
    return cell;
}

void QYPreferencesGroupsAppsViewController::editGroupAction() {
    QYActivationPolicyController::shared().setActivationPolicy(platform::ActivationPolicy::Accessory);
    // A second click within the 0.1 s restarts the wait, so the two clicks open one window.
    if (openTimer_) openTimer_->invalidate();
    // The timer may fire after this widget is deleted; the guard is null by then and the callback
    // does nothing.
    QPointer<QWidget> self(this);
    openTimer_ = platform::Timer::make(0.1, false, [self, this](platform::Timer&) {
        if (self) openEditWindow();
    });
    platform::RunLoop::main().addTimer(openTimer_);
}

void QYPreferencesGroupsAppsViewController::openEditWindow() {
    editGroupWindowController = std::make_unique<QYEditGroupWindowController>(dataManager_);
    QYWindow* editWindow = editGroupWindowController->window();
    editGroupWindowController->showWindow();
    editGroupWindowController->setGroup(group);
    // The observer is tied to this one window, so the closing of another window does not end the
    // edit.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QYWindowNotifications::willClose, editWindow,
        [this](const platform::Notification& n) { editWindowClosed(n); });
    // window() gives the enclosing top-level window when the list is embedded in a pane, and this
    // widget itself when it stands alone; the second branch covers the latter.
    if (QWidget* own = window(); own && own != this) own->hide();
    else if (own == this && isWindow()) hide();
}

void QYPreferencesGroupsAppsViewController::editWindowClosed(const platform::Notification& notification) {
    QYActivationPolicyController::shared().setActivationPolicy(platform::ActivationPolicy::Regular);
    // The controller goes once this notice is over: the window is still closing.
    if (editGroupWindowController) {
        // release() empties the member at once, so a forceCloseEditWindow() that comes before the
        // queued delete returns early and leaves the closing controller alone.
        auto* closing = editGroupWindowController.release();
        platform::OperationQueue::main().addOperation([closing] { delete closing; });
    }
    // openEditWindow() registers a new observer for each window, so the one for this window is
    // taken away here.
    platform::NotificationCenter::defaultCenter().removeObserver(this, QYWindowNotifications::willClose,
                                                                 notification.object.get());
    if (tableView) tableView->reloadData();
    if (QWidget* own = window()) {
        own->show();
        own->raise();
        own->activateWindow();
    }
}

void QYPreferencesGroupsAppsViewController::forceCloseEditWindow() {
    if (!editGroupWindowController) return;
    // This has to come before close(): with the observer still in place, the closing would run
    // editWindowClosed() and bring the preferences window up in front of the switcher.
    if (editGroupWindowController->isWindowLoaded())
        platform::NotificationCenter::defaultCenter().removeObserver(this, QYWindowNotifications::willClose,
                                                                     editGroupWindowController->window());
    editGroupWindowController->close();
    editGroupWindowController.reset();
}
