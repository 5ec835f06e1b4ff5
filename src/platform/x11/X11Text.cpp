#include "platform/x11/X11Text.h"

#include <glib.h>

#include <cstring>

#include "platform/foundation/Text.h"

namespace platform::x11 {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// What one half (GL or GR) of the code table holds after a designation:
// ASCII, the right half of one of the ISO 8859 sets (96 characters), or a
// set that is not read.
enum class Set { Ascii, Iso8859, Unknown };

struct Half {
    Set set;
    int width;              // bytes per character: 2 for the 94^2 sets
    const char* charset = nullptr;  // Iso8859: its name for the converter
};

// The ISO 8859 part of the 96-character set with that final byte.
const char* iso8859(char final) {
    switch (final) {
        case 'A': return "ISO-8859-1";
        case 'B': return "ISO-8859-2";
        case 'C': return "ISO-8859-3";
        case 'D': return "ISO-8859-4";
        case 'L': return "ISO-8859-5";
        case 'G': return "ISO-8859-6";
        case 'F': return "ISO-8859-7";
        case 'H': return "ISO-8859-8";
        case 'M': return "ISO-8859-9";
        case 'V': return "ISO-8859-10";
        case 'Y': return "ISO-8859-13";
        case '_': return "ISO-8859-14";
        case 'b': return "ISO-8859-15";
        case 'f': return "ISO-8859-16";
        default: return nullptr;
    }
}

// One byte of the right half of an ISO 8859 set; U+FFFD where the set has
// no character there.
void appendIso8859(std::string& out, const char* charset, unsigned char c) {
    if (std::strcmp(charset, "ISO-8859-1") == 0) {
        appendUTF8(out, c);
        return;
    }
    const char in = static_cast<char>(c);
    gsize written = 0;
    gchar* utf8 = g_convert(&in, 1, "UTF-8", charset, nullptr, &written, nullptr);
    if (utf8 && written > 0) {
        out.append(utf8, written);
    } else {
        out += kReplacement;
    }
    g_free(utf8);
}

bool isIntermediate(unsigned char c) { return c >= 0x20 && c <= 0x2F; }
bool isFinal(unsigned char c) { return c >= 0x30 && c <= 0x7E; }

}  // namespace

TextType textTypeOf(xcb_atom_t type, xcb_atom_t utf8String, xcb_atom_t compoundText) {
    if (type == XCB_ATOM_NONE) return TextType::Other;
    if (type == utf8String) return TextType::Utf8;
    if (type == XCB_ATOM_STRING) return TextType::Latin1;
    if (type == compoundText) return TextType::CompoundText;
    return TextType::Other;
}

std::string compoundTextToUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    Half gl{Set::Ascii, 1}, gr{Set::Iso8859, 1, "ISO-8859-1"};
    std::size_t i = 0;
    auto put = [&](const Half& half, unsigned char c) {
        if (half.set == Set::Ascii) {
            out += static_cast<char>(c & 0x7F);
        } else if (half.set == Set::Iso8859) {
            appendIso8859(out, half.charset, static_cast<unsigned char>(0x80u | c));
        } else {
            out += kReplacement;
        }
    };
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {  // ESC, intermediates, final
            std::size_t j = i + 1;
            while (j < s.size() && isIntermediate(static_cast<unsigned char>(s[j]))) ++j;
            if (j >= s.size() || !isFinal(static_cast<unsigned char>(s[j]))) break;  // cut short: nothing more to read
            const std::string_view inter = s.substr(i + 1, j - i - 1);
            const char final = s[j];
            i = j + 1;
            if (inter == "%" && final == 'G') {  // a UTF-8 segment up to ESC % @
                const std::size_t end = s.find("\x1b%@", i);
                out.append(s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
                i = end == std::string_view::npos ? s.size() : end + 3;
            } else if (inter == "%/" && final >= '0' && final <= '4') {
                // An extended segment: two length bytes, the encoding's name
                // up to STX, then its text. Only UTF-8 is read.
                if (i + 2 > s.size()) break;
                const std::size_t length = (static_cast<unsigned char>(s[i]) & 0x7F) * 128u +
                                           (static_cast<unsigned char>(s[i + 1]) & 0x7F);
                const std::string_view segment = s.substr(i + 2, length);
                i = std::min(s.size(), i + 2 + length);
                const std::size_t stx = segment.find('\x02');
                std::string name(segment.substr(0, stx));
                for (char& ch : name) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
                if (stx != std::string_view::npos && (name == "utf-8" || name == "utf8")) {
                    out.append(segment.substr(stx + 1));
                } else {
                    out += kReplacement;
                }
            } else if (inter == "(") {
                gl = {final == 'B' || final == 'J' ? Set::Ascii : Set::Unknown, 1};
            } else if (inter == ")") {
                gr = {final == 'B' ? Set::Ascii : Set::Unknown, 1};
            } else if (inter == "-") {
                const char* charset = iso8859(final);
                gr = {charset ? Set::Iso8859 : Set::Unknown, 1, charset};
            } else if (inter == "$(" || inter == "$") {
                gl = {Set::Unknown, 2};
            } else if (inter == "$)") {
                gr = {Set::Unknown, 2};
            }
            // Any other escape sequence says nothing that changes the text.
            continue;
        }
        if (c == 0x9B) {  // CSI: parameters, intermediates, final (direction)
            std::size_t j = i + 1;
            while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F) ++j;
            i = j < s.size() ? j + 1 : s.size();
            continue;
        }
        if (c < 0x20 || c == 0x7F) {  // controls: the cleaner replaces NUL
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        if (c >= 0x80 && c < 0xA0) {  // other C1 controls carry no text
            ++i;
            continue;
        }
        const Half& half = c < 0x80 ? gl : gr;
        if (c == 0x20 && half.set != Set::Ascii) {  // the space of every set
            out += ' ';
            ++i;
            continue;
        }
        if (half.width == 2) {
            out += kReplacement;
            i += 2;
            continue;
        }
        put(half, c);
        ++i;
    }
    return out;
}

std::optional<std::string> decodeText(TextType type, std::string_view bytes) {
    switch (type) {
        case TextType::Utf8: return cleanText(bytes);
        case TextType::Latin1: {
            std::string out;
            out.reserve(bytes.size());
            for (unsigned char c : bytes) appendUTF8(out, c);
            return cleanText(out);
        }
        case TextType::CompoundText: return cleanText(compoundTextToUtf8(bytes));
        case TextType::Other: break;
    }
    return std::nullopt;
}

std::string windowName(const std::optional<TextProperty>& netWmName, const std::optional<TextProperty>& wmName) {
    if (netWmName)
        if (auto text = decodeText(netWmName->type, netWmName->bytes); text && !text->empty()) return *text;
    if (wmName)
        if (auto text = decodeText(wmName->type, wmName->bytes)) return *text;
    return std::string();
}

}  // namespace platform::x11
