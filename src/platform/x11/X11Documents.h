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
// A path from /proc or the list that is not UTF-8 is passed over: the data
// file could not keep it as it is, and a cleaned one names another file.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/X11Connection.h"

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

// The rule for a window of a running process, the application's names
// taken from the workspace and its desktop entry.
std::optional<std::string> documentOfWindow(pid_t pid, const std::string& title);
// What a window's title reads as: the name of the file it shows; for the
// file manager's windows, the folder named before the application's name;
// else the title itself.
std::string windowTitle(pid_t pid, const std::string& title);

// The standard window, front to back, of the application of a desktop-entry
// id that shows the file or folder at the path (by the rule; for the file
// manager also a window whose title names the folder, in full or by its own
// name); 0 when there is none.
xcb_window_t windowShowing(Connection* c, const std::string& entryId, const std::string& path);
// Opens a file or folder with the application of a desktop-entry id (the
// path's default handler without one). Where that application already
// shows it, the window is un-minimised and activated instead and nothing
// is launched. A folder for the file manager opens through FileManager1
// where some program provides it. False when nothing could be opened.
bool openDocument(Connection* c, const std::string& path, const std::optional<std::string>& entryId);
// The first part of that: brings forward the window that shows it, or shows
// the folder through FileManager1. False when neither happened (the caller
// then launches). `confirm`: wait (bounded) until the window manager has
// done it; without, only ask (for a process without the event monitor).
bool showOpened(Connection* c, const std::string& path, const std::optional<std::string>& entryId, bool confirm);

// The last component of a path.
std::string fileName(const std::string& path);

}  // namespace platform::x11::documents
