/*
 * Shows a group as a row with star, name, icon strip and a Show button for hidden groups.
 * updateUI() copies the group's state into the widgets and is reached from followGroupUpdates(),
 * from each notification it subscribes to, and from the button. After a new group is assigned,
 * followGroupUpdates() has to run again, as the subscription is tied to the group object it was
 * made with.
 */
#include "views/QYPreferencesGroupsCellView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/foundation/NotificationCenter.h"
#include "store/QYDataManager.h"
#include "views/QYImageHorizontalCollectionView.h"
#include "views/QYViewSupport.h"

QYPreferencesGroupsCellView::QYPreferencesGroupsCellView(QWidget* parent) : QYTableCellView(parent) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentView"));
    contentView = content;
    outer->addWidget(content);

    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(6, 4, 6, 4);
    auto* star = new QYImageView(content);
    star->setObjectName(QStringLiteral("starImageView"));
    star->setFixedSize(16, 16);
    starImageView = star;
    auto* column = new QVBoxLayout();
    // A long name is cut at the end with "…"; its tooltip holds it whole.
    auto* name = new QYElidingLabel(content);
    name->setObjectName(QStringLiteral("textField"));
    textField = name;
    auto* icons = new QYGroupIconsCollectionView(content);
    icons->setObjectName(QStringLiteral("iconsCollectionView"));
    // The strip makes its icons as wide as it is high, so this height gives 20 by 20 icons.
    icons->setFixedHeight(20);
    iconsCollectionView = icons;
    column->addWidget(name);
    column->addWidget(icons);
    auto* show = new QPushButton(QYLocalized("Show"), content);
    show->setObjectName(QStringLiteral("showGroupButton"));
    showGroupButton = show;
    row->addWidget(star);
    row->addLayout(column, 1);
    row->addWidget(show);
    QObject::connect(show, &QPushButton::clicked, this, [this](bool) { showButtonAction(); });
    resize(240, 48);
}

QYPreferencesGroupsCellView::~QYPreferencesGroupsCellView() {
    // The registered callback holds a bare pointer to this cell, so it must not outlive it.
    platform::NotificationCenter::defaultCenter().removeObserver(static_cast<const void*>(this));
}

void QYPreferencesGroupsCellView::updateUI() {
    // Without a group the cell keeps whatever it showed last; nothing is cleared.
    if (!group) return;
    if (textField) {
        textField->setText(QString::fromStdString(group->name()));
        textField->setToolTip(textField->text());
    }
    if (iconsCollectionView) {
        // The strip reads its own group field in reloadImages(), so the assignment has to come
        // first.
        iconsCollectionView->group = group;
        iconsCollectionView->reloadImages();
    }
    const bool hidden = group->isHidden();
    // The fade covers everything inside contentView, the Show button included.
    QYSetAlphaValue(contentView, hidden ? 0.45 : 1.0);
    if (showGroupButton) showGroupButton->setHidden(!hidden);
}

// The constructor gives the star no image; it gets one here, along with the matching title colour.
void QYPreferencesGroupsCellView::setBackgroundStyle(QYBackgroundStyle style) {
    QYTableCellView::setBackgroundStyle(style);
    if (style != QYBackgroundStyle::light) {
        if (starImageView) starImageView->setNamedImage(QStringLiteral("sidebar_icon_fav_active"));
        QYSetTextColor(textField, QColor(Qt::white));
    } else {
        if (starImageView) starImageView->setNamedImage(QStringLiteral("sidebar_icon_fav"));
        QYSetTextColor(textField, QColor::fromRgbF(0, 0, 0, 0.75));
    }
}

// The group is made visible before the notification goes out, so observers that read it find the
// new state. The direct updateUI() call refreshes this cell even when it was never set to follow
// its group.
void QYPreferencesGroupsCellView::showButtonAction() {
    if (!group) return;
    group->setIsHidden(false);
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupsDataRefreshed);
    updateUI();
}

void QYPreferencesGroupsCellView::followGroupUpdates() {
    auto& center = platform::NotificationCenter::defaultCenter();
    // Dropping the earlier registration first keeps repeated calls from stacking up callbacks. It
    // also means that a call with no group simply ends the subscription.
    center.removeObserver(static_cast<const void*>(this));
    updateUI();
    if (!group) return;
    center.addObserver(this, QYDataManager::Notifications::groupUpdated, group.get(),
                       [this](const platform::Notification&) { updateUI(); });
}
