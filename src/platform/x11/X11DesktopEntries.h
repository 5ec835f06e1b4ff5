#pragma once
// Desktop entries through GIO: looking them up by id, file, program and
// running process, launching them with the launched pid, opening URLs and
// files, and the document types they declare.

#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/workspace/Workspace.h"

namespace platform::x11 {

struct DesktopEntry {
    std::string id;       // desktop-entry id without ".desktop"
    std::string path;     // the .desktop file
    std::string name;     // its Name
    std::string program;  // absolute path of the program its Exec line runs ("" when not found)
    std::string exec;     // its Exec line
    std::string icon;     // its Icon (a theme name or a file)
    std::vector<std::string> mimeTypes;
    std::string startupWMClass;
};

// What the look-ups and the opening of documents read of an entry.
struct EntryFacts {
    DesktopEntry entry;
    std::string execTarget, tryExecTarget;  // real paths of its programs ("" when not found)
    std::vector<std::string> options;       // Exec's arguments beyond its field codes
    bool shown = true;                      // menus show it (NoDisplay, Hidden, OnlyShowIn, NotShowIn)
    bool settings = false;                  // Categories names Settings or a settings dialog
    bool terminal = false;                  // Categories names TerminalEmulator
    bool takesFiles = false;                // Exec takes files or URLs (%f %F %u %U)
};

namespace entries {

// Finds a program as Exec or TryExec names it (an absolute path, or a name
// in PATH): its path, and that path with every link followed; "" when none.
struct FoundProgram {
    std::string path, target;
};
using ProgramFinder = std::function<FoundProgram(const std::string& program)>;

// The facts of an entry read from its text (the installed entries are read
// through the same code); nothing when it is no application entry.
std::optional<EntryFacts> factsFromText(const std::string& id, const std::string& text, const ProgramFinder& find);

// Of several entries, the application's own. When more than one entry runs
// a program (an editor and its settings dialog, a file manager and its bulk
// renamer), the one that matches the window (StartupWMClass, then the id,
// against WM_CLASS without regard to case) is it; else the one whose Exec
// names the program as asked, takes no arguments beyond field codes and is
// shown in menus. A settings entry is never chosen while another exists.
// `program` is the file asked for ("" when a process is matched), `target`
// the real path of the program that runs.
const EntryFacts* entryRunning(const std::vector<EntryFacts>& all, const std::string& program,
                               const std::string& target, const std::string& wmInstance,
                               const std::string& wmClass);
// The entry of a window's process, by its WM_CLASS among all entries, else
// by the program the process runs (`target`, a real path).
const EntryFacts* entryForWindow(const std::vector<EntryFacts>& all, const std::string& target,
                                 const std::string& wmInstance, const std::string& wmClass);

std::optional<DesktopEntry> byId(const std::string& id);
std::optional<DesktopEntry> byPath(const std::string& desktopFile);
// The application's own entry among those whose Exec or TryExec program is
// that file (entryRunning).
std::optional<DesktopEntry> byProgram(const std::string& file);
// The installed entry of an id with its facts.
std::optional<EntryFacts> factsById(const std::string& id);
// The entry of a running process: GIO_LAUNCHED_DESKTOP_FILE in its
// environment, then _GTK_APPLICATION_ID, then its window's WM_CLASS and the
// program it runs (entryForWindow).
std::optional<DesktopEntry> forProcess(pid_t pid, const std::string& gtkApplicationId, const std::string& wmInstance,
                                       const std::string& wmClass);

// Why a document may not be handed to an entry, "" when it may: the entry
// must take files or URLs (%f %F %u %U) and be no terminal emulator (for
// which a file is a command); a path must be a regular file, or a folder,
// of a type the entry declares. A URL that is not a file's needs only the
// first two.
std::string refusalToOpen(const EntryFacts& facts, const std::string& pathOrURL);
// The same for the installed entry of an id ("" when it may).
std::string refusalToOpen(const std::string& entryId, const std::string& pathOrURL);

// The Exec line that opens a document in a window of its own rather than
// as a tab of a window already open: the entry's "new-window" action where
// it takes files, else the program's own option for that (mousepad's
// --opening-mode=window) put after the program; "" when there is neither.
std::string newWindowExec(const std::string& exec, const std::string& newWindowActionExec);

// Launches the entry with the given file arguments (paths or URIs); the
// launched pid in *pid (0 when GIO reports none).
bool launch(const std::string& desktopFile, const std::vector<std::string>& arguments, pid_t* pid,
            std::string* error);
// Runs a program directly (no entry matches it).
bool spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid, std::string* error);
// Opens the URL (or a path) with its default handler, which must take it
// (refusalToOpen).
bool openURL(const std::string& url);
// Opens the file with the entry of the id (the default handler without
// one), in a window of its own where the application offers one
// (newWindowExec); refused as refusalToOpen says.
bool openFile(const std::string& path, const std::optional<std::string>& entryId);

// The file extensions registered for the MIME types ("txt" for text/plain).
std::vector<std::string> extensionsForTypes(const std::vector<std::string>& mimeTypes);

// The user's file manager, browsers and terminal as entry ids.
WellKnownApplications wellKnown();

// A path or file:// URL as a path; "" when it is another URL.
std::string pathFromPathOrURL(const std::string& pathOrURL);
// A percent-encoded file:// URL of an absolute path.
std::string fileURL(const std::string& path);

// The program a process runs, as the kernel names it (a program replaced
// while it runs still named as itself); "" when it cannot be read.
std::string processExecutable(pid_t pid);

}  // namespace entries
}  // namespace platform::x11
