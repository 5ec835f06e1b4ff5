// One copy of the program per user, on a real X server: while a first copy
// runs, a second one started on the same display, one started on a display
// of its own with the same data folder, and one on the same display with
// another data folder all end at start, say nothing and leave the first
// copy's data file alone; the first copy's groups are intact when it quits,
// and the next copy starts as the first one did. A copy that meets a lock
// held by another process ends at start whatever pid the lock names; a lock
// that is no regular file, or a data or settings folder that another user's
// link stands in for, fails the start with a line that says why. Every way
// out the program sees (SIGTERM, SIGHUP, the X server going away) saves the
// groups through the atomic save. Its folders and files are the owner's
// alone from the start.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "E2E.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/FileSystem.h"
#include "store/QYDataFile.h"

#include <cstring>

using namespace platform;

namespace {

std::string dataFileOf(const e2e::ProgramHome& home) {
    return home.dataHome + "/" + kBundleIdentifier + "/data.plist";
}

std::vector<std::string> storedGroupNames(const std::string& dataFile) {
    std::vector<std::string> names;
    qystore::DataFileContents contents = qystore::readDataFile(dataFile);
    auto groups = contents.root.find("groups");
    if (groups == contents.root.end() || !groups->second.array()) return names;
    for (const Value& g : *groups->second.array())
        if (auto group = g.dictionary() ? QYGroupModel::fromDictionary(*g.dictionary()) : nullptr)
            names.push_back(group->name());
    return names;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Writes a data file holding one group named "Kept"; its inode.
ino_t writeKeptGroup(const e2e::ProgramHome& home) {
    const std::string dataFile = dataFileOf(home);
    EXPECT_TRUE(fs::createDirectory(fs::deletingLastPathComponent(dataFile)));
    QYGroupModel kept;
    kept.setName("Kept");
    std::string error;
    EXPECT_TRUE(qystore::writeDataFile(
        dataFile, Value(Value::Dictionary{{"groups", Value(Value::Array{Value(kept.dictionaryRepresentation())})}}),
        &error))
        << error;
    return inodeOf(dataFile);
}

// A pid that no process has any more.
pid_t deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// The processes whose parent is `parent` and whose command is `name`.
std::vector<pid_t> childrenNamed(pid_t parent, const std::string& name) {
    std::vector<pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    while (dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        int ppid = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent &&
            line.substr(open + 1, close - open - 1) == name)
            out.push_back(pid);
    }
    ::closedir(proc);
    return out;
}

TEST(SingleCopy, LaterCopiesEndAtStartAndTheFirstKeepsItsGroups) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (e2e::Program::path().empty()) GTEST_SKIP() << "the program was not built";
    e2e::ProgramHome home, elsewhere;
    ASSERT_TRUE(home.made() && elsewhere.made());

    // The first copy's groups, on disk before it starts.
    const std::string dataFile = dataFileOf(home);
    ASSERT_TRUE(fs::createDirectory(fs::deletingLastPathComponent(dataFile)));
    QYGroupModel kept;
    kept.setName("Kept");
    std::string error;
    ASSERT_TRUE(qystore::writeDataFile(
        dataFile, Value(Value::Dictionary{{"groups", Value(Value::Array{Value(kept.dictionaryRepresentation())})}}),
        &error))
        << error;

