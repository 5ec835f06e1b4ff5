/*
 * Lays out a column of row views that are created lazily and keeps their selection look in step
 * with selectedRow_. reloadData empties the parallel vectors rows_, made_ and heights_; makeRow
 * then fills one entry at a time, called from makeRowsInSight when the table is shown, moved or
 * resized, or from viewAtRow on request. Code that makes rows has to call placeRows afterwards,
 * since a real height replaces an estimate and shifts the rows below. The data source callbacks
 * must be set before reloadData for rows to appear.
 */
#include "views/QYTableView.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <algorithm>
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

QYTableView::QYTableView(QWidget* parent) : QWidget(parent) {}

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
        row->hide();
        row->deleteLater();
    }
    const int count = numberOfRows ? std::max(numberOfRows(), 0) : 0;
    rows_.assign(static_cast<std::size_t>(count), nullptr);
    made_.assign(static_cast<std::size_t>(count), 0);
    heights_.assign(static_cast<std::size_t>(count), 0);
    madeCount_ = 0;
    // A selection past the new end is dropped without a call to selectionDidChange; one still in
    // range keeps its number, even if the data behind it moved.
    if (selectedRow_ >= count) selectedRow_ = -1;
    // The first row tells how tall the others are likely to be.
    if (count > 0) makeRow(0);
    placeRows();
    makeRowsInSight();
}

int QYTableView::rowHeight(int row) const {
    // With 1000 rows and a first row 24 high, the table starts 24000 high. If the second row then
    // turns out 30 high, the estimate becomes 30 and the total 24 + 999 * 30 = 29994.
    return made_[static_cast<std::size_t>(row)] ? heights_[static_cast<std::size_t>(row)] : estimate_;
}

QWidget* QYTableView::makeRow(int row) const {
    const auto at = static_cast<std::size_t>(row);
    if (made_[at]) return rows_[at].data();
    // Marked before the data source is asked, so a nested request for the same row returns at
    // once, and a row without a view is not asked for again until the next reload.
    made_[at] = 1;
    ++madeCount_;
    QWidget* view = viewForRow ? viewForRow(row) : nullptr;
    rows_[at] = view;
    if (!view) return nullptr;  // such a row takes no room
    auto* self = const_cast<QYTableView*>(this);
    if (view->parentWidget() != self) view->setParent(self);
    // A plain widget without a layout hints a height of -1; clamping lifts it to the minimum
    // height, 0 unless set.
    const int height = std::clamp(view->sizeHint().height(), view->minimumHeight(), view->maximumHeight());
    heights_[at] = std::max(height, 0);
    estimate_ = heights_[at];
    applyBackgroundStyle(row);
    view->show();
    return view;
}

void QYTableView::placeRows() const {
    // Setting the minimum height below can resize the table, and resizeEvent calls back into this
    // method; the flag stops that nested run.
    if (placing_) return;
    placing_ = true;
    int y = 0;
    const int width = this->width();
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const int height = rowHeight(static_cast<int>(i));
        if (QWidget* view = rows_[i].data()) view->setGeometry(0, y, width, height);
        y += height;
    }
    if (y != totalHeight_) {
        totalHeight_ = y;
        auto* self = const_cast<QYTableView*>(this);
        self->setMinimumHeight(y);
        self->updateGeometry();
    }
    placing_ = false;
}

void QYTableView::makeRowsInSight() {
    if (!isVisible() || rows_.empty()) return;
    const QRect sight = visibleRegion().boundingRect();
    if (sight.isEmpty()) return;
    // A screenful beyond what shows, so that a scroll finds its rows made.
    const int top = sight.top() - sight.height(), bottom = sight.bottom() + sight.height();
    bool madeAny = false;
    int y = 0;
    // For a visible strip from 0 to 299 the limits are -300 and 599, so of rows 24 high the first
    // 25 are made: row 24 starts at 576, row 25 at 600.
    for (std::size_t i = 0; i < rows_.size() && y <= bottom; ++i) {
        const int height = rowHeight(static_cast<int>(i));
        if (y + height >= top && !made_[i]) {
            makeRow(static_cast<int>(i));
            madeAny = true;
        }
        y += rowHeight(static_cast<int>(i));
    }
    if (madeAny) placeRows();
}

QWidget* QYTableView::viewAtRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    if (!made_[static_cast<std::size_t>(row)]) {
        QWidget* view = makeRow(row);
        placeRows();
        return view;
    }
    return rows_[static_cast<std::size_t>(row)].data();
}

int QYTableView::rowForView(const QWidget* view) const {
    for (size_t i = 0; i < rows_.size(); ++i) {
        const QWidget* row = rows_[i].data();
        // childAt yields the innermost widget, such as a label in a cell, hence the ancestor test.
        // A null view matches no row.
        if (row && (row == view || (view && row->isAncestorOf(view)))) return static_cast<int>(i);
    }
    return -1;
}

int QYTableView::numberOfRowsMade() const { return madeCount_; }

QSize QYTableView::sizeHint() const {
    int width = 0;
    for (const auto& row : rows_)
        if (row) width = std::max(width, row->sizeHint().width());
    return QSize(width, totalHeight_);
}

QSize QYTableView::minimumSizeHint() const { return QSize(0, totalHeight_); }

void QYTableView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeRows();
    makeRowsInSight();
}

void QYTableView::moveEvent(QMoveEvent* event) {
    // A scroll view scrolls by moving its document.
    QWidget::moveEvent(event);
    makeRowsInSight();
}

void QYTableView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    makeRowsInSight();
}

void QYTableView::selectRow(int row) {
    const int count = static_cast<int>(rows_.size());
    const int wanted = row >= 0 && row < count ? row : -1;
    if (wanted == selectedRow_) return;
    selectedRow_ = wanted;
    // The number and the cell styles are settled before the callback, which therefore sees the new
    // selection; selecting the same row again from inside it returns early.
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
    // Runs even when shouldSelectRow refused the row, and with the number found before clickRow,
    // whose callbacks may have reloaded the table.
    if (action) action(row);
    QWidget::mousePressEvent(event);
}

void QYTableView::applyBackgroundStyles() {
    for (size_t i = 0; i < rows_.size(); ++i) applyBackgroundStyle(static_cast<int>(i));
}

void QYTableView::applyBackgroundStyle(int row) const {
    // The cast yields null for rows not made yet and for plain widgets. A selected row made later
    // gets its style from makeRow.
    auto* cell = dynamic_cast<QYTableCellView*>(rows_[static_cast<std::size_t>(row)].data());
    if (!cell) return;
    cell->setBackgroundStyle(row == selectedRow_ ? QYBackgroundStyle::dark : QYBackgroundStyle::light);
}

QYScrolledTable QYMakeScrolledTable(QWidget* parent, const QString& scrollName, const QString& tableName) {
    auto* scroll = new QYScrollView(parent);
    scroll->setObjectName(scrollName);
    auto* table = new QYTableView();
    table->setObjectName(tableName);
    scroll->setWidget(table);
    return {scroll, table};
}
