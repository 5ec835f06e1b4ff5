#pragma once
// Starts a program with an argument list (never through a shell) and returns
// what it wrote to its standard output, decoded as UTF-8. The engine opens
// documents and folders with the document-open tool through it.
//
// The runner is an interface so that the simulated desktop can stand in a
// double for the real tool; QYApplicationsManager holds the one in use.
//
// No call waits without bound: a program that has not finished by the
// runner's deadline is killed, and the call answers timedOutText.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Process.h"

class QYCommandRunner {
public:
    // Returned when the program's output is not valid UTF-8.
    static const char* const decodingFailureText;

    virtual ~QYCommandRunner();

    // Everything the program wrote to its standard output, or
    // decodingFailureText. A program that cannot be started gives a
    // non-empty text that says so.
    std::string runCommand(const std::string& launchPath, const std::vector<std::string>& arguments);

    // Whether the bytes are well-formed UTF-8.
    static bool isValidUTF8(const std::string& bytes);

    // The answer for a program stopped at the deadline.
    static std::string timedOutText(const std::string& launchPath, double seconds);

protected:
    // Runs the program and returns the raw bytes of its standard output,
    // or nothing when it could not be started (with the reason in *error).
    virtual std::optional<std::string> runProgram(const std::string& launchPath,
                                                  const std::vector<std::string>& arguments, std::string* error) = 0;
};

// The real runner: a child process whose standard output is a pipe read to
// end of file, or until the deadline (seconds after the start).
class QYProcessCommandRunner : public QYCommandRunner {
public:
    explicit QYProcessCommandRunner(double deadline = platform::Process::defaultTimeout) : deadline_(deadline) {}

protected:
    std::optional<std::string> runProgram(const std::string& launchPath, const std::vector<std::string>& arguments,
                                          std::string* error) override;

private:
    double deadline_;
};

// The document-open tool, installed beside the program's executable.
std::string QYOpenToolPath();
