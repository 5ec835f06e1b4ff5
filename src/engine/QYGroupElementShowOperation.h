#pragma once
// Shows one element of a group switch: its show block (the show step) and
// then its layout operation run on the operation's own private queue, and
// the operation finishes only when the layout operation has finished. The
// switch queue, which runs one of these at a time, therefore moves to the
// next element only when this one has been laid out or its wait is over.

#include <memory>
#include <mutex>

#include "engine/QYConcurrentOperation.h"
#include "model/QYGroupElementModel.h"
#include "platform/foundation/OperationQueue.h"

class QYGroupElementShowOperation : public QYConcurrentOperation {
public:
    QYGroupElementShowOperation(std::shared_ptr<platform::OperationQueue> operationQueue,
                                QYGroupElementModelRef element);
    ~QYGroupElementShowOperation() override;

    void main() override;

    QYGroupElementModelRef element() const { return element_; }
    std::shared_ptr<platform::OperationQueue> operationQueue() const;

private:
    // The show step: re-sort the element's documents and show the element.
    void showStep();
    void finish();

    mutable std::mutex mutex_;
    std::shared_ptr<platform::OperationQueue> operationQueue_;
    const QYGroupElementModelRef element_;
};
