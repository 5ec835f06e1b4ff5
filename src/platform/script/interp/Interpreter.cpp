#include "platform/script/interp/Interpreter.h"

#include "platform/script/interp/Evaluator.h"
#include "platform/script/interp/Parser.h"

namespace platform::script {

namespace {

ScriptResult failure(ScriptError::Stage stage, int number, std::string message) {
    ScriptResult r;
    r.error = ScriptError{stage, number, std::move(message)};
    return r;
}

}  // namespace

Interpreter::Interpreter(std::shared_ptr<ScriptableSystem> system, int64_t stepBudget)
    : system_(std::move(system)), stepBudget_(stepBudget) {}

std::optional<ScriptError> Interpreter::compile(const std::string& source) {
    try {
        (void)interp::parse(source);
        return std::nullopt;
    } catch (const interp::SyntaxError& e) {
        return ScriptError{ScriptError::Stage::Compile, errSyntax, e.what()};
    }
}

ScriptResult Interpreter::run(const std::string& source) {
    interp::Program program;
    try {
        program = interp::parse(source);
    } catch (const interp::SyntaxError& e) {
        return failure(ScriptError::Stage::Compile, errSyntax, e.what());
    }
    if (!system_) return failure(ScriptError::Stage::Run, errNotUnderstood, "No applications answer scripts here.");
    try {
        interp::Evaluator evaluator(*system_, stepBudget_);
        interp::Value value = evaluator.run(program);
        ScriptResult r;
        r.descriptor = evaluator.descriptor(value);
        return r;
    } catch (const ScriptFailure& e) {
        return failure(ScriptError::Stage::Run, e.number(), e.what());
    } catch (const std::exception& e) {
        return failure(ScriptError::Stage::Run, -2700, e.what());
    }
}

}  // namespace platform::script
