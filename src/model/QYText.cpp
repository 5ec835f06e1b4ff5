/*
 * Checks, decodes and trims byte strings without regard to locale. The functions keep no state;
 * removingPercentEncoding relies on isValidUTF8 to reject escapes that decode to broken text.
 */
#include "model/QYText.h"

#include <cstdint>

#include "platform/foundation/FileSystem.h"

namespace qytext {

bool isValidUTF8(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<uint8_t>(s[i]);
        std::size_t extra;
        uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte, so a sequence cut off by the end of
        // the text fails here before any read past it.
        if (i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto b = static_cast<uint8_t>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Indexed by the number of continuation bytes: C0 80 decodes to 0, below the 0x80 a
        // two-byte form must reach, and is refused as overlong.
        static const uint32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::optional<std::string> removingPercentEncoding(const std::string& text) {
    auto decoded = platform::fs::percentDecode(text);
    if (!decoded || !isValidUTF8(*decoded)) return std::nullopt;
    return decoded;
}

std::string removingOccurrences(const std::string& text, const std::string& what) {
    // An empty search text would be found at pos forever without advancing.
    if (what.empty()) return text;
    std::string out;
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(what, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        pos = hit + what.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string lowercase(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        // Bytes outside A to Z stay as they are, so multi-byte characters survive.
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

bool hasPrefix(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace qytext
