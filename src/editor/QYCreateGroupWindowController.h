#pragma once
// The create-group window: the running user applications as rows with a
// checkbox each; a click on the row of an application that declares
// document types opens the document chooser for it in a popover. Creating
// makes the group through the data manager and closes the window.

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/QYSelectApplicationWindowViewController.h"
#include "model/QYApplicationModel.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "views/QYLocalEventMonitor.h"
#include "views/QYSelectableTableCellView.h"
#include "views/QYWindowController.h"

class QYDataManager;
class QYPopover;
class QYScrollView;
class QYTableView;

struct QYCreateGroupWindowControllerNotification {
    // Posted with the controller as object when the window closes through
    // its close action, or through create without showing the group.
    static const std::string& windowWillClose();
};

// Asks the preferences window to show the Groups pane on a group.
struct QYMainWindowControllerNotification {
    // "MainWindowControllerNotification.showGroupPreferences"
    static const std::string& showGroupPreferences();
    struct Key {
        // "selectGroup"
        static const std::string& selectGroup();
    };
    // Posts showGroupPreferences with no object and the group under
    // Key::selectGroup().
    static void post(const QYGroupModelRef& group);
    // The group under Key::selectGroup() of such a notification.
    static QYGroupModelRef selectedGroup(const platform::Notification& notification);
};

// The row model of the create-group and edit-group windows.
class QYSelectableApplicationModel : public QYSelectableTableCellModel {
public:
    explicit QYSelectableApplicationModel(QYApplicationModelRef model) : application(std::move(model)) {}

    QYApplicationModelRef application;
    bool isSelected = false;

    std::string name() const override;
    platform::ImageRef icon() const override;
    bool isMissing() const override;
    bool hasDocumentTypes() const override;
    bool isRemovable() const override;
    std::optional<std::string> path() const override;
    bool selected() const override { return isSelected; }
    void setSelected(bool selected) override { isSelected = selected; }
    bool isPartiallySelected() const override;
};
using QYSelectableApplicationModelRef = std::shared_ptr<QYSelectableApplicationModel>;

class QYCreateGroupWindow : public QYWindow {
public:
    QYCreateGroupWindow();

    QPointer<QYTableView> tableView;
    QPointer<QCheckBox> customizeCheckbox;
    QPointer<QPushButton> closeButton;
    QPointer<QYScrollView> scrollView;
    // The button that sends the window's main action (create, or save).
    QPointer<QPushButton> actionButton;

    // Joins all spaces, styles the close button, pop-up-menu level.
    virtual void awakeFromNib();

    bool isMovableByWindowBackground() const override { return true; }
    bool canBecomeKeyWindow() const override { return true; }
    bool canBecomeMainWindow() const override { return true; }
};

class QYCreateGroupWindowController : public QYWindowController,
                                      public QYSelectableTableCellViewDelegate,
                                      public QYSelectApplicationWindowViewControllerDelegate {
public:
    // The store (nullptr: the program's shared one).
    explicit QYCreateGroupWindowController(QYDataManager* dataManager = nullptr);
    ~QYCreateGroupWindowController() override;

    std::vector<QYSelectableApplicationModelRef> applications;
    QYSelectableApplicationModelRef editingApplication;
    QYEventMonitorToken monitor;
    std::unique_ptr<QYSelectApplicationWindowViewController> documentsViewController;
    std::unique_ptr<QYPopover> documentsNativePopover;

    // The window's outlets when it is a create-group window.
    QYTableView* tableView() const;
    QYScrollView* scrollView() const;
    QYCreateGroupWindow* createGroupWindow() const;

    QYDataManager& dataManager() const;

    virtual void loadData();
    virtual void prepareData();
    virtual void reloadData();
    virtual void closePopupIfNeeded();
    virtual void createGroupAction();
    virtual void closeAction();
    virtual void closeDocumentsPopup();

    // Table data source and delegate.
    int numberOfRowsInTableView() const;
    QWidget* viewForRow(int row);
    bool shouldSelectRow(int row);

    void tableCellCheckboxStateChanged(QYSelectableTableCellView* cell) override;
    void tableCellDeleteButtonPressed(QYSelectableTableCellView* cell) override;
    void applicationDocumentsChanged(const QYApplicationModelRef& application) override;
    void applicationDocumentShouldClose() override;
    void applicationDocumentStateChanged() override;

    bool popoverShouldClose(QYPopover* popover);
    bool popoverShouldDetach(QYPopover* popover);
    void showDocumentsPopover(const QYApplicationModelRef& application, QWidget* cell);
    // The event monitor's handler; never consumes the event.
    bool handleOutsideClick(QEvent* event, QWidget* eventWindow);

    void windowDidResignKey(QYWindow* window) override;
    // Escape: the open documents popover's Cancel or close button, else the
    // window's close button.
    bool cancelOperation() override;

protected:
    QYWindow* makeWindow() override;
    void windowDidLoad() override;
    // Titles a freshly made window and wires its table and buttons; its
    // main button sends `mainAction`.
    void connectWindow(QYCreateGroupWindow* window, const QString& title, std::function<void()> mainAction);
    // prepareData, sort, reload, closePopupIfNeeded.
    void refreshRows();
    // The applications of the ticked rows, in row order; when there is none
    // the user is told to tick one (and the list is empty).
    std::vector<QYApplicationModelRef> chosenApplications();

private:
    QYDataManager* dataManager_;
    // The monitor's handler refers to the controller through it.
    std::shared_ptr<QYCreateGroupWindowController*> life_;
};
