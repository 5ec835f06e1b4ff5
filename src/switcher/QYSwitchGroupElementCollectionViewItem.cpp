#include "switcher/QYSwitchGroupElementCollectionViewItem.h"

#include <QVBoxLayout>

#include "switcher/QYSwitchGroupsWindow.h"
#include "views/QYViewSupport.h"

QYSwitchGroupElementCollectionViewItem::QYSwitchGroupElementCollectionViewItem() = default;
QYSwitchGroupElementCollectionViewItem::~QYSwitchGroupElementCollectionViewItem() = default;

QWidget* QYSwitchGroupElementCollectionViewItem::loadView() {
    auto* root = new QYSwitchGroupCollectionItemRootView();
    root->setObjectName("QYSwitchGroupElementCollectionViewItem");
    root->resize(192, 190);
    root->selectionView = new QYLayerView(root);
    root->selectionView->setObjectName("selectionView");
    root->selectionView->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);

    badgeView = new QYLayerView(root);
    badgeView->setObjectName("badgeView");
    badgeView->setBackgroundColor(QColor(128, 128, 128, 200));
    badgeView->setFixedHeight(22);
    badgeTextLabel = new QLabel(badgeView);
    badgeTextLabel->setObjectName("badgeTextLabel");
    badgeTextLabel->setAlignment(Qt::AlignCenter);
    QYSetTextColor(badgeTextLabel, Qt::white);
    auto* badgeLayout = new QVBoxLayout(badgeView);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(badgeTextLabel);
    badgeWidth_ = std::make_unique<QYLayoutConstraint>(badgeView, QYLayoutConstraint::Attribute::width, 0.0);
    badgeWidthConstraint = badgeWidth_.get();
    column->addWidget(badgeView, 0, Qt::AlignLeft);

    imageView = new QYImageView(root);
    imageView->setObjectName("imageView");
    imageView->setFixedSize(96, 96);
    column->addWidget(imageView, 0, Qt::AlignHCenter);

    textField = new QLabel(root);
    textField->setObjectName("textField");
    textField->setAlignment(Qt::AlignCenter);
    column->addWidget(textField);
    column->addStretch(1);

    root->awakeFromNib();
    return root;
}

QYGroupElementModelRef QYSwitchGroupElementCollectionViewItem::element() const {
    if (const auto* e = std::any_cast<QYGroupElementModelRef>(&representedObject())) return *e;
    return nullptr;
}

void QYSwitchGroupElementCollectionViewItem::viewWillAppear() {
    QYSetTextColor(textField, QYSwitchGroupsWindow::isLightStyle() ? QColor(0, 0, 0) : QColor(255, 255, 255));
}

void QYSwitchGroupElementCollectionViewItem::setRepresentedObject(std::any object) {
    QYCollectionViewItem::setRepresentedObject(std::move(object));
    updateUI();
}

void QYSwitchGroupElementCollectionViewItem::setSelected(bool selected) {
    QYCollectionViewItem::setSelected(selected);
    if (auto* root = dynamic_cast<QYSwitchGroupCollectionItemRootView*>(view())) root->setIsSelected(selected);
}

void QYSwitchGroupElementCollectionViewItem::setBadgeNumber(int number) {
    badgeNumber_ = number;
    updateUI();
}

void QYSwitchGroupElementCollectionViewItem::updateUI() {
    view();
    if (QYGroupElementModelRef e = element()) {
        QYApplicationDocumentModelList documents = e->documents();  // brings them into the element's order
        QYApplicationModelRef application = e->application();
        if (!documents.empty() && documents.front())
            textField->setText(QString::fromStdString(documents.front()->name()));
        else
            textField->setText(application ? QString::fromStdString(application->name()) : QString());
        imageView->setImage(application ? application->icon() : nullptr);
    }
    badgeView->setCornerRadius(11.0);
    if (badgeNumber_ >= 0) {
        badgeTextLabel->setText(QString::number(badgeNumber_));
        badgeWidthConstraint->setConstant(badgeDefaultWidth);
    } else {
        badgeTextLabel->setText(QString());
        badgeWidthConstraint->setConstant(0.0);
    }
}
