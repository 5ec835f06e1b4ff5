/*
 * Draws the switcher panels' pieces and manages the life of their tiles. In the collection view a
 * reload only marks the tiles as stale; makeItems replaces them on the next pass of the event loop
 * if the view is visible, or earlier when it shows or a caller asks for a tile, the count or a
 * click. makeItems asks the data source for each position, and the tile that makeItem hands out
 * waits in spare_ until makeItems moves it to items_. The selection is held by the view as
 * positions and copied to the tiles, so it outlives the tiles themselves.
 */
#include "switcher/QYSwitcherViews.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

#include "views/QYViewSupport.h"

// ---------------------------------------------------------------------------

QYLayerView::QYLayerView(QWidget* parent) : QWidget(parent) {}

void QYLayerView::setCornerRadius(double radius) {
    cornerRadius_ = radius;
    update();
}

void QYLayerView::setBackgroundColor(const QColor& color) {
    backgroundColor_ = color;
    update();
}

void QYLayerView::paintEvent(QPaintEvent*) {
    if (backgroundColor_.alpha() == 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
    painter.fillPath(path, backgroundColor_);
}

// ---------------------------------------------------------------------------

QYLayoutConstraint::QYLayoutConstraint(QWidget* view, Attribute attribute, double constant)
    : view_(view), attribute_(attribute), constant_(-1) {
    // Applies the size at once, so the view is already fixed when the constructor returns.
    setConstant(constant);
}

void QYLayoutConstraint::setConstant(double constant) {
    constant_ = constant;
    if (!view_) return;
    // Rounds to the nearest pixel and stops at zero: 21.5 gives 22, and -3 gives 0. constant()
    // still returns the value as it was passed.
    int value = std::max(0, int(constant + 0.5));
    if (attribute_ == Attribute::width)
        view_->setFixedWidth(value);
    else
        view_->setFixedHeight(value);
}

// ---------------------------------------------------------------------------

QYVisualEffectView::QYVisualEffectView(QWidget* parent) : QYLayerView(parent) { setMaterial(material_); }

void QYVisualEffectView::setMaterial(Material material) {
    material_ = material;
    // Without a compositor's blur, a translucent fill of the material's tone.
    setBackgroundColor(material == Material::dark ? QColor(30, 30, 32, 235) : QColor(236, 236, 238, 235));
}

// ---------------------------------------------------------------------------

QYSwitchGroupCollectionItemRootView::QYSwitchGroupCollectionItemRootView(QWidget* parent) : QWidget(parent) {}

QColor QYSwitchGroupCollectionItemRootView::selectionColor() { return QColor(18, 120, 225, 255); }

void QYSwitchGroupCollectionItemRootView::setIsSelected(bool selected) {
    isSelected_ = selected;
    updateSelection();
}

// Rounds the highlight and puts it below its siblings, so that it cannot cover the tile's content.
void QYSwitchGroupCollectionItemRootView::awakeFromNib() {
    if (selectionView) {
        selectionView->setCornerRadius(8.0);
        selectionView->lower();
        selectionView->setGeometry(rect());
    }
}

void QYSwitchGroupCollectionItemRootView::updateSelection() {
    if (!selectionView) return;
    selectionView->setBackgroundColor(isSelected_ ? selectionColor() : QColor(Qt::transparent));
}

void QYSwitchGroupCollectionItemRootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The highlight is in no layout, so it has to follow the root's size by hand.
    if (selectionView) selectionView->setGeometry(rect());
}

// ---------------------------------------------------------------------------

QYCollectionViewItem::QYCollectionViewItem() = default;

// Deleting a widget also takes it out of its parent, so this holds whether or not the collection
// view has adopted the root view.
QYCollectionViewItem::~QYCollectionViewItem() { delete view_; }

QWidget* QYCollectionViewItem::view() {
    if (!view_) {
        // view_ is set before viewDidLoad runs, so an override there can call view() freely.
        // loadView must not call view(), which would start loading again.
        view_ = loadView();
        viewDidLoad();
    }
    return view_;
}

QWidget* QYCollectionViewItem::loadView() { return new QWidget(); }

