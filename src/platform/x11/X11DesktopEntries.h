#pragma once
// Desktop entries through GIO: looking them up by id, file, program and
// running process, launching them with the launched pid, opening URLs and
// files, and the document types they declare.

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

namespace entries {

std::optional<DesktopEntry> byId(const std::string& id);
std::optional<DesktopEntry> byPath(const std::string& desktopFile);
// An entry whose Exec or TryExec program is that file.
std::optional<DesktopEntry> byProgram(const std::string& file);
// The entry of a running process: GIO_LAUNCHED_DESKTOP_FILE in its
// environment, then _GTK_APPLICATION_ID, WM_CLASS against StartupWMClass,
// then an entry whose id is the WM_CLASS.
std::optional<DesktopEntry> forProcess(pid_t pid, const std::string& gtkApplicationId, const std::string& wmInstance,
                                       const std::string& wmClass);

// Launches the entry with the given file arguments (paths or URIs); the
// launched pid in *pid (0 when GIO reports none).
bool launch(const std::string& desktopFile, const std::vector<std::string>& arguments, pid_t* pid,
            std::string* error);
// Runs a program directly (no entry matches it).
bool spawn(const std::string& program, const std::vector<std::string>& arguments, pid_t* pid, std::string* error);
bool openURL(const std::string& url);
bool openFile(const std::string& path, const std::optional<std::string>& entryId);

// The file extensions registered for the MIME types ("txt" for text/plain).
std::vector<std::string> extensionsForTypes(const std::vector<std::string>& mimeTypes);

// The user's file manager, browsers and terminal as entry ids.
WellKnownApplications wellKnown();

// A path or file:// URL as a path; "" when it is another URL.
std::string pathFromPathOrURL(const std::string& pathOrURL);
// A percent-encoded file:// URL of an absolute path.
std::string fileURL(const std::string& path);

}  // namespace entries
}  // namespace platform::x11
