/*
 * Lets the user tick, add and remove documents of one application. setApplication() sets the
 * texts, builds the rows and follows data refreshes; ticks and deletions are written straight to
 * the application model and then reported to the delegate. Adding starts in addFileAction(), which
 * has the chosen file opened and leaves the result in openedDocument; confirmFileAction() then
 * captures its window and stores it, while cancelFileAction() drops it. Views follow state changes
 * through the main queue, so they can lag behind state().
 */
#include "editor/QYSelectApplicationWindowViewController.h"

#include <QKeyEvent>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "Libraries/AXBridge/UIElement.h"
#include "engine/QYApplicationsManager.h"
#include "model/QYText.h"
#include "platform/foundation/OperationQueue.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/QYDataManager.h"
#include "views/QYCustomViews.h"
#include "views/QYTableView.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYViewSupport.h"

namespace {

// Ignores case, and is false for a null application or one without a bundle id.
bool isBundle(const QYApplicationModelRef& application, const std::string& wellKnownId) {
    const auto bundleId = application ? application->bundleId() : std::nullopt;
    return bundleId && qytext::lowercase(*bundleId) == qytext::lowercase(wellKnownId);
}

// The windows of the running processes of an application.
std::vector<platform::ax::AXUIElementRef> windowsOf(const QYApplicationModelRef& application) {
    std::vector<platform::ax::AXUIElementRef> out;
    const auto bundleId = application ? application->bundleId() : std::nullopt;
    if (!bundleId) return out;
    for (const auto& running : platform::workspace::runningApplications()) {
        const auto id = running ? running->bundleIdentifier() : std::nullopt;
        // Several processes can share one bundle id; each that still runs adds its windows to the
        // same list.
        if (!id || qytext::lowercase(*id) != qytext::lowercase(*bundleId) || running->isTerminated()) continue;
        // The try sits inside the loop, so one process that fails costs its own windows and not
        // those of the others.
        try {
            auto windows = UIElement::create(platform::ax::createApplication(running->processIdentifier()))
                               ->attributeAsElementList(platform::ax::attribute::kWindows);
            if (windows) out.insert(out.end(), windows->begin(), windows->end());
        } catch (const AXError&) {
            // An application that does not answer has no window to count.
        }
    }
    return out;
}

// Gives nullptr for a null cell, for a row model of another class and for a wrapper without a
// document, so callers must allow for it.
QYApplicationDocumentModelRef documentOfCell(QYSelectableTableCellView* cell) {
    auto wrapper = cell ? std::dynamic_pointer_cast<QYApplicationDocumentModelWrapper>(cell->model()) : nullptr;
    return wrapper ? wrapper->document : nullptr;
}

}  // namespace

// ---- Row model

QYApplicationDocumentModelWrapper::QYApplicationDocumentModelWrapper(QYApplicationDocumentModelRef model,
                                                                     platform::ImageRef icon, bool selected)
    : document(std::move(model)), applicationIcon(std::move(icon)), isSelected(selected) {}

bool QYApplicationDocumentModelWrapper::isFileMissing() const {
    const std::string path = document ? document->documentPath().value_or("") : "";
    // With an error code, exists() reports a failed lookup as false instead of throwing, so a path
    // that cannot be checked counts as missing.
    std::error_code ec;
    return !std::filesystem::exists(path, ec);
}

std::string QYApplicationDocumentModelWrapper::name() const { return document ? document->name() : ""; }
platform::ImageRef QYApplicationDocumentModelWrapper::icon() const { return applicationIcon; }
bool QYApplicationDocumentModelWrapper::isMissing() const { return isFileMissing(); }
bool QYApplicationDocumentModelWrapper::hasDocumentTypes() const { return false; }
bool QYApplicationDocumentModelWrapper::isRemovable() const { return document && document->userSelected(); }
std::optional<std::string> QYApplicationDocumentModelWrapper::path() const {
    return document ? document->documentPath() : std::nullopt;
}
bool QYApplicationDocumentModelWrapper::selected() const { return isSelected; }
void QYApplicationDocumentModelWrapper::setSelected(bool selected) { isSelected = selected; }
bool QYApplicationDocumentModelWrapper::isPartiallySelected() const { return false; }

