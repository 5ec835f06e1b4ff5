/*
 * Turns accessibility notifications about one application into delayed, merged calls of a handler.
 * create builds the object and runs startObserving, which makes the accessibility observer and
 * passes on to registerObservers; that subscribes, or sets a timer to try again. Notifications and
 * a successful registration both lead to scheduleWindowCheck, whose queued operation finally calls
 * the handler. The mutex guards the fields shared between the run loop's thread and the queue's
 * threads, and handlers are called without it.
 */
#include "observers/QYApplicationWindowsObserver.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"

using platform::OperationQueue;

QYApplicationWindowsObserver::QYApplicationWindowsObserver(Passkey, platform::RunningApplicationRef runningApplication,
                                                           ObservationHandler observationHandler)
    : runningApplication_(std::move(runningApplication)),
      observationHandler_(std::move(observationHandler)),
      operationQueue_(std::make_unique<OperationQueue>("QYApplicationWindowsObserver")) {}

std::shared_ptr<QYApplicationWindowsObserver> QYApplicationWindowsObserver::create(
    platform::RunningApplicationRef runningApplication, ObservationHandler observationHandler) {
    auto observer = std::make_shared<QYApplicationWindowsObserver>(Passkey{}, std::move(runningApplication),
                                                                   std::move(observationHandler));
    // This cannot move into the constructor: weak_from_this yields an empty pointer until a
    // shared_ptr owns the object, and each callback would then find nothing.
    observer->startObserving();
    return observer;
}

// No shared reference is left at this point, so the weak pointers in the callbacks no longer lock
// and the fields can be read without the mutex.
QYApplicationWindowsObserver::~QYApplicationWindowsObserver() {
    if (observer_) observer_->stop();
    observer_.reset();
    if (retryTimer_) retryTimer_->invalidate();

    // A check still waiting ends without reporting. The queue waits for its
    // running checks when it goes; that wait must neither stall the thread
    // that drops us nor happen on one of the queue's own threads (the last
    // reference can go with the end of a check), so a queue with work left
    // is let go on a thread of its own.
    operationQueue_->cancelAllOperations();
    if (OperationQueue::current() == operationQueue_.get() || operationQueue_->operationCount() > 0) {
        auto holder = std::make_shared<std::unique_ptr<OperationQueue>>(std::move(operationQueue_));
        platform::Thread::spawn("QYApplicationWindowsObserver.release", [holder] { holder->reset(); }).detach();
    }
}

platform::RunningApplicationRef QYApplicationWindowsObserver::runningApplication() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return runningApplication_;
}

void QYApplicationWindowsObserver::setRunningApplication(platform::RunningApplicationRef application) {
    std::lock_guard<std::mutex> lock(mutex_);
    runningApplication_ = std::move(application);
}

QYApplicationWindowsObserver::ObservationHandler QYApplicationWindowsObserver::observationHandler() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return observationHandler_;
}

void QYApplicationWindowsObserver::setObservationHandler(ObservationHandler handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    observationHandler_ = std::move(handler);
}

std::shared_ptr<AXBObserver> QYApplicationWindowsObserver::observer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return observer_;
}

AXBApplicationRef QYApplicationWindowsObserver::application() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return application_;
}

int QYApplicationWindowsObserver::tries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tries_;
}

void QYApplicationWindowsObserver::startObserving() {
    auto running = runningApplication();
    if (!running) return;
    auto application = AXBApplication::create(running);
    if (!application) return;

    std::weak_ptr<QYApplicationWindowsObserver> weak = weak_from_this();
    // The callback holds a weak pointer because this object owns the accessibility observer; a
    // strong one would keep both alive in a cycle.
    auto observer = application->createObserverWithInfo(
        [weak](AXBObserver&, const UIElementRef&, AXNotification, const platform::Value::Dictionary&) {
            if (auto self = weak.lock()) self->scheduleWindowCheck();
        });
    {
        // Both fields must be set before registerObservers, which reads them back through the
        // locking getters.
        std::lock_guard<std::mutex> lock(mutex_);
        application_ = std::move(application);
        observer_ = std::move(observer);
    }
    registerObservers();
}

void QYApplicationWindowsObserver::registerObservers() {
    auto application = this->application();
    if (!application) return;
    auto observer = this->observer();
    // Without an accessibility observer no notification can arrive, so a single check is queued
    // and the handler still gets one report.
    if (!observer) {
        scheduleWindowCheck();
        return;
    }

    static constexpr AXNotification notifications[] = {
        AXNotification::ApplicationHidden,
        AXNotification::ApplicationActivated,
        AXNotification::UIElementDestroyed,
        AXNotification::WindowCreated,
    };
    try {
        // The first failure abandons the loop, and a retry starts again from the first
        // notification.
        for (AXNotification notification : notifications) observer->addNotification(notification, *application);
    } catch (const AXError&) {
        std::lock_guard<std::mutex> lock(mutex_);
        // The first attempt plus five retries make at most six, about a second apart. After the
        // last failure no check is queued from here. The count is not reset by a success.
        if (tries_ < maximumRegistrationRetries) {
            std::weak_ptr<QYApplicationWindowsObserver> weak = weak_from_this();
            retryTimer_ = platform::Timer::scheduled(registrationRetryInterval, false, [weak](platform::Timer&) {
                if (auto self = weak.lock()) self->registerObservers();
            });
            ++tries_;
        }
        return;
    }
    // Reports once after registering, so the handler need not wait for the first notification.
    scheduleWindowCheck();
}

void QYApplicationWindowsObserver::stopObserving() {
    if (auto observer = this->observer()) observer->stop();
}

// With triggers at 0, 0.4 and 0.9 seconds, the first two checks are cancelled and the third
// reports no earlier than 1.9 seconds.
void QYApplicationWindowsObserver::scheduleWindowCheck() {
    operationQueue_->cancelAllOperations();

    // The check refers to its operation and to this windows observer
    // without owning either.
    auto operationRef = std::make_shared<std::weak_ptr<platform::Operation>>();
    std::weak_ptr<QYApplicationWindowsObserver> weak = weak_from_this();
    auto operation = platform::BlockOperation::create([operationRef, weak] {
        platform::sleepFor(windowCheckDelay);
        auto running = operationRef->lock();
        // Cancellation is tested after the pause, since a newer trigger may have come during it.
        if (!running || running->isCancelled()) return;
        auto self = weak.lock();
        if (!self) return;
        // The handler is a copy taken under the lock and called after its release, so it may
        // replace itself through setObservationHandler without deadlock. self keeps the object
        // alive until the call returns.
        if (auto handler = self->observationHandler()) handler(self);
    });
    *operationRef = operation;
    // The operation is queued only after operationRef points at it; a check that found the
    // reference empty would end as if cancelled.
    operationQueue_->addOperation(operation);
}
