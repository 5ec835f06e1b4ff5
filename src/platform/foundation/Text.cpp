/*
 * Decodes and encodes UTF-8 one code point at a time and applies the text rule with the decoder.
 * isCleanText and cleanText walk the text through nextCodePoint, which moves the index on at every
 * call, bad byte or not, so their loops end. No state is kept between calls.
 */
#include "platform/foundation/Text.h"

namespace platform {

namespace {
const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
}

// The caller must pass i < s.size(), since the lead byte is read unchecked.
std::optional<uint32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // The high bits give the length: 0xE2 >> 4 is 0xE, so 3 bytes. A continuation byte (0x80 to
    // 0xBF) or 0xF8 and above gives 0.
    const int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return std::nullopt;
    }
    uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 0x2) {
            // Skips just the lead byte, so the byte that broke the sequence is read afresh: E2 41
            // gives one failure, then 'A'.
            ++i;
            return std::nullopt;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Indexed by length, the smallest code point that needs it. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong.
    static const uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += len;
    return cp;
}

void appendUTF8(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out += kReplacement;
    } else if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool isCleanText(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<uint32_t> cp = nextCodePoint(text, i);
        if (!cp || *cp == 0) return false;
    }
    return true;
}

std::string cleanText(std::string_view text) {
    if (isCleanText(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::optional<uint32_t> cp = nextCodePoint(text, i);
        if (!cp || *cp == 0) {
            // One mark for each refused byte, three bytes long, so the result can outgrow the
            // reserve.
            out += kReplacement;
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

}  // namespace platform
