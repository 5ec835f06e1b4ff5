/*
 * Drives a switcher panel from keys, clicks and window events. Keyboard moves all pass through
 * select, which stores selectedIndex and copies it to the collection view; clicks arrive the other
 * way, from the view through didSelectItemsAt. As the view's data source, the controller makes and
 * fills a tile for each position, with hooks that a subclass can override. showWindow grabs the
 * keyboard, and closing or destroying the controller gives it back.
 */
#include "switcher/QYSwitcherWindowController.h"

#include <QMouseEvent>

#include "platform/foundation/NotificationCenter.h"

QYSwitcherWindowController::QYSwitcherWindowController(bool installMonitors) {
    if (installMonitors) installEventMonitors();
}

// Both monitor callbacks capture this, so they must be gone before the object is. The keyboard is
// released here too, in case the controller is destroyed while its panel still holds it.
QYSwitcherWindowController::~QYSwitcherWindowController() {
    if (eventMonitor) eventMonitor->remove();
    if (eventMonitorKeyboard) QYKeyEventMonitors::shared().remove(*eventMonitorKeyboard);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (grabbing_) QYKeyEventMonitors::ungrabKeyboard();
}

void QYSwitcherWindowController::installEventMonitors() {
    eventMonitor = std::make_shared<QYLocalEventMonitor>(
        std::vector<QEvent::Type>{QEvent::MouseButtonPress}, [this](QEvent* event, QWidget* window) {
            // The cast holds because the monitor is registered for button presses alone.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) handleSwitcherMouseDown(event, window);
            return false;
        });
    eventMonitorKeyboard = QYKeyEventMonitors::shared().add(QYKeyEventMonitors::Kind::keyDown,
                                                            [this](const platform::KeyEvent& event) {
                                                                handleSwitcherKeyDown(event);
                                                                return false;
                                                            });
}

QYWindow* QYSwitcherWindowController::makeWindow() {
    auto* window = new QYSwitchGroupsWindow();
    window->setController(this);
    collectionView = window->collectionView;
    // Data source and delegate are connected before awakeFromNib, so tiles requested from there on
    // can already be made. The collection view belongs to the window; the controller only keeps a
    // pointer.
    collectionView->dataSource = this;
    collectionView->delegate = this;
    window->awakeFromNib();
    return window;
}

QYSwitchGroupsWindow* QYSwitcherWindowController::switcherWindow() {
    return dynamic_cast<QYSwitchGroupsWindow*>(window());
}

void QYSwitcherWindowController::handleSwitcherMouseDown(QEvent* event, QWidget* eventWindow) {
    QYSwitchGroupsWindow* panel = switcherWindow();
    if (!panel || !panel->containerView) return;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QPoint location = eventWindow ? eventWindow->mapFromGlobal(mouse->globalPosition().toPoint())
                                  : mouse->position().toPoint();
    // Presses inside the container are left to the widgets there.
    if (!panel->containerView->geometry().contains(location)) close();
}

// Keys only move the selection. Digits 1 to 9 stand for positions 0 to 8, and 0 stands for the
// last tile.
void QYSwitcherWindowController::handleSwitcherKeyDown(const platform::KeyEvent& event) {
    switch (event.keyCode) {
        case platform::keys::leftArrow: selectPrevItem(); break;
        case platform::keys::rightArrow: selectNextItem(); break;
        case platform::keys::one: selectItem(0); break;
        case platform::keys::two: selectItem(1); break;
        case platform::keys::three: selectItem(2); break;
        case platform::keys::four: selectItem(3); break;
        case platform::keys::five: selectItem(4); break;
        case platform::keys::six: selectItem(5); break;
        case platform::keys::seven: selectItem(6); break;
        case platform::keys::eight: selectItem(7); break;
        case platform::keys::nine: selectItem(8); break;
        case platform::keys::zero: selectItem(-1); break;
        default: break;
    }
}

