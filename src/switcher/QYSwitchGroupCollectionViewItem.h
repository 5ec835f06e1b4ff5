#pragma once
// One tile of the group switcher: the group's name, the grid of its
// applications' icons, the screen sizes on which its windows were stored and
// a numbered badge. The trailing tile holds no group. The tile follows its
// group's name while it is edited.

#include <QLabel>

#include "model/QYGroupModel.h"
#include "switcher/QYSwitcherViews.h"

class QYGroupThumbnailView;

class QYSwitchGroupCollectionViewItem : public QYCollectionViewItem {
public:
    QYSwitchGroupCollectionViewItem();
    ~QYSwitchGroupCollectionViewItem() override;

    const double badgeDefaultWidth = 22.0;
    QYGroupThumbnailView* thumbnailsView = nullptr;
    QYLayerView* badgeView = nullptr;
    QLabel* badgeTextLabel = nullptr;
    QYLayoutConstraint* badgeWidthConstraint = nullptr;
    QLabel* resolutionTextLabel = nullptr;

    int badgeNumber() const { return badgeNumber_; }
    void setBadgeNumber(int number);

    // The group the tile shows, when its represented object is one.
    QYGroupModelRef group() const;

    void viewWillAppear() override;
    void setRepresentedObject(std::any object) override;
    void setSelected(bool selected) override;
    virtual void updateUI();

protected:
    QWidget* loadView() override;

private:
    int badgeNumber_ = -1;
    std::unique_ptr<QYLayoutConstraint> badgeWidth_;
};
