#pragma once
// One tile of the application switcher: the icon and name of one
// application of the group shown last (or of its one document), with a
// numbered badge. It only displays.

#include <QLabel>

#include "model/QYGroupElementModel.h"
#include "switcher/QYSwitcherTile.h"

class QYSwitchGroupElementCollectionViewItem : public QYSwitcherTile {
public:
    QYSwitchGroupElementCollectionViewItem();
    ~QYSwitchGroupElementCollectionViewItem() override;

    QYGroupElementModelRef element() const;

    void viewWillAppear() override;
    void setRepresentedObject(std::any object) override;
    void updateUI() override;

protected:
    QWidget* loadView() override;
};
