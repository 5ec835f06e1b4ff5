#pragma once
// The list of the selected group's applications in the Groups pane, one row
// per element; its edit action opens the edit-group window for the group.
// While that window is open the preferences window is out of sight; when it
// closes, the list reloads and the preferences window comes back. A switcher
// panel about to appear closes an open edit-group window.

#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

#include "editor/QYEditGroupWindowController.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

class QYTableView;
class QYDataManager;

class QYPreferencesGroupsAppsViewController : public QWidget {
public:
    // registerForSwitcher: follow "QYSwitchGroupsWindowController:switcherWillAppear"
    // (the window-nib initialiser's behaviour). dataManager: the store the
    // edit window saves to (nullptr: the shared one).
    explicit QYPreferencesGroupsAppsViewController(QWidget* parent = nullptr, bool registerForSwitcher = true,
                                                   QYDataManager* dataManager = nullptr);
    ~QYPreferencesGroupsAppsViewController() override;

    QPointer<QYTableView> tableView;
    // Under the list: sends editGroupAction.
    QPointer<QPushButton> editButton;
    // Set by the Groups pane, which then reloads the table.
    QYGroupModelRef group;
    std::unique_ptr<QYEditGroupWindowController> editGroupWindowController;

    int numberOfRowsInTableView() const;
    QWidget* viewForRow(int row);

    // Accessory policy now; the edit-group window 0.1 s later.
    virtual void editGroupAction();
    virtual void editWindowClosed(const platform::Notification& notification);
    virtual void forceCloseEditWindow();

private:
    void openEditWindow();

    QYDataManager* dataManager_;
    std::shared_ptr<platform::Timer> openTimer_;
};