bool QYIsSameDocument(const QYApplicationDocumentModelRef& a, const QYApplicationDocumentModelRef& b) {
    const auto idA = a ? a->windowId() : std::nullopt;
    const auto idB = b ? b->windowId() : std::nullopt;
    const auto pathA = a ? a->documentPath() : std::nullopt;
    const auto pathB = b ? b->documentPath() : std::nullopt;
    // Both parts must match: two records with the same path and no windowId are the same document,
    // but if one of them has a windowId they are different ones.
    return idA == idB && pathA == pathB;
}

// ---- Chooser

QYSelectApplicationWindowViewController::QYSelectApplicationWindowViewController(QWidget* parent) : QWidget(parent) {
    // The chooser's layout: the list with its hint and Add button, or, while
    // a document waits for Done, the document with Done and cancel.
    auto* layout = new QVBoxLayout(this);
    auto* close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setFlat(true);
    closeButton = close;
    layout->addWidget(close, 0, Qt::AlignRight);

    auto* lists = new QWidget(this);
    lists->setObjectName(QStringLiteral("fileListsView"));
    fileListsView = lists;
    auto* listsLayout = new QVBoxLayout(lists);
    listsLayout->setContentsMargins(0, 0, 0, 0);
    auto [scroll, table] = QYMakeScrolledTable(lists, QStringLiteral("scrollView"), QStringLiteral("tableView"));
    scrollView = scroll;
    tableView = table;
    listsLayout->addWidget(scroll);
    layout->addWidget(lists, 1);

    auto* addContainer = new QWidget(this);
    addContainer->setObjectName(QStringLiteral("addFileContainerView"));
    addFileContainerView = addContainer;
    auto* addLayout = new QHBoxLayout(addContainer);
    auto* hint = new QLabel(addContainer);
    hint->setObjectName(QStringLiteral("addFileTextLabel"));
    hint->setWordWrap(true);
    addFileTextLabel = hint;
    auto* add = new QPushButton(addContainer);
    add->setObjectName(QStringLiteral("addFileButton"));
    addFileButton = add;
    addLayout->addWidget(hint, 1);
    addLayout->addWidget(add);
    layout->addWidget(addContainer);

    auto* info = new QWidget(this);
    info->setObjectName(QStringLiteral("fileInfoView"));
    fileInfoView = info;
    auto* infoLayout = new QHBoxLayout(info);
    auto* infoIcon = new QYImageView(info);
    infoIcon->setObjectName(QStringLiteral("fileInfoIcon"));
    infoIcon->setFixedSize(32, 32);
    fileInfoIcon = infoIcon;
    auto* infoLabel = new QLabel(info);
    infoLabel->setObjectName(QStringLiteral("fileInfoLabel"));
    fileInfoLabel = infoLabel;
    infoLayout->addWidget(infoIcon);
    infoLayout->addWidget(infoLabel, 1);
    layout->addWidget(info);

    auto* confirm = new QWidget(this);
    confirm->setObjectName(QStringLiteral("confirmContainerView"));
    confirmContainerView = confirm;
    auto* confirmLayout = new QHBoxLayout(confirm);
    auto* cancel = new QPushButton(QYLocalized("Cancel"), confirm);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancelButton = cancel;
    auto* done = new QPushButton(QYLocalized("Done"), confirm);
    done->setObjectName(QStringLiteral("confirmButton"));
    confirmButton = done;
    confirmLayout->addStretch(1);
    confirmLayout->addWidget(cancel);
    confirmLayout->addWidget(done);
    layout->addWidget(confirm);
    // state_ starts as normal and updateStateViews() has not run yet, so the confirmation views
    // are hidden by hand.
    info->hide();
    confirm->hide();

    table->registerCell(QYSelectableTableCellView::identifier, [] {
        auto* cell = new QYSelectableTableCellView();
        cell->awakeFromNib();
        return cell;
    });
    table->numberOfRows = [this] { return numberOfRowsInTableView(); };
    table->viewForRow = [this](int row) { return viewForRow(row); };
    table->shouldSelectRow = [this](int row) { return shouldSelectRow(row); };

    QObject::connect(close, &QPushButton::clicked, this, [this](bool) { closePopup(); });
    QObject::connect(add, &QPushButton::clicked, this, [this](bool) { addFileAction(); });
    QObject::connect(done, &QPushButton::clicked, this, [this](bool) { confirmFileAction(); });
    QObject::connect(cancel, &QPushButton::clicked, this, [this](bool) { cancelFileAction(); });
    resize(320, 360);
}