void QYCollectionViewItem::setRepresentedObject(std::any object) { representedObject_ = std::move(object); }

void QYCollectionViewItem::setSelected(bool selected) { isSelected_ = selected; }

// ---------------------------------------------------------------------------

QYKeybordlessCollectionView::QYKeybordlessCollectionView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::ClickFocus);
}

// The members are destroyed before the QWidget base deletes its children, so the tiles delete
// their root views first and Qt finds none left to delete twice.
QYKeybordlessCollectionView::~QYKeybordlessCollectionView() = default;

void QYKeybordlessCollectionView::registerItem(const std::string& identifier, ItemFactory factory) {
    factories_[identifier] = std::move(factory);
}

bool QYKeybordlessCollectionView::hasRegisteredItem(const std::string& identifier) const {
    return factories_.count(identifier) > 0;
}

// The returned pointer is borrowed: spare_ owns the tile until makeItems claims it or clears the
// rest.
QYCollectionViewItem* QYKeybordlessCollectionView::makeItem(const std::string& identifier,
                                                            const QYIndexPath& indexPath) {
    int index = indexPath.item;
    // While makeItems runs, items_ still holds the tiles of the previous load. One is reused only
    // at its own position and under the same identifier, and its old slot is left null.
    if (index >= 0 && index < int(items_.size()) && items_[index] && items_[index]->identifier() == identifier) {
        // Reuse the tile shown there.
        spare_.push_back(std::move(items_[index]));
        return spare_.back().get();
    }
    auto factory = factories_.find(identifier);
    if (factory == factories_.end() || !factory->second) return nullptr;
    std::unique_ptr<QYCollectionViewItem> made = factory->second();
    if (!made) return nullptr;
    made->setIdentifier(identifier);
    spare_.push_back(std::move(made));
    return spare_.back().get();
}

QYCollectionViewItem* QYKeybordlessCollectionView::item(int index) const {
    makePendingItems();
    if (index < 0 || index >= int(items_.size())) return nullptr;
    return items_[index].get();
}

void QYKeybordlessCollectionView::reloadData() {
    // Made once control returns to the loop, and only when the view still
    // shows then (a panel is loaded shown and at once ordered out).
    if (reloadPending_) return;
    // Further calls before the tiles are made do nothing, so many reloads in one turn build the
    // tiles once. If the view is hidden when the timer fires, the flag stays set and showEvent
    // does the work.
    reloadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (reloadPending_ && isVisible()) makeItems();
    });
}

void QYKeybordlessCollectionView::makePendingItems() const {
    // Lets the const accessors item() and numberOfItems() bring the tiles up to date before they
    // answer.
    if (reloadPending_) const_cast<QYKeybordlessCollectionView*>(this)->makeItems();
}

void QYKeybordlessCollectionView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    makePendingItems();
}

void QYKeybordlessCollectionView::makeItems() {
    // Cleared before the data source is called: if that asks for item() or numberOfItems(),
    // makePendingItems must not enter makeItems again.
    reloadPending_ = false;
    int count = 0;
    if (dataSource && dataSource->numberOfSections(this) > 0) count = std::max(0, dataSource->numberOfItemsInSection(this, 0));
    std::vector<std::unique_ptr<QYCollectionViewItem>> shown;
    for (int i = 0; i < count; ++i) {
        QYCollectionViewItem* made = dataSource->itemForRepresentedObjectAt(this, QYIndexPath{0, i});
        // Ownership is found by comparing pointers, since the data source returns only a raw one.
        // A tile returned for two positions goes to the first, and the second stays empty.
        auto owned = std::find_if(spare_.begin(), spare_.end(), [&](const auto& p) { return p.get() == made; });
        if (owned != spare_.end()) {
            shown.push_back(std::move(*owned));
            spare_.erase(owned);
        } else {
            // Made elsewhere or none: the position stays empty.
            shown.push_back(nullptr);
        }
    }
    spare_.clear();
    items_ = std::move(shown);  // tiles no longer shown go here
    for (auto& it : items_) {
        if (!it) continue;
        QWidget* v = it->view();
        if (v->parentWidget() != this) v->setParent(this);
        // The tile shrinks its pictures before the resize, so its layout's minimum height already
        // suits the new size.
        it->viewWillLayout(itemSize);
        v->resize(itemSize);
        it->viewWillAppear();
        v->show();
    }
    // Selection is kept by position, not by represented object. With 3 tiles left, a selected
    // position 2 stays and position 3 is dropped.
    std::set<QYIndexPath> kept;
    for (const auto& p : selection_)
        if (p.section == 0 && p.item < count) kept.insert(p);
    selection_ = kept;
    applySelection();
    layoutItems();
}

