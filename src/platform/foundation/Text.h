#pragma once
// Text from outside the program (window properties, other programs' session
// and recent-files lists, /proc) becomes text the program keeps by one rule:
// UTF-8 without NUL, which is what the data file's reader accepts. Every NUL
// and every byte that begins no well-formed UTF-8 sequence (a stray
// continuation byte, an overlong form, a surrogate, a sequence cut short)
// becomes U+FFFD; everything else stays as it is, so clean text passes
// through unchanged and cleaning twice changes nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text by the rule above.
std::string cleanText(std::string_view text);
// Whether the text already keeps the rule (cleanText would not change it).
bool isCleanText(std::string_view text);

// The code point of the well-formed UTF-8 sequence at i, moving i past it;
// nothing (and i moved one byte on) for a byte that begins none.
std::optional<uint32_t> nextCodePoint(std::string_view text, std::size_t& i);
// Appends the UTF-8 form of a code point.
void appendUTF8(std::string& out, uint32_t codePoint);

}  // namespace platform
