#pragma once
// Child processes: a program with an argument list (never through a shell),
// standard output on a pipe that is read to end of file, within a deadline.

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
    // The child had not ended, or its output had not, by the deadline: the
    // child was killed (unless it had already ended) and standardOutput
    // holds what it wrote until then.
    bool timedOut = false;
    std::string standardOutput;
};

class Process {
public:
    // How long run() waits for a child by default: far beyond any normal
    // open of a document.
    static constexpr double defaultTimeout = 30.0;

    // Runs `executable` with `arguments` (argv[1..]), waits for it and
    // returns its output. stdin is /dev/null, stderr is inherited. The pipe's
    // write end is close-on-exec in every other process the program starts.
    // The wait ends at the latest `timeout` seconds (real time: the child
    // runs in real time, whatever clock the program's own waits use) after
    // the start; a child still running then is killed (SIGKILL) and reaped.
    static ProcessResult run(const std::string& executable, const std::vector<std::string>& arguments,
                             const std::vector<std::pair<std::string, std::string>>& extraEnvironment = {},
                             double timeout = defaultTimeout);
    // The program's own executable's folder (tools are installed beside it).
    static std::string executableDirectory();
    static pid_t currentPid();
};

}  // namespace platform
