// Child processes: an argument list without a shell, standard output read to
// the end, exit status, and no descriptor of ours inherited.

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/Process.h"
#include "support/CaseName.h"

using platform::Process;

TEST(Process, ArgumentsReachTheProgramUntouched) {
    auto r = Process::run("printf", {"%s|", "two words", "$HOME;ls", "*"});
    ASSERT_TRUE(r.started) << r.error;
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.standardOutput, "two words|$HOME;ls|*|");
}

TEST(Process, ExitStatusSignalAndEnvironment) {
    auto failed = Process::run("/bin/sh", {"-c", "exit 3"});
    EXPECT_EQ(failed.exitStatus, 3);
    auto killed = Process::run("/bin/sh", {"-c", "kill -9 $$"});
    EXPECT_EQ(killed.exitStatus, -1);
    EXPECT_EQ(killed.signal, 9);
    auto env = Process::run("printenv", {"QY_PROCESS_TEST"}, {{"QY_PROCESS_TEST", "value"}});
    EXPECT_EQ(env.standardOutput, "value\n");
    auto missing = Process::run("/nonexistent/program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.error.empty());
}

TEST(Process, ReadsLargeOutputToTheEnd) {
    auto r = Process::run("head", {"-c", "300000", "/dev/zero"});
    ASSERT_TRUE(r.started);
    EXPECT_EQ(r.standardOutput.size(), 300000u);
}

TEST(Process, ChildInheritsNoOtherDescriptor) {
    int leaked = ::open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 100), 100);
    // The child lists its own open descriptors: 0, 1, 2 and the one ls uses.
    auto r = Process::run("ls", {"/proc/self/fd"});
    ::close(100);
    ::close(leaked);
    ASSERT_TRUE(r.started);
    std::istringstream lines(r.standardOutput);
    std::string fd;
    int count = 0;
    while (lines >> fd) {
        EXPECT_NE(fd, "100");
        ++count;
    }
    EXPECT_LE(count, 4) << r.standardOutput;
}

// A child that has not finished by the deadline: the call comes back then,
// says so, and the child is gone (killed and reaped).
namespace {

struct DeadlineCase {
    const char* name;
    const char* script;  // prints its pid first
};

class ProcessDeadline : public ::testing::TestWithParam<DeadlineCase> {};

TEST_P(ProcessDeadline, AChildPastItsDeadlineIsKilled) {
    // Long enough for the child to print its pid on a busy machine.
    auto r = Process::run("/bin/sh", {"-c", GetParam().script}, {}, 1.5);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.exitStatus, -1);
    EXPECT_EQ(r.signal, SIGKILL);
    ASSERT_FALSE(r.standardOutput.empty());
    const pid_t child = static_cast<pid_t>(std::stol(r.standardOutput));
    EXPECT_EQ(::kill(child, 0), -1) << "the child outlived its deadline";
    EXPECT_EQ(errno, ESRCH);
}

INSTANTIATE_TEST_SUITE_P(
    Children, ProcessDeadline,
    ::testing::Values(DeadlineCase{"NeverExits", "echo $$; exec sleep 1000"},
                      DeadlineCase{"ClosesItsOutputAndStays", "echo $$; exec >&-; exec sleep 1000"},
                      DeadlineCase{"IgnoresAPoliteRequest", "trap '' TERM HUP INT; echo $$; exec sleep 1000"}),
    qytest::CaseName());

}  // namespace

TEST(Process, AChildThatEndsInTimeIsNotAffectedByTheDeadline) {
    auto quick = Process::run("/bin/sh", {"-c", "echo done"}, {}, 30);
    EXPECT_FALSE(quick.timedOut);
    EXPECT_EQ(quick.exitStatus, 0);
    EXPECT_EQ(quick.standardOutput, "done\n");
}

TEST(Process, AnOutputKeptOpenByAnotherProcessHoldsTheCallerOnlyToTheDeadline) {
    // The child ends at once; what it started holds the pipe.
    auto r = Process::run("/bin/sh", {"-c", "sleep 1000 & echo $!"}, {}, 1.5);
    ASSERT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    ASSERT_FALSE(r.standardOutput.empty());
    const pid_t holder = static_cast<pid_t>(std::stol(r.standardOutput));
    ASSERT_GT(holder, 0);
    ::kill(holder, SIGKILL);
}
