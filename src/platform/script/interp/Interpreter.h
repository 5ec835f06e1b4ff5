#pragma once
// The script runner of the platform: compiles script source and runs it
// against the scriptable applications of a ScriptableSystem.
//
// A source that does not compile gives a compile error (number -2741); an
// error at run time that no `try` catches gives a run error with the
// error's number and message. On success the result is the value of the
// script's `return`, or of its last statement, as a descriptor: texts,
// integers, reals, Booleans, lists (nested too), records, null (also for
// missing value and for no value) and object references (their text is the
// reference, e.g. `login item "Name" of application "System Events"`).
//
// run() may be called from any number of threads at once: every run has
// its own state, and the system guards its applications. A run that takes
// more steps than its budget ends with a run error (number -2700).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/script/Script.h"
#include "platform/script/Scriptable.h"

namespace platform::script {

class Interpreter final : public ScriptBackend {
public:
    // Far beyond what any script the program composes takes.
    static constexpr int64_t defaultStepBudget = 10'000'000;

    // stepBudget: the steps one run may take (see Evaluator).
    explicit Interpreter(std::shared_ptr<ScriptableSystem> system, int64_t stepBudget = defaultStepBudget);
    ScriptResult run(const std::string& source) override;
    // Compiles only: the compile error, or nothing when the source compiles.
    static std::optional<ScriptError> compile(const std::string& source);

private:
    std::shared_ptr<ScriptableSystem> system_;
    int64_t stepBudget_;
};

}  // namespace platform::script