    e2e::Program first(home.environment());
    ASSERT_TRUE(first.waitUntilRunning()) << "the first copy did not start:\n" << first.output();
    const ino_t written = inodeOf(dataFile);

    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> launcher;
    } cases[] = {
        {"the same display", home.environment(), {}},
        {"a display of its own, the same data folder", home.environment(), {e2e::Program::privateDisplay()}},
        {"the same display, another data folder", elsewhere.environment(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Program later(c.environment, c.launcher);
        ASSERT_GT(later.pid(), 0);
        EXPECT_FALSE(later.waitUntilRunning(60)) << "it runs beside the first copy";
        ASSERT_TRUE(later.exited()) << "it did not end";
        EXPECT_EQ(later.exited(), std::optional<int>(0));
        EXPECT_EQ(later.output(), "") << "it said nothing";
        EXPECT_FALSE(first.exited()) << "the first copy runs on";
        EXPECT_EQ(inodeOf(dataFile), written) << "the data file is untouched";
        EXPECT_FALSE(fs::fileExists(dataFileOf(elsewhere))) << "nor is one written elsewhere";
    }

    // The first copy quits as usual, saving its groups.
    first.signal(SIGTERM);
    ASSERT_TRUE(e2e::eventually([&] { return first.exited().has_value(); }, 20));
    EXPECT_EQ(first.exited(), std::optional<int>(0));
    EXPECT_NE(inodeOf(dataFile), written) << "the first copy saved at shutdown";
    EXPECT_EQ(storedGroupNames(dataFile), std::vector<std::string>{"Kept"});

    // The lock and the display went with it: the next copy runs.
    e2e::Program next(home.environment());
    EXPECT_TRUE(next.waitUntilRunning()) << "the next copy did not start:\n" << next.output();
}

// Another process holds the lock, and the pid in it is stale (a copy that
// has the lock but has not written its pid yet leaves the last one there) or
// missing: a copy started then ends at start, saying nothing, and never
// writes the data file; once the lock is let go, the next copy runs.
TEST(SingleCopy, ACopyWithoutTheLockEndsAtStartWhateverTheLockSays) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (e2e::Program::path().empty()) GTEST_SKIP() << "the program was not built";
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());
    const ino_t written = writeKeptGroup(home);
    const std::string lock = home.dataHome + "/" + kBundleIdentifier + "/instance.lock";
    const int held = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);

    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a dead pid", std::to_string(deadPid()) + "\n"},
        {"no pid", ""},
        {"this test's own pid", std::to_string(::getpid()) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::ftruncate(held, 0), 0);
        ASSERT_EQ(::pwrite(held, c.text.data(), c.text.size(), 0), ssize_t(c.text.size()));
        e2e::Program later(home.environment());
        ASSERT_GT(later.pid(), 0);
        EXPECT_FALSE(later.waitUntilRunning(60)) << "it runs without the lock";
        ASSERT_TRUE(later.exited()) << "it did not end";
        EXPECT_EQ(later.exited(), std::optional<int>(0));
        EXPECT_EQ(later.output(), "") << "it said nothing";
        EXPECT_EQ(inodeOf(dataFileOf(home)), written) << "the data file is untouched";
    }

    ::close(held);
    e2e::Program next(home.environment());
    EXPECT_TRUE(next.waitUntilRunning()) << "the next copy did not start:\n" << next.output();
}

