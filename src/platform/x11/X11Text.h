#pragma once
// Text properties as clients write them (ICCCM 2.7.1, EWMH): a property's
// bytes mean what its type says. UTF8_STRING is UTF-8; STRING is Latin-1;
// COMPOUND_TEXT is ISO 2022 text: ASCII and Latin-1 by default, the ISO
// 8859 sets after their designations, UTF-8 inside "ESC % G" ... "ESC % @"
// and in extended segments that name it, direction and other control
// sequences passed over, and every character of any other character set
// (the multi-byte ones among them) read as U+FFFD. Whatever the type, the result
// is cleaned (platform/foundation Text.h): a client controls these bytes.
//
// A window's title is _NET_WM_NAME where that holds text, else WM_NAME.

#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

enum class TextType { Utf8, Latin1, CompoundText, Other };

// The type of a property of one of the three text types (by its type atom
// and the interned UTF8_STRING and COMPOUND_TEXT atoms); Other otherwise.
TextType textTypeOf(xcb_atom_t type, xcb_atom_t utf8String, xcb_atom_t compoundText);

// The text of a property of that type; nothing for a type that is no text.
std::optional<std::string> decodeText(TextType type, std::string_view bytes);

// COMPOUND_TEXT as UTF-8 (not yet cleaned).
std::string compoundTextToUtf8(std::string_view bytes);

// A property as read: its type and its bytes; nothing when it is absent.
struct TextProperty {
    TextType type = TextType::Other;
    std::string bytes;
};
// The title by EWMH: _NET_WM_NAME when it is present, of a text type and
// not empty; else WM_NAME (any of the three types); else "".
std::string windowName(const std::optional<TextProperty>& netWmName, const std::optional<TextProperty>& wmName);

}  // namespace platform::x11
