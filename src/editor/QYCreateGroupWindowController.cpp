/*
 * Lists the applications as rows with a tick each, lets the user pick documents for one of them in
 * a popover, and has the data manager make a group of the ticked ones. connectWindow ties a
 * window's table and buttons to the controller, which keeps the rows in `applications`. Store
 * refreshes arrive through reloadData and are merged into the existing rows, so ticks survive.
 * While editingApplication is set reloadData does nothing, and closeDocumentsPopup catches up
 * afterwards. The chosen documents are kept on the application models, not on the rows.
 */
#include "editor/QYCreateGroupWindowController.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "editor/QYPopover.h"
#include "store/QYDataManager.h"
#include "views/QYCustomViews.h"
#include "views/QYTableView.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYViewSupport.h"

namespace {

// Carries a group in a notification's user information.
class GroupValue : public platform::ElementObject {
public:
    explicit GroupValue(QYGroupModelRef value) : group(std::move(value)) {}
    // Equality is identity of the group object, not of its name or contents; hashValue uses the
    // same pointer, so equal elements hash alike.
    bool isEqualTo(const platform::ElementObject& other) const override {
        auto* value = dynamic_cast<const GroupValue*>(&other);
        return value && value->group == group;
    }
    std::size_t hashValue() const override { return std::hash<const void*>()(group.get()); }
    std::string description() const override { return "group " + (group ? group->name() : std::string()); }
    QYGroupModelRef group;
};

// Two missing identifiers compare equal, since nullopt equals nullopt: a null application matches
// another null one and also an application without a bundle identifier.
bool sameBundleId(const QYApplicationModelRef& a, const QYApplicationModelRef& b) {
    const auto idA = a ? a->bundleId() : std::nullopt;
    const auto idB = b ? b->bundleId() : std::nullopt;
    return idA == idB;
}

}  // namespace

// ---- Notification names

const std::string& QYCreateGroupWindowControllerNotification::windowWillClose() {
    static const std::string name = "QYCreateGroupWindowController.windowWillClose";
    return name;
}

const std::string& QYMainWindowControllerNotification::showGroupPreferences() {
    static const std::string name = "MainWindowControllerNotification.showGroupPreferences";
    return name;
}

const std::string& QYMainWindowControllerNotification::Key::selectGroup() {
    static const std::string key = "selectGroup";
    return key;
}

void QYMainWindowControllerNotification::post(const QYGroupModelRef& group) {
    platform::Value::Dictionary info;
    info[Key::selectGroup()] = platform::Value(platform::ElementRef(std::make_shared<GroupValue>(group)));
    platform::NotificationCenter::defaultCenter().post(showGroupPreferences(), nullptr, std::move(info));
}

// Gives null when the key is absent, the value is no element or the element is not a GroupValue; a
// null group that was posted looks the same to the caller.
QYGroupModelRef QYMainWindowControllerNotification::selectedGroup(const platform::Notification& notification) {
    auto it = notification.userInfo.find(Key::selectGroup());
    if (it == notification.userInfo.end() || !it->second.isElement()) return nullptr;
    auto value = std::dynamic_pointer_cast<const GroupValue>(it->second.element());
    return value ? value->group : nullptr;
}

// ---- Row model

std::string QYSelectableApplicationModel::name() const { return application ? application->name() : ""; }
platform::ImageRef QYSelectableApplicationModel::icon() const { return application ? application->icon() : nullptr; }
bool QYSelectableApplicationModel::isMissing() const { return !application || application->isMissing(); }
bool QYSelectableApplicationModel::hasDocumentTypes() const { return application && application->hasDocumentTypes(); }
bool QYSelectableApplicationModel::isRemovable() const { return false; }
std::optional<std::string> QYSelectableApplicationModel::path() const {
    // Without an application this is an optional holding an empty string, not nullopt.
    return application ? application->executablePath() : std::string();
}

// Compares the selected documents with the application's own. With 3 documents and 2 selected the
// counts differ, so the row is partial. With equal counts only the first selected path is looked
// up, and the row is partial when no document has that path. An unticked row, or one whose
// document list has no value, is not partial.
bool QYSelectableApplicationModel::isPartiallySelected() const {
    if (!isSelected || !application) return false;
    auto documents = application->cachedDocuments();
    if (!documents) documents = application->documents();
    if (!documents) return false;
    const auto selected = application->selectedDocuments();
    if (documents->size() != selected.size()) return true;
    // The counts are equal here, so both lists are empty: a ticked row without documents counts as
    // partial. The return also keeps front() below from running on an empty list.
    if (selected.empty()) return true;
    const auto firstPath = selected.front() ? selected.front()->documentPath() : std::nullopt;
    return std::none_of(documents->begin(), documents->end(), [&](const auto& document) {
        return (document ? document->documentPath() : std::nullopt) == firstPath;
    });
}