// Does not check the position against the count, so callers pass one that is in range.
void QYSwitcherWindowController::select(int position) {
    if (itemsCount() <= 0) {
        // Nothing to select.
        deselectAll();
        return;
    }
    selectedIndex = QYIndexPath{0, position};
    // Tiles not made yet pick up this selection when makeItems runs. The view does not call its
    // delegate here, so didSelectItemsAt does not run for keyboard moves.
    if (collectionView) collectionView->setSelectionIndexPaths({*selectedIndex});
}

// Wraps at the end: with 4 items, position 3 is followed by 0. Without a selection, the first key
// press in either direction selects position 0.
void QYSwitcherWindowController::selectNextItem() {
    if (!selectedIndex) return select(0);
    int next = selectedIndex->item + 1;
    select(next < itemsCount() ? next : 0);
}

void QYSwitcherWindowController::selectPrevItem() {
    if (!selectedIndex) return select(0);
    int previous = selectedIndex->item - 1;
    select(previous < 0 ? itemsCount() - 1 : previous);
}

// Positions past the end fall back to the last tile: with 4 items, both the 7 key (index 6) and -1
// select position 3. With no items the result is -1, but select then clears the selection and
// ignores it.
void QYSwitcherWindowController::selectItem(int index) {
    select(index == -1 || index >= itemsCount() ? itemsCount() - 1 : index);
}

void QYSwitcherWindowController::showWindow() {
    if (QYSwitchGroupsWindow* panel = switcherWindow()) {
        panel->updateColor();
        panel->updateFrame();
    }
    // The keyboard is taken before the panel shows: taken after, on a busy
    // machine the manager may already have focused the panel, and the grab
    // then takes the focus from it, which closes it.
    if (QYWindow* w = window()) grabbing_ = QYKeyEventMonitors::grabKeyboard(uint64_t(w->winId()));
    QYWindowController::showWindow();
}

void QYSwitcherWindowController::windowDidResignKey(QYWindow*) { close(); }

void QYSwitcherWindowController::windowWillClose() {
    if (grabbing_) {
        // Cleared before the release, so a second close or the destructor does not release the
        // keyboard again.
        grabbing_ = false;
        QYKeyEventMonitors::ungrabKeyboard();
    }
}

void QYSwitcherWindowController::reloadData() {
    // The window is not created just for a reload. A loaded panel gets the count first, so its
    // grid can be set before the collection view makes the tiles.
    if (QYSwitchGroupsWindow* panel = dynamic_cast<QYSwitchGroupsWindow*>(isWindowLoaded() ? window() : nullptr))
        panel->setItemsCount(itemsCount());
    if (collectionView) collectionView->reloadData();
}

void QYSwitcherWindowController::deselectAll() {
    selectedIndex.reset();
    if (collectionView) collectionView->deselectAll();
}

QYCollectionViewItem* QYSwitcherWindowController::itemForRepresentedObjectAt(QYKeybordlessCollectionView* view,
                                                                            const QYIndexPath& indexPath) {
    QYCollectionViewItem* item = makeCollectionItem(view, indexPath);
    // A null item is passed on as it is, and the collection view leaves that position empty.
    if (item) fillItemWithData(item, indexPath);
    return item;
}

QYCollectionViewItem* QYSwitcherWindowController::makeCollectionItem(QYKeybordlessCollectionView* view,
                                                                    const QYIndexPath& indexPath) {
    // Registered on first use, because makeItem returns nullptr for an identifier without a
    // factory.
    if (!view->hasRegisteredItem("")) view->registerItem("", [] { return std::make_unique<QYCollectionViewItem>(); });
    return view->makeItem("", indexPath);
}

void QYSwitcherWindowController::didSelectItemsAt(QYKeybordlessCollectionView*, const std::set<QYIndexPath>& indexPaths) {
    if (indexPaths.empty())
        selectedIndex.reset();
    else
        selectedIndex = *indexPaths.begin();
}
