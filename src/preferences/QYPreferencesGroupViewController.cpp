/*
 * Builds the groups pane and keeps three things in step: the table's selected row, selectedGroup_
 * and the detail widgets on the right. Row clicks, selectGroup() and list refreshes change the
 * group through setSelectedGroup(), which refills the details. Typing in the name field writes
 * straight into the group's model, and commitGroupName() puts the earlier name back if the field
 * was left empty, so it has to run while the edited group is still selected. The create window
 * opens after a short timer and is released by one of two closing paths.
 */
#include "preferences/QYPreferencesGroupViewController.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "editor/QYCreateGroupWindowController.h"
#include "editor/QYPreferencesGroupsAppsViewController.h"
#include "engine/QYApplicationsManager.h"
#include "preferences/QYToggleSwitch.h"
#include "store/QYDataManager.h"
#include "views/QYCustomViews.h"
#include "views/QYGroupThumbnailView.h"
#include "views/QYPreferencesGroupsCellView.h"
#include "views/QYTableView.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYViewSupport.h"

using platform::NotificationCenter;

namespace {

// Forwards the events of the name field and the list that the pane handles.
class EventForwarder : public QObject {
public:
    EventForwarder(QObject* parent, std::function<bool(QObject*, QEvent*)> handler)
        : QObject(parent), handler_(std::move(handler)) {}
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    std::function<bool(QObject*, QEvent*)> handler_;
};

}  // namespace

QYPreferencesGroupViewController::QYPreferencesGroupViewController(QYDataManager* dataManager)
    : dataManager_(dataManager) {}

