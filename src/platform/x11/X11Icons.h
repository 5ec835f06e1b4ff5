#pragma once
// Icons of desktop entries and files: an entry's Icon is a file or a name
// looked up in the hicolor theme and the pixmaps folder; a document's icon
// is its default application's, else its content type's generic icon.
// Decoded images are kept for the life of the process.

#include <optional>
#include <string>

#include "platform/foundation/Image.h"
#include "platform/x11/X11DesktopEntries.h"

namespace platform::x11::icons {

// An image file decoded (PNG, XPM and what else the image library reads); null when unreadable.
ImageRef fromFile(const std::string& path);
// The file of an icon name: an absolute path as it is, else the theme's
// image (128 or 64 pixels preferred, then the size nearest those), else
// the pixmaps folder's "<name>.png", "<name>.xpm" or "<name>_<W>x<H>.<ext>"
// (the largest). "" when none exists.
std::string lookup(const std::string& iconName);
// The entry's Icon decoded; null when it names none or nothing readable.
ImageRef forEntry(const DesktopEntry& entry);
// The desktop's generic icon of an application ("application-x-executable"),
// for one that has no icon of its own; null when the themes lack it.
ImageRef genericApplication();
// A document's icon: its default application's entry icon, else the
// generic icon of its content type; null when neither is found.
ImageRef forDocument(const std::string& path);

}  // namespace platform::x11::icons
