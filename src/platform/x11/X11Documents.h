#pragma once
// The file a window shows. Linux programs do not say it, but their titles,
// their open files and the desktop's list of recent files do. The rule:
//   1. the title, without a leading "*" (unsaved changes) and without the
//      application's name after its last " - ", " — " or " – ", when that
//      is the absolute path of an existing file or folder;
//   2. else the file name that heads the title (before that separator or
//      before " (" / " [") among the files the process holds open
//      (/proc/PID/fd), then among its command-line arguments;
//   3. else the newest entry of the desktop's recent files
//      ($XDG_DATA_HOME/recently-used.xbel) that the application recorded
//      for a file of that name and that still exists.
// The document's name is then the file's own name, which is what the
// window's title reads as to the rest of the program.
//
// Titles, file names and the recent-files list are outside input: they
// are compared, never run or expanded, and the list is read with a bound.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::x11::documents {

// One entry of the recent-files list.
struct RecentFile {
    std::string path;   // the file's path (only file: entries are kept)
    int64_t stamp = 0;  // the entry's newest date, seconds since the epoch
    std::vector<std::string> applicationNames;
    std::vector<std::string> applicationPrograms;  // the first word of each Exec, its file name
};

inline constexpr std::size_t kMaxRecentBytes = 16u << 20;
inline constexpr std::size_t kMaxRecentEntries = 100000;

// The entries of a recently-used.xbel document; none when it is not one.
std::vector<RecentFile> readRecentFiles(std::string_view bytes);
// $XDG_DATA_HOME/recently-used.xbel (default ~/.local/share).
std::string recentFilesPath();

// What a title offers to the rule: candidate paths (step 1) and names
// (step 2), best first.
struct TitleParts {
    std::vector<std::string> paths;
    std::vector<std::string> names;
};
TitleParts titleParts(const std::string& title);

// Who the application is, for step 3: its names (the desktop entry's Name,
// its program, its id) compared without regard to case.
struct ApplicationNames {
    std::vector<std::string> names;
    std::vector<std::string> programs;  // file names of its programs
};

// The file a window of the process shows, by the rule; nothing when none
// is found.
std::optional<std::string> windowDocument(const std::string& title, pid_t pid, const ApplicationNames& application);
// Step 3 alone, on a read list.
std::optional<std::string> newestRecentFile(const std::vector<RecentFile>& recent, const std::string& name,
                                            const ApplicationNames& application);

// The last component of a path.
std::string fileName(const std::string& path);

}  // namespace platform::x11::documents
