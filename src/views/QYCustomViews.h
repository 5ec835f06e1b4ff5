#pragma once
// Small views used in place of the standard ones: a button whose title takes
// a colour set at load, a view filled with one colour, and a scroll view
// whose wheel scrolling can be switched off.

#include <QColor>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <optional>

class QYCustomButton : public QPushButton {
public:
    explicit QYCustomButton(QWidget* parent = nullptr);

    // Only stored; the title takes it in awakeFromNib().
    std::optional<QColor> textColor;

    // Gives the title the text colour (centred, in the button's font) when
    // one is set.
    virtual void awakeFromNib();
    // Whether awakeFromNib() made the coloured title.
    bool hasAttributedTitle() const { return attributedTitle_; }

private:
    bool attributedTitle_ = false;
};

class QYColoredView : public QWidget {
public:
    explicit QYColoredView(QWidget* parent = nullptr);

    // Only stored; shows with the next redraw.
    std::optional<QColor> color;
    // The corners' radius (the view's layer look); 0: square corners.
    double cornerRadius = 0;

    // Whether the colour replaces what lies below, alpha included: only in a
    // window drawn with transparency. An opaque window has no alpha to keep,
    // and a copied translucent colour would show as black there: the colour
    // is then blended over what the window painted below.
    bool copiesColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QYScrollView : public QScrollArea {
public:
    explicit QYScrollView(QWidget* parent = nullptr);

    // While false, wheel and trackpad scrolling is dropped: neither this view
    // nor any enclosing one scrolls.
    bool isScrollEnabled = true;

    void scrollWheel(QWheelEvent* event);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
};