// The flag goes false first: the view's event filter holds its own copy of the pointer, so it can
// still read the flag after this object's members are gone.
QYPreferencesGroupViewController::~QYPreferencesGroupViewController() {
    *alive_ = false;
    // The timer's callback captures this, so a pending opening is cancelled with the pane.
    if (openTimer_) openTimer_->invalidate();
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

// Resolves the store on every call: the pointer given at construction, not owned here, or the
// shared store when it was null.
QYDataManager& QYPreferencesGroupViewController::dataManager() const {
    return dataManager_ ? *dataManager_ : QYDataManager::shared();
}

QWidget* QYPreferencesGroupViewController::loadView() {
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("QYPreferencesGroupView"));
    view->resize(700, 460);
    auto* layout = new QHBoxLayout(view);
    layout->setContentsMargins(12, 12, 12, 12);

    auto* left = new QWidget(view);
    left->setFixedWidth(240);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QYScrolledTable groups =
        QYMakeScrolledTable(left, QStringLiteral("groupsScrollView"), QStringLiteral("groupTableView"));
    groupsScrollView = groups.scrollView;
    groupTableView = groups.tableView;
    leftLayout->addWidget(groupsScrollView, 1);
    noGroupsLabel = new QLabel(QStringLiteral("No groups yet"), left);
    noGroupsLabel->setObjectName(QStringLiteral("noGroupsLabel"));
    noGroupsLabel->setAlignment(Qt::AlignCenter);
    leftLayout->addWidget(noGroupsLabel);
    auto* buttons = new QHBoxLayout;
    createGroupButton = new QPushButton(QStringLiteral("+"), left);
    createGroupButton->setObjectName(QStringLiteral("createGroupButton"));
    actionButton = new QPushButton(QStringLiteral("⚙"), left);
    actionButton->setObjectName(QStringLiteral("actionButton"));
    buttons->addWidget(createGroupButton);
    buttons->addWidget(actionButton);
    buttons->addStretch(1);
    leftLayout->addLayout(buttons);
    layout->addWidget(left);

    auto* right = new QWidget(view);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    noSelectionLabel = new QLabel(QStringLiteral("No group selected"), right);
    noSelectionLabel->setObjectName(QStringLiteral("noSelectionLabel"));
    noSelectionLabel->setAlignment(Qt::AlignCenter);
    rightLayout->addWidget(noSelectionLabel);
    rightContainerView = new QWidget(right);
    rightContainerView->setObjectName(QStringLiteral("rightContainerView"));
    auto* details = new QVBoxLayout(rightContainerView);
    auto* header = new QHBoxLayout;
    groupImageContainerView = new QYColoredView(rightContainerView);
    groupImageContainerView->setObjectName(QStringLiteral("groupImageContainerView"));
    groupImageContainerView->color = QColor(0, 0, 0, 20);
    groupImageContainerView->setFixedSize(120, 120);
    groupThumbnailView = new QYGroupThumbnailView(groupImageContainerView);
    groupThumbnailView->setObjectName(QStringLiteral("groupThumbnailView"));
    // The thumbnail's 100 by 100 square at offset 10 leaves a margin of 10 on each side of the 120
    // by 120 container.
    groupThumbnailView->setGeometry(10, 10, 100, 100);
    groupImageView = new QLabel(groupImageContainerView);
    groupImageView->setObjectName(QStringLiteral("groupImageView"));
    groupImageView->hide();
    header->addWidget(groupImageContainerView);
    auto* nameColumn = new QVBoxLayout;
    groupNameTextField = new QLineEdit(rightContainerView);
    groupNameTextField->setObjectName(QStringLiteral("groupNameTextField"));
    nameColumn->addWidget(groupNameTextField);
    favoriteSwitch = new QYToggleSwitch(rightContainerView);
    favoriteSwitch->setObjectName(QStringLiteral("favoriteSwitch"));
    favoriteSwitch->hide();
    nameColumn->addStretch(1);
    header->addLayout(nameColumn, 1);
    details->addLayout(header);
    applicationsViewController = new QYPreferencesGroupsAppsViewController(rightContainerView, true, dataManager_);
    applicationsViewController->setObjectName(QStringLiteral("applicationsViewController"));
    details->addWidget(applicationsViewController, 1);
    rightLayout->addWidget(rightContainerView, 1);
    layout->addWidget(right, 1);

    actionMenu = new QMenu(view);
    actionMenu->setObjectName(QStringLiteral("actionMenu"));
    // Each action carries its tag twice: as item data, by which updateMenuItems() finds the hide
    // item, and as a copy in the lambda, since the loop variable is gone when the action fires.
    for (auto [tag, title] : {std::pair{MenuItem::hide, "Hide"}, std::pair{MenuItem::remove, "Remove"}}) {
        QAction* item = actionMenu->addAction(QYLocalized(title));
        item->setData(int(tag));
        QObject::connect(item, &QAction::triggered, view, [this, tag = tag] { menuItemPressed(int(tag)); });
    }
    QObject::connect(actionMenu.data(), &QMenu::aboutToShow, view, [this] { updateMenuItems(); });

    QObject::connect(createGroupButton.data(), &QPushButton::clicked, view, [this] { createGroupAction(); });
    QObject::connect(actionButton.data(), &QPushButton::clicked, view, [this] { actionButtonPressed(); });
    // textEdited fires for the user's typing and not for setText(), so filling the field from code
    // doesn't count as a rename.
    QObject::connect(groupNameTextField.data(), &QLineEdit::textEdited, view, [this] { controlTextDidChange(); });
    QObject::connect(groupNameTextField.data(), &QLineEdit::editingFinished, view,
                     [this] { controlTextDidEndEditing(); });
    // The view outlives this controller by a moment while it is destroyed:
    // events of that moment are no longer the pane's.
    auto* forwarder = new EventForwarder(view, [this, alive = alive_](QObject* watched, QEvent* event) {
        if (!*alive) return false;
        // The kind of event first: the watched widget may be half destroyed
        // (its children go with events of their own).
        if (event->type() == QEvent::FocusIn && watched == groupNameTextField) controlTextDidBeginEditing();
        if (event->type() == QEvent::MouseButtonDblClick && watched == groupTableView) tableViewDoubleAction();
        return false;
    });
    groupNameTextField->installEventFilter(forwarder);
    groupTableView->installEventFilter(forwarder);

    groupTableView->registerCell(cellIdentifier, [] { return new QYPreferencesGroupsCellView; });
    groupTableView->numberOfRows = [this] { return numberOfRowsInTableView(); };
    groupTableView->viewForRow = [this](int row) { return viewForRow(row); };
    groupTableView->shouldSelectRow = [this](int row) { return selectionIndexesForProposedSelection(row); };
    groupTableView->action = [this](int clickedRow) { tableViewAction(clickedRow); };
    return view;
}

void QYPreferencesGroupViewController::viewDidLoad() {
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QYDataManager::Notifications::groupsDataRefreshed, nullptr,
                       [this](const platform::Notification&) { reloadData(); });
    center.addObserver(this, QYSwitchGroupsWindowControllerNames::switcherWillAppear, nullptr,
                       [this](const platform::Notification&) { forceCloseCreateWindow(); });
    reloadData();
    // reloadData() leaves the details alone when groups exist but no row is selected, so this call
    // is what first shows the no-selection label in place of the details.
    updateGroupDetails();
    groupTableView->setFocus(Qt::OtherFocusReason);
    QYSetAlphaValue(actionButton, 0.75);
    QYSetAlphaValue(createGroupButton, 0.75);
    groupImageContainerView->cornerRadius = 8.0;
    groupsScrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void QYPreferencesGroupViewController::setSelectedGroup(QYGroupModelRef group) {
    // Clearing the focus ends the edit at once, and commitGroupName() then runs while
    // selectedGroup_ is still the old group. After the assignment it would write the old group's
    // name into the new one.
    if (groupNameTextField && groupNameTextField->hasFocus()) groupNameTextField->clearFocus();
    selectedGroup_ = std::move(group);
    updateGroupDetails();
}