// ---- Panel

QYCreateGroupWindow::QYCreateGroupWindow() : QYWindow(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
    // The panel's layout: close button, the list, the customize checkbox and
    // the main button.
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    closeButton = close;
    top->addWidget(close);
    top->addStretch(1);
    layout->addLayout(top);
    auto [scroll, table] = QYMakeScrolledTable(this, QStringLiteral("scrollView"), QStringLiteral("tableView"));
    scrollView = scroll;
    tableView = table;
    layout->addWidget(scroll, 1);
    auto* bottom = new QHBoxLayout();
    auto* customize = new QCheckBox(QYLocalized("Customize group after creation"), this);
    customize->setObjectName(QStringLiteral("customizeCheckbox"));
    customizeCheckbox = customize;
    auto* action = new QPushButton(QYLocalized("Create"), this);
    action->setObjectName(QStringLiteral("actionButton"));
    actionButton = action;
    bottom->addWidget(customize);
    bottom->addStretch(1);
    bottom->addWidget(action);
    layout->addLayout(bottom);
    resize(380, 460);
    // The table makes its cells with this factory, under the identifier viewForRow asks for.
    // awakeFromNib is called by hand, as the cell is built in code.
    table->registerCell(QYSelectableTableCellView::identifier, [] {
        auto* cell = new QYSelectableTableCellView();
        cell->awakeFromNib();
        return cell;
    });
}

// Runs from connectWindow, after construction: it is virtual, and a call from the constructor
// would not reach a subclass's override.
void QYCreateGroupWindow::awakeFromNib() {
    setCollectionBehavior(QYWindowCollectionBehavior::canJoinAllSpaces);
    if (closeButton) {
        closeButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
        closeButton->setProperty("imageName", QStringLiteral("NSImageNameStopProgressFreestandingTemplate"));
        QYSetAlphaValue(closeButton, 0.7);
    }
    setLevel(QYWindowLevels::popUpMenu);
}

// ---- Controller

QYCreateGroupWindowController::QYCreateGroupWindowController(QYDataManager* dataManager)
    : documentsViewController(std::make_unique<QYSelectApplicationWindowViewController>()),
      dataManager_(dataManager),
      life_(std::make_shared<QYCreateGroupWindowController*>(this)) {
    // Registered under `this`, the key by which the destructor removes it. The call to reloadData
    // is virtual, so a subclass's override is reached.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QYDataManager::Notifications::dataRefreshed, nullptr,
        [this](const platform::Notification&) { reloadData(); });
}

// Cuts the ways back into the controller before its members go. life_ is nulled first, so a
// monitor handler that has already locked it finds no controller. closePopover does not ask
// shouldClose, so no row refresh runs during destruction, and it unparents the view controller
// owned here.
QYCreateGroupWindowController::~QYCreateGroupWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
    *life_ = nullptr;
    monitor.reset();
    if (documentsNativePopover) documentsNativePopover->closePopover();
    if (documentsViewController) documentsViewController->delegate = nullptr;
}

QYDataManager& QYCreateGroupWindowController::dataManager() const {
    return dataManager_ ? *dataManager_ : QYDataManager::shared();
}

// Null until the window is loaded, or when it is of another class. tableView() and scrollView()
// pass that null on, so their callers have to test for it.
QYCreateGroupWindow* QYCreateGroupWindowController::createGroupWindow() const {
    return isWindowLoaded() ? dynamic_cast<QYCreateGroupWindow*>(const_cast<QYCreateGroupWindowController*>(this)->window())
                            : nullptr;
}

QYTableView* QYCreateGroupWindowController::tableView() const {
    auto* w = createGroupWindow();
    return w ? w->tableView.data() : nullptr;
}

QYScrollView* QYCreateGroupWindowController::scrollView() const {
    auto* w = createGroupWindow();
    return w ? w->scrollView.data() : nullptr;
}

QYWindow* QYCreateGroupWindowController::makeWindow() {
    auto* w = new QYCreateGroupWindow();
    connectWindow(w, QYLocalized("Create New Group"), [this] { createGroupAction(); });
    return w;
}