// What stands where the program keeps its files, and what its start then
// says; the start fails (status 1) and nothing is written there.
TEST(SingleCopy, ALockOrFolderThatCannotBeUsedSafelyFailsTheStartWithALine) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (e2e::Program::path().empty()) GTEST_SKIP() << "the program was not built";
    const struct {
        const char* name;
        // Lays it out in the home; false when it cannot be laid out here.
        bool (*layOut)(const e2e::ProgramHome& home, std::string* target);
        const char* said;
        const char* why;
    } cases[] = {
        {"a named pipe as the lock",
         [](const e2e::ProgramHome& home, std::string*) {
             const std::string folder = home.dataHome + "/" + kBundleIdentifier;
             return fs::createDirectory(folder) && ::mkfifo((folder + "/instance.lock").c_str(), 0600) == 0;
         },
         "Quillary: cannot start: the lock ", "is not a regular file (a named pipe)"},
        {"another user's link as the data folder",
         [](const e2e::ProgramHome& home, std::string* target) {
             *target = home.root + "/elsewhere";
             return ::mkdir(target->c_str(), 0777) == 0 && ::chmod(target->c_str(), 0777) == 0 &&
                    ::symlink(target->c_str(), (home.dataHome + "/" + kBundleIdentifier).c_str()) == 0 &&
                    ::lchown((home.dataHome + "/" + kBundleIdentifier).c_str(), 65534, 65534) == 0;
         },
         "Quillary: cannot start: the data folder ", "is a symbolic link that belongs to another user"},
        {"another user's link as the settings folder",
         [](const e2e::ProgramHome& home, std::string* target) {
             *target = home.root + "/elsewhere";
             const std::string folder = home.configHome + "/" + kBundleIdentifier;
             return ::rename(folder.c_str(), target->c_str()) == 0 && ::chmod(target->c_str(), 0777) == 0 &&
                    ::symlink(target->c_str(), folder.c_str()) == 0 && ::lchown(folder.c_str(), 65534, 65534) == 0;
         },
         "Quillary: cannot start: the settings folder ", "is a symbolic link that belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ProgramHome home;
        ASSERT_TRUE(home.made());
        std::string target;
        if (!c.layOut(home, &target)) {
            // Giving a link to another user takes the rights of root.
            ASSERT_NE(::geteuid(), 0u) << "cannot lay out " << c.name << ": " << std::strerror(errno);
            e2e::leaveOut(c.name, "a link of another user can only be made as root");
            continue;
        }
        const std::vector<std::string> before = target.empty() ? std::vector<std::string>{} : fs::listDirectory(target);
        e2e::Program program(home.environment(), {}, true);
        EXPECT_FALSE(program.waitUntilRunning(60)) << program.output();
        ASSERT_TRUE(program.exited());
        EXPECT_EQ(program.exited(), std::optional<int>(1));
        EXPECT_NE(program.output().find(c.said), std::string::npos) << program.output();
        EXPECT_NE(program.output().find(c.why), std::string::npos) << program.output();
        EXPECT_FALSE(fs::fileExists(dataFileOf(home))) << "no data file is written";
        if (!target.empty()) {
            struct stat st {};
            ASSERT_EQ(::stat(target.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0777u) << "the link's target is left as it was";
            EXPECT_EQ(fs::listDirectory(target), before) << "nothing is written there";
        }
    }
}

// SIGTERM and SIGHUP quit through the event loop; the X server going away
// (logout, a crash) ends the toolkit, status 1. Each saves the groups at
// the end, through the atomic save: a new data file with the same groups.
TEST(SingleCopy, EveryWayOutSavesTheGroups) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (e2e::Program::path().empty()) GTEST_SKIP() << "the program was not built";
    const struct {
        const char* name;
        bool ownDisplay;
        int signal;  // to the program; 0: its X server is killed
        int status;
    } cases[] = {
        {"SIGTERM", false, SIGTERM, 0},
        {"SIGHUP", false, SIGHUP, 0},
        {"the X server goes away", true, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::ProgramHome home;
        ASSERT_TRUE(home.made());
        const ino_t written = writeKeptGroup(home);
        // Opened to everyone before the start; the start narrows them to the owner.
        const std::string dataFolder = home.dataHome + "/" + kBundleIdentifier;
        const std::string configFolder = home.configHome + "/" + kBundleIdentifier;
        const std::pair<std::string, unsigned> modes[] = {{dataFolder, 0700},
                                                          {dataFileOf(home), 0600},
                                                          {configFolder, 0700},
                                                          {configFolder + "/defaults.plist", 0600}};
        for (const auto& [path, mode] : modes) ASSERT_EQ(::chmod(path.c_str(), mode == 0700 ? 0777 : 0666), 0) << path;
        std::vector<std::string> launcher;
        if (c.ownDisplay) launcher = {e2e::Program::privateDisplay()};
        e2e::Program program(home.environment(), launcher, true);
        ASSERT_TRUE(program.waitUntilRunning()) << program.output();
        EXPECT_EQ(inodeOf(dataFileOf(home)), written) << "saved before the end";
        for (const auto& [path, mode] : modes) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
            EXPECT_EQ(st.st_mode & 0777, mode) << path << " while the program runs";
        }
        if (c.signal) {
            program.signal(c.signal);
        } else {
            // The launcher's X server, killed as a crash would end it.
            std::vector<pid_t> servers = childrenNamed(program.pid(), "Xvfb");
            ASSERT_EQ(servers.size(), 1u);
            ASSERT_EQ(::kill(servers[0], SIGKILL), 0);
        }
        ASSERT_TRUE(e2e::eventually([&] { return program.exited().has_value(); }, 30)) << program.output();
        EXPECT_EQ(program.exited(), std::optional<int>(c.status)) << program.output();
        EXPECT_NE(inodeOf(dataFileOf(home)), written) << "not saved at the end:\n" << program.output();
        EXPECT_EQ(storedGroupNames(dataFileOf(home)), std::vector<std::string>{"Kept"});
        for (const std::string& name : fs::listDirectory(fs::deletingLastPathComponent(dataFileOf(home))))
            EXPECT_EQ(name.find(".tmp-"), std::string::npos) << "a temporary file is left: " << name;
    }
}

}  // namespace