// Does not call the delegate, so a selection made in code stays silent; only clickItem reports
// one.
void QYKeybordlessCollectionView::setSelectionIndexPaths(std::set<QYIndexPath> paths) {
    selection_ = std::move(paths);
    applySelection();
}

void QYKeybordlessCollectionView::deselectAll() { setSelectionIndexPaths({}); }

void QYKeybordlessCollectionView::applySelection() {
    for (int i = 0; i < int(items_.size()); ++i) {
        if (!items_[i]) continue;
        bool selected = selection_.count(QYIndexPath{0, i}) > 0;
        // Unchanged tiles are skipped, because setSelected may refresh the whole tile.
        if (items_[i]->isSelected() != selected) items_[i]->setSelected(selected);
    }
}

void QYKeybordlessCollectionView::clickItem(int index) {
    makePendingItems();
    if (index < 0 || index >= int(items_.size())) return;
    std::set<QYIndexPath> paths{QYIndexPath{0, index}};
    // The selection is in place before the delegate hears of it. A click on the tile already
    // selected is reported again.
    setSelectionIndexPaths(paths);
    if (delegate) delegate->didSelectItemsAt(this, paths);
}

void QYKeybordlessCollectionView::keyPressEvent(QKeyEvent* event) {
    // The keyboard does nothing here and goes no further.
    event->accept();
}

void QYKeybordlessCollectionView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    QPoint at = event->position().toPoint();
    for (int i = 0; i < int(items_.size()); ++i) {
        // Tile roots are direct children, so their geometry and the press share the view's
        // coordinates.
        if (items_[i] && items_[i]->isViewLoaded() && items_[i]->view()->geometry().contains(at)) {
            clickItem(i);
            // Leaves the loop at once, since the delegate may have changed the tiles.
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void QYKeybordlessCollectionView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutItems();
}

// Empty positions keep their place in the grid. With 7 tiles of 192 by 190, 5 columns and a width
// of 1000, index 6 is in row 1, column 1; that row holds 2 tiles, so left is (1000 - 384) / 2 =
// 308 and the tile goes to x 500, y 190. A row wider than the view starts at 0.
void QYKeybordlessCollectionView::layoutItems() {
    const int count = int(items_.size());
    const int perRow = std::max(1, columns);
    for (int i = 0; i < count; ++i) {
        if (!items_[i]) continue;
        const int row = i / perRow, column = i % perRow;
        // Each row centred on its own: a short last row too.
        const int inRow = std::min(perRow, count - row * perRow);
        const int left = std::max(0, (width() - inRow * itemSize.width()) / 2);
        // Repeated here because itemSize may have changed since the tiles were made, as before
        // reloadLayout.
        items_[i]->viewWillLayout(itemSize);
        items_[i]->view()->setGeometry(left + column * itemSize.width(), row * itemSize.height(), itemSize.width(),
                                       itemSize.height());
    }
}

// ---------------------------------------------------------------------------

QYDisabledHorizontalScrollView::QYDisabledHorizontalScrollView(QWidget* parent) : QScrollArea(parent) {}

void QYDisabledHorizontalScrollView::scrollWheel(QWheelEvent* event) {
    if (event->angleDelta().x() == 0 && event->pixelDelta().x() == 0) {
        // Calls the base directly: this class's own wheelEvent leads back here and would recurse
        // without end.
        QScrollArea::wheelEvent(event);
        return;
    }
    // Any horizontal movement: the view behind scrolls instead.
    event->ignore();
}

void QYDisabledHorizontalScrollView::wheelEvent(QWheelEvent* event) { scrollWheel(event); }
