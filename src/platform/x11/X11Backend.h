#pragma once
// The X11 desktop behind the platform layer. main() builds it when an X11
// display is set and installs it before anything else runs.

#include <optional>
#include <string>

#include "platform/Platform.h"

namespace platform::x11 {

// Opens the display, starts the event monitor and makes every area's
// backend; nothing (with the reason in *error) when no display can be opened.
std::optional<Backend> makeBackend(std::string* error);

}  // namespace platform::x11