// Serves the create and the edit window, which differ in title and main action. The clicks are
// connected with the window as context object, so Qt drops the connections when the window is
// destroyed.
void QYCreateGroupWindowController::connectWindow(QYCreateGroupWindow* w, const QString& title,
                                                  std::function<void()> mainAction) {
    w->setWindowTitle(title);
    if (w->actionButton)
        QObject::connect(w->actionButton, &QPushButton::clicked, w, [mainAction](bool) { mainAction(); });
    w->awakeFromNib();
    if (w->tableView) {
        w->tableView->numberOfRows = [this] { return numberOfRowsInTableView(); };
        w->tableView->viewForRow = [this](int row) { return viewForRow(row); };
        w->tableView->shouldSelectRow = [this](int row) { return shouldSelectRow(row); };
    }
    if (w->closeButton) QObject::connect(w->closeButton, &QPushButton::clicked, w, [this](bool) { closeAction(); });
}

// The monitor's handler holds life_ weakly and checks both the lock and the pointer inside it, so
// a call after the controller is gone does nothing.
void QYCreateGroupWindowController::windowDidLoad() {
    loadData();
    std::weak_ptr<QYCreateGroupWindowController*> weak = life_;
    monitor = std::make_shared<QYLocalEventMonitor>(QYLocalEventMonitor::mouseDownAndScrollTypes(),
                                                    [weak](QEvent* event, QWidget* eventWindow) {
                                                        auto life = weak.lock();
                                                        if (life && *life) (*life)->handleOutsideClick(event, eventWindow);
                                                        return false;
                                                    });
}

// Starts over with new row objects, so ticks are lost; prepareData is the step that keeps them.
// The order is the data manager's until refreshRows sorts.
void QYCreateGroupWindowController::loadData() {
    applications.clear();
    for (const auto& application : dataManager().applications())
        applications.push_back(std::make_shared<QYSelectableApplicationModel>(application));
    if (auto* table = tableView()) table->reloadData();
}

// Merges the data manager's applications into the rows without replacing rows that stay, so their
// ticks are kept. With rows A and B, and B and C running, the loop appends C and the erase drops
// A, leaving B and C. If A returns later it gets a new, unticked row.
void QYCreateGroupWindowController::prepareData() {
    const auto running = dataManager().applications();
    for (const auto& application : running) {
        const bool listed = std::any_of(applications.begin(), applications.end(),
                                        [&](const auto& row) { return sameBundleId(row->application, application); });
        if (!listed) applications.push_back(std::make_shared<QYSelectableApplicationModel>(application));
    }
    std::erase_if(applications, [&](const auto& row) {
        return std::none_of(running.begin(), running.end(),
                            [&](const auto& application) { return sameBundleId(row->application, application); });
    });
}

// Sorting has to follow the merge, which appends new rows at the end, and precede the reload,
// because table row numbers index into `applications`.
void QYCreateGroupWindowController::refreshRows() {
    prepareData();
    std::sort(applications.begin(), applications.end(), [](const auto& a, const auto& b) {
        return QYDataManager::localizedLess(a->name(), b->name());
    });
    if (auto* table = tableView()) table->reloadData();
    // This can lead to closeDocumentsPopup, which calls refreshRows again; the nesting ends there,
    // because the popover pointer is null by then.
    closePopupIfNeeded();
}

// Holds store refreshes back while a row's documents are being edited, so that the rows do not
// move under the popover. closeDocumentsPopup calls refreshRows directly and so picks up what was
// held back.
void QYCreateGroupWindowController::reloadData() {
    if (editingApplication) return;
    refreshRows();
}

// Compares application objects, not bundle identifiers: when no row holds the shown object any
// more the popover is asked to close, even if another object with the same identifier is listed.
void QYCreateGroupWindowController::closePopupIfNeeded() {
    if (!documentsNativePopover) return;
    const auto shown = documentsViewController ? documentsViewController->application() : nullptr;
    const bool listed = std::any_of(applications.begin(), applications.end(),
                                    [&](const auto& row) { return row->application == shown; });
    if (!listed) closeDocumentsPopup();
}

int QYCreateGroupWindowController::numberOfRowsInTableView() const { return static_cast<int>(applications.size()); }

QWidget* QYCreateGroupWindowController::viewForRow(int row) {
    auto* table = tableView();
    if (!table || row < 0 || row >= static_cast<int>(applications.size())) return nullptr;
    auto* cell = dynamic_cast<QYSelectableTableCellView*>(table->makeView(QYSelectableTableCellView::identifier));
    if (!cell) return nullptr;
    cell->setModel(applications[row]);
    cell->delegate = this;
    return cell;
}

