/*
 * Holds an operation's state in one atomic value and wraps each change in key-value notices, from
 * which the queue learns that work has begun or ended. start() does not write Executing or
 * Finished for an uncancelled operation; main(), or the work it sets off, has to do that.
 */
#include "engine/QYConcurrentOperation.h"

std::string QYConcurrentOperation::rawValue(State state) {
    switch (state) {
        case State::Ready: return "Ready";
        case State::Executing: return "Executing";
        case State::Finished: return "Finished";
    }
    return "Ready";
}

std::optional<QYConcurrentOperation::State> QYConcurrentOperation::stateFromRawValue(const std::string& raw) {
    for (State s : {State::Ready, State::Executing, State::Finished})
        if (rawValue(s) == raw) return s;
    return std::nullopt;
}

std::string QYConcurrentOperation::keyPath(State state) { return "is" + rawValue(state); }

QYConcurrentOperation::QYConcurrentOperation() = default;
QYConcurrentOperation::~QYConcurrentOperation() = default;

void QYConcurrentOperation::setState(State newState) {
    const State oldState = state_.load();
    const std::string newKey = keyPath(newState);
    const std::string oldKey = keyPath(oldState);
    // The store sits between the two pairs so observers see the old value before and the new one
    // after. Going from Executing to Finished announces isFinished and isExecuting.
    willChangeValue(newKey);
    willChangeValue(oldKey);
    state_.store(newState);
    didChangeValue(oldKey);
    didChangeValue(newKey);
}

bool QYConcurrentOperation::isReady() const { return platform::Operation::isReady() && state_.load() == State::Ready; }

bool QYConcurrentOperation::isExecuting() const { return state_.load() == State::Executing; }

bool QYConcurrentOperation::isFinished() const { return state_.load() == State::Finished; }

void QYConcurrentOperation::start() {
    if (isCancelled()) {
        // Even a cancelled operation must report itself finished, or its queue would keep waiting
        // for it.
        setState(State::Finished);
        return;
    }
    setState(State::Ready);
    main();
}
