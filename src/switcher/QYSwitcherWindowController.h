#pragma once
// The common controller of the two switcher panels: keeps the panel's
// selection (at most one tile), moves it on the left and right arrow keys and
// the digit keys, closes the panel on a left click outside its box and
// whenever its window stops being key, feeds the collection view through
// hooks that the subclasses override, and shows the window fitted to the
// main screen. It never chooses a tile; the application delegate does.

#include <any>
#include <optional>
#include <vector>

#include "switcher/QYKeyEventMonitors.h"
#include "switcher/QYSwitchGroupsWindow.h"
#include "switcher/QYSwitcherViews.h"
#include "views/QYLocalEventMonitor.h"
#include "views/QYWindowController.h"

class QYSwitcherWindowController : public QYWindowController,
                                   public QYCollectionViewDataSource,
                                   public QYCollectionViewDelegate {
public:
    // installMonitors: what making the controller with its window does; a
    // controller made without (as from an archive) has no monitors.
    explicit QYSwitcherWindowController(bool installMonitors = true);
    ~QYSwitcherWindowController() override;

    // Connected when the window loads.
    QYKeybordlessCollectionView* collectionView = nullptr;
    std::optional<QYIndexPath> selectedIndex;
    QYEventMonitorToken eventMonitor;
    std::optional<QYKeyEventMonitors::Token> eventMonitorKeyboard;

    virtual std::vector<std::any> items() const { return items_; }
    virtual void setItems(std::vector<std::any> items) { items_ = std::move(items); }
    virtual int itemsCount() const { return int(items().size()); }

    void installEventMonitors();
    // The panel's window, when it is one.
    QYSwitchGroupsWindow* switcherWindow();

    // Fits the window and shows it as key window in front.
    virtual void showWindow();
    void windowDidResignKey(QYWindow* window) override;
    void windowWillClose() override;
    virtual void reloadData();
    void deselectAll();

    // Collection view data source and delegate.
    int numberOfSections(QYKeybordlessCollectionView* view) override { return 1; }
    int numberOfItemsInSection(QYKeybordlessCollectionView* view, int section) override { return itemsCount(); }
    QYCollectionViewItem* itemForRepresentedObjectAt(QYKeybordlessCollectionView* view,
                                                    const QYIndexPath& indexPath) override;
    virtual QYCollectionViewItem* makeCollectionItem(QYKeybordlessCollectionView* view, const QYIndexPath& indexPath);
    virtual void fillItemWithData(QYCollectionViewItem* item, const QYIndexPath& indexPath) {}
    void didSelectItemsAt(QYKeybordlessCollectionView* view, const std::set<QYIndexPath>& indexPaths) override;

    void selectNextItem();
    void selectPrevItem();
    // -1, or an index not below itemsCount: the last item.
    void selectItem(int index);

    // The monitors' handlers; neither consumes its event.
    void handleSwitcherMouseDown(QEvent* event, QWidget* window);
    void handleSwitcherKeyDown(const platform::KeyEvent& event);

protected:
    QYWindow* makeWindow() override;
    void windowDidLoad() override {}

private:
    void select(int position);

    std::vector<std::any> items_;
    bool grabbing_ = false;
};
