#pragma once
// The group switcher panel: the visible groups (those switched to in this
// run first, most recent first, then by their stored position) and a
// trailing "Create New Group" tile. A click on a tile announces the choice;
// showing the panel announces that a switcher is about to appear.

#include <string>
#include <vector>

#include "model/QYGroupModel.h"
#include "switcher/QYSwitcherWindowController.h"

class QYSwitchGroupsWindowController : public QYSwitcherWindowController {
public:
    struct Notifications {
        // A group tile was clicked (no object, no user info).
        static const std::string& groupSelected();
        // A switcher panel is about to appear (no object, no user info).
        static const std::string& switcherWillAppear();
    };
    static inline const std::string itemIdentifier = "QYSwitchGroupCollectionViewItem";

    // withWindow (the controller made with its window): it installs its
    // monitors and follows "QYDataManager:GroupsDataRefreshed".
    explicit QYSwitchGroupsWindowController(bool withWindow = true);
    ~QYSwitchGroupsWindowController() override;

    std::vector<QYGroupModelRef> groups;

    std::vector<std::any> items() const override;
    void setItems(std::vector<std::any>) override {}
    int itemsCount() const override { return int(groups.size()) + 1; }

    // The group of the selected tile; a new group without elements for the
    // trailing tile; none without a selection.
    virtual QYGroupModelRef selectedGroup() const;

    void showWindow() override;
    void reloadData() override;
    QYCollectionViewItem* makeCollectionItem(QYKeybordlessCollectionView* view, const QYIndexPath& indexPath) override;
    void fillItemWithData(QYCollectionViewItem* item, const QYIndexPath& indexPath) override;
    void didSelectItemsAt(QYKeybordlessCollectionView* view, const std::set<QYIndexPath>& indexPaths) override;

    // The display order of two groups: true when a comes first.
    static bool comesBefore(const QYGroupModelRef& a, const QYGroupModelRef& b);

protected:
    void windowDidLoad() override;
};