void QYPreferencesGroupViewController::reloadData() {
    // The table pointers are set in loadView(), so the view is asked for before their first use.
    view();
    // The selection is remembered by row, not by group. With three groups and row 1 selected,
    // removing that group leaves two, and row 1 then shows the former third group.
    int remembered = groupTableView->selectedRow();
    groupTableView->reloadData();
    std::vector<QYGroupModelRef> groups = dataManager().groups();
    if (remembered >= 0 && remembered < int(groups.size())) {
        groupTableView->selectRow(remembered);
        setSelectedGroup(groups[remembered]);
    }
    noGroupsLabel->setVisible(groups.empty());
    if (groups.empty()) setSelectedGroup(nullptr);
}

void QYPreferencesGroupViewController::updateGroupDetails() {
    // A group may be set before the view exists; viewDidLoad() calls this again once the widgets
    // are there.
    if (!isViewLoaded()) return;
    noSelectionLabel->setVisible(!selectedGroup_);
    rightContainerView->setVisible(bool(selectedGroup_));
    if (!selectedGroup_) return;
    applicationsViewController->group = selectedGroup_;
    if (applicationsViewController->tableView) applicationsViewController->tableView->reloadData();
    groupThumbnailView->group = selectedGroup_;
    groupThumbnailView->reloadImages();
    groupNameTextField->setText(QString::fromStdString(selectedGroup_->name()));
}

// Selects a group from code and puts the cursor in its name. A null group, or one the store
// doesn't list, changes nothing.
void QYPreferencesGroupViewController::selectGroup(const QYGroupModelRef& group) {
    std::vector<QYGroupModelRef> groups = dataManager().groups();
    auto it = std::find(groups.begin(), groups.end(), group);
    if (!group || it == groups.end()) return;
    int index = int(it - groups.begin());
    // The reload may bring back the previously selected row and its group, so the wanted group is
    // set after it.
    reloadData();
    setSelectedGroup(group);
    groupTableView->selectRow(index);
    // Focus comes last: gaining it makes controlTextDidBeginEditing() remember the text, which by
    // now is the new group's name.
    groupNameTextField->setFocus(Qt::OtherFocusReason);
}

int QYPreferencesGroupViewController::numberOfRowsInTableView() const { return int(dataManager().groups().size()); }

QWidget* QYPreferencesGroupViewController::viewForRow(int row) {
    std::vector<QYGroupModelRef> groups = dataManager().groups();
    if (row < 0 || row >= int(groups.size())) return nullptr;
    auto* cell = dynamic_cast<QYPreferencesGroupsCellView*>(groupTableView->makeView(cellIdentifier));
    if (!cell) return nullptr;
    cell->group = groups[row];
    cell->followGroupUpdates();
    return cell;
}

// The name is committed before the group changes, so an emptied name is restored on the group that
// was edited. A row out of range keeps the current group, yet the answer is still true.
bool QYPreferencesGroupViewController::selectionIndexesForProposedSelection(int row) {
    commitGroupName();
    std::vector<QYGroupModelRef> groups = dataManager().groups();
    if (row >= 0 && row < int(groups.size())) setSelectedGroup(groups[row]);
    return true;
}

// Skips the group already shown, since selectionIndexesForProposedSelection() may have switched to
// it; another setSelectedGroup() would only refill the details.
void QYPreferencesGroupViewController::tableViewAction(int clickedRow) {
    commitGroupName();
    std::vector<QYGroupModelRef> groups = dataManager().groups();
    if (clickedRow >= 0 && clickedRow < int(groups.size()) && groups[clickedRow] != selectedGroup_)
        setSelectedGroup(groups[clickedRow]);
}

void QYPreferencesGroupViewController::tableViewDoubleAction() {
    if (selectedGroup_) QYApplicationsManager::shared().showGroup(selectedGroup_);
}

void QYPreferencesGroupViewController::createGroupAction() {
    QYActivationPolicyController::shared().setActivationPolicy(platform::ActivationPolicy::Accessory);
    // A second press within the 0.1 seconds replaces the waiting timer, so the two presses open
    // one window.
    if (openTimer_) openTimer_->invalidate();
    std::weak_ptr<bool> alive = alive_;
    openTimer_ = platform::Timer::scheduled(0.1, false, [this, alive](platform::Timer&) {
        if (alive.lock()) openCreateGroupWindow();
    });
}

