/*
 * Runs two steps for one element on a private queue: a show step, then a layout operation that
 * depends on it. main() only queues them and returns; the layout's completion block writes
 * Finished, so the operation stays in Executing until the layout has ended.
 */
#include "engine/QYGroupElementShowOperation.h"

#include "engine/QYApplicationsManager.h"
#include "engine/QYElementLayoutOperation.h"
#include "platform/foundation/RunLoop.h"

namespace {
constexpr double kLayoutWaitLimit = 60.0;
}

QYGroupElementShowOperation::QYGroupElementShowOperation(std::shared_ptr<platform::OperationQueue> operationQueue,
                                                         QYGroupElementModelRef element)
    : operationQueue_(std::move(operationQueue)), element_(std::move(element)) {}

QYGroupElementShowOperation::~QYGroupElementShowOperation() {
    std::shared_ptr<platform::OperationQueue> queue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue = std::move(operationQueue_);
    }
    // A queue waits for its running work when it goes away, and this
    // operation may go away on that very queue's thread: let the main loop
    // release it.
    if (queue) platform::RunLoop::main().perform([queue]() mutable { queue.reset(); });
}

std::shared_ptr<platform::OperationQueue> QYGroupElementShowOperation::operationQueue() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return operationQueue_;
}

void QYGroupElementShowOperation::main() {
    if (isCancelled()) {
        setState(State::Finished);
        return;
    }
    setState(State::Executing);
    auto self = std::static_pointer_cast<QYGroupElementShowOperation>(shared_from_this());
    std::weak_ptr<QYGroupElementShowOperation> weakSelf = self;

    auto showBlock = platform::BlockOperation::create([weakSelf] {
        if (auto op = weakSelf.lock()) op->showStep();
    });
    auto layout = std::make_shared<QYElementLayoutOperation>(element_, kLayoutWaitLimit);
    // The layout is queued first below, so this dependency, not the queue order, makes it run
    // after the show step.
    layout->addDependency(showBlock);
    // In place before either is queued: both may end at once.
    layout->setCompletionBlock([weakSelf] {
        if (auto op = weakSelf.lock()) op->finish();
    });
    std::shared_ptr<platform::OperationQueue> queue = operationQueue();
    queue->addOperation(layout);
    queue->addOperation(showBlock);
}

void QYGroupElementShowOperation::finish() { setState(State::Finished); }

void QYGroupElementShowOperation::showStep() {
    // Leaving early does not stall the operation: without an element or application the layout
    // ends by itself, and its completion block still calls finish().
    if (!element_) return;
    QYApplicationModelRef application = element_->application();
    if (!application) return;
    QYApplicationDocumentModelList documents = element_->documents();
    // Has to come before showElement(), which works with the record's process: this may switch the
    // record to the process that owns the captured window. The captured window is revealed last,
    // once the application has been shown.
    QYApplicationsManager::followCapturedWindow(element_);
    QYApplicationsManager::shared().showElement(application, documents, false);
    QYApplicationsManager::revealCapturedWindow(element_);
}