// Acts as the row's click handler. With no popover, a row whose application has supported
// extensions opens the chooser; with one present, the click only asks for it to be closed. The
// answer is false on every path, so the table selects no row.
bool QYCreateGroupWindowController::shouldSelectRow(int row) {
    auto* table = tableView();
    auto* cell = table ? dynamic_cast<QYSelectableTableCellView*>(table->viewAtRow(row)) : nullptr;
    if (!cell || row < 0 || row >= static_cast<int>(applications.size())) return false;
    if (!documentsNativePopover) {
        const auto& rowModel = applications[row];
        if (rowModel->application && !rowModel->application->supportedExtensions().empty()) {
            editingApplication = rowModel;
            showDocumentsPopover(rowModel->application, cell);
        }
    } else {
        closeDocumentsPopup();
    }
    return false;
}

// Builds a new popover for each showing and lends it documentsViewController, which this
// controller goes on owning. The previous popover is closed first, so that it gives the content
// back before the assignment destroys it.
void QYCreateGroupWindowController::showDocumentsPopover(const QYApplicationModelRef& application, QWidget* cell) {
    if (auto* scroll = scrollView()) scroll->isScrollEnabled = true;
    if (documentsNativePopover) documentsNativePopover->closePopover();
    documentsNativePopover = std::make_unique<QYPopover>();
    documentsNativePopover->appearanceName = "NSAppearanceNameAqua";
    // The popover does not react to outside clicks itself; handleOutsideClick does that from the
    // event monitor.
    documentsNativePopover->behavior = QYPopover::Behavior::applicationDefined;
    documentsViewController->delegate = this;
    documentsNativePopover->setContentViewController(documentsViewController.get());
    QWidget* rowView = cell ? cell : nullptr;
    documentsNativePopover->showRelativeTo(rowView ? rowView->rect() : QRect(), rowView, QYPopover::Edge::maxX);
    documentsNativePopover->shouldClose = [this](QYPopover* p) { return popoverShouldClose(p); };
    documentsNativePopover->shouldDetach = [this](QYPopover* p) { return popoverShouldDetach(p); };
    documentsViewController->setApplication(application);
}

// While the content is attached its window() is the popover, so a click or scroll inside leaves it
// open and one in another window asks closeDocumentsPopup to close it.
bool QYCreateGroupWindowController::handleOutsideClick(QEvent*, QWidget* eventWindow) {
    if (!documentsNativePopover) return false;
    QWidget* popoverWindow = documentsViewController ? documentsViewController->window() : nullptr;
    if (eventWindow != popoverWindow) closeDocumentsPopup();
    return false;
}

void QYCreateGroupWindowController::windowDidResignKey(QYWindow* window) {
    QWidget* popoverWindow = documentsViewController ? documentsViewController->window() : nullptr;
    if (window && window == popoverWindow) closeDocumentsPopup();
}

// Does nothing unless the chooser is in its normal state, so callers cannot assume that the
// popover is gone afterwards. The pointer is reset before refreshRows, so the closePopupIfNeeded
// at its end returns at once.
void QYCreateGroupWindowController::closeDocumentsPopup() {
    if (!documentsViewController ||
        documentsViewController->state() != QYSelectApplicationWindowViewController::ViewState::normal)
        return;
    if (auto* scroll = scrollView()) scroll->isScrollEnabled = true;
    if (documentsNativePopover) documentsNativePopover->closePopover();
    documentsNativePopover.reset();
    editingApplication.reset();
    refreshRows();
}

// Answers QYPopover::performClose. False keeps the popover up while the chooser is not in its
// normal state; after true, performClose does the hiding.
bool QYCreateGroupWindowController::popoverShouldClose(QYPopover*) {
    if (!documentsViewController ||
        documentsViewController->state() != QYSelectApplicationWindowViewController::ViewState::normal)
        return false;
    if (auto* scroll = scrollView()) scroll->isScrollEnabled = true;
    editingApplication.reset();
    refreshRows();
    return true;
}

bool QYCreateGroupWindowController::popoverShouldDetach(QYPopover*) {
    return documentsViewController &&
           documentsViewController->state() == QYSelectApplicationWindowViewController::ViewState::normal;
}

// Makes the tick follow the document selection: with 1 of 3 documents selected the row is ticked
// and isPartiallySelected() is true, with none selected it is unticked.
void QYCreateGroupWindowController::applicationDocumentsChanged(const QYApplicationModelRef& application) {
    auto it = std::find_if(applications.begin(), applications.end(),
                           [&](const auto& row) { return row->application == application; });
    if (it == applications.end()) return;
    auto* table = tableView();
    auto* cell = table ? dynamic_cast<QYSelectableTableCellView*>(
                             table->viewAtRow(static_cast<int>(it - applications.begin())))
                       : nullptr;
    if (!cell) return;
    if (auto model = std::dynamic_pointer_cast<QYSelectableTableCellModel>(cell->model())) {
        model->setSelected(!application->selectedDocuments().empty());
        cell->updateUI();
    }
}

