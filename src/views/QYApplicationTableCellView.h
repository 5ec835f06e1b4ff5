#pragma once
// The table cell of one application or document row: title, icon and a
// status icon at the row's end that warns of a missing file or offers more
// documents. Shows any QYApplicationTableCellModel; never changes it.

#include <QPointer>

#include <memory>

#include "model/QYApplicationTableCellModel.h"
#include "views/QYTableView.h"
#include "views/QYViewSupport.h"

// The width constraint of a view: its constant is the view's fixed width.
class QYWidthConstraint {
public:
    explicit QYWidthConstraint(QWidget* view) : view_(view) {}
    double constant() const { return constant_; }
    void setConstant(double constant);

private:
    QPointer<QWidget> view_;
    double constant_ = 0;
};

using QYApplicationTableCellModelRef = std::shared_ptr<QYApplicationTableCellModel>;

class QYApplicationTableCellView : public QYTableCellView {
public:
    static inline const std::string identifier = "ApplicationCellID";

    explicit QYApplicationTableCellView(QWidget* parent = nullptr);
    ~QYApplicationTableCellView() override;

    virtual QYApplicationTableCellModelRef model() const;
    // Stores the row and refreshes the cell (also for the same row again).
    virtual void setModel(QYApplicationTableCellModelRef model);

    bool isWarningIconHidden() const { return isWarningIconHidden_; }
    void setIsWarningIconHidden(bool hidden);

    // Status icon alpha 0.5.
    virtual void awakeFromNib();

    QYBackgroundStyle backgroundStyle() const override;
    // Also sets the title colour.
    void setBackgroundStyle(QYBackgroundStyle style) override;

    QPointer<QYImageView> warningIcon;
    // Null when the nib gives none.
    QYWidthConstraint* warningIconWidthConstraint = nullptr;

protected:
    void updateBaseUI();

private:
    void updateTextColor();

    QYApplicationTableCellModelRef model_;
    bool isWarningIconHidden_ = false;
    std::unique_ptr<QYWidthConstraint> ownConstraint_;
};
