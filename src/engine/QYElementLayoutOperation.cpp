/*
 * An operation restores one element's windows, either directly in main() or, when the application
 * has no live process, from an observer's report on the main run loop. main() arms the limit timer
 * first and then chooses between ending at once, laying out and waiting. The mutex guards the
 * observer, the timer and the flags; done_ lets finish() take effect once, whichever thread gets
 * there first. waitingForLaunch_ and layingOut_ let cancel() tell a wait it may end from a layout
 * that has to run to its end.
 */
#include "engine/QYElementLayoutOperation.h"

#include "engine/QYApplicationsManager.h"
#include "observers/QYWorkspaceObserver.h"
#include "platform/ax/AX.h"

QYElementLayoutOperation::QYElementLayoutOperation(QYGroupElementModelRef element, double maxWaitingTime)
    : element_(std::move(element)), maxWaitingTime_(maxWaitingTime) {}

QYElementLayoutOperation::~QYElementLayoutOperation() {
    if (finishTimer_) finishTimer_->invalidate();
}

std::shared_ptr<QYWorkspaceObserver> QYElementLayoutOperation::observer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return observer_;
}

std::shared_ptr<platform::Timer> QYElementLayoutOperation::finishTimer() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finishTimer_;
}

void QYElementLayoutOperation::finish() {
    std::shared_ptr<platform::Timer> timer;
    std::shared_ptr<QYWorkspaceObserver> observer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
        done_ = true;
        waitingForLaunch_ = false;
        // Both are moved out under the lock but invalidated and released after it, because mutex_
        // is not recursive: anything those calls trigger that takes it again on this thread would
        // deadlock.
        timer = std::move(finishTimer_);
        observer = std::move(observer_);
    }
    if (timer) timer->invalidate();
    observer.reset();
    setState(State::Finished);
}

void QYElementLayoutOperation::layOut() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        layingOut_ = true;
    }
    // The lock is not held during the layout, so a cancel() from the timer can read layingOut_ and
    // return instead of blocking the main run loop until the layout ends.
    QYApplicationsManager::shared().layoutElement(element_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        layingOut_ = false;
    }
}

void QYElementLayoutOperation::main() {
    if (isCancelled()) {
        finish();
        return;
    }
    setState(State::Executing);

    // The operation owns the timer and the observer, so a strong reference in their callbacks
    // would form a cycle and keep all of them alive.
    std::weak_ptr<QYElementLayoutOperation> weakSelf =
        std::static_pointer_cast<QYElementLayoutOperation>(shared_from_this());
    // The limit goes on the main run loop: this worker thread runs no loop.
    auto timer = platform::Timer::make(maxWaitingTime_, false, [weakSelf](platform::Timer&) {
        if (auto op = weakSelf.lock()) op->cancel();
    });
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finishTimer_ = timer;
    }
    platform::RunLoop::main().addTimer(timer);

    QYApplicationModelRef application = element_ ? element_->application() : nullptr;
    // Without window control (no window manager) there is nothing to lay
    // out, so no launch is waited for: the switch goes on.
    if (!application || !platform::ax::isProcessTrusted()) {
        finish();
        return;
    }
    platform::RunningApplicationRef running = application->runningApplication();
    // A terminated process counts as not running and leads to the wait below.
    if (running && !running->isTerminated()) {
        layOut();
        finish();
        return;
    }
    std::optional<std::string> bundleId = application->bundleId();
    if (!bundleId) {
        finish();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waitingForLaunch_ = true;
    }
    // The observer probes and reports on the run loop of the thread that
    // sets it up: the main one.
    platform::RunLoop::main().perform([weakSelf, id = *bundleId] {
        if (auto op = weakSelf.lock()) op->startObserving(id);
    });
    // A cancel() that ran before waitingForLaunch_ was set found no wait to end and left only the
    // cancelled mark. Calling it again here ends the wait, which would otherwise last until the
    // limit.
    if (isCancelled()) cancel();
}

void QYElementLayoutOperation::startObserving(const std::string& bundleId) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_) return;
    }
    std::shared_ptr<QYWorkspaceObserver> observer =
        QYWorkspaceObserver::create(std::vector<std::string>{bundleId});
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Checked a second time because the wait may have ended while the observer was being
        // created; storing it then would leave an observer that finish() no longer drops.
        if (done_) return;
        observer_ = observer;
    }
    std::weak_ptr<QYElementLayoutOperation> weakSelf =
        std::static_pointer_cast<QYElementLayoutOperation>(shared_from_this());
    observer->setObservationHandler(
        [weakSelf](const std::shared_ptr<QYWorkspaceObserver>&,
                   const std::optional<std::vector<platform::RunningApplicationRef>>& applications) {
            if (auto op = weakSelf.lock()) op->handleLaunchedApplications(applications);
        });
}

void QYElementLayoutOperation::cancel() {
    platform::Operation::cancel();
    bool endWait;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // During a layout only the cancelled mark is set; the caller of layOut() calls finish()
        // afterwards.
        endWait = waitingForLaunch_ && !layingOut_ && !done_;
    }
    if (endWait) finish();
}

void QYElementLayoutOperation::handleLaunchedApplications(
    const std::optional<std::vector<platform::RunningApplicationRef>>& applications) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (done_ || layingOut_) return;
    }
    if (isCancelled()) {
        finish();
        return;
    }
    QYApplicationModelRef application = element_ ? element_->application() : nullptr;
    // Returning without finish() keeps the wait open: a later report may still bring the
    // application, and the timer bounds the wait.
    if (!application || !applications) return;
    const std::optional<std::string> bundleId = application->bundleId();
    platform::RunningApplicationRef first;
    for (const platform::RunningApplicationRef& candidate : *applications) {
        if (candidate && candidate->bundleIdentifier() == bundleId) {
            first = candidate;
            break;
        }
    }
    if (!first) return;
    application->setPid(static_cast<int>(first->processIdentifier()));
    layOut();
    finish();
}
