// Paths, folders, atomic replace and file URLs.

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/FileSystem.h"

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
