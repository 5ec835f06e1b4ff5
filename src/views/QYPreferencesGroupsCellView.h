#pragma once
// One row of the Groups pane's group list: the group's name, a strip of its
// applications' icons, a star that follows the row's selection look, and,
// for a hidden group, a button that shows it again; a hidden group's row is
// faded.

#include <QPointer>
#include <QPushButton>

#include <string>

#include "model/QYGroupModel.h"
#include "views/QYTableView.h"

class QYImageView;
class QYGroupIconsCollectionView;

class QYPreferencesGroupsCellView : public QYTableCellView {
public:
    static inline const std::string identifier = "PreferencesGroupCell";

    explicit QYPreferencesGroupsCellView(QWidget* parent = nullptr);
    // Removes every registration of the cell from the default notification centre.
    ~QYPreferencesGroupsCellView() override;

    QPointer<QYImageView> starImageView;
    QPointer<QYGroupIconsCollectionView> iconsCollectionView;
    QPointer<QPushButton> showGroupButton;
    QPointer<QWidget> contentView;

    QYGroupModelRef group;

    // Shows the current group (nothing without one).
    virtual void updateUI();
    // Also switches the star and the name colour.
    void setBackgroundStyle(QYBackgroundStyle style) override;
    // Shows the hidden group again.
    virtual void showButtonAction();

    // What the Groups pane does for each row it shows: drops every
    // registration of the cell, updateUI(), then follows the name of the
    // cell's group through "QYDataManager:GroupUpdated".
    void followGroupUpdates();
};
