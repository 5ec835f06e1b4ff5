#pragma once
// A popover: a small borderless window that shows one content view, at the
// content's own size, next to a rectangle of another window, inside the
// screen (on the other side of the rectangle when the preferred one has no
// room), and above ordinary windows, so that a window another program opens
// meanwhile does not cover it. It never closes by itself on outside clicks;
// a close request (Escape) asks the delegate first.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

#include "views/QYViewSupport.h"

class QYPopover : public QWidget {
public:
    enum class Behavior : int { applicationDefined = 0, transient = 1, semitransient = 2 };
    using Edge = QYPopupEdge;

    QYPopover();
    ~QYPopover() override;

    Behavior behavior = Behavior::applicationDefined;
    std::string appearanceName;
    // Popover delegate.
    std::function<bool(QYPopover*)> shouldClose;
    std::function<bool(QYPopover*)> shouldDetach;

    QWidget* contentViewController() const { return content_; }
    // The popover shows it but does not own it: it hands it back on close.
    void setContentViewController(QWidget* content);

    // Shows the popover pointing at `rect` (in `view`'s coordinates) from the
    // given edge.
    void showRelativeTo(const QRect& rect, QWidget* view, Edge edge);
    bool isShown() const { return shown_; }
    // Closes at once (no delegate question).
    void closePopover();
    // A close request of the platform: closes when the delegate agrees.
    void performClose();
    // Asks the delegate whether the popover may be dragged off.
    bool requestDetach();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<QWidget> content_;
    bool shown_ = false;
};