void QYCreateGroupWindowController::applicationDocumentShouldClose() { closeDocumentsPopup(); }

void QYCreateGroupWindowController::applicationDocumentStateChanged() {
    const bool normal = documentsViewController &&
                        documentsViewController->state() == QYSelectApplicationWindowViewController::ViewState::normal;
    // The list scrolls only in the chooser's normal state, the same one in which
    // closeDocumentsPopup agrees to close.
    if (auto* scroll = scrollView()) scroll->isScrollEnabled = normal;
    // The document just opened may come up over the popover: its Done button stays in front.
    if (documentsNativePopover && documentsNativePopover->isShown()) documentsNativePopover->raise();
}

// Turns the checkbox into a document selection: on selects all documents, or none when documents()
// has no value, and other states clear the selection. Applications without supported extensions
// are left alone.
void QYCreateGroupWindowController::tableCellCheckboxStateChanged(QYSelectableTableCellView* cell) {
    auto row = cell ? std::dynamic_pointer_cast<QYSelectableApplicationModel>(cell->model()) : nullptr;
    if (!row || !row->application) return;
    const auto& application = row->application;
    if (application->supportedExtensions().empty()) return;
    if (cell->checkboxState() == QYControlState::on)
        application->setSelectedDocuments(application->documents().value_or(QYApplicationDocumentModelList{}));
    else
        application->setSelectedDocuments({});
}

// The rows report isRemovable() as false, so there is nothing to delete.
void QYCreateGroupWindowController::tableCellDeleteButtonPressed(QYSelectableTableCellView*) {}

std::vector<QYApplicationModelRef> QYCreateGroupWindowController::chosenApplications() {
    std::vector<QYApplicationModelRef> chosen;
    for (const auto& row : applications)
        if (row->isSelected && row->application) chosen.push_back(row->application);
    if (chosen.empty())
        QYAlertPresenter::shared().runModal(QYLocalized("Please select at least one application").toStdString(),
                                            QYLocalized("Ok").toStdString());
    return chosen;
}

// With nothing ticked the window stays open. createGroup runs before the user documents are
// cleared, so the models still carry them when the group is made.
void QYCreateGroupWindowController::createGroupAction() {
    const std::vector<QYApplicationModelRef> chosen = chosenApplications();
    if (chosen.empty()) return;
    auto group = dataManager().createGroup(chosen);
    auto* w = createGroupWindow();
    if (w && w->customizeCheckbox && w->customizeCheckbox->isChecked())
        QYMainWindowControllerNotification::post(group);
    else
        platform::NotificationCenter::defaultCenter().post(QYCreateGroupWindowControllerNotification::windowWillClose(),
                                                           platform::ObjectRef(platform::ObjectRef(), this));
    // The application models come from the data manager, so the clearing covers every row, ticked
    // or not.
    for (const auto& row : applications)
        if (row->application) row->application->setUserDocuments({});
    close();
}

// isShown() is asked besides the pointer, because performClose hides the popover without resetting
// documentsNativePopover. Both paths report the request as handled.
bool QYCreateGroupWindowController::cancelOperation() {
    if (documentsNativePopover && documentsNativePopover->isShown() && documentsViewController) {
        documentsViewController->cancelOperation();
        return true;
    }
    closeAction();
    return true;
}

// Drops the document choices of every row before closing. The popover is closed directly, because
// the state check in closeDocumentsPopup could leave it open, and it is gone before refreshRows
// looks for it.
void QYCreateGroupWindowController::closeAction() {
    for (const auto& row : applications) {
        if (!row->application) continue;
        row->application->setSelectedDocuments({});
        row->application->setUserDocuments({});
    }
    if (documentsNativePopover) documentsNativePopover->closePopover();
    documentsNativePopover.reset();
    editingApplication.reset();
    refreshRows();
    if (auto* scroll = scrollView()) scroll->isScrollEnabled = true;
    // The object pairs an empty reference with the plain `this` pointer: observers can tell the
    // sender, but the notification does not own the controller.
    platform::NotificationCenter::defaultCenter().post(QYCreateGroupWindowControllerNotification::windowWillClose(),
                                                       platform::ObjectRef(platform::ObjectRef(), this));
    close();
}
