#pragma once
// The document chooser: for one application of a group being created or
// edited, lists its known documents, folders and tabs with a checkbox each
// (a ticked row is one of the application's selected documents), and adds
// new ones: the user picks a file in an open panel, the program opens it
// with the application, the user arranges its window and presses Done,
// which records the window's frame, title and element with the document.

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "model/QYApplicationDocumentModel.h"
#include "model/QYApplicationModel.h"
#include "platform/ax/AX.h"
#include "platform/foundation/NotificationCenter.h"
#include "views/QYSelectableTableCellView.h"

class QYScrollView;
class QYTableView;
class QYImageView;

// The row model of the chooser: one document record of the application's
// lists (not a copy), the application's icon and whether the row is ticked.
class QYApplicationDocumentModelWrapper : public QYSelectableTableCellModel {
public:
    QYApplicationDocumentModelWrapper(QYApplicationDocumentModelRef document, platform::ImageRef icon,
                                      bool selected = false);

    QYApplicationDocumentModelRef document;
    platform::ImageRef applicationIcon;
    bool isSelected = false;

    // No file exists at the document's path.
    virtual bool isFileMissing() const;

    std::string name() const override;
    platform::ImageRef icon() const override;
    bool isMissing() const override;
    bool hasDocumentTypes() const override;
    bool isRemovable() const override;
    std::optional<std::string> path() const override;
    bool selected() const override;
    void setSelected(bool selected) override;
    bool isPartiallySelected() const override;
};
using QYApplicationDocumentModelWrapperRef = std::shared_ptr<QYApplicationDocumentModelWrapper>;

// Equal windowIds and equal paths (absent equal to absent); nullptr counts
// as a document with neither.
bool QYIsSameDocument(const QYApplicationDocumentModelRef& a, const QYApplicationDocumentModelRef& b);

class QYSelectApplicationWindowViewControllerDelegate {
public:
    virtual ~QYSelectApplicationWindowViewControllerDelegate() = default;
    virtual void applicationDocumentsChanged(const QYApplicationModelRef& application) = 0;
    virtual void applicationDocumentShouldClose() = 0;
    virtual void applicationDocumentStateChanged() = 0;
};

// A plain view the chooser's layout may use; no behaviour of its own.
class QYSelectApplicationDocumentView : public QWidget {
public:
    using QWidget::QWidget;
};

class QYSelectApplicationWindowViewController : public QWidget, public QYSelectableTableCellViewDelegate {
public:
    enum class ViewState : int { normal = 0, selecting = 1, confirmation = 2 };

    explicit QYSelectApplicationWindowViewController(QWidget* parent = nullptr);
    ~QYSelectApplicationWindowViewController() override;

    ViewState state() const { return state_; }
    // Schedules updateStateViews() on the main queue (also for the same state).
    void setState(ViewState state);

    QYApplicationModelRef application() const { return application_; }
    // Sets the chooser up for the application and follows its refreshes.
    void setApplication(QYApplicationModelRef application);

    std::vector<QYApplicationDocumentModelWrapperRef> documents;
    // The host (not owned: the host owns the chooser).
    QYSelectApplicationWindowViewControllerDelegate* delegate = nullptr;
    QYApplicationDocumentModelRef openedDocument;

    QPointer<QYTableView> tableView;
    QPointer<QYScrollView> scrollView;
    QPointer<QWidget> confirmContainerView;
    QPointer<QWidget> addFileContainerView;
    QPointer<QLabel> addFileTextLabel;
    QPointer<QPushButton> addFileButton;
    QPointer<QWidget> fileInfoView;
    QPointer<QYImageView> fileInfoIcon;
    QPointer<QLabel> fileInfoLabel;
    QPointer<QWidget> fileListsView;
    QPointer<QPushButton> confirmButton;
    QPointer<QPushButton> cancelButton;
    QPointer<QPushButton> closeButton;

    virtual void notificationObserver(const platform::Notification& notification);
    virtual void reloadDocuments();
    virtual void setUpUI();
    virtual int numberOfRowsInTableView();
    virtual QWidget* viewForRow(int row);
    virtual bool shouldSelectRow(int row);
    void tableCellCheckboxStateChanged(QYSelectableTableCellView* cell) override;
    void tableCellDeleteButtonPressed(QYSelectableTableCellView* cell) override;
    virtual void addFileAction();
    virtual void confirmFileAction();
    virtual void cancelFileAction();
    virtual void closePopup();
    // Escape: Cancel while a document waits for Done, else the close button.
    void cancelOperation();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateStateViews();
    void fileOpened(QYApplicationDocumentModelRef document, std::optional<std::string> error);
    void showOpenedDocument(const QYApplicationDocumentModelRef& document);

    ViewState state_ = ViewState::normal;
    QYApplicationModelRef application_;
    // The file manager's windows before it opened a folder for Add Folder;
    // a window it opened for it is closed again by Cancel.
    std::optional<std::vector<platform::ax::AXUIElementRef>> windowsBeforeOpen_;
};
