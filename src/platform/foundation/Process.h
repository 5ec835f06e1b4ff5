#pragma once
// Child processes: a program with an argument list (never through a shell),
// standard output on a pipe that is read to end of file.

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

struct ProcessResult {
    bool started = false;
    std::string error;     // why it could not start
    int exitStatus = -1;   // exit code, or -1 when killed by a signal
    int signal = 0;
    std::string standardOutput;
};

class Process {
public:
    // Runs `executable` with `arguments` (argv[1..]), waits for it and
    // returns its output. stdin is /dev/null, stderr is inherited. The pipe's
    // write end is close-on-exec in every other process the program starts.
    static ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& extraEnvironment = {});
    // Starts without waiting; no pipes. Returns the pid or nothing.
    static std::optional<pid_t> spawnDetached(const std::string& executable, const std::vector<std::string>& arguments,
                                              std::string* error = nullptr);
    // The program's own executable's folder (tools are installed beside it).
    static std::string executableDirectory();
    static pid_t currentPid();
};

}  // namespace platform
