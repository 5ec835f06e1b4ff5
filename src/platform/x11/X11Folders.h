#pragma once
// Folders on the X11 desktop. The file manager is the desktop's handler of
// inode/directory; a folder opens through the session bus's
// org.freedesktop.FileManager1 ShowFolders where some program provides it
// (Thunar, Nautilus, Dolphin, ...), else with the handler's desktop entry.

#include <optional>
#include <string>

namespace platform::x11::folders {

// The desktop-entry id of the inode/directory handler; "" when none.
std::string fileManagerId();
// Shows the folder through FileManager1.ShowFolders. False when no program
// provides the interface or the call fails (bounded). A provider that is
// still to be started by the bus is given this display first, so that its
// window comes up here.
bool showFolder(const std::string& path);

}  // namespace platform::x11::folders
