#pragma once
// Firefox: the session it keeps while it runs, read into windows and tabs,
// and paired with its X windows.
//
// The live session is "<profile>/sessionstore-backups/recovery.jsonlz4":
// "mozLz40\0", the uint32 size of the text, and one LZ4 block holding JSON.
// Per window: `tabs` (each with `entries`, every entry a `url` and a
// `title`, and `index`, the chosen entry counted from 1), `selected` (the
// chosen tab, from 1), the frame `screenX`, `screenY`, `width`, `height`
// (the outer rectangle, X client geometry plus the frame extents),
// `sizemode` and `zIndex`. Anything else in the file is passed over; a
// value of the wrong kind makes its window or tab count as absent; a file
// that is not of this form is refused.
//
// The file is written some seconds after a change, and a switch of tabs or
// a move of a window alone is not written at all: windows pair by size and
// state, then by position, title and stacking; the chosen tab comes from
// the window's title (the tab's title, " — ", the browser's name) where one
// matches.
//
// A new window is handed back once its title names its first page (bounded):
// a tab opened in it before then is lost.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/X11Connection.h"

namespace platform::x11::firefox {

struct SessionTab {
    std::string url;
    std::string title;
};

struct SessionWindow {
    int64_t x = 0, y = 0, width = 0, height = 0;
    std::string sizeMode;  // "normal", "maximized", "minimized", "fullscreen"
    int64_t zIndex = 0;
    int64_t selected = 1;  // 1-based, within tabs
    std::vector<SessionTab> tabs;
};

inline constexpr std::size_t kMaxCompressedBytes = 64u << 20;
inline constexpr std::size_t kMaxTextBytes = 128u << 20;

// The text of a "mozLz40" file; nothing when the bytes are not one or do
// not decompress to exactly the size they state.
std::optional<std::string> decompress(std::string_view bytes);
// The windows of a session text; nothing when it is no session.
std::optional<std::vector<SessionWindow>> readSessionText(std::string_view json);
// Both steps.
std::optional<std::vector<SessionWindow>> readSession(std::string_view bytes);

// The session window of each X window (given front to back), in their
// order; nothing when one of them has none.
std::optional<std::vector<const SessionWindow*>> pairWindows(const std::vector<SessionWindow>& session,
                                                             const std::vector<WindowSnapshot>& windows);
// A private window, which the session never holds: its title ends with
// the browser's name and "Private Browsing" after the last " — ".
bool isPrivateWindow(const std::string& windowTitle);
// The chosen tab (1-based) of a window: the tab the X title names, else
// the session's choice.
int64_t chosenTab(const SessionWindow& window, const std::string& windowTitle);

// Where a Firefox process keeps its profile, found as Firefox itself finds
// it. The profiles live below a root: $XDG_CONFIG_HOME/mozilla/firefox
// (default ~/.config/mozilla/firefox) and the older ~/.mozilla/firefox,
// which Firefox keeps using where it exists. A root's profiles.ini names
// the profiles ([ProfileN] Name, Path, IsRelative, Default) and the
// default of each installation ([Install<hash>] Default), as installs.ini
// does too. In order:
//   1. the command line's --profile (or -profile) folder, made absolute
//      against the process's working folder;
//   2. the command line's -P (or --P, -p) profile, by its name;
//   3. the profile whose lock names the process ("lock" is a link to
//      "<host>:+<pid>"), among the profiles of either root and the folders
//      directly below a root;
//   4. the default of an installation, then the profile marked Default=1,
//      of the root in use.
// Nothing when none of them is a folder. The files are read as hostile
// input: bounded in size, a value that does not read is passed over.
struct ProfileSearch {
    std::vector<std::string> arguments;  // the process's command line
    pid_t pid = 0;
    std::string workingFolder;  // the process's
    std::string home;           // $HOME
    std::string configHome;     // $XDG_CONFIG_HOME, else home + "/.config"
};
std::optional<std::string> profileFolder(const ProfileSearch& search);

}  // namespace platform::x11::firefox
