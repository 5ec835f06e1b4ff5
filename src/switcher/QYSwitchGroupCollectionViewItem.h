#pragma once
// One tile of the group switcher: the group's name, the grid of its
// applications' icons, the screen sizes on which its windows were stored and
// a numbered badge. The trailing tile holds no group. The tile follows its
// group's name while it is edited.

#include <QLabel>

#include "model/QYGroupModel.h"
#include "switcher/QYSwitcherTile.h"

class QYGroupThumbnailView;

class QYSwitchGroupCollectionViewItem : public QYSwitcherTile {
public:
    QYSwitchGroupCollectionViewItem();
    ~QYSwitchGroupCollectionViewItem() override;

    QYGroupThumbnailView* thumbnailsView = nullptr;
    QLabel* resolutionTextLabel = nullptr;

    // The group the tile shows, when its represented object is one.
    QYGroupModelRef group() const;

    void viewWillAppear() override;
    void setRepresentedObject(std::any object) override;
    void updateUI() override;

protected:
    QWidget* loadView() override;
};
