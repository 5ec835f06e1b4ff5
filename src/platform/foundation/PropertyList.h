#pragma once
// Property lists (binary written, binary and XML read) through libplist, and
// keyed archives in the platform's form:
//   { "$archiver": "NSKeyedArchiver", "$version": 100000,
//     "$objects": ["$null", ...], "$top": { "root": UID } }
// with dictionaries as { "NS.keys": [UID...], "NS.objects": [UID...],
// "$class": UID } and arrays as { "NS.objects": [UID...], "$class": UID },
// each class object { "$classname": ..., "$classes": [...] }.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace platform {

struct PlistError {
    std::string message;
};

namespace plist {
// Binary property list of a value (null, element and AXValue kinds cannot be
// written and give an error).
std::optional<std::vector<uint8_t>> writeBinary(const Value& v, PlistError* error = nullptr);
std::optional<std::string> writeXML(const Value& v, PlistError* error = nullptr);
// Reads binary or XML. Never crashes on hostile input.
std::optional<Value> read(const std::vector<uint8_t>& bytes, PlistError* error = nullptr);
}  // namespace plist

namespace keyed_archive {
// Bounds the unarchiver applies.
constexpr int maxNesting = 64;
constexpr std::size_t maxObjects = 10'000'000;

// Archives a tree of null, Booleans, integers, reals, strings, data, dates,
// arrays and dictionaries, with the root under "$top" "root". A string or
// key that is not UTF-8 without NUL is written cleaned (platform/foundation
// Text.h), never refused: one such value does not stop the whole tree.
std::optional<std::vector<uint8_t>> archive(const Value& root, PlistError* error = nullptr);
// Unarchives; refuses (with an error, never a crash) truncated or non-plist
// data, UIDs out of range, cycles, wrong types, nesting beyond maxNesting and
// absurd counts. An object referred to from several places is accepted.
std::optional<Value> unarchive(const std::vector<uint8_t>& bytes, PlistError* error = nullptr);
}  // namespace keyed_archive

}  // namespace platform
