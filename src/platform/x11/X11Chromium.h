#pragma once
// Chromium and Google Chrome: the session file they keep while they run,
// read into windows and tabs, and paired with their X windows.
//
// The live session is the newest "<user data>/<profile>/Sessions/Session_*"
// file: "SNSS", an int32 version, then records of a uint16 size (the
// command byte and its payload), the command byte and the payload. The
// reader knows the records that say which windows and tabs exist, where a
// window is, which tab and which navigation entry is chosen, and what each
// navigation entry shows; it skips every other record. Later records win;
// closed tabs and windows drop out. A record cut short at the end (a write
// in progress) ends the reading; whatever else does not fit is refused.
//
// Windows pair with X windows in creation order (session window ids and X
// window ids both rise with it) where their sizes agree: the bounds are the
// X window's geometry exactly (the browser draws its own frame) once
// written, but a window that was only moved is not written until something
// else changes. Maximised windows all read the same bounds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/x11/X11Connection.h"

namespace platform::x11::chromium {

struct SessionTab {
    int32_t id = 0;
    int32_t index = 0;  // place in its window
    std::string url;    // of the chosen navigation entry
    std::string title;
};

struct SessionWindow {
    int32_t id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t showState = 0;    // 1 normal, 2 minimised, 3 maximised, 5 full screen
    int32_t selectedTab = 0;  // 0-based place of the chosen tab
    int32_t type = 0;         // 0 a normal browser window
    bool hasBounds = false;   // the browser has written where the window is
    std::vector<SessionTab> tabs;  // in their order
};

struct Session {
    std::vector<SessionWindow> windows;  // by rising id (creation order)
    int32_t activeWindow = 0;
};

// Bounds on what one file may hold.
inline constexpr std::size_t kMaxSessionBytes = 64u << 20;
inline constexpr std::size_t kMaxWindows = 4096;
inline constexpr std::size_t kMaxTabs = 65536;
inline constexpr std::size_t kMaxEntriesPerTab = 4096;

// Nothing when the bytes are no session file of a known version.
std::optional<Session> readSession(std::string_view bytes);

// The session window of each X window, in the X windows' order; nothing
// when one of them has none (the file is stale or of another profile). A
// window whose bounds the browser has not written yet takes, in creation
// order, an X window that no written window fits.
std::optional<std::vector<const SessionWindow*>> pairWindows(const Session& session,
                                                             const std::vector<WindowSnapshot>& windows);

}  // namespace platform::x11::chromium
