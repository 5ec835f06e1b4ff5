#pragma once
// Where the program runs from: an installed prefix or a build folder.
//
// An installation is `<prefix>/bin/quillary` beside
// `<prefix>/share/applications/app.quillary.Quillary.desktop`, an entry
// whose TryExec names that very program (the install target writes it so).
// A program anywhere else (a build folder, a prefix moved away from its
// entry) is not installed; its login item can only name the program itself.

#include <optional>
#include <string>

namespace platform::installation {

struct Installation {
    std::string program;       // the installed program, canonical
    std::string desktopEntry;  // its desktop entry
};

// The installation that the program at `executable` belongs to, if any.
std::optional<Installation> of(const std::string& executable);
// The running program's (from /proc/self/exe).
std::optional<Installation> current();
// The running program's own file, canonical ("" when it cannot be read).
std::string currentExecutable();

// The value of `key` in the [Desktop Entry] group of desktop-entry text, with
// the format's escapes (\s \n \t \r \\) resolved; nothing when absent.
std::optional<std::string> desktopEntryValue(const std::string& text, const std::string& key);

}  // namespace platform::installation
