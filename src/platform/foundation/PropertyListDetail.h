#pragma once
// What the two halves of the property-list code share: the libplist codec
// and the checks of its input (PropertyList.cpp), and the keyed archives
// with their own binary writer and in-place reader (KeyedArchive.cpp). Not
// for use outside them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <plist/plist.h>

#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Value.h"

namespace platform::plist_detail {

// Owns a plist node tree.
struct PlistHolder {
    plist_t node = nullptr;
    PlistHolder() = default;
    explicit PlistHolder(plist_t n) : node(n) {}
    ~PlistHolder() {
        if (node) plist_free(node);
    }
    PlistHolder(const PlistHolder&) = delete;
    PlistHolder& operator=(const PlistHolder&) = delete;
    plist_t release() {
        plist_t n = node;
        node = nullptr;
        return n;
    }
};

inline bool fail(PlistError* error, std::string message) {
    if (error) error->message = std::move(message);
    return false;
}

// A binary property list whose every offset, length and reference has been
// checked; `plain` when it holds only the kinds the archiver writes, so that
// it can be read in place.
struct CheckedBinary {
    bool plain = false;
    std::vector<uint64_t> offsets;  // of each object, by number
    int refSize = 0;
    uint64_t topObject = 0;
};
// Nothing (and why in `error`) for bytes that are no sound binary property list.
std::optional<CheckedBinary> checkBinary(const uint8_t* d, std::size_t n, PlistError* error);

// Parses bytes with libplist once they pass the checks (binary ones that
// checkBinary has passed already need not be checked again).
plist_t parse(const std::vector<uint8_t>& bytes, PlistError* error, bool binaryChecked = false);
std::string stringOf(plist_t node);
std::optional<Value> fromPlist(plist_t node, int depth, PlistError* error);

}  // namespace platform::plist_detail
