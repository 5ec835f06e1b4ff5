#pragma once
// The Groups pane: the list of every group (hidden ones included) and the
// selected group's details: its editable name, its icon grid and the list of
// its applications. A create button opens the create-group window; an action
// menu hides, shows or removes the selected group; a double click switches
// to it.

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <memory>
#include <optional>
#include <string>

#include "model/QYGroupModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "preferences/QYViewController.h"

class QYColoredView;
class QYCreateGroupWindowController;
class QYDataManager;
class QYGroupThumbnailView;
class QYPreferencesGroupsAppsViewController;
class QYScrollView;
class QYTableView;
class QYToggleSwitch;

class QYPreferencesGroupViewController : public QYViewController {
public:
    // The action menu's tags.
    enum class MenuItem : int { hide = 1, remove = 2 };

    // dataManager: the store (nullptr: the shared one).
    explicit QYPreferencesGroupViewController(QYDataManager* dataManager = nullptr);
    ~QYPreferencesGroupViewController() override;

    QPointer<QMenu> actionMenu;
    QPointer<QYTableView> groupTableView;
    QPointer<QYScrollView> groupsScrollView;
    QPointer<QYPreferencesGroupsAppsViewController> applicationsViewController;
    QPointer<QLineEdit> groupNameTextField;
    QPointer<QYToggleSwitch> favoriteSwitch;
    QPointer<QLabel> groupImageView;
    QPointer<QYColoredView> groupImageContainerView;
    QPointer<QYGroupThumbnailView> groupThumbnailView;
    QPointer<QLabel> noGroupsLabel;
    QPointer<QLabel> noSelectionLabel;
    QPointer<QWidget> rightContainerView;
    QPointer<QPushButton> actionButton;
    QPointer<QPushButton> createGroupButton;
    std::unique_ptr<QYCreateGroupWindowController> createGroupWindowController;
    std::optional<std::string> previousGroupName;
    const std::string cellIdentifier = "PreferencesGroupCell";

    const QYGroupModelRef& selectedGroup() const { return selectedGroup_; }
    // Ends any editing of the name first, then shows the group's details.
    void setSelectedGroup(QYGroupModelRef group);

    void reloadData();
    void selectGroup(const QYGroupModelRef& group);
    virtual void updateGroupDetails();

    // The group list.
    int numberOfRowsInTableView() const;
    QWidget* viewForRow(int row);
    // A proposed selection (a click): commits the name, follows the row.
    bool selectionIndexesForProposedSelection(int row);
    void tableViewAction(int clickedRow);
    void tableViewDoubleAction();

    // Buttons and the action menu.
    void createGroupAction();
    void openCreateGroupWindow();
    void actionButtonPressed();
    // Enables the items and titles the hide item before the menu shows.
    void updateMenuItems();
    void menuItemPressed(int tag);
    void favoriteSwitchAction() {}

    void createWindowWillClose(const platform::Notification& notification);
    void forceCloseCreateWindow();

    // The name field.
    void controlTextDidBeginEditing();
    void controlTextDidChange();
    void controlTextDidEndEditing();
    void commitGroupName();

    QYDataManager& dataManager() const;

protected:
    QWidget* loadView() override;
    void viewDidLoad() override;

private:
    void postGroupUpdated();

    QYDataManager* dataManager_;
    QYGroupModelRef selectedGroup_;
    std::shared_ptr<platform::Timer> openTimer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
