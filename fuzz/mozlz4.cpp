// Firefox's session file: the bytes read both as a compressed file and as
// the JSON text inside one, then paired with X windows and their titles.
// Whatever the bytes, the reader answers or refuses; every window it gives
// has tabs and a chosen tab among them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/x11/X11Firefox.h"

namespace {

void check(const std::vector<platform::x11::firefox::SessionWindow>& session) {
    using namespace platform::x11;
    std::vector<WindowSnapshot> windows;
    xcb_window_t id = 1;
    for (const auto& w : session) {
        if (w.tabs.empty() || w.selected < 1 || w.selected > int64_t(w.tabs.size())) std::abort();
        const int64_t chosen = firefox::chosenTab(w, w.tabs.back().title + " \u2014 Mozilla Firefox");
        if (chosen < 1 || chosen > int64_t(w.tabs.size())) std::abort();
        WindowSnapshot s;
        s.id = id++;
        s.valid = true;
        s.clientX = int(w.x), s.clientY = int(w.y), s.clientWidth = int(w.width), s.clientHeight = int(w.height);
        s.title = w.tabs.front().title;
        windows.push_back(s);
        if (windows.size() >= 64) break;
    }
    auto pairs = firefox::pairWindows(session, windows);
    if (pairs && pairs->size() != windows.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::x11;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto session = firefox::readSession(bytes)) check(*session);
    if (auto session = firefox::readSessionText(bytes)) check(*session);
    return 0;
}
