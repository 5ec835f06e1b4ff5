#pragma once
// The small views of the switcher panels: a view with a layer look (fill
// colour and corner radius), a size constraint whose constant drives a
// widget's fixed size, the blurred background of a panel, the root view of
// a tile that draws the selection, the panels' collection view (which
// ignores the keyboard) with its items, and a scroll view that scrolls only
// vertically.

#include <QColor>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QYImageView;

// A view drawn as a layer: a fill colour (clear by default) inside rounded corners.
class QYLayerView : public QWidget {
public:
    explicit QYLayerView(QWidget* parent = nullptr);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double cornerRadius_ = 0;
    QColor backgroundColor_ = Qt::transparent;
};

// One size constraint of a view: its constant is the view's fixed width or height.
class QYLayoutConstraint {
public:
    enum class Attribute { width, height };
    QYLayoutConstraint(QWidget* view, Attribute attribute, double constant);
    double constant() const { return constant_; }
    void setConstant(double constant);
    QWidget* view() const { return view_; }

private:
    QWidget* view_;
    Attribute attribute_;
    double constant_;
};

// The blurred background of a panel (drawn as a translucent fill).
class QYVisualEffectView : public QYLayerView {
public:
    enum class Material : int { appearanceBased = 0, light = 1, dark = 2 };
    enum class BlendingMode : int { behindWindow = 0, withinWindow = 1 };
    enum class State : int { followsWindowActiveState = 0, active = 1, inactive = 2 };

    explicit QYVisualEffectView(QWidget* parent = nullptr);
    Material material() const { return material_; }
    void setMaterial(Material material);
    BlendingMode blendingMode = BlendingMode::behindWindow;
    State state = State::followsWindowActiveState;

private:
    Material material_ = Material::appearanceBased;
};

// The root view of both kinds of switcher tile.
class QYSwitchGroupCollectionItemRootView : public QWidget {
public:
    explicit QYSwitchGroupCollectionItemRootView(QWidget* parent = nullptr);

    // The highlight behind the tile's content.
    QYLayerView* selectionView = nullptr;

    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);

    virtual void awakeFromNib();
    virtual void updateSelection();

    // The highlight colour of a selected tile.
    static QColor selectionColor();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool isSelected_ = false;
};

struct QYIndexPath {
    int section = 0;
    int item = 0;
    bool operator==(const QYIndexPath&) const = default;
    bool operator<(const QYIndexPath& o) const { return section != o.section ? section < o.section : item < o.item; }
};

// One item (tile) of a collection view: a root view with an optional name
// line and icon, an object it represents and a selection state.
class QYCollectionViewItem {
public:
    QYCollectionViewItem();
    virtual ~QYCollectionViewItem();
    QYCollectionViewItem(const QYCollectionViewItem&) = delete;
    QYCollectionViewItem& operator=(const QYCollectionViewItem&) = delete;

    // The root view, made (and viewDidLoad run) on first use.
    QWidget* view();
    bool isViewLoaded() const { return view_ != nullptr; }
    QLabel* textField = nullptr;
    QYImageView* imageView = nullptr;

    const std::any& representedObject() const { return representedObject_; }
    virtual void setRepresentedObject(std::any object);
    bool isSelected() const { return isSelected_; }
    virtual void setSelected(bool selected);

    virtual void viewDidLoad() {}
    virtual void viewWillAppear() {}
    // The collection view is about to give the tile this size (smaller
    // tiles where the screen cannot hold every tile at full size).
    virtual void viewWillLayout(QSize size) {}

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string identifier) { identifier_ = std::move(identifier); }

protected:
    // Builds the root view; the base makes a plain one.
    virtual QWidget* loadView();

private:
    QWidget* view_ = nullptr;  // owned by the collection view once shown there, else by the item
    std::any representedObject_;
    bool isSelected_ = false;
    std::string identifier_;
};

class QYKeybordlessCollectionView;

class QYCollectionViewDataSource {
public:
    virtual ~QYCollectionViewDataSource() = default;
    virtual int numberOfSections(QYKeybordlessCollectionView* view) = 0;
    virtual int numberOfItemsInSection(QYKeybordlessCollectionView* view, int section) = 0;
    virtual QYCollectionViewItem* itemForRepresentedObjectAt(QYKeybordlessCollectionView* view,
                                                            const QYIndexPath& indexPath) = 0;
};

class QYCollectionViewDelegate {
public:
    virtual ~QYCollectionViewDelegate() = default;
    virtual void didSelectItemsAt(QYKeybordlessCollectionView* view, const std::set<QYIndexPath>& indexPaths) = 0;
};

// The collection view of the switcher panels: one section of items laid out
// in rows of `columns` fixed-size tiles, the last row centred. A click on a
// tile selects it (one at a time) and tells the delegate; the keyboard does
// nothing here.
class QYKeybordlessCollectionView : public QWidget {
public:
    explicit QYKeybordlessCollectionView(QWidget* parent = nullptr);
    ~QYKeybordlessCollectionView() override;

    QYCollectionViewDataSource* dataSource = nullptr;
    QYCollectionViewDelegate* delegate = nullptr;
    QSize itemSize{192, 190};
    // Tiles per row; the window sets it from its grid.
    int columns = 1;

    using ItemFactory = std::function<std::unique_ptr<QYCollectionViewItem>()>;
    // The tiles made for an identifier.
    void registerItem(const std::string& identifier, ItemFactory factory);
    bool hasRegisteredItem(const std::string& identifier) const;
    // The tile for a position: the one shown there when it has the identifier
    // (reused), else a new one; nullptr for an unregistered identifier.
    QYCollectionViewItem* makeItem(const std::string& identifier, const QYIndexPath& indexPath);

    // The tiles are made when the view shows or is asked for them, not while
    // it is hidden: a hidden panel of many groups costs nothing.
    void reloadData();
    // Places the tiles again for the present item size and columns.
    void reloadLayout() { layoutItems(); }
    int numberOfItems() const {
        makePendingItems();
        return int(items_.size());
    }
    QYCollectionViewItem* item(int index) const;

    const std::set<QYIndexPath>& selectionIndexPaths() const { return selection_; }
    void setSelectionIndexPaths(std::set<QYIndexPath> paths);
    void deselectAll();

    // A click on the tile at a position (what a mouse press on it does).
    void clickItem(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void makeItems();
    void makePendingItems() const;
    void layoutItems();
    void applySelection();

    std::map<std::string, ItemFactory> factories_;
    std::vector<std::unique_ptr<QYCollectionViewItem>> items_;
    std::vector<std::unique_ptr<QYCollectionViewItem>> spare_;  // made for a position not yet placed
    std::set<QYIndexPath> selection_;
    bool reloadPending_ = false;
};

// A scroll view that scrolls only vertically: a wheel event with any
// horizontal movement goes to the view behind it.
class QYDisabledHorizontalScrollView : public QScrollArea {
public:
    explicit QYDisabledHorizontalScrollView(QWidget* parent = nullptr);
    void scrollWheel(QWheelEvent* event);

protected:
    void wheelEvent(QWheelEvent* event) override;
};
