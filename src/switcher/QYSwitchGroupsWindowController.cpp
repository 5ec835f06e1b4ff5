#include "switcher/QYSwitchGroupsWindowController.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "preferences/QYShortcut.h"
#include "store/QYDataManager.h"
#include "switcher/QYSwitchGroupCollectionViewItem.h"
#include "switcher/QYSwitcherOrder.h"
#include "views/QYViewSupport.h"

const std::string& QYSwitchGroupsWindowController::Notifications::groupSelected() {
    static const std::string name = "QYSwitchGroupsWindowController:groupSelected";
    return name;
}

const std::string& QYSwitchGroupsWindowController::Notifications::switcherWillAppear() {
    static const std::string name = "QYSwitchGroupsWindowController:switcherWillAppear";
    return name;
}

QYSwitchGroupsWindowController::QYSwitchGroupsWindowController(bool withWindow)
    : QYSwitcherWindowController(withWindow) {
    if (withWindow) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QYDataManager::Notifications::groupsDataRefreshed, nullptr,
            [this](const platform::Notification&) { reloadData(); });
    }
}

QYSwitchGroupsWindowController::~QYSwitchGroupsWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<std::any> QYSwitchGroupsWindowController::items() const {
    return std::vector<std::any>(groups.begin(), groups.end());
}

void QYSwitchGroupsWindowController::windowDidLoad() {
    QYSwitcherWindowController::windowDidLoad();
    collectionView->registerItem(itemIdentifier, [] { return std::make_unique<QYSwitchGroupCollectionViewItem>(); });
    reloadData();
    switcherWindow()->titleLabel->setText(QYLocalized("Groups"));
}

bool QYSwitchGroupsWindowController::comesBefore(const QYGroupModelRef& a, const QYGroupModelRef& b) {
    return QYMostRecentFirst(a, b);
}

void QYSwitchGroupsWindowController::reloadData() {
    std::vector<QYGroupModelRef> visible;
    for (const auto& g : QYDataManager::shared().groups())
        if (g && !g->isHidden()) visible.push_back(g);
    std::sort(visible.begin(), visible.end(), comesBefore);
    groups = std::move(visible);
    QYSwitcherWindowController::reloadData();
}

QYCollectionViewItem* QYSwitchGroupsWindowController::makeCollectionItem(QYKeybordlessCollectionView* view,
                                                                        const QYIndexPath& indexPath) {
    return view->makeItem(itemIdentifier, indexPath);
}

void QYSwitchGroupsWindowController::fillItemWithData(QYCollectionViewItem* item, const QYIndexPath& indexPath) {
    auto* tile = dynamic_cast<QYSwitchGroupCollectionViewItem*>(item);
    if (!tile) return;
    int p = indexPath.item;
    if (p < int(groups.size())) {
        tile->setRepresentedObject(groups[p]);
        tile->setBadgeNumber(p <= 8 ? p + 1 : -1);
    } else {
        tile->setRepresentedObject(std::any());
        tile->view();
        if (tile->textField) tile->textField->setText(QYLocalized("Create New Group"));
        if (tile->imageView) tile->imageView->setNamedImage("switcher_icon_new");
        tile->setBadgeNumber(0);
    }
}

void QYSwitchGroupsWindowController::showWindow() {
    platform::NotificationCenter::defaultCenter().post(Notifications::switcherWillAppear());
    if (std::optional<QYShortcut> shortcut = QYShortcut::fromUserDefaults(QYShortcutDefaultsKeys::switcherDefaultKey())) {
        QString modifiers = QString::fromStdString(shortcut->modifierFlagsString());
        if (QYSwitchGroupsWindow* panel = switcherWindow()) {
            panel->leftTipLabel->setText(QYLocalized("%@ + Esc to cancel").replace("%@", modifiers));
            panel->rightTipLabel->setText(QYLocalized("%@ + Num to open by number").replace("%@", modifiers));
        }
    }
    QYSwitcherWindowController::showWindow();
}

void QYSwitchGroupsWindowController::didSelectItemsAt(QYKeybordlessCollectionView*,
                                                      const std::set<QYIndexPath>& indexPaths) {
    if (indexPaths.empty())
        selectedIndex.reset();
    else
        selectedIndex = *indexPaths.begin();
    platform::NotificationCenter::defaultCenter().post(Notifications::groupSelected());
}

QYGroupModelRef QYSwitchGroupsWindowController::selectedGroup() const {
    if (!selectedIndex) return nullptr;
    int p = selectedIndex->item;
    if (p >= int(groups.size())) return std::make_shared<QYGroupModel>();
    if (p < 0) return nullptr;
    return groups[p];
}
