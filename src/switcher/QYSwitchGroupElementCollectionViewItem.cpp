#include "switcher/QYSwitchGroupElementCollectionViewItem.h"

#include <QVBoxLayout>

#include "switcher/QYSwitchGroupsWindow.h"
#include "views/QYViewSupport.h"

QYSwitchGroupElementCollectionViewItem::QYSwitchGroupElementCollectionViewItem() = default;
QYSwitchGroupElementCollectionViewItem::~QYSwitchGroupElementCollectionViewItem() = default;

QWidget* QYSwitchGroupElementCollectionViewItem::loadView() {
    QVBoxLayout* column = nullptr;
    QYSwitchGroupCollectionItemRootView* root = makeRootView("QYSwitchGroupElementCollectionViewItem", 190, 6, column);

    imageView = new QYImageView(root);
    imageView->setObjectName("imageView");
    addPicture(imageView, 96);
    column->addWidget(imageView, 0, Qt::AlignHCenter);

    textField = makeNameLine(root, column);
    column->addStretch(1);

    root->awakeFromNib();
    return root;
}

QYGroupElementModelRef QYSwitchGroupElementCollectionViewItem::element() const {
    if (const auto* e = std::any_cast<QYGroupElementModelRef>(&representedObject())) return *e;
    return nullptr;
}

void QYSwitchGroupElementCollectionViewItem::viewWillAppear() {
    QYSetTextColor(textField, textColor(false));
}

void QYSwitchGroupElementCollectionViewItem::setRepresentedObject(std::any object) {
    QYCollectionViewItem::setRepresentedObject(std::move(object));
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
    updateBadge();
}
