/*
 * Runs a child program to its end or to a deadline while collecting its standard output, and tells
 * where the program's own executable lies and what its pid is. A run passes through a pipe, the
 * argument and environment vectors, the spawn, and a loop that drains the pipe and watches for the
 * child's end. A child still running after the loop is then killed and reaped. The stages share
 * the pipe's read end, the pid and the wait status, so the order of closing, killing and reaping
 * matters.
 */
#include "platform/foundation/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSystem.h"

extern char** environ;

namespace platform {

namespace {

// argv and envp for posix_spawn, owning their strings.
struct Vectors {
    std::vector<std::string> argStorage;
    std::vector<std::string> envStorage;
    std::vector<char*> argv;
    std::vector<char*> envp;

    Vectors(const std::string& executable, const std::vector<std::string>& arguments,
            const std::vector<std::pair<std::string, std::string>>& extra) {
        argStorage.reserve(arguments.size() + 1);
        argStorage.push_back(executable);
        for (const auto& a : arguments) argStorage.push_back(a);
        // Pointers are taken only once argStorage is complete: a short string keeps its characters
        // inside the string object, so a later reallocation would leave argv pointing at freed
        // memory.
        for (auto& a : argStorage) argv.push_back(a.data());
        argv.push_back(nullptr);

        for (char** e = environ; e && *e; ++e) {
            std::string entry = *e;
            std::string name = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const auto& [k, v] : extra) replaced = replaced || k == name;
            // An inherited variable is dropped when the caller gives one of the same name, so the
            // child does not see both values.
            if (!replaced) envStorage.push_back(std::move(entry));
        }
        for (const auto& [k, v] : extra) envStorage.push_back(k + "=" + v);
        for (auto& e : envStorage) envp.push_back(e.data());
        envp.push_back(nullptr);
    }
};

// The child's files: stdin from /dev/null, the given descriptor (if any) as
// stdout, and every other descriptor above stderr closed, so that the child
// inherits nothing else of ours.
bool prepareActions(posix_spawn_file_actions_t& actions, int stdoutFd) {
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    // This must follow the dup2 action. The actions run in order, and the pipe's descriptor would
    // already be closed if this one came first.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    return true;
}

}  // namespace

ProcessResult Process::run(const std::string& executable, const std::vector<std::string>& arguments,
                           const std::vector<std::pair<std::string, std::string>>& extraEnvironment, double timeout) {
    ProcessResult result;
    if (executable.empty()) {
        result.error = "no program given";
        return result;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        result.error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return result;
    }
    Vectors vectors(executable, arguments, extraEnvironment);
    posix_spawn_file_actions_t actions;
    if (!prepareActions(actions, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        result.error = "cannot prepare the child's files";
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::max(0.0, timeout));
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, executable.c_str(), &actions, nullptr, vectors.argv.data(), vectors.envp.data());
    // The parent's write end is closed right after this, whether or not the spawn worked; while it
    // stayed open, read() would not reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawnp returns the error number itself, so the message uses rc and not errno.
    if (rc != 0) {
        ::close(fds[0]);
        result.error = "cannot start " + executable + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;

    // Reading the pipe and reaping the child wait on real outside work. The
    // child's end shows on a pidfd where the kernel has them, else it is
    // checked between short waits.
    OutsideWork outside;
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int out = fds[0];
    bool reaped = false;
    int status = 0;
    // Sets reaped once the child's status is in. With WNOHANG, waitpid gives 0 for a child still
    // running, and reaped stays false.
    auto reap = [&](int flags) {
        for (;;) {
            pid_t r = ::waitpid(pid, &status, flags);
            if (r == pid) {
                reaped = true;
                return;
            }
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                result.error = std::string("cannot wait for ") + executable + ": " + std::strerror(errno);
                reaped = true;  // nothing left to wait for
            }
            return;
        }
    };
    char buf[65536];
    while (out >= 0 || !reaped) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left is cut to whole milliseconds, so 0.9 ms counts as none. A zero or negative
        // timeout ends here on the first pass.
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd waits[2];
        nfds_t count = 0;
        // The pipe goes in first, so waits[0] is the pipe whenever out is open.
        if (out >= 0) waits[count++] = pollfd{out, POLLIN, 0};
        if (!reaped && pidfd >= 0) waits[count++] = pollfd{pidfd, POLLIN, 0};
        // Without a pidfd nothing wakes poll when the child ends, so the wait is at most 10 ms;
        // otherwise it is at most 1000 ms.
        int wait = static_cast<int>(std::min<int64_t>(left.count(), !reaped && pidfd < 0 ? 10 : 1000));
        if (::poll(waits, count, wait) < 0 && errno != EINTR) {
            result.error = std::string("cannot wait for ") + executable + ": " + std::strerror(errno);
            result.timedOut = true;
            break;
        }
        if (out >= 0 && (waits[0].revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::read(out, buf, sizeof buf);
            if (n > 0) {
                result.standardOutput.append(buf, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(out);
                out = -1;
            }
        }
        if (!reaped) reap(WNOHANG);
    }
    if (out >= 0) ::close(out);
    // The pid cannot have been reused, since an unreaped child keeps it.
    if (!reaped) {
        ::kill(pid, SIGKILL);
        reap(0);
    }
    if (pidfd >= 0) ::close(pidfd);
    if (result.timedOut) {
        result.exitStatus = -1;
        // SIGKILL shows here as 9; a child that ended by itself before the deadline leaves 0.
        result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return result;
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitStatus = -1;
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string Process::executableDirectory() {
    auto exe = fs::realPath("/proc/self/exe");
    if (!exe) return ".";
    return fs::deletingLastPathComponent(*exe);
}

pid_t Process::currentPid() { return ::getpid(); }

}  // namespace platform
