#pragma once
// The permission bits of the files that hold the user's private data.

#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

namespace qytest {

// The permission bits of a path (0 when it cannot be read).
inline unsigned permissions(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0u;
}

// Saves twice under the most permissive umask: the file and its folder are
// the owner's alone after the first save, and again after the second, though
// they were opened to others in between.
template <class Save>
void expectOwnerOnlyAcrossSaves(const std::string& file, const std::string& folder, Save save) {
    const mode_t before = ::umask(0);
    save();
    const unsigned first[] = {permissions(file), permissions(folder)};
    ::chmod(file.c_str(), 0644);
    ::chmod(folder.c_str(), 0755);
    save();
    ::umask(before);
    EXPECT_EQ(first[0], 0600u) << file;
    EXPECT_EQ(first[1], 0700u) << folder;
    EXPECT_EQ(permissions(file), 0600u) << file;
    EXPECT_EQ(permissions(folder), 0700u) << folder;
}

}  // namespace qytest
