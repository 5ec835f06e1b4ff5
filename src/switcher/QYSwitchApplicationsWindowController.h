#pragma once
// The application switcher panel: the applications of the group shown last,
// one tile per element, except that an element with two or more documents
// gets one tile per document. The entries chosen through this panel since
// the list was built come first, most recent first, then the others in the
// group's element order. A click only selects a tile.

#include <vector>

#include "model/QYGroupElementModel.h"
#include "model/QYGroupModel.h"
#include "switcher/QYSwitcherWindowController.h"

class QYSwitchApplicationsWindowController : public QYSwitcherWindowController {
public:
    static inline const std::string itemIdentifier = "QYSwitchGroupElementCollectionViewItem";

    explicit QYSwitchApplicationsWindowController(bool withWindow = true);
    ~QYSwitchApplicationsWindowController() override;

    std::vector<QYGroupElementModelRef> elements;

    const QYGroupModelRef& group() const { return group_; }
    // Follows the renames of the new group ("QYDataManager:GroupUpdated").
    void setGroup(QYGroupModelRef group);

    std::vector<std::any> items() const override;
    void setItems(std::vector<std::any>) override {}
    int itemsCount() const override { return int(elements.size()); }

    virtual QYGroupElementModelRef selectedElement() const;
    virtual void sortElements();

    void showWindow() override;
    void reloadData() override;
    QYCollectionViewItem* makeCollectionItem(QYKeybordlessCollectionView* view, const QYIndexPath& indexPath) override;
    void fillItemWithData(QYCollectionViewItem* item, const QYIndexPath& indexPath) override;

    static bool comesBefore(const QYGroupElementModelRef& a, const QYGroupElementModelRef& b);

protected:
    void windowDidLoad() override;

private:
    QYGroupModelRef group_;
};
