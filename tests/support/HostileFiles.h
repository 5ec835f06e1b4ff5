#pragma once
// Small hostile files that the readers must refuse without a crash.

#include <cstdint>
#include <cstring>
#include <vector>

namespace qytest {

// A binary property list {"b<NUL>": true}: the key as UTF-16 (the form that
// made libplist assert) or as ASCII.
inline std::vector<uint8_t> plistWithNulKey(bool utf16) {
    std::vector<uint8_t> bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    const uint8_t dict = uint8_t(bytes.size());
    bytes.insert(bytes.end(), {0xD1, 0x01, 0x02});
    const uint8_t key = uint8_t(bytes.size());
    if (utf16) {
        bytes.insert(bytes.end(), {0x62, 0x00, 0x62, 0x00, 0x00});
    } else {
        bytes.insert(bytes.end(), {0x52, 'b', 0x00});
    }
    const uint8_t value = uint8_t(bytes.size());
    bytes.push_back(0x09);
    const uint8_t table = uint8_t(bytes.size());
    bytes.insert(bytes.end(), {dict, key, value});
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, table});
    return bytes;
}

// A binary property list {"d": date}, the date given as its seconds since the
// reference date (NaN and far-off dates are what a reader must refuse).
inline std::vector<uint8_t> plistWithDate(double seconds) {
    std::vector<uint8_t> bytes = {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xD1, 0x01, 0x02, 0x51, 'd', 0x33};
    uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(uint8_t(bits >> shift));
    const uint8_t table = uint8_t(bytes.size());
    bytes.insert(bytes.end(), {8, 11, 13});
    bytes.insert(bytes.end(), {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0,
                               0, 0, 0, 0, 0, 0, 0, table});
    return bytes;
}

}  // namespace qytest
