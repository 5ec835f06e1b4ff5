#include "platform/ui/QtMainLoop.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "platform/foundation/RunLoop.h"

namespace platform {

struct QtMainLoop::State {
    std::mutex m;
    bool alive = true;    // guarded by m
    bool queued = false;  // guarded by m: a service call is on its way
    // Other threads wake Qt's loop through this counter, which Qt's loop
    // watches: nothing that they make travels through Qt's own queues.
    int wake = -1;
    QObject* context = nullptr;
    QTimer* timer = nullptr;
};

namespace {

void serviceNow(const std::shared_ptr<QtMainLoop::State>& state);

// From any thread: have Qt's loop call serviceNow soon.
void requestService(const std::shared_ptr<QtMainLoop::State>& state) {
    std::lock_guard<std::mutex> lock(state->m);
    if (!state->alive || state->queued) return;
    state->queued = true;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(state->wake, &one, sizeof one);
}

void serviceNow(const std::shared_ptr<QtMainLoop::State>& state) {
    {
        std::lock_guard<std::mutex> lock(state->m);
        state->queued = false;
        if (!state->alive) return;
    }
    RunLoop& loop = RunLoop::main();
    loop.runOnce();
    {
        std::lock_guard<std::mutex> lock(state->m);
        if (!state->alive) return;  // the adapter went away during the pass
    }
    if (loop.hasPendingWork()) {
        // More is due: come back after Qt has handled its own events.
        requestService(state);
        return;
    }
    if (auto next = loop.nextDeadline()) {
        double ms = std::ceil((*next - Clock::now()) * 1000.0);
        ms = std::clamp(ms, 0.0, static_cast<double>(std::numeric_limits<int>::max()));
        state->timer->start(static_cast<int>(ms));
    } else {
        state->timer->stop();
    }
}

}  // namespace

QtMainLoop::QtMainLoop() : state_(std::make_shared<State>()) {
    state_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    state_->context = new QObject();
    state_->timer = new QTimer(state_->context);
    state_->timer->setSingleShot(true);
    state_->timer->setTimerType(Qt::PreciseTimer);
    std::weak_ptr<State> weak = state_;
    auto* notifier = new QSocketNotifier(state_->wake, QSocketNotifier::Read, state_->context);
    QObject::connect(notifier, &QSocketNotifier::activated, state_->context, [weak] {
        auto state = weak.lock();
        if (!state) return;
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(state->wake, &count, sizeof count);
        serviceNow(state);
    });
    QObject::connect(state_->timer, &QTimer::timeout, state_->context, [weak] {
        if (auto state = weak.lock()) serviceNow(state);
    });
    RunLoop::main().setWakeUpHandler([weak] {
        if (auto state = weak.lock()) requestService(state);
    });
    requestService(state_);  // whatever is pending already
}

QtMainLoop::~QtMainLoop() {
    RunLoop::main().setWakeUpHandler(nullptr);
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->alive = false;
    }
    delete state_->context;  // takes the timer and the wake-up's notifier with it
    state_->context = nullptr;
    state_->timer = nullptr;
    ::close(state_->wake);
}

void QtMainLoop::service() { serviceNow(state_); }

}  // namespace platform
