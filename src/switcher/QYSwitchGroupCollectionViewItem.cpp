#include "switcher/QYSwitchGroupCollectionViewItem.h"

#include <QVBoxLayout>

#include <cmath>
#include <set>

#include "platform/foundation/NotificationCenter.h"
#include "store/QYDataManager.h"
#include "switcher/QYSwitchGroupsWindow.h"
#include "views/QYGroupThumbnailView.h"
#include "views/QYViewSupport.h"

QYSwitchGroupCollectionViewItem::QYSwitchGroupCollectionViewItem() = default;

QYSwitchGroupCollectionViewItem::~QYSwitchGroupCollectionViewItem() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

QWidget* QYSwitchGroupCollectionViewItem::loadView() {
    QVBoxLayout* column = nullptr;
    QYSwitchGroupCollectionItemRootView* root = makeRootView("QYSwitchGroupsCollectionViewItem", 210, 4, column);

    thumbnailsView = new QYGroupThumbnailView(root);
    thumbnailsView->setObjectName("thumbnailsView");
    addPicture(thumbnailsView, 100);
    column->addWidget(thumbnailsView, 0, Qt::AlignHCenter);

    imageView = new QYImageView(root);
    imageView->setObjectName("imageView");
    addPicture(imageView, 64);
    column->addWidget(imageView, 0, Qt::AlignHCenter);

    textField = makeNameLine(root, column);

    resolutionTextLabel = new QLabel(root);
    resolutionTextLabel->setObjectName("resolutionTextLabel");
    resolutionTextLabel->setAlignment(Qt::AlignCenter);
    QFont small = resolutionTextLabel->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    resolutionTextLabel->setFont(small);
    column->addWidget(resolutionTextLabel);
    column->addStretch(1);

    root->awakeFromNib();
    return root;
}

QYGroupModelRef QYSwitchGroupCollectionViewItem::group() const {
    if (const auto* g = std::any_cast<QYGroupModelRef>(&representedObject())) return *g;
    return nullptr;
}

void QYSwitchGroupCollectionViewItem::viewWillAppear() {
    QYSetTextColor(textField, textColor(false));
    QYSetTextColor(resolutionTextLabel, textColor(true));
}

void QYSwitchGroupCollectionViewItem::setRepresentedObject(std::any object) {
    QYCollectionViewItem::setRepresentedObject(std::move(object));
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);
    if (QYGroupModelRef g = group()) {
        center.addObserver(this, QYDataManager::Notifications::groupUpdated, g.get(),
                           [this](const platform::Notification&) { updateUI(); });
    }
    updateUI();
}

namespace {
void addScreenText(std::set<std::string>& texts, const std::optional<platform::Rect>& screen) {
    if (!screen) return;
    texts.insert(std::to_string(int64_t(std::trunc(screen->size.width))) + " x " +
                 std::to_string(int64_t(std::trunc(screen->size.height))));
}
}  // namespace

void QYSwitchGroupCollectionViewItem::updateUI() {
    view();  // the outlets exist from here on
    // A group shows its windows; the trailing tile its picture alone.
    if (QYGroupModelRef g = group()) {
        if (imageView) {
            imageView->setImage(nullptr);
            imageView->hide();
        }
        thumbnailsView->show();
        if (textField) textField->setText(QString::fromStdString(g->name()));
        thumbnailsView->group = g;
        thumbnailsView->reloadImages();
        std::set<std::string> texts;
        for (const auto& element : g->elements()) {
            if (!element) continue;
            addScreenText(texts, element->screenRect());
            for (const auto& document : element->documents())
                if (document) addScreenText(texts, document->screenRect());
        }
        std::string joined;
        for (const auto& t : texts) joined += (joined.empty() ? "" : "\n") + t;
        resolutionTextLabel->setText(QString::fromStdString(joined));
    } else {
        thumbnailsView->group = nullptr;
        thumbnailsView->reloadImages();
        thumbnailsView->hide();
        if (imageView) imageView->show();
    }
    updateBadge();
}
