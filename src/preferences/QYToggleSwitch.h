#pragma once
// A toggle switch: a Boolean state (on or off) that a click flips, with a
// target action run after each flip by the user.

#include <QAbstractButton>
#include <functional>

class QYToggleSwitch : public QAbstractButton {
public:
    explicit QYToggleSwitch(QWidget* parent = nullptr);

    bool state() const { return isChecked(); }
    // Sets the state without running the action.
    void setState(bool on);
    // Runs after the user flips the switch, with the switch.
    void setAction(std::function<void(QYToggleSwitch*)> action) { action_ = std::move(action); }

    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void(QYToggleSwitch*)> action_;
};
