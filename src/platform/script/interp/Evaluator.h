#pragma once
// Runs a parsed script against the scriptable applications of a system.
// One Evaluator runs one script once; it is not shared between threads.
//
// A run has a budget of steps: every statement and expression evaluated and
// every item of a value that is compared, copied, described or handed over
// takes one. A run that needs more ends with a run error, so that no script
// holds its thread for ever; the budget is far beyond what any script the
// program composes needs.

#include <map>
#include <string>
#include <vector>

#include "platform/script/Script.h"
#include "platform/script/Scriptable.h"
#include "platform/script/interp/Ast.h"

namespace platform::script::interp {

class Evaluator {
public:
    Evaluator(ScriptableSystem& system, int64_t stepBudget)
        : system_(system), stepsLeft_(stepBudget) {}
    // Empties every list and record still held by the run's variables, so
    // that a list that holds itself is freed too: take the result's
    // descriptor before the Evaluator ends.
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // The value of the script's `return` or of its last statement; throws
    // ScriptFailure for an error that no `try` catches, and for a run beyond
    // the step budget.
    Value run(const Program& program);

    // The descriptor a result is handed over as (within the same budget).
    AppleEventDescriptor descriptor(const Value& value);
    // A value as the script shows it in messages ("window 2", "{1, \"a\"}").
    static std::string describe(const Value& value);

private:
    enum class Flow { Normal, Exit, Return };
    struct TargetScope;

    Flow exec(const Block& block);
    Flow exec(const Stmt& stmt);
    Value eval(const Expr& expr);

    Value containerOf(const Expr& expr);
    Value property(const Value& of, const std::string& name, int depth = 0);
    void setProperty(const Value& of, const std::string& name, const Value& value);
    std::vector<Value> elements(const Value& of, const std::string& cls);
    Value element(const Expr& expr, const Value& of);
    Value every(const Expr& expr, const Value& of);
    Value command(const Expr& expr);
    void assign(const Expr& target, const Value& value);

    ScriptableSystem& system_;
    std::map<std::string, Value> variables_;
    std::vector<Value> targets_;  // `tell` targets and the element a `whose` tests, innermost last
    Value result_;
    Value returned_;
    int64_t stepsLeft_;
};

}  // namespace platform::script::interp
