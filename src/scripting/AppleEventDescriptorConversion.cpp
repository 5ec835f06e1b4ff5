#include "scripting/AppleEventDescriptorConversion.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

using platform::AppleEventDescriptor;
using platform::DescType;
using platform::Value;

namespace {

// Mac OS Roman, bytes 0x80 to 0xFF (the lower half is ASCII).
constexpr char32_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The registry key of a type code: its four bytes as they lie in memory,
// each read as a Mac OS Roman character. Every code gives a key, and
// different codes give different keys.
std::string registryKey(DescType type) {
    unsigned char bytes[4];
    std::memcpy(bytes, &type, 4);
    std::string key;
    for (unsigned char b : bytes) appendUTF8(key, b < 0x80 ? char32_t(b) : kMacRomanHigh[b - 0x80]);
    return key;
}

struct Registry {
    // Re-entrant: a list conversion converts its items through objectValue
    // while the outer conversion still holds the lock.
    std::recursive_mutex lock;
    std::optional<std::map<std::string, std::string>> entries;  // key -> operation name
};

Registry& registry() {
    static Registry r;
    return r;
}

// The descriptor operations a registration can name.
std::optional<Value> performConversion(const std::string& name, const AppleEventDescriptor& d) {
    if (name == "arrayValue") {
        auto array = arrayValue(d);
        if (!array) return std::nullopt;
        return Value(std::move(*array));
    }
    if (name == "stringValue") {
        auto text = d.stringValue();
        if (!text) return std::nullopt;
        return Value(std::move(*text));
    }
    return std::nullopt;
}

// Registered before main() runs.
const bool kConversionsLoaded = (loadDescriptorConversions(), true);

}  // namespace

void registerSelector(const char* selector, const DescType* types, int32_t count) {
    if (!selector || !types || count < 1) return;
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> guard(r.lock);
    if (!r.entries) r.entries.emplace();
    for (int32_t i = 0; i < count; ++i) (*r.entries)[registryKey(types[i])] = selector;
}

std::optional<Value> objectValue(const AppleEventDescriptor& descriptor) {
    loadDescriptorConversions();  // normally done before main(); cheap once done
    Registry& r = registry();
    {
        std::lock_guard<std::recursive_mutex> guard(r.lock);
        if (r.entries) {
            auto it = r.entries->find(registryKey(descriptor.descriptorType()));
            if (it != r.entries->end()) {
                auto converted = performConversion(it->second, descriptor);
                if (converted) return converted;
            }
        }
    }
    auto text = descriptor.stringValue();
    if (!text) return std::nullopt;
    return Value(std::move(*text));
}

std::optional<Value::Array> arrayValue(const AppleEventDescriptor& descriptor) {
    std::optional<AppleEventDescriptor> list = descriptor;
    int64_t count = descriptor.numberOfItems();
    if (count == 0) {
        list = descriptor.coerceToDescriptorType(platform::typeAEList);
        count = list ? list->numberOfItems() : 0;
    }
    Value::Array result;
    for (int64_t i = 1; i <= count; ++i) {
        auto item = list->descriptorAtIndex(i);
        std::optional<Value> converted = item ? objectValue(*item) : std::nullopt;
        if (!converted) {
            std::fprintf(stderr, "Unknown type of descriptor %s\n",
                         item ? item->description().c_str() : "(null)");
            return std::nullopt;
        }
        result.push_back(std::move(*converted));
    }
    return result;
}

std::optional<AppleEventDescriptor> appleEventDescriptor(const Value::Array& array) {
    AppleEventDescriptor list = AppleEventDescriptor::listDescriptor();
    for (std::size_t i = 0; i < array.size(); ++i) {
        auto element = appleEventDescriptor(array[i]);
        if (!element) {
            std::fprintf(stderr, "Unable to create Apple Event Descriptor for %s\n",
                         Value(array).description().c_str());
            return std::nullopt;
        }
        list.insertDescriptor(*element, int64_t(i) + 1);
    }
    return list;
}

std::optional<AppleEventDescriptor> appleEventDescriptor(const Value& object) {
    if (const Value::Array* array = object.array()) return appleEventDescriptor(*array);
    return AppleEventDescriptor::descriptorWithString(object.description());
}

void loadDescriptorConversions() {
    static std::once_flag once;
    std::call_once(once, [] {
        const DescType listType = platform::typeAEList;
        registerSelector("arrayValue", &listType, 1);
    });
}
