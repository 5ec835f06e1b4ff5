#pragma once
// A local event monitor: an application event filter that sees the events
// of the program's own windows of the given kinds. The handler returns true
// to consume the event; every other event goes on as usual. The monitor is
// installed while the object lives (or until remove()).

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

class QYLocalEventMonitor : public QObject {
public:
    // The window of the event's receiver (none when it has no widget).
    using Handler = std::function<bool(QEvent* event, QWidget* window)>;

    QYLocalEventMonitor(std::vector<QEvent::Type> types, Handler handler);
    ~QYLocalEventMonitor() override;

    // The kinds of the left, right and other mouse-down events and of the
    // wheel: the event types a mouse-down or scroll monitor names.
    static std::vector<QEvent::Type> mouseDownAndScrollTypes();

    void remove();
    bool isInstalled() const { return installed_; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QEvent::Type> types_;
    Handler handler_;
    bool installed_ = false;
    const QEvent* lastEvent_ = nullptr;
    QPointer<QWidget> lastReceiver_;
    QEvent::Type lastType_ = QEvent::None;
};

// A token for a monitor, as the window controllers keep it.
using QYEventMonitorToken = std::shared_ptr<QYLocalEventMonitor>;
