// Child processes: an argument list without a shell, standard output read to
// the end, exit status, and no descriptor of ours inherited.

#include <fcntl.h>
#include <sstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/Process.h"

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
