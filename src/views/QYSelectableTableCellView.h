#pragma once
// The row cell of the tables in which the user picks things: the application
// cell with a checkbox that can show a mixed state and a delete button. It
// writes the checkbox's outcome into its row model and tells its delegate.

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>

#include <memory>

#include "views/QYApplicationTableCellView.h"

class QYSelectableTableCellModel : public QYApplicationTableCellModel {
public:
    virtual bool selected() const = 0;
    virtual void setSelected(bool selected) = 0;
    virtual bool isPartiallySelected() const = 0;
};
using QYSelectableTableCellModelRef = std::shared_ptr<QYSelectableTableCellModel>;

class QYSelectableTableCellView;

class QYSelectableTableCellViewDelegate {
public:
    virtual ~QYSelectableTableCellViewDelegate() = default;
    virtual void tableCellCheckboxStateChanged(QYSelectableTableCellView* cell) = 0;
    virtual void tableCellDeleteButtonPressed(QYSelectableTableCellView* cell) = 0;
};

// Checkbox states as the cell reads them.
enum class QYControlState : int { mixed = -1, off = 0, on = 1 };

class QYSelectableTableCellView : public QYApplicationTableCellView {
public:
    static inline const std::string identifier = "ApplicationSelectableCellID";

    explicit QYSelectableTableCellView(QWidget* parent = nullptr);

    // Not owned.
    QYSelectableTableCellViewDelegate* delegate = nullptr;
    QYSelectableTableCellModelRef selectableModel;

    QPointer<QCheckBox> checkbox;
    QPointer<QPushButton> deleteButton;

    // The selectable model when set, else the stored one.
    QYApplicationTableCellModelRef model() const override;
    void setModel(QYApplicationTableCellModelRef model) override;

    // Delete button image and alpha 0.7.
    void awakeFromNib() override;

    // A click on the checkbox, after the checkbox moved to its next state.
    virtual void checkboxAction(QCheckBox* checkbox);
    virtual void deleteButtonAction(QPushButton* button);
    // Checkbox, tool tip and delete button from the selectable model.
    virtual void updateUI();
    // What a click on the row does: flips the choice.
    virtual void inverseSelectedState();

    // The checkbox's state (off without a checkbox).
    QYControlState checkboxState() const;
    // What a user's click on the checkbox does: the next state, then the action.
    void clickCheckbox();

private:
    static void setState(QCheckBox* box, QYControlState state);
};
