#include "views/QYTableView.h"

#include <QMouseEvent>
#include <QPainter>

#include "views/QYCustomViews.h"

QYTableCellView::QYTableCellView(QWidget* parent) : QWidget(parent) {}

void QYTableCellView::setBackgroundStyle(QYBackgroundStyle style) {
    if (backgroundStyle_ == style) return;
    backgroundStyle_ = style;
    update();
}

void QYTableCellView::paintEvent(QPaintEvent* event) {
    if (backgroundStyle_ != QYBackgroundStyle::light) {
        QPainter painter(this);
        painter.fillRect(rect(), QYSelectionBackgroundColor());
    }
    QWidget::paintEvent(event);
}

QYTableView::QYTableView(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addStretch(1);
}

QYTableView::~QYTableView() = default;

void QYTableView::registerCell(const std::string& identifier, std::function<QYTableCellView*()> factory) {
    factories_[identifier] = std::move(factory);
}

QYTableCellView* QYTableView::makeView(const std::string& identifier) {
    auto it = factories_.find(identifier);
    if (it == factories_.end() || !it->second) return nullptr;
    QYTableCellView* cell = it->second();
    if (cell) cell->identifier = identifier;
    return cell;
}

void QYTableView::reloadData() {
    for (auto& row : rows_) {
        if (!row) continue;
        // The old view stays a hidden child until it goes: a click that a
        // monitor answered with this reload still travels up from it to the
        // table, which then finds the row at the click's place.
        layout_->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows_.clear();
    const int count = numberOfRows ? numberOfRows() : 0;
    if (selectedRow_ >= count) selectedRow_ = -1;
    for (int row = 0; row < count; ++row) {
        QWidget* view = viewForRow ? viewForRow(row) : nullptr;
        rows_.emplace_back(view);
        if (!view) continue;
        layout_->insertWidget(row < layout_->count() ? row : layout_->count() - 1, view);
        view->show();
    }
    // Rows without a view keep their place in rows_ but not in the layout.
    layout_->activate();
    applyBackgroundStyles();
}

QWidget* QYTableView::viewAtRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[row].data();
}

int QYTableView::rowForView(const QWidget* view) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QWidget* row = rows_[i].data();
        if (row && (row == view || (view && row->isAncestorOf(view)))) return static_cast<int>(i);
    }
    return -1;
}

void QYTableView::selectRow(int row) {
    const int count = static_cast<int>(rows_.size());
    const int wanted = row >= 0 && row < count ? row : -1;
    if (wanted == selectedRow_) return;
    selectedRow_ = wanted;
    applyBackgroundStyles();
    if (selectionDidChange) selectionDidChange();
}

void QYTableView::clickRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    const bool select = shouldSelectRow ? shouldSelectRow(row) : true;
    if (select) selectRow(row);
}

void QYTableView::mousePressEvent(QMouseEvent* event) {
    QWidget* child = childAt(event->position().toPoint());
    const int row = rowForView(child);
    if (row >= 0) clickRow(row);
    if (action) action(row);
    QWidget::mousePressEvent(event);
}

void QYTableView::applyBackgroundStyles() {
    for (size_t i = 0; i < rows_.size(); ++i) {
        auto* cell = dynamic_cast<QYTableCellView*>(rows_[i].data());
        if (!cell) continue;
        const auto style = static_cast<int>(i) == selectedRow_ ? QYBackgroundStyle::dark : QYBackgroundStyle::light;
        cell->setBackgroundStyle(style);
    }
}

QYScrolledTable QYMakeScrolledTable(QWidget* parent, const QString& scrollName, const QString& tableName) {
    auto* scroll = new QYScrollView(parent);
    scroll->setObjectName(scrollName);
    auto* table = new QYTableView();
    table->setObjectName(tableName);
    scroll->setWidget(table);
    return {scroll, table};
}
