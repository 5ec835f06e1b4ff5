#include "switcher/QYSwitchApplicationsWindowController.h"

#include <algorithm>

#include "engine/QYApplicationsManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "preferences/QYShortcut.h"
#include "store/QYDataManager.h"
#include "switcher/QYSwitchGroupElementCollectionViewItem.h"
#include "switcher/QYSwitchGroupsWindowController.h"
#include "switcher/QYSwitcherOrder.h"
#include "views/QYViewSupport.h"

QYSwitchApplicationsWindowController::QYSwitchApplicationsWindowController(bool withWindow)
    : QYSwitcherWindowController(withWindow) {}

QYSwitchApplicationsWindowController::~QYSwitchApplicationsWindowController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void QYSwitchApplicationsWindowController::setGroup(QYGroupModelRef group) {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, QYDataManager::Notifications::groupUpdated);
    group_ = std::move(group);
    if (group_)
        center.addObserver(this, QYDataManager::Notifications::groupUpdated, group_.get(),
                           [this](const platform::Notification&) { reloadData(); });
}

std::vector<std::any> QYSwitchApplicationsWindowController::items() const {
    return std::vector<std::any>(elements.begin(), elements.end());
}

void QYSwitchApplicationsWindowController::windowDidLoad() {
    QYSwitcherWindowController::windowDidLoad();
    collectionView->registerItem(itemIdentifier,
                                 [] { return std::make_unique<QYSwitchGroupElementCollectionViewItem>(); });
    if (QYSwitchGroupsWindow* panel = switcherWindow()) panel->rowHeight = 190.0;
    reloadData();
}

void QYSwitchApplicationsWindowController::reloadData() {
    QYGroupModelRef shown = QYApplicationsManager::shared().lastGroupShown();
    if (!shown) return;
    setGroup(shown);
    if (QYSwitchGroupsWindow* panel = switcherWindow()) panel->titleLabel->setText(QString::fromStdString(shown->name()));
    elements.clear();
    QYGroupElementModelList groupElements = shown->elements();
    for (int i = 0; i < int(groupElements.size()); ++i) {
        const QYGroupElementModelRef& e = groupElements[i];
        if (!e) continue;
        QYApplicationDocumentModelList documents = e->documents();
        if (documents.size() < 2) {
            e->setOrderNumber(i);
            e->setSelectedDate(std::nullopt);
            elements.push_back(e);
            continue;
        }
        for (const auto& d : documents) {
            auto single = std::make_shared<QYGroupElementModel>();
            single->setApplication(e->application());
            single->setDocuments({d});
            single->setOrderNumber(i);
            elements.push_back(single);
        }
    }
    sortElements();
    QYSwitcherWindowController::reloadData();
}

bool QYSwitchApplicationsWindowController::comesBefore(const QYGroupElementModelRef& a, const QYGroupElementModelRef& b) {
    return QYMostRecentFirst(a, b);
}

void QYSwitchApplicationsWindowController::sortElements() {
    std::sort(elements.begin(), elements.end(), comesBefore);
    if (collectionView) collectionView->reloadData();
}

void QYSwitchApplicationsWindowController::showWindow() {
    platform::NotificationCenter::defaultCenter().post(QYSwitchGroupsWindowController::Notifications::switcherWillAppear());
    QYGroupModelRef shown = QYApplicationsManager::shared().lastGroupShown();
    if (group_ == shown)
        sortElements();
    else
        reloadData();
    if (std::optional<QYShortcut> shortcut =
            QYShortcut::fromUserDefaults(QYShortcutDefaultsKeys::applicationSwitcherDefaultKey())) {
        QString modifiers = QString::fromStdString(shortcut->modifierFlagsString());
        if (QYSwitchGroupsWindow* panel = switcherWindow()) {
            panel->leftTipLabel->setText(QYLocalized("%@ + Esc to cancel").replace("%@", modifiers));
            panel->rightTipLabel->setText(QYLocalized("%@ +  Num to open by number").replace("%@", modifiers));
        }
    }
    QYSwitcherWindowController::showWindow();
}

QYCollectionViewItem* QYSwitchApplicationsWindowController::makeCollectionItem(QYKeybordlessCollectionView* view,
                                                                              const QYIndexPath& indexPath) {
    return view->makeItem(itemIdentifier, indexPath);
}

void QYSwitchApplicationsWindowController::fillItemWithData(QYCollectionViewItem* item, const QYIndexPath& indexPath) {
    auto* tile = dynamic_cast<QYSwitchGroupElementCollectionViewItem*>(item);
    int p = indexPath.item;
    if (!tile || p < 0 || p >= int(elements.size())) return;
    tile->setRepresentedObject(elements[p]);
    tile->setBadgeNumber(p < 9 ? p + 1 : -1);
}

QYGroupElementModelRef QYSwitchApplicationsWindowController::selectedElement() const {
    if (!selectedIndex) return nullptr;
    int p = selectedIndex->item;
    if (p < 0 || p >= int(elements.size())) return nullptr;
    return elements[p];
}
