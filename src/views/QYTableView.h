#pragma once
// A simple table of row views, made by identifier from the table's cell
// factories and asked of a data source, as the program's lists need: one
// column of cells, row selection decided by the delegate, and the background
// style of each cell following the selection. A row's view is asked for when
// the row comes into sight (or is asked for by viewAtRow), so that a list of
// thousands opens as fast as one of ten; rows not yet made are taken to be as
// tall as the last row made.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "views/QYViewSupport.h"

class QYImageView;
class QYScrollView;

// The base of every row cell: the title field, the icon and the background
// style that the table writes when a row is shown, selected or deselected.
class QYTableCellView : public QWidget {
public:
    explicit QYTableCellView(QWidget* parent = nullptr);

    QPointer<QLabel> textField;
    QPointer<QYImageView> imageView;

    virtual QYBackgroundStyle backgroundStyle() const { return backgroundStyle_; }
    // A style other than light (a selected row) paints the selection
    // behind the cell's content.
    virtual void setBackgroundStyle(QYBackgroundStyle style);

    // The identifier the table made it by.
    std::string identifier;

    // Whether the nib-style set-up (awakeFromNib) has run.
    bool awoken = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QYBackgroundStyle backgroundStyle_ = QYBackgroundStyle::light;
};

class QYTableView : public QWidget {
public:
    explicit QYTableView(QWidget* parent = nullptr);
    ~QYTableView() override;

    // Data source and delegate.
    std::function<int()> numberOfRows;
    std::function<QWidget*(int row)> viewForRow;
    // Asked when the user clicks a row; true lets the row become selected.
    std::function<bool(int row)> shouldSelectRow;
    std::function<void()> selectionDidChange;
    // Sent after a click in the table has been handled: the clicked row, or
    // -1 for a click beside every row.
    std::function<void(int clickedRow)> action;

    // Cell factories by identifier.
    void registerCell(const std::string& identifier, std::function<QYTableCellView*()> factory);
    // A new cell for the identifier (nullptr without a factory). The table
    // takes it over once it is returned for a row.
    QYTableCellView* makeView(const std::string& identifier);

    // Drops every row view; the data source is asked again for the rows in
    // sight.
    void reloadData();
    int numberOfRowsShown() const { return static_cast<int>(rows_.size()); }
    // The view of a row since the last reload, asked of the data source now
    // when it has not been yet; nullptr when the row has none.
    QWidget* viewAtRow(int row) const;
    int rowForView(const QWidget* view) const;
    // How many rows have had their view asked for since the last reload.
    int numberOfRowsMade() const;

    int selectedRow() const { return selectedRow_; }
    // -1 clears the selection; the delegate is not asked.
    void selectRow(int row);

    // What a click on the row does: asks shouldSelectRow, then selects.
    void clickRow(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyBackgroundStyles();
    void applyBackgroundStyle(int row) const;
    // Asks the data source for the row's view once after a reload.
    QWidget* makeRow(int row) const;
    // Rows placed one under the other at the table's width; the table as
    // tall as all of them.
    void placeRows() const;
    // Makes the rows that the enclosing scroll view shows.
    void makeRowsInSight();
    int rowHeight(int row) const;

    std::map<std::string, std::function<QYTableCellView*()>> factories_;
    // Row views and heights, made as they are needed (hence mutable: asking
    // for a row's view makes it).
    mutable std::vector<QPointer<QWidget>> rows_;
    mutable std::vector<char> made_;
    mutable std::vector<int> heights_;  // of made rows; 0 without a view
    mutable int estimate_ = 0;          // the height of rows not yet made
    mutable int madeCount_ = 0;
    mutable int totalHeight_ = 0;
    mutable bool placing_ = false;
    int selectedRow_ = -1;
};

// A scroll view under the parent whose document is a new table, each with
// its object name.
struct QYScrolledTable {
    QYScrollView* scrollView;
    QYTableView* tableView;
};
QYScrolledTable QYMakeScrolledTable(QWidget* parent, const QString& scrollName, const QString& tableName);
