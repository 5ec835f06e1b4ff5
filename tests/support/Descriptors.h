#pragma once
// Script descriptors built in one call: texts, 32-bit integers and lists of
// items in order.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/script/Script.h"

namespace qytest {

inline platform::AppleEventDescriptor text(const std::string& s) {
    return platform::AppleEventDescriptor::descriptorWithString(s);
}

inline platform::AppleEventDescriptor integer(int32_t i) {
    return platform::AppleEventDescriptor::descriptorWithInt32(i);
}

// Each item appended after the last.
inline platform::AppleEventDescriptor listOf(const std::vector<platform::AppleEventDescriptor>& items) {
    platform::AppleEventDescriptor list = platform::AppleEventDescriptor::listDescriptor();
    for (const auto& item : items) list.insertDescriptor(item, list.numberOfItems() + 1);
    return list;
}

}  // namespace qytest