QYSelectApplicationWindowViewController::~QYSelectApplicationWindowViewController() {
    // The refresh observer holds a bare this and must not outlive the chooser.
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void QYSelectApplicationWindowViewController::setState(ViewState state) {
    state_ = state;
    QPointer<QWidget> self(this);
    // The queued block reads state_ when it runs, not when it was queued: if selecting and then
    // confirmation are set before the queue gets its turn, both runs show confirmation. The guard
    // covers a chooser deleted in between.
    platform::OperationQueue::main().addOperation([self, this] {
        if (self) updateStateViews();
    });
}

void QYSelectApplicationWindowViewController::setApplication(QYApplicationModelRef application) {
    // Must come first, since setUpUI() and reloadDocuments() both read application_.
    application_ = std::move(application);
    setUpUI();
    reloadDocuments();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The chooser can be given one application after another; without this, each call would add a
    // further observer and a refresh would rebuild the list several times. With a null application
    // no observer is left.
    center.removeObserver(static_cast<const void*>(this));
    if (application_)
        center.addObserver(this, QYDataManager::Notifications::dataRefreshed, nullptr,
                           [this](const platform::Notification& n) { notificationObserver(n); });
}

void QYSelectApplicationWindowViewController::setUpUI() {
    // The state is reset before the early return, so a null application also brings the list back,
    // while the hint and button keep their former texts.
    setState(ViewState::normal);
    if (!addFileTextLabel || !application_) return;
    if (isBundle(application_, platform::workspace::wellKnown().fileManager)) {
        // The desktop's own file manager, by the name its menus give it.
        std::optional<std::string> name;
        if (auto path = platform::workspace::pathForApplication(platform::workspace::wellKnown().fileManager))
            name = platform::workspace::applicationNameForPath(*path);
        // When the file manager's path or name cannot be found, the hint uses the general words
        // "the file manager".
        addFileTextLabel->setText(
            QYLocalized("Click the Add Folder button to add a folder that will be opened with %1.")
                .arg(name && !name->empty() ? QString::fromStdString(*name) : QYLocalized("the file manager")));
        if (addFileButton) addFileButton->setText(QYLocalized("Add Folder"));
    } else {
        addFileTextLabel->setText(QYLocalized(
            "Click the Add File button to add a file that will be opened with the current application."));
        if (addFileButton) addFileButton->setText(QYLocalized("Add File"));
    }
}

void QYSelectApplicationWindowViewController::reloadDocuments() {
    if (!tableView) return;
    // The rows are built anew from the application, so ticks come from its selected documents and
    // not from the old rows. For a null application the table ends up empty.
    documents.clear();
    if (application_) {
        const platform::ImageRef icon = application_->icon();
        if (auto known = application_->documents())
            for (const auto& document : *known)
                documents.push_back(std::make_shared<QYApplicationDocumentModelWrapper>(document, icon, false));
        // A selected document that is already listed gets its row ticked; one that is not gets a
        // row of its own, so the user can still untick it. With A and B known and B and C
        // selected, the rows are A unticked, B ticked and C ticked.
        for (const auto& selected : application_->selectedDocuments()) {
            auto row = std::find_if(documents.begin(), documents.end(), [&](const auto& wrapper) {
                return QYIsSameDocument(wrapper->document, selected);
            });
            if (row != documents.end())
                (*row)->isSelected = true;
            else
                documents.push_back(std::make_shared<QYApplicationDocumentModelWrapper>(selected, icon, true));
        }
    }
    // A browser's tabs keep the order of their windows and of the tabs in
    // each (as the browser lists them), ahead of files, which go by name.
    auto isTab = [](const auto& wrapper) { return wrapper->document && wrapper->document->isTab(); };
    // Two tabs compare as equal in both directions, so their order survives only because the sort
    // is stable. Files b and a with tabs t2 and t1, met in the order b, t2, a, t1, end up as t2,
    // t1, a, b.
    std::stable_sort(documents.begin(), documents.end(), [&](const auto& a, const auto& b) {
        if (isTab(a) || isTab(b)) return isTab(a) && !isTab(b);
        return QYDataManager::localizedLess(a->name(), b->name());
    });
    // Has to follow the sort, because viewForRow() uses the row number as an index into documents.
    tableView->reloadData();
}

void QYSelectApplicationWindowViewController::notificationObserver(const platform::Notification& notification) {
    std::optional<std::string> posted;
    if (notification.hasUserInfo) {
        auto it = notification.userInfo.find(QYDataManager::Notifications::Key::bundleId);
        if (it != notification.userInfo.end() && it->second.string()) posted = *it->second.string();
    }
    const auto own = application_ ? application_->bundleId() : std::nullopt;
    // Two optionals are compared: a notice without a bundle id reloads the list only if the
    // application has none either. Unlike in isBundle(), case matters here.
    if (posted == own) reloadDocuments();
}

int QYSelectApplicationWindowViewController::numberOfRowsInTableView() { return static_cast<int>(documents.size()); }

QWidget* QYSelectApplicationWindowViewController::viewForRow(int row) {
    if (row < 0 || row >= static_cast<int>(documents.size()) || !tableView) return nullptr;
    auto* cell = dynamic_cast<QYSelectableTableCellView*>(tableView->makeView(QYSelectableTableCellView::identifier));
    if (!cell) return nullptr;
    cell->setModel(documents[row]);
    // Brings the cell's checkbox and delete button back to tableCellCheckboxStateChanged() and
    // tableCellDeleteButtonPressed().
    cell->delegate = this;
    // reloadDocuments() gives all wrappers the application's icon, so it would be the same in each
    // row.
    if (cell->imageView) cell->imageView->hide();
    return cell;
}

// Uses the table's question about selecting a row as a click on the row's checkbox. The answer is
// false in all cases, so the table itself does not select the row.
bool QYSelectApplicationWindowViewController::shouldSelectRow(int row) {
    if (tableView)
        if (auto* cell = dynamic_cast<QYSelectableTableCellView*>(tableView->viewAtRow(row)))
            cell->inverseSelectedState();
    return false;
}

void QYSelectApplicationWindowViewController::tableCellCheckboxStateChanged(QYSelectableTableCellView* cell) {
    const auto document = documentOfCell(cell);
    if (cell && cell->checkbox && cell->checkboxState() == QYControlState::on) {
        if (application_) {
            const auto selected = application_->selectedDocuments();
            // Keeps the selected list free of duplicates when a row is ticked whose document is
            // already in it, perhaps as another record with the same windowId and path.
            const bool present = std::any_of(selected.begin(), selected.end(),
                                             [&](const auto& d) { return QYIsSameDocument(d, document); });
            if (!present && document) application_->appendSelectedDocument(document);
        }
    } else if (application_) {
        // Works on a copy of the list, so the shorter list takes effect only through
        // setSelectedDocuments(). One match is erased, the first.
        auto selected = application_->selectedDocuments();
        auto it = std::find_if(selected.begin(), selected.end(),
                               [&](const auto& d) { return QYIsSameDocument(d, document); });
        if (it != selected.end()) {
            selected.erase(it);
            application_->setSelectedDocuments(std::move(selected));
        }
    }
    // Sent even when the list did not change, for example when the ticked document was already
    // selected.
    if (application_ && delegate) delegate->applicationDocumentsChanged(application_);
}

void QYSelectApplicationWindowViewController::tableCellDeleteButtonPressed(QYSelectableTableCellView* cell) {
    auto wrapper = cell ? std::dynamic_pointer_cast<QYApplicationDocumentModelWrapper>(cell->model()) : nullptr;
    if (!wrapper) return;
    if (application_) {
        auto removeFirst = [&](QYApplicationDocumentModelList list) {
            // Looks for the very same record by pointer, not with QYIsSameDocument(), so another
            // record with an equal path stays.
            auto it = std::find(list.begin(), list.end(), wrapper->document);
            if (it != list.end()) list.erase(it);
            return list;
        };
        application_->setUserDocuments(removeFirst(application_->userDocuments()));
        // The selected list has to lose the record too: reloadDocuments() gives each selected
        // document a row, so the deleted one would come straight back, ticked.
        application_->setSelectedDocuments(removeFirst(application_->selectedDocuments()));
        if (delegate) delegate->applicationDocumentsChanged(application_);
    }
    reloadDocuments();
}

void QYSelectApplicationWindowViewController::addFileAction() {
    if (!application_) return;
    // updateStateViews() treats selecting like normal, so the list stays in view behind the open
    // panel.
    setState(ViewState::selecting);
    const bool finder = isBundle(application_, platform::workspace::wellKnown().fileManager);
    QYOpenPanelOptions options;
    options.allowsMultipleSelection = false;
    // The file manager opens folders, other applications open files, so the panel offers one kind
    // or the other.
    options.canChooseDirectories = finder;
    options.canChooseFiles = !finder;
    if (!finder) {
        const auto extensions = application_->supportedExtensions();
        // An application that names no extensions leaves the panel's file type option as it was.
        if (!extensions.empty()) options.allowedFileTypes = extensions;
    }
    const QYOpenPanelResult result = QYOpenPanelPresenter::shared().runModal(options);
    if (result.response != QYOpenPanelPresenter::responseOK || result.urls.empty()) {
        setState(ViewState::normal);
        return;
    }
    const std::string url = result.urls.front();
    // A browser takes the choice as a tab: the URL itself becomes the document's path, and the tab
    // mark later sorts the row ahead of files. This path does not go through openFile(), so
    // confirmation follows at once.
    if (isBundle(application_, platform::workspace::wellKnown().chrome)) {
        QYAppleScriptManager::openInChrome(url);
        auto document = QYApplicationDocumentModel::withPath(url);
        document->setIsTab(true);
        openedDocument = document;
        QPointer<QWidget> self(this);
        // Queued ahead of the view update that setState() queues below, so the icon and name are
        // set first and the info view appears after them.
        platform::OperationQueue::main().addOperation([self, this, document] {
            if (self) showOpenedDocument(document);
        });
        setState(ViewState::confirmation);
        return;
    }
    const QUrl parsed(QString::fromStdString(url));
    const std::string path = parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : url;
    // Must be taken before the folder is opened, because Cancel closes the windows that are not in
    // this list.
    if (finder) windowsBeforeOpen_ = windowsOf(application_);
    QPointer<QWidget> self(this);
    // The opening runs on another queue while application_ may be replaced by setApplication();
    // the copy keeps the file with the application it was chosen for.
    QYApplicationModelRef application = application_;
    QYApplicationsManager::shared().operationQueue().addOperation([self, this, path, application] {
        QYApplicationsManager::shared().openFile(
            path, application, [self, this](QYApplicationDocumentModelRef document, std::optional<std::string> error) {
                // The result is handed to the main queue, since the alert and the views belong
                // there. The guard is tested at that point, as the chooser may have gone while the
                // file was being opened.
                platform::OperationQueue::main().addOperation([self, this, document, error] {
                    if (error || !document) {
                        // The alert shows even when the chooser is gone.
                        QYAlertPresenter::shared().runModal(error.value_or(""), "Ok");
                        if (self) setState(ViewState::normal);
                        return;
                    }
                    if (self) fileOpened(document, std::nullopt);
                });
            });
    });
}

void QYSelectApplicationWindowViewController::fileOpened(QYApplicationDocumentModelRef document,
                                                         std::optional<std::string> error) {
    if (error || !document) {
        QYAlertPresenter::shared().runModal(error.value_or(""), "Ok");
        setState(ViewState::normal);
        return;
    }
    // Set before the confirmation state, because Done does nothing without an opened document.
    openedDocument = document;
    showOpenedDocument(document);
    setState(ViewState::confirmation);
}

void QYSelectApplicationWindowViewController::showOpenedDocument(const QYApplicationDocumentModelRef& document) {
    if (fileInfoIcon) fileInfoIcon->setImage(application_ ? application_->icon() : nullptr);
    if (fileInfoLabel) fileInfoLabel->setText(QString::fromStdString(document ? document->name() : ""));
}

void QYSelectApplicationWindowViewController::confirmFileAction() {
    if (!openedDocument || !application_) return;
    // The capture is made on Done and not when the file opens, so it records the window as the
    // user has arranged it.
    openedDocument = QYApplicationsManager::shared().captureMainWindow(openedDocument, application_);
    if (!openedDocument || !openedDocument->axWindow()) {
        QYAlertPresenter::shared().runModal(
            QYLocalized("Selected window can\u2019t be detected. Please bring it to front and press Done again.")
                .toStdString(),
            QYLocalized("Ok").toStdString());
        return;
    }
    // The new window is kept from here on, so the list that Cancel would compare with is no longer
    // needed.
    windowsBeforeOpen_.reset();
    // The record goes into both lists: as a user document it can be removed again by its delete
    // button, as a selected one its row comes up ticked. Both appends must precede
    // reloadDocuments(), which reads the selected list.
    application_->appendUserDocument(openedDocument);
    application_->appendSelectedDocument(openedDocument);
    if (delegate) delegate->applicationDocumentsChanged(application_);
    reloadDocuments();
    setState(ViewState::normal);
    openedDocument.reset();
}

void QYSelectApplicationWindowViewController::cancelFileAction() {
    // The file manager's window that showed the folder goes again; one it
    // showed before is the user's and stays.
    if (openedDocument && windowsBeforeOpen_) {
        // The windows are listed afresh and compared with the earlier list: with A and B before
        // and A, B and C now, only C has its close button pressed.
        for (const auto& window : windowsOf(application_)) {
            UIElementRef element = UIElement::create(window);
            // Compares the elements themselves and not the pointers to them, since each side is
            // wrapped by its own create() call.
            const bool before = std::any_of(windowsBeforeOpen_->begin(), windowsBeforeOpen_->end(),
                                            [&](const auto& w) { return *UIElement::create(w) == *element; });
            if (before) continue;
            // One window that has gone raises its error here, and the loop carries on with the
            // rest. A window without a close button is left open.
            try {
                if (UIElementRef close = element->attributeAsOptionalElement(platform::ax::attribute::kCloseButton))
                    close->performAction(platform::ax::action::kPress);
            } catch (const AXError&) {
                // Gone meanwhile.
            }
        }
    }
    // Cleared even when no window was closed, so the next Add starts without an old list.
    windowsBeforeOpen_.reset();
    openedDocument.reset();
    setState(ViewState::normal);
}

void QYSelectApplicationWindowViewController::closePopup() {
    // The chooser does not hide itself; closing is left to the host, and without a delegate
    // nothing happens.
    if (delegate) delegate->applicationDocumentShouldClose();
}

void QYSelectApplicationWindowViewController::cancelOperation() {
    if (state_ == ViewState::confirmation)
        cancelFileAction();
    else
        closePopup();
}

void QYSelectApplicationWindowViewController::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out, so Escape counts with or without it, while Shift+Escape goes
    // on to QWidget.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        cancelOperation();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QYSelectApplicationWindowViewController::updateStateViews() {
    const bool confirming = state_ == ViewState::confirmation;
    if (fileInfoView) fileInfoView->setVisible(confirming);
    if (confirmContainerView) confirmContainerView->setVisible(confirming);
    if (fileListsView) fileListsView->setVisible(!confirming);
    if (addFileContainerView) addFileContainerView->setVisible(!confirming);
    // Comes after the views have switched, so the host finds the new layout in place. It is sent
    // for each setState() call, also when the state stayed the same.
    if (delegate) delegate->applicationDocumentStateChanged();
}
