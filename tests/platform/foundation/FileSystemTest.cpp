// Paths, folders, atomic replace and file URLs.

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/FileSystem.h"
#include "support/CaseName.h"

namespace fs = platform::fs;

namespace {
// A fresh folder under the test's private home.
std::string freshFolder(const std::string& name) {
    std::string f = fs::joinPath(fs::homeDirectory(), "fs-" + name);
    EXPECT_TRUE(fs::createDirectory(f));
    return f;
}

// Sets an environment variable for one scope.
struct EnvScope {
    std::string name, old;
    bool had;
    EnvScope(const char* n, const char* value) : name(n), had(std::getenv(n) != nullptr) {
        if (had) old = std::getenv(n);
        value ? setenv(n, value, 1) : unsetenv(n);
    }
    ~EnvScope() { had ? setenv(name.c_str(), old.c_str(), 1) : unsetenv(name.c_str()); }
};
}  // namespace

TEST(FileSystem, XDGFolders) {
    const std::string home = fs::homeDirectory();
    {
        EnvScope data("XDG_DATA_HOME", "/srv/data"), config("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ(fs::applicationSupportDirectory(), "/srv/data");
        EXPECT_EQ(fs::configDirectory(), "/srv/config");
    }
    // Unset or relative values fall back to the folders under $HOME.
    EnvScope data("XDG_DATA_HOME", nullptr), config("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(fs::applicationSupportDirectory(), home + "/.local/share");
    EXPECT_EQ(fs::configDirectory(), home + "/.config");
}

TEST(FileSystem, PathPieces) {
    EXPECT_EQ(fs::joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(fs::joinPath("/", "b"), "/b");
    EXPECT_EQ(fs::lastPathComponent("/a/b.txt/"), "b.txt");
    EXPECT_EQ(fs::deletingLastPathComponent("/a/b.txt"), "/a");
    EXPECT_EQ(fs::deletingLastPathComponent("/a"), "/");
    EXPECT_EQ(fs::pathExtension("/a/archive.tar.gz"), "gz");
    EXPECT_EQ(fs::pathExtension("/a/.hidden"), "");
}

TEST(FileSystem, CreatesFoldersWithParents) {
    const std::string base = freshFolder("mkdir");
    const std::string deep = fs::joinPath(base, "one/two/three");
    std::string error;
    ASSERT_TRUE(fs::createDirectory(deep, &error)) << error;
    bool dir = false;
    EXPECT_TRUE(fs::fileExists(deep, &dir));
    EXPECT_TRUE(dir);
    EXPECT_TRUE(fs::createDirectory(deep));  // already there
    // A file in the way is an error.
    ASSERT_TRUE(fs::writeFileAtomically(fs::joinPath(base, "file"), {1}));
    EXPECT_FALSE(fs::createDirectory(fs::joinPath(base, "file/sub"), &error));
    EXPECT_FALSE(error.empty());
}

TEST(FileSystem, AtomicReplaceLeavesOnlyTheNewFile) {
    const std::string folder = freshFolder("atomic");
    const std::string path = fs::joinPath(folder, "data.plist");
    ASSERT_TRUE(fs::writeFileAtomically(path, {1, 2, 3}));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const std::vector<uint8_t> bigger(100000, 7);
    std::string error;
    ASSERT_TRUE(fs::writeFileAtomically(path, bigger, &error)) << error;
    EXPECT_EQ(fs::readFile(path), bigger);
    EXPECT_EQ(fs::listDirectory(folder), std::vector<std::string>{"data.plist"});  // no temporary left
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the replaced file's permissions kept

    // A folder that does not exist: an error, and nothing written.
    EXPECT_FALSE(fs::writeFileAtomically(fs::joinPath(folder, "missing/data.plist"), {1}, &error));
    EXPECT_FALSE(fs::fileExists(fs::joinPath(folder, "missing")));
    EXPECT_FALSE(fs::readFile(fs::joinPath(folder, "absent")));
}

TEST(FileSystem, FileURLs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/xterm", "file:///usr/bin/xterm"},
        {"/home/u/My Docs/a%b#c?.txt", "file:///home/u/My%20Docs/a%25b%23c%3F.txt"},
        {"/tmp/Grüße", "file:///tmp/Gr%C3%BC%C3%9Fe"},
    };
    for (const auto& [path, url] : cases) {
        EXPECT_EQ(fs::fileURL(path), url);
        EXPECT_EQ(fs::pathFromFileURL(url), path);
    }
    EXPECT_EQ(fs::pathFromFileURL("file://localhost/etc/hosts"), "/etc/hosts");
    for (const char* bad : {"http://x/y", "file://otherhost/etc", "file:///a%2", "file:///a%00b", "/etc/hosts"})
        EXPECT_FALSE(fs::pathFromFileURL(bad)) << bad;
}

namespace {

// The permission bits of a path itself, or (following links) of what it names.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}
unsigned modeThrough(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

void writeText(const std::string& path, const std::string& text) {
    ASSERT_TRUE(fs::writeFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end())));
}

struct PrivateFolderCase {
    const char* name;
    // Lays out what is at `folder` (under `base`); answers the user to prepare it for.
    uid_t (*layOut)(const std::string& base, const std::string& folder);
    const char* refusal;  // what the failure says; nullptr: prepared
    bool refused;         // a refusal (the folder is someone else's), not a failure
};

class PrivateFolderTest : public ::testing::TestWithParam<PrivateFolderCase> {};

TEST_P(PrivateFolderTest, IsPreparedOnlyWhenItIsTheUsersOwn) {
    const PrivateFolderCase& c = GetParam();
    const std::string base = freshFolder(std::string("private-") + c.name);
    const std::string folder = fs::joinPath(base, "app.quillary.Quillary");
    const mode_t umask = ::umask(0);
    const uid_t user = c.layOut(base, folder);
    const unsigned before = modeThrough(folder);
    std::string error;
    bool refused = !c.refused;
    const bool prepared = fs::preparePrivateFolder(folder, &error, user, &refused);
    ::umask(umask);
    EXPECT_EQ(refused, c.refused);
    if (!c.refusal) {
        ASSERT_TRUE(prepared) << error;
        EXPECT_EQ(modeThrough(folder), 0700u);
        for (const std::string& name : fs::listDirectory(folder)) {
            const std::string path = fs::joinPath(folder, name);
            struct stat st {};
            ASSERT_EQ(::lstat(path.c_str(), &st), 0);
            if (S_ISREG(st.st_mode)) {
                EXPECT_EQ(st.st_mode & 077, 0u) << name;
            }
        }
        return;
    }
    EXPECT_FALSE(prepared);
    EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    // Nothing was changed on the way.
    EXPECT_EQ(modeThrough(folder), before);
}

uid_t self() { return ::geteuid(); }
uid_t someoneElse() { return ::geteuid() + 1000; }

INSTANTIATE_TEST_SUITE_P(
    Folders, PrivateFolderTest,
    ::testing::Values(
        PrivateFolderCase{"Missing", [](const std::string&, const std::string&) { return self(); }, nullptr, false},
        PrivateFolderCase{"OpenToEveryone",
                          [](const std::string&, const std::string& folder) {
                              EXPECT_EQ(::mkdir(folder.c_str(), 0777), 0);
                              writeText(folder + "/data.plist", "groups");
                              EXPECT_EQ(::chmod((folder + "/data.plist").c_str(), 0666), 0);
                              writeText(folder + "/instance.lock", "1\n");
                              EXPECT_EQ(::chmod((folder + "/instance.lock").c_str(), 0644), 0);
                              return self();
                          },
                          nullptr, false},
        PrivateFolderCase{"AnotherUsersLinkInItsPlace",
                          [](const std::string& base, const std::string& folder) {
                              EXPECT_EQ(::mkdir((base + "/target").c_str(), 0777), 0);
                              EXPECT_EQ(::symlink((base + "/target").c_str(), folder.c_str()), 0);
                              return someoneElse();
                          },
                          "is a symbolic link that belongs to another user", true},
        PrivateFolderCase{"TheUsersOwnLink",
                          [](const std::string& base, const std::string& folder) {
                              EXPECT_EQ(::mkdir((base + "/target").c_str(), 0755), 0);
                              EXPECT_EQ(::symlink((base + "/target").c_str(), folder.c_str()), 0);
                              return self();
                          },
                          nullptr, false},
        PrivateFolderCase{"AnotherUsersFolder",
                          [](const std::string& base, const std::string& folder) {
                              EXPECT_EQ(::mkdir(folder.c_str(), 0777), 0);
                              return someoneElse();
                          },
                          "belongs to another user", true},
        PrivateFolderCase{"AFileInItsPlace",
                          [](const std::string&, const std::string& folder) {
                              writeText(folder, "not a folder");
                              return self();
                          },
                          "not a folder", false}),
    qytest::CaseName());

TEST(FileSystem, AFileOnlyThroughALinkOrOfAnotherKindIsLeftAsItIs) {
    const std::string base = freshFolder("private-neighbours");
    const std::string folder = fs::joinPath(base, "app.quillary.Quillary");
    ASSERT_TRUE(fs::createDirectory(folder));
    writeText(base + "/elsewhere", "not ours to narrow");
    ASSERT_EQ(::chmod((base + "/elsewhere").c_str(), 0644), 0);
    ASSERT_EQ(::symlink((base + "/elsewhere").c_str(), (folder + "/data.plist").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/instance.lock").c_str(), 0666 & ~0022), 0);
    const unsigned fifo = modeOf(folder + "/instance.lock");
    std::string error;
    ASSERT_TRUE(fs::preparePrivateFolder(folder, &error, ::geteuid())) << error;
    EXPECT_EQ(modeOf(base + "/elsewhere"), 0644u) << "never through a link";
    EXPECT_EQ(modeOf(folder + "/instance.lock"), fifo);
}

TEST(FileSystem, ReadsAFileUpToItsBoundOnly) {
    const std::string base = freshFolder("bounded");
    struct Case {
        std::size_t size, bound;
        bool read;
    } cases[] = {{0, 0, true}, {10, 10, true}, {11, 10, false}, {70000, 65536, false}, {70000, 70000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, bound " + std::to_string(c.bound));
        const std::string path = base + "/file";
        writeText(path, std::string(c.size, 'x'));
        std::string error;
        auto bytes = fs::readFile(path, &error, c.bound);
        EXPECT_EQ(bytes.has_value(), c.read);
        if (bytes) {
            EXPECT_EQ(bytes->size(), c.size);
        } else {
            EXPECT_NE(error.find("is larger than the " + fs::sizeText(c.bound)), std::string::npos) << error;
        }
    }
    EXPECT_EQ(fs::sizeText(64u << 20), "64 MiB");
    EXPECT_EQ(fs::sizeText(65536), "64 KiB");
    EXPECT_EQ(fs::sizeText(10), "10 bytes");
}

}  // namespace
