#pragma once
// The base of the preferences panes: a controller that makes its view on
// first use (loadView, then viewDidLoad) and keeps it for its own life.

#include <QPointer>
#include <QWidget>

class QYViewController {
public:
    QYViewController() = default;
    virtual ~QYViewController();
    QYViewController(const QYViewController&) = delete;
    QYViewController& operator=(const QYViewController&) = delete;

    // Loads the view when needed.
    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    // The window the view is in, if any.
    QWidget* viewWindow() const;

protected:
    // Makes the view (by default an empty widget of the pane's size).
    virtual QWidget* loadView();
    virtual void viewDidLoad() {}
    // The size the default view takes.
    virtual QSize preferredSize() const { return QSize(600, 400); }

private:
    QPointer<QWidget> view_;
};
