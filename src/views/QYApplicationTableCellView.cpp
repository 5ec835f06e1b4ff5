/*
 * Fills a table row from its model: title, icon and a status icon whose width collapses to zero
 * when there is nothing to report. setModel() stores the model and runs updateBaseUI(), which sets
 * texts, images and that width. Colour takes a separate path: setBackgroundStyle() picks the title
 * colour, and no model change touches it.
 */
#include "views/QYApplicationTableCellView.h"

#include <QHBoxLayout>

void QYWidthConstraint::setConstant(double constant) {
    constant_ = constant;
    if (view_) view_->setFixedWidth(static_cast<int>(constant));
}

QYApplicationTableCellView::QYApplicationTableCellView(QWidget* parent) : QYTableCellView(parent) {
    // The row's layout: icon, title, status icon.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* icon = new QYImageView(this);
    icon->setObjectName(QStringLiteral("imageView"));
    icon->setFixedSize(24, 24);
    imageView = icon;
    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("textField"));
    textField = title;
    auto* status = new QYImageView(this);
    status->setObjectName(QStringLiteral("warningIcon"));
    // updateBaseUI() reads this height back as the width to open the icon to, so the status icon
    // shows as a 16 by 16 square.
    status->setFixedHeight(16);
    status->resize(16, 16);
    warningIcon = status;
    ownConstraint_ = std::make_unique<QYWidthConstraint>(status);
    warningIconWidthConstraint = ownConstraint_.get();
    layout->addWidget(icon);
    layout->addWidget(title, 1);
    layout->addWidget(status);
    resize(300, 28);
}

QYApplicationTableCellView::~QYApplicationTableCellView() = default;

void QYApplicationTableCellView::awakeFromNib() {
    awoken = true;
    QYSetAlphaValue(warningIcon, 0.5);
}

QYApplicationTableCellModelRef QYApplicationTableCellView::model() const { return model_; }

void QYApplicationTableCellView::setModel(QYApplicationTableCellModelRef model) {
    model_ = std::move(model);
    updateBaseUI();
}

void QYApplicationTableCellView::setIsWarningIconHidden(bool hidden) {
    isWarningIconHidden_ = hidden;
    if (warningIcon) warningIcon->setHidden(hidden);
}

QYBackgroundStyle QYApplicationTableCellView::backgroundStyle() const { return QYTableCellView::backgroundStyle(); }

// The base must store the style first, because updateTextColor() reads it back through
// backgroundStyle().
void QYApplicationTableCellView::setBackgroundStyle(QYBackgroundStyle style) {
    QYTableCellView::setBackgroundStyle(style);
    updateTextColor();
}

void QYApplicationTableCellView::updateBaseUI() {
    if (textField) textField->setText(model_ ? QString::fromStdString(model_->name()) : QString());
    if (imageView) imageView->setImage(model_ ? model_->icon() : nullptr);
    // A cell without a model only closes the status icon's width; its old image and tool tip stay
    // set but have no room to show.
    if (!model_) {
        if (warningIconWidthConstraint) warningIconWidthConstraint->setConstant(0);
        return;
    }
    const bool missing = model_->isMissing();
    const bool documentTypes = model_->hasDocumentTypes();
    if (!missing && !documentTypes) {
        if (warningIconWidthConstraint) warningIconWidthConstraint->setConstant(0);
        return;
    }
    if (warningIconWidthConstraint) warningIconWidthConstraint->setConstant(warningIcon ? warningIcon->height() : 0);
    if (!warningIcon) return;
    // A missing file wins over document types: a row with both gets the alert icon, not the arrow.
    if (missing) {
        warningIcon->setToolTip(QYLocalized("Can't locate application file"));
        warningIcon->setNamedImage(QStringLiteral("alert_icon_info"));
    } else {
        warningIcon->setToolTip(QYLocalized("Show more.."));
        warningIcon->setNamedImage(QStringLiteral("arrow"));
    }
}

void QYApplicationTableCellView::updateTextColor() {
    if (!textField) return;
    if (backgroundStyle() == QYBackgroundStyle::light)
        QYSetTextColor(textField, QColor::fromRgbF(0, 0, 0, 0.75));
    else
        QYSetTextColor(textField, QColor(Qt::white));
}
