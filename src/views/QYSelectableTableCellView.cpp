/*
 * Joins a table row's checkbox and delete button to a selectable row model and to a delegate. A
 * click on the checkbox arrives through checkboxAction and a click on the row through
 * inverseSelectedState; both write the choice to the model and then redraw the checkbox from it
 * with updateUI, so the model has the last word on what is shown. The delegate is a raw pointer
 * that must outlive its use here or be cleared first.
 */
#include "views/QYSelectableTableCellView.h"

#include <QHBoxLayout>
#include <QStyle>

QYSelectableTableCellView::QYSelectableTableCellView(QWidget* parent) : QYApplicationTableCellView(parent) {
    auto* layout = qobject_cast<QHBoxLayout*>(this->layout());
    auto* box = new QCheckBox(this);
    box->setObjectName(QStringLiteral("checkbox"));
    checkbox = box;
    auto* remove = new QPushButton(this);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setFlat(true);
    deleteButton = remove;
    // Without a horizontal layout from the base class both controls stay unplaced children of the
    // cell.
    if (layout) {
        layout->insertWidget(0, box);
        layout->addWidget(remove);
    }
    // Qt has already moved the checkbox to its next state when it reports the click.
    QObject::connect(box, &QCheckBox::clicked, this, [this, box](bool) { checkboxAction(box); });
    QObject::connect(remove, &QPushButton::clicked, this, [this, remove](bool) { deleteButtonAction(remove); });
}

void QYSelectableTableCellView::awakeFromNib() {
    QYApplicationTableCellView::awakeFromNib();
    if (deleteButton) {
        deleteButton->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
        deleteButton->setProperty("imageName", QStringLiteral("NSImageNameStopProgressFreestandingTemplate"));
        QYSetAlphaValue(deleteButton, 0.7);
    }
}

QYApplicationTableCellModelRef QYSelectableTableCellView::model() const {
    if (selectableModel) return selectableModel;
    return QYApplicationTableCellView::model();
}

void QYSelectableTableCellView::setModel(QYApplicationTableCellModelRef model) {
    QYApplicationTableCellView::setModel(model);
    if (auto selectable = std::dynamic_pointer_cast<QYSelectableTableCellModel>(model)) {
        selectableModel = std::move(selectable);
        updateUI();
    }
}

QYControlState QYSelectableTableCellView::checkboxState() const {
    if (!checkbox) return QYControlState::off;
    switch (checkbox->checkState()) {
        case Qt::Checked: return QYControlState::on;
        case Qt::PartiallyChecked: return QYControlState::mixed;
        default: return QYControlState::off;
    }
}

void QYSelectableTableCellView::setState(QCheckBox* box, QYControlState state) {
    if (!box) return;
    switch (state) {
        case QYControlState::on: box->setCheckState(Qt::Checked); break;
        case QYControlState::mixed: box->setCheckState(Qt::PartiallyChecked); break;
        case QYControlState::off: box->setCheckState(Qt::Unchecked); break;
    }
}

void QYSelectableTableCellView::clickCheckbox() {
    if (!checkbox) return;
    // The next state of a click: on to off, off to mixed (when allowed) or
    // on, mixed to on.
    QYControlState next = QYControlState::on;
    switch (checkboxState()) {
        case QYControlState::on: next = QYControlState::off; break;
        case QYControlState::off: next = checkbox->isTristate() ? QYControlState::mixed : QYControlState::on; break;
        case QYControlState::mixed: next = QYControlState::on; break;
    }
    // Setting the state in code does not emit QCheckBox::clicked, so the action has to be called
    // by hand and runs once.
    setState(checkbox, next);
    checkboxAction(checkbox);
}

void QYSelectableTableCellView::updateUI() {
    if (!selectableModel) return;
    if (checkbox) setState(checkbox, selectableModel->selected() ? QYControlState::on : QYControlState::off);
    // Mixed overrides the plain state set above. Tristate stays on until the next checkboxAction,
    // which turns it off again.
    if (selectableModel->hasDocumentTypes() && selectableModel->isPartiallySelected() && checkbox) {
        checkbox->setTristate(true);
        setState(checkbox, QYControlState::mixed);
    }
    const auto path = selectableModel->path();
    setToolTip(path ? QString::fromStdString(*path) : QString());
    if (deleteButton) deleteButton->setHidden(!selectableModel->isRemovable());
}

void QYSelectableTableCellView::checkboxAction(QCheckBox* sender) {
    // With tristate off, a partly checked box reads as Checked, so a click that lands on mixed
    // selects the row.
    if (sender) sender->setTristate(false);
    // The delegate hears of the click before the model is written: during this call the checkbox
    // has the new state and the model still the old one. inverseSelectedState tells the delegate
    // last.
    if (delegate) delegate->tableCellCheckboxStateChanged(this);
    if (selectableModel && sender)
        selectableModel->setSelected(sender->checkState() != Qt::Unchecked);
    updateUI();
}

void QYSelectableTableCellView::deleteButtonAction(QPushButton*) {
    if (delegate) delegate->tableCellDeleteButtonPressed(this);
}

void QYSelectableTableCellView::inverseSelectedState() {
    // Mixed counts as not on, so a click on a partly selected row turns it on.
    if (checkbox)
        setState(checkbox, checkboxState() == QYControlState::on ? QYControlState::off : QYControlState::on);
    if (selectableModel) selectableModel->setSelected(checkbox && checkboxState() == QYControlState::on);
    updateUI();
    if (delegate) delegate->tableCellCheckboxStateChanged(this);
}
