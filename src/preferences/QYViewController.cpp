#include "preferences/QYViewController.h"

QYViewController::~QYViewController() {
    if (view_) delete view_.data();
}

QWidget* QYViewController::view() {
    if (!view_) {
        view_ = loadView();
        viewDidLoad();
    }
    return view_;
}

QWidget* QYViewController::viewWindow() const {
    if (!view_ || !view_->parentWidget()) return nullptr;
    return view_->window();
}

QWidget* QYViewController::loadView() {
    auto* v = new QWidget;
    v->resize(preferredSize());
    return v;
}
