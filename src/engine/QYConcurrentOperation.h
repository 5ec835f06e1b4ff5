#pragma once
// Base of the engine's operations that stay running after main() returns:
// they start work elsewhere (a private queue, a timer, a workspace observer)
// and finish when that work reports back by writing `state`. Every state
// change is announced to the queue through the key-value notices of
// "isReady", "isExecuting" and "isFinished".

#include <atomic>
#include <optional>
#include <string>

#include "platform/foundation/OperationQueue.h"

class QYConcurrentOperation : public platform::Operation {
public:
    enum class State { Ready, Executing, Finished };

    // "Ready", "Executing", "Finished".
    static std::string rawValue(State state);
    // Exactly one of the three raw values (letter case included), else none.
    static std::optional<State> stateFromRawValue(const std::string& raw);
    // "is" followed by the raw value.
    static std::string keyPath(State state);

    QYConcurrentOperation();
    ~QYConcurrentOperation() override;

    State state() const { return state_.load(); }
    // Announces the change (will-change for the new then the old key path,
    // did-change for the old then the new) on the writing thread.
    virtual void setState(State state);

    bool isAsynchronous() const override { return true; }
    virtual bool isConcurrent() const { return true; }
    bool isReady() const override;
    bool isExecuting() const override;
    bool isFinished() const override;
    // Called by the queue: a cancelled operation finishes without main();
    // otherwise the state is written Ready and main() runs.
    void start() override;

private:
    std::atomic<State> state_{State::Ready};
};