void QYPreferencesGroupViewController::openCreateGroupWindow() {
    createGroupWindowController = std::make_unique<QYCreateGroupWindowController>(dataManager_);
    createGroupWindowController->showWindow();
    if (QYWindow* window = createGroupWindowController->window()) window->makeKeyAndOrderFront();
    // The observer is tied to this controller as sender, which is why both closing paths name the
    // object when they remove it.
    NotificationCenter::defaultCenter().addObserver(
        this, QYCreateGroupWindowControllerNotification::windowWillClose(), createGroupWindowController.get(),
        [this](const platform::Notification& n) { createWindowWillClose(n); });
    if (QWidget* window = viewWindow()) window->hide();
}

void QYPreferencesGroupViewController::createWindowWillClose(const platform::Notification& notification) {
    // The controller posts this from inside its own close: release it later.
    if (createGroupWindowController) {
        // release() empties the member, so forceCloseCreateWindow() finds nothing to close from
        // here on. The deletion captures only the raw pointer, so it doesn't need the pane to be
        // alive when the run loop gets to it.
        QYCreateGroupWindowController* closing = createGroupWindowController.release();
        platform::RunLoop::main().perform([closing] { delete closing; });
    }
    NotificationCenter::defaultCenter().removeObserver(this, QYCreateGroupWindowControllerNotification::windowWillClose(),
                                                       notification.object.get());
    if (QWidget* window = viewWindow()) window->close();
}

void QYPreferencesGroupViewController::forceCloseCreateWindow() {
    if (!createGroupWindowController) return;
    // The observer goes first: otherwise close() could call createWindowWillClose(), which would
    // take the controller out of the member and close the preferences window as well.
    NotificationCenter::defaultCenter().removeObserver(this, QYCreateGroupWindowControllerNotification::windowWillClose(),
                                                       createGroupWindowController.get());
    createGroupWindowController->close();
    createGroupWindowController.reset();
}

void QYPreferencesGroupViewController::actionButtonPressed() {
    if (!actionMenu || !actionButton) return;
    // The point is the button's lower left corner, so the menu drops below it. popup() returns at
    // once, and aboutToShow brings the items up to date.
    actionMenu->popup(actionButton->mapToGlobal(QPoint(0, actionButton->height())));
}

void QYPreferencesGroupViewController::updateMenuItems() {
    if (!actionMenu) return;
    // Both are needed: hiding acts on selectedGroup_, removing acts on the table's selected row.
    bool enabled = selectedGroup_ && groupTableView && groupTableView->selectedRow() >= 0;
    for (QAction* item : actionMenu->actions()) {
        item->setEnabled(enabled);
        if (enabled && item->data().toInt() == int(MenuItem::hide))
            item->setText(QYLocalized(selectedGroup_->isHidden() ? "Show" : "Hide"));
    }
}

void QYPreferencesGroupViewController::menuItemPressed(int tag) {
    if (tag == int(MenuItem::remove)) {
        dataManager().removeGroup(groupTableView ? groupTableView->selectedRow() : -1);
    } else if (tag == int(MenuItem::hide)) {
        if (selectedGroup_) selectedGroup_->setIsHidden(!selectedGroup_->isHidden());
        // This pane observes the notification too, so its own list reloads through reloadData().
        NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupsDataRefreshed);
    }
}

void QYPreferencesGroupViewController::controlTextDidBeginEditing() {
    previousGroupName = groupNameTextField->text().toStdString();
}

void QYPreferencesGroupViewController::controlTextDidChange() {
    if (!selectedGroup_) return;
    // Each edit reaches the model, an empty text included. Clearing "Work" leaves the group
    // nameless until commitGroupName() writes "Work" back.
    selectedGroup_->setName(groupNameTextField->text().toStdString());
    postGroupUpdated();
}

void QYPreferencesGroupViewController::controlTextDidEndEditing() { commitGroupName(); }

void QYPreferencesGroupViewController::commitGroupName() {
    // Only a wholly empty field is repaired; a name of spaces has text and stays. Without a
    // remembered name there is nothing to restore.
    if (!groupNameTextField || !groupNameTextField->text().isEmpty() || !previousGroupName) return;
    groupNameTextField->setText(QString::fromStdString(*previousGroupName));
    // setText() doesn't trigger controlTextDidChange(), so the model is restored by hand.
    if (selectedGroup_) selectedGroup_->setName(*previousGroupName);
    postGroupUpdated();
}

// Posts groupUpdated with the group as its object. The pane itself doesn't observe this one, so
// typing doesn't reload the list through it.
void QYPreferencesGroupViewController::postGroupUpdated() {
    NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupUpdated,
                                             std::static_pointer_cast<void>(selectedGroup_));
}
