// Chromium's session file: the bytes read as a session, then paired with a
// few X windows (one of each size and state the session names, and one of
// its own). Whatever the bytes, the reader answers or refuses; a session it
// gives has tabs in every window.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/x11/X11Chromium.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::x11;
    auto session = chromium::readSession(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!session) return 0;
    std::vector<WindowSnapshot> windows;
    xcb_window_t id = 1;
    for (const auto& w : session->windows) {
        if (w.tabs.empty()) std::abort();
        WindowSnapshot s;
        s.id = id++;
        s.valid = true;
        s.clientX = w.x, s.clientY = w.y, s.clientWidth = w.width, s.clientHeight = w.height;
        s.maximizedHorz = s.maximizedVert = w.showState == 3;
        windows.push_back(s);
        if (windows.size() >= 64) break;
    }
    WindowSnapshot stranger;
    stranger.id = id;
    stranger.clientWidth = -7;
    auto pairs = chromium::pairWindows(*session, windows);
    if (pairs && pairs->size() != windows.size()) std::abort();
    windows.push_back(stranger);
    (void)chromium::pairWindows(*session, windows);
    return 0;
}
