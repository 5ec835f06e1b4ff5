// Text properties as clients write them: the bytes read as each text type
// (the first byte chooses the pair of _NET_WM_NAME and WM_NAME types), and
// the title chosen from them. Whatever the bytes, the text is UTF-8 without
// NUL, and decoding clean UTF-8 as UTF8_STRING gives it back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/foundation/Text.h"
#include "platform/x11/X11Text.h"

using namespace platform::x11;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const TextType types[] = {TextType::Utf8, TextType::Latin1, TextType::CompoundText, TextType::Other};
    for (TextType type : types) {
        auto text = decodeText(type, bytes);
        if (type == TextType::Other ? text.has_value() : !text || !platform::isCleanText(*text)) std::abort();
    }
    if (platform::isCleanText(bytes) && decodeText(TextType::Utf8, bytes) != std::string(bytes)) std::abort();
    // Half the bytes as _NET_WM_NAME, the rest as WM_NAME.
    const std::size_t half = bytes.size() / 2;
    const TextProperty net{types[data[0] & 3], std::string(bytes.substr(0, half))};
    const TextProperty name{types[(data[0] >> 2) & 3], std::string(bytes.substr(half))};
    const std::string title = windowName((data[0] & 0x10) ? std::optional<TextProperty>(net) : std::nullopt,
                                         (data[0] & 0x20) ? std::optional<TextProperty>(name) : std::nullopt);
    if (!platform::isCleanText(title)) std::abort();
    return 0;
}
