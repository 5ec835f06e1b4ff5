#pragma once
// The edit-group window: the create-group window with a group attached. The
// rows are the running applications plus the group's own; the group's
// applications start ticked with the documents stored in the group (once:
// what the user ticks, adds or takes out afterwards stays through every
// refresh), and the save action replaces the group's elements through the
// data manager.

#include <optional>
#include <set>
#include <string>

#include "editor/QYCreateGroupWindowController.h"

class QYEditGroupWindow : public QYCreateGroupWindow {
public:
    QYEditGroupWindow();
};

class QYEditGroupWindowController : public QYCreateGroupWindowController {
public:
    explicit QYEditGroupWindowController(QYDataManager* dataManager = nullptr);

    QYGroupModelRef group() const { return group_; }
    // Refreshes the rows unless a documents popover is open.
    void setGroup(QYGroupModelRef group);

    void prepareData() override;
    virtual void editGroupAction();

protected:
    QYWindow* makeWindow() override;

private:
    QYGroupModelRef group_;
    // The bundle identifiers whose rows were ticked from the group.
    std::set<std::optional<std::string>> marked_;
};
