/*
 * Running a command is split in two: the public call turns each outcome into one string, and a
 * subclass supplies the raw output through runProgram. Empty text is left to mean that the program
 * ran and printed nothing, while failures to start, to decode or to finish in time all become
 * non-empty text.
 */
#include "engine/QYCommandRunner.h"

#include <cstdio>

#include "model/QYText.h"
#include "platform/foundation/Process.h"

const char* const QYCommandRunner::decodingFailureText =
    "--- Error running command - Unable to initialize string from file data ---";

QYCommandRunner::~QYCommandRunner() = default;

std::string QYCommandRunner::runCommand(const std::string& launchPath, const std::vector<std::string>& arguments) {
    std::string error;
    std::optional<std::string> output = runProgram(launchPath, arguments, &error);
    if (!output) {
        // Callers take any text as a failure report; never answer empty here.
        return "--- Unable to start " + launchPath + (error.empty() ? std::string() : ": " + error) + " ---\n";
    }
    if (!isValidUTF8(*output)) return decodingFailureText;
    return *output;
}

bool QYCommandRunner::isValidUTF8(const std::string& bytes) { return qytext::isValidUTF8(bytes); }

std::string QYCommandRunner::timedOutText(const std::string& launchPath, double seconds) {
    char number[32];
    // "%g" drops trailing zeros, so 30.0 reads "30" and 2.5 reads "2.5"; its longest result fits
    // well within the buffer.
    std::snprintf(number, sizeof number, "%g", seconds);
    return "--- " + launchPath + " did not finish within " + number + " seconds and was stopped ---\n";
}

std::optional<std::string> QYProcessCommandRunner::runProgram(const std::string& launchPath,
                                                              const std::vector<std::string>& arguments,
                                                              std::string* error) {
    platform::ProcessResult result = platform::Process::run(launchPath, arguments, {}, deadline_);
    if (!result.started) {
        // The reason is optional for the caller, but the empty result is what marks a program that
        // never started.
        if (error) *error = result.error;
        return std::nullopt;
    }
    // Whatever it wrote before is left out: the answer is the failure.
    if (result.timedOut) return timedOutText(launchPath, deadline_);
    return result.standardOutput;
}

std::string QYOpenToolPath() {
    return platform::Process::executableDirectory() + "/quillary-open";
}
