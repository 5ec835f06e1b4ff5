#pragma once
// Operations and operation queues in the platform's manner.
//
// An Operation's state is read through isReady / isExecuting / isFinished /
// isCancelled. Subclasses that run asynchronously override isAsynchronous()
// and the state reads, and announce every state change with
// willChangeValue(key) / didChangeValue(key) for "isReady", "isExecuting" and
// "isFinished"; the queue observes those notices to start the next operation
// and to let go of a finished one. The queue owns an operation until it
// finishes.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

class OperationQueue;

class Operation : public std::enable_shared_from_this<Operation> {
public:
    Operation();
    virtual ~Operation();

    // Begins the operation on the calling thread. The default: a cancelled
    // operation finishes at once; otherwise isExecuting, main(), isFinished.
    // Asynchronous subclasses override start() and finish later by writing
    // their state.
    virtual void start();
    virtual void main() {}

    virtual bool isAsynchronous() const { return false; }
    // Default: every dependency has finished.
    virtual bool isReady() const;
    virtual bool isExecuting() const;
    virtual bool isFinished() const;
    bool isCancelled() const { return cancelled_.load(); }
    // Sets the cancel flag (announced as "isCancelled"); never stops a
    // running operation.
    virtual void cancel();

    void addDependency(const std::shared_ptr<Operation>& op);
    void removeDependency(const std::shared_ptr<Operation>& op);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    // Runs once, on some thread, after the operation has finished.
    void setCompletionBlock(std::function<void()> block);

    // Blocks (through the clock) until the operation has finished.
    void waitUntilFinished();

    std::string name() const;
    void setName(std::string name);

    // Key-value change notices for "isReady", "isExecuting", "isFinished",
    // "isCancelled". Observers run on the thread that makes the change.
    using KeyObserver = std::function<void(Operation& op, const std::string& key, bool isPrior)>;
    int addKeyObserver(KeyObserver observer);
    void removeKeyObserver(int token);
    void willChangeValue(const std::string& key);
    void didChangeValue(const std::string& key);

    struct Impl;

protected:
    friend class OperationQueue;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> cancelled_{false};
};

// An operation that runs a list of blocks.
class BlockOperation : public Operation {
public:
    static std::shared_ptr<BlockOperation> create(std::function<void()> block);
    void addExecutionBlock(std::function<void()> block);
    void main() override;

private:
    std::mutex m_;
    std::vector<std::function<void()>> blocks_;
};

class OperationQueue {
public:
    static constexpr int defaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(std::string name = {});
    ~OperationQueue();  // waits for running operations
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    // The queue that runs its work in order on the main run loop.
    static OperationQueue& main();
    // The queue that is running the calling operation, if any.
    static OperationQueue* current();

    void setMaxConcurrentOperationCount(int count);  // 1: serial
    int maxConcurrentOperationCount() const;
    void setName(std::string name);
    std::string name() const;

    void addOperation(const std::shared_ptr<Operation>& op);
    void addOperation(std::function<void()> block);
    void addOperations(const std::vector<std::shared_ptr<Operation>>& ops, bool waitUntilFinished);

    // Cancels every operation in the queue (running ones keep running).
    void cancelAllOperations();
    void waitUntilAllOperationsAreFinished();
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;
    void setSuspended(bool suspended);
    bool isSuspended() const;

    struct Impl;

private:
    explicit OperationQueue(std::unique_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform
