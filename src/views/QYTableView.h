#pragma once
// A simple table of row views, made by identifier from the table's cell
// factories and asked of a data source, as the program's lists need: one
// column of cells, row selection decided by the delegate, and the background
// style of each cell following the selection.

#include <QPointer>
#include <QVBoxLayout>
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

    // Drops every row view and asks the data source again.
    void reloadData();
    int numberOfRowsShown() const { return static_cast<int>(rows_.size()); }
    // The view of a row as the last reload made it; nullptr when it has none
    // (no view is made here).
    QWidget* viewAtRow(int row) const;
    int rowForView(const QWidget* view) const;

    int selectedRow() const { return selectedRow_; }
    // -1 clears the selection; the delegate is not asked.
    void selectRow(int row);

    // What a click on the row does: asks shouldSelectRow, then selects.
    void clickRow(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void applyBackgroundStyles();

    QVBoxLayout* layout_;
    std::map<std::string, std::function<QYTableCellView*()>> factories_;
    std::vector<QPointer<QWidget>> rows_;
    int selectedRow_ = -1;
};

// A scroll view under the parent whose document is a new table, each with
// its object name.
struct QYScrolledTable {
    QYScrollView* scrollView;
    QYTableView* tableView;
};
QYScrolledTable QYMakeScrolledTable(QWidget* parent, const QString& scrollName, const QString& tableName);
