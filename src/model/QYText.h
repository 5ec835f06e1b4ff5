#pragma once
// Small text helpers of the records and the script bridge.

#include <optional>
#include <string>

namespace qytext {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values beyond U+10FFFF).
bool isValidUTF8(const std::string& text);
// The text with its percent escapes decoded; nothing when an escape is
// malformed or the decoded bytes are not UTF-8.
std::optional<std::string> removingPercentEncoding(const std::string& text);
// The text without any occurrence of `what`.
std::string removingOccurrences(const std::string& text, const std::string& what);
// ASCII letters in lower case.
std::string lowercase(const std::string& text);
bool hasPrefix(const std::string& text, const std::string& prefix);

}  // namespace qytext
