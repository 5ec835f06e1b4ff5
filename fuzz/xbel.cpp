// The desktop's recent-files list: the bytes read as recently-used.xbel,
// then searched for a file of an application. Whatever the bytes, the
// reader gives entries (possibly none) and every entry has a path.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/x11/X11Documents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace platform::x11::documents;
    auto recent = readRecentFiles(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& entry : recent)
        if (entry.path.empty()) std::abort();
    if (!recent.empty())
        (void)newestRecentFile(recent, fileName(recent.front().path), {{"Mousepad"}, {"mousepad", "atril"}});
    return 0;
}
