#pragma once
// One tile of the application switcher: the icon and name of one
// application of the group shown last (or of its one document), with a
// numbered badge. It only displays.

#include <QLabel>

#include "model/QYGroupElementModel.h"
#include "switcher/QYSwitcherViews.h"

class QYSwitchGroupElementCollectionViewItem : public QYCollectionViewItem {
public:
    QYSwitchGroupElementCollectionViewItem();
    ~QYSwitchGroupElementCollectionViewItem() override;

    const double badgeDefaultWidth = 22.0;
    QYLayerView* badgeView = nullptr;
    QLabel* badgeTextLabel = nullptr;
    QYLayoutConstraint* badgeWidthConstraint = nullptr;

    int badgeNumber() const { return badgeNumber_; }
    void setBadgeNumber(int number);

    QYGroupElementModelRef element() const;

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
