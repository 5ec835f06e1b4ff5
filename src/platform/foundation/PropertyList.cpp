// Property lists through libplist, with the checks that every input passes
// before libplist sees it (keyed archives: KeyedArchive.cpp).

#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <limits>
#include <unordered_map>
#include <vector>

#include <plist/plist.h>

#include "platform/foundation/PropertyListDetail.h"
#include "platform/foundation/Text.h"

namespace platform {

using namespace plist_detail;

namespace {

// ---------------------------------------------------------------------------
// Small helpers around libplist.

// Seconds since the reference date as libplist's seconds and microseconds;
// false for a date that libplist cannot hold (so neither read nor written).
bool dateParts(double t, int32_t& sec, int32_t& usec) {
    if (!std::isfinite(t)) return false;
    double whole = std::floor(t);
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return false;
    sec = static_cast<int32_t>(whole);
    usec = static_cast<int32_t>(std::lround((t - whole) * 1e6));
    if (usec >= 1000000) {
        if (sec == std::numeric_limits<int32_t>::max()) return false;
        ++sec;
        usec -= 1000000;
    }
    return true;
}

// Deepest container nesting a plain property list may have, and how many
// nodes libplist may build from one file (it copies an object each time it is
// referred to, so a file that shares objects can expand far beyond its size).
constexpr int kMaxPlistDepth = 512;
constexpr uint64_t kMinExpandedNodes = 1u << 16;
constexpr uint64_t kExpansionPerByte = 4;

// ---------------------------------------------------------------------------
// Binary property lists are checked in full before libplist sees them: every
// offset, length and reference lies inside the file, containers nest no
// deeper than the bound, no container contains itself, and the tree that
// libplist will build stays in proportion to the file.

class BinaryChecker {
public:
    BinaryChecker(const uint8_t* data, std::size_t size) : d_(data), n_(size) {}

    bool check(PlistError* error) {
        if (n_ < 8 + 32) return fail(error, "the binary property list is truncated");
        const uint8_t* t = d_ + n_ - 32;
        offsetSize_ = t[6];
        refSize_ = t[7];
        numObjects_ = be(t + 8, 8);
        topObject_ = be(t + 16, 8);
        tableOffset_ = be(t + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            return fail(error, "the binary property list has a damaged trailer");
        if (numObjects_ == 0 || topObject_ >= numObjects_)
            return fail(error, "the binary property list has no top object");
        const uint64_t tableEnd = n_ - 32;
        if (tableOffset_ < 8 || tableOffset_ > tableEnd ||
            numObjects_ > (tableEnd - tableOffset_) / offsetSize_)
            return fail(error, "the binary property list is truncated (offset table)");
        offsets_.resize(numObjects_);
        for (uint64_t i = 0; i < numObjects_; ++i) {
            uint64_t off = be(d_ + tableOffset_ + i * offsetSize_, offsetSize_);
            if (off < 8 || off >= tableOffset_) return fail(error, "an object offset lies outside the property list");
            offsets_[i] = off;
        }
        plain_ = (offsetSize_ & (offsetSize_ - 1)) == 0 && (refSize_ & (refSize_ - 1)) == 0;
        return walk(error);
    }

    // After a successful check: whether every object reached from the top
    // is of the kinds the direct reader below takes (Booleans, integers of
    // 1 to 8 bytes, 8-byte reals, data, ASCII strings, UIDs of
    // 1, 2, 4 or 8 bytes, arrays and dictionaries) and every offset and
    // reference is 1, 2, 4 or 8 bytes wide. Anything else is read by
    // libplist.
    bool plain() const { return plain_; }
    uint64_t topObject() const { return topObject_; }
    int refSize() const { return refSize_; }
    const std::vector<uint64_t>& offsets() const { return offsets_; }

private:
    struct Object {
        uint8_t type = 0;        // high nibble of the marker
        uint64_t count = 0;      // entries of a container, bytes or characters of data and strings
        uint64_t refsAt = 0;     // where a container's references (or the bytes of data and strings) begin
    };

    bool plainObject(uint64_t i, const Object& o) const {
        const uint8_t low = d_[offsets_[i]] & 0x0F;
        switch (o.type) {
            case 0x0: return low == 0x8 || low == 0x9;
            case 0x1: return low <= 3;
            case 0x2: return low == 3;
            case 0x4:
            case 0x5: return true;  // ASCII strings are checked to be ASCII
            case 0x8: return low == 0 || low == 1 || low == 3 || low == 7;
            case 0xA:
            case 0xD: return true;
            default: return false;
        }
    }

    static uint64_t be(const uint8_t* p, int size) {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }

    // Reads the object at index i and checks that it lies inside the data.
    bool object(uint64_t i, Object& o, PlistError* error) {
        uint64_t off = offsets_[i];
        const uint64_t end = tableOffset_;
        uint8_t marker = d_[off];
        o.type = marker >> 4;
        uint64_t low = marker & 0x0F;
        uint64_t pos = off + 1;
        auto need = [&](uint64_t bytes) { return bytes <= end - pos; };
        auto countField = [&]() -> bool {
            if (low != 0x0F) {
                o.count = low;
                return true;
            }
            if (!need(1)) return false;
            uint8_t m = d_[pos];
            if ((m >> 4) != 0x1 || (m & 0x0F) > 3) return false;
            uint64_t bytes = 1u << (m & 0x0F);
            ++pos;
            if (!need(bytes)) return false;
            o.count = be(d_ + pos, static_cast<int>(bytes));
            pos += bytes;
            return true;
        };
        switch (o.type) {
            case 0x0:
                if (low == 0x0 || low == 0x8 || low == 0x9) return true;
                return fail(error, "the binary property list holds an unknown object");
            case 0x1: {
                if (low > 4 || !need(uint64_t{1} << low)) return fail(error, "a number runs past the data");
                return true;
            }
            case 0x2:
                if ((low != 2 && low != 3) || !need(uint64_t{1} << low)) return fail(error, "a real runs past the data");
                return true;
            case 0x3: {
                if (low != 3 || !need(8)) return fail(error, "a date runs past the data");
                const uint64_t bits = be(d_ + pos, 8);
                double t = 0;
                std::memcpy(&t, &bits, sizeof t);
                int32_t sec = 0, usec = 0;
                if (!dateParts(t, sec, usec)) return fail(error, "a date lies outside what a property list can hold");
                return true;
            }
            case 0x4:
            case 0x5:
                if (!countField() || !need(o.count)) return fail(error, "a data or string object runs past the data");
                o.refsAt = pos;
                if (o.type == 0x5) return asciiText(pos, o.count, error);
                return true;
            case 0x6:
                if (!countField() || o.count > (end - pos) / 2) return fail(error, "a string runs past the data");
                return utf16Text(pos, o.count, error);
            case 0x8:
                if (low > 7 || !need(low + 1)) return fail(error, "a UID runs past the data");
                return true;
            case 0xA:
            case 0xD: {
                if (!countField()) return fail(error, "a container's count runs past the data");
                uint64_t refs = o.count;
                if (o.type == 0xD) {
                    if (refs > std::numeric_limits<uint64_t>::max() / 2) return fail(error, "absurd container count");
                    refs *= 2;
                }
                if (refs > (end - pos) / refSize_) return fail(error, "a container's count exceeds the data (absurd count)");
                o.refsAt = pos;
                return true;
            }
            default: return fail(error, "the binary property list holds an unsupported object type");
        }
    }

    // Strings are text the program can hold and write back: libplist keeps
    // no NUL inside a string or key (it stops there, or asserts on a key),
    // an ASCII string holds ASCII only, and UTF-16 pairs its surrogates.
    bool asciiText(uint64_t pos, uint64_t count, PlistError* error) const {
        for (uint64_t k = 0; k < count; ++k) {
            const uint8_t c = d_[pos + k];
            if (c == 0) return fail(error, "a string holds a NUL character");
            if (c >= 0x80) return fail(error, "an ASCII string holds a byte beyond ASCII");
        }
        return true;
    }
    bool utf16Text(uint64_t pos, uint64_t count, PlistError* error) const {
        for (uint64_t k = 0; k < count; ++k) {
            const uint16_t unit = uint16_t(d_[pos + 2 * k] << 8 | d_[pos + 2 * k + 1]);
            if (unit == 0) return fail(error, "a string holds a NUL character");
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(error, "a string holds a lone UTF-16 surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const uint16_t next = k + 1 < count ? uint16_t(d_[pos + 2 * k + 2] << 8 | d_[pos + 2 * k + 3]) : 0;
                if (next < 0xDC00 || next > 0xDFFF) return fail(error, "a string holds a lone UTF-16 surrogate");
                ++k;
            }
        }
        return true;
    }

    uint64_t ref(const Object& o, uint64_t k) const { return be(d_ + o.refsAt + k * refSize_, refSize_); }

    // Depth-first walk from the top object without recursion: every
    // reference in range, dictionary keys are strings, no cycle, bounded
    // depth and bounded expansion.
    bool walk(PlistError* error) {
        enum : uint8_t { Unseen, Open, Done };
        std::vector<uint8_t> state(numObjects_, Unseen);
        std::vector<uint64_t> expanded(numObjects_, 0);  // nodes libplist builds for it
        const uint64_t limit = std::max<uint64_t>(kMinExpandedNodes, kExpansionPerByte * n_);
        struct Frame {
            uint64_t index;
            Object o;
            uint64_t next = 0;
            uint64_t total = 1;
        };
        std::vector<Frame> stack;
        auto open = [&](uint64_t index) -> bool {
            Frame f{index, {}, 0, 1};
            if (!object(index, f.o, error)) return false;
            if (plain_ && !plainObject(index, f.o)) plain_ = false;
            if (f.o.type != 0xA && f.o.type != 0xD) {
                state[index] = Done;
                expanded[index] = 1;
                return true;
            }
            if (static_cast<int>(stack.size()) >= kMaxPlistDepth)
                return fail(error, "the property list nests deeper than " + std::to_string(kMaxPlistDepth) + " levels");
            state[index] = Open;
            stack.push_back(f);
            return true;
        };
        if (!open(topObject_)) return false;
        while (!stack.empty()) {
            Frame& f = stack.back();
            const uint64_t refs = f.o.type == 0xD ? f.o.count * 2 : f.o.count;
            if (f.next == refs) {
                state[f.index] = Done;
                expanded[f.index] = f.total;
                uint64_t total = f.total;
                stack.pop_back();
                if (!stack.empty()) {
                    stack.back().total += total;
                    if (stack.back().total > limit) return fail(error, "the property list expands to an absurd size");
                }
                continue;
            }
            uint64_t k = f.next++;
            uint64_t child = ref(f.o, k);
            if (child >= numObjects_) return fail(error, "an object reference lies out of range");
            if (f.o.type == 0xD && k < f.o.count) {
                uint8_t t = d_[offsets_[child]] >> 4;
                if (t != 0x5 && t != 0x6) return fail(error, "a dictionary key is not a string");
            }
            if (state[child] == Open) return fail(error, "a container of the property list contains itself");
            if (state[child] == Done) {
                f.total += expanded[child];
                if (f.total > limit) return fail(error, "the property list expands to an absurd size");
                continue;
            }
            if (!open(child)) return false;
            if (state[child] == Done) {  // a scalar: open() pushed nothing
                if (++stack.back().total > limit) return fail(error, "the property list expands to an absurd size");
            }
        }
        return true;
    }

    const uint8_t* d_;
    std::size_t n_;
    int offsetSize_ = 0;
    int refSize_ = 0;
    uint64_t numObjects_ = 0;
    uint64_t topObject_ = 0;
    uint64_t tableOffset_ = 0;
    std::vector<uint64_t> offsets_;
    bool plain_ = false;
};

}  // namespace

namespace plist_detail {

std::optional<CheckedBinary> checkBinary(const uint8_t* d, std::size_t n, PlistError* error) {
    BinaryChecker checker(d, n);
    if (!checker.check(error)) return std::nullopt;
    return CheckedBinary{checker.plain(), checker.offsets(), checker.refSize(), checker.topObject()};
}

}  // namespace plist_detail

namespace {

// XML property lists: libplist parses them recursively, so the nesting of
// <array> and <dict> is bounded before it does.
bool checkXML(const uint8_t* d, std::size_t n, PlistError* error) {
    std::string_view s(reinterpret_cast<const char*>(d), n);
    int depth = 0;
    std::size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        if (s.compare(i, 4, "<!--") == 0) {
            auto e = s.find("-->", i + 4);
            if (e == std::string_view::npos) return fail(error, "the XML property list is truncated");
            i = e + 3;
            continue;
        }
        if (s.compare(i, 9, "<![CDATA[") == 0) {
            auto e = s.find("]]>", i + 9);
            if (e == std::string_view::npos) return fail(error, "the XML property list is truncated");
            i = e + 3;
            continue;
        }
        auto e = s.find('>', i);
        if (e == std::string_view::npos) return fail(error, "the XML property list is truncated");
        std::string_view tag = s.substr(i + 1, e - i - 1);
        bool closing = !tag.empty() && tag[0] == '/';
        if (closing) tag.remove_prefix(1);
        bool selfClosing = !tag.empty() && tag.back() == '/';
        std::size_t nameEnd = tag.find_first_of(" \t\r\n/");
        std::string_view name = tag.substr(0, nameEnd);
        if (name == "array" || name == "dict") {
            if (closing) {
                --depth;
            } else if (!selfClosing) {
                if (++depth > kMaxPlistDepth)
                    return fail(error, "the property list nests deeper than " + std::to_string(kMaxPlistDepth) + " levels");
            }
        }
        i = e + 1;
    }
    return true;
}

}  // namespace

namespace plist_detail {

// Parses bytes with libplist after the checks above.
plist_t parse(const std::vector<uint8_t>& bytes, PlistError* error, bool binaryChecked) {
    if (bytes.empty()) {
        fail(error, "the data is empty, not a property list");
        return nullptr;
    }
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        fail(error, "the property list is too large");
        return nullptr;
    }
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    if (bytes.size() >= 6 && std::memcmp(p, "bplist", 6) == 0) {
        if (bytes.size() < 8 || std::memcmp(p, "bplist00", 8) != 0) {
            fail(error, "unsupported binary property list version");
            return nullptr;
        }
        if (!binaryChecked) {
            BinaryChecker checker(bytes.data(), bytes.size());
            if (!checker.check(error)) return nullptr;
        }
        plist_from_bin(p, n, &root);
    } else {
        std::size_t i = 0;
        if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) i = 3;
        while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
        if (i + 5 > n || (std::memcmp(p + i, "<?xml", 5) != 0 && std::memcmp(p + i, "<plis", 5) != 0 &&
                          std::memcmp(p + i, "<!DOC", 5) != 0)) {
            fail(error, "the data is not a property list");
            return nullptr;
        }
        if (!checkXML(bytes.data(), bytes.size(), error)) return nullptr;
        plist_from_xml(p, n, &root);
    }
    if (!root) fail(error, "the property list cannot be parsed (damaged or truncated)");
    return root;
}

std::string stringOf(plist_t node) {
    uint64_t len = 0;
    const char* s = plist_get_string_ptr(node, &len);
    return s ? std::string(s, static_cast<std::size_t>(len)) : std::string();
}

}  // namespace plist_detail

namespace {

// A text a property list can hold as it is: UTF-8 without NUL.
bool isPlainText(const std::string& s) { return isCleanText(s); }

// ---------------------------------------------------------------------------
// Values to and from plain property-list nodes.

plist_t toPlist(const Value& v, int depth, PlistError* error) {
    if (depth > kMaxPlistDepth) {
        fail(error, "the value nests too deeply for a property list");
        return nullptr;
    }
    switch (v.kind()) {
        case Value::Kind::Boolean: return plist_new_bool(*v.boolean() ? 1 : 0);
        case Value::Kind::Integer: return plist_new_uint(static_cast<uint64_t>(*v.integer()));
        case Value::Kind::Real: return plist_new_real(*v.real());
        case Value::Kind::String:
            if (!isPlainText(*v.string())) {
                fail(error, "a string with a NUL character or bytes that are not UTF-8 cannot be written");
                return nullptr;
            }
            return plist_new_string(v.string()->c_str());
        case Value::Kind::Data: {
            const auto& b = v.data()->bytes;
            return plist_new_data(reinterpret_cast<const char*>(b.data()), b.size());
        }
        case Value::Kind::Date: {
            int32_t sec = 0, usec = 0;
            if (!dateParts(v.date()->secondsSinceReferenceDate, sec, usec)) {
                fail(error, "the date lies outside what a property list can hold");
                return nullptr;
            }
            return plist_new_date(sec, usec);
        }
        case Value::Kind::Array: {
            PlistHolder a(plist_new_array());
            for (const auto& item : *v.array()) {
                plist_t c = toPlist(item, depth + 1, error);
                if (!c) return nullptr;
                plist_array_append_item(a.node, c);
            }
            return a.release();
        }
        case Value::Kind::Dictionary: {
            PlistHolder d(plist_new_dict());
            for (const auto& [key, item] : *v.dictionary()) {
                if (!isPlainText(key)) {
                    fail(error, "a key with a NUL character or bytes that are not UTF-8 cannot be written");
                    return nullptr;
                }
                plist_t c = toPlist(item, depth + 1, error);
                if (!c) return nullptr;
                plist_dict_set_item(d.node, key.c_str(), c);
            }
            return d.release();
        }
        case Value::Kind::Null:
        case Value::Kind::Element:
        case Value::Kind::AXValue: break;
    }
    fail(error, std::string("a ") + v.kindName() + " value cannot be written to a property list");
    return nullptr;
}

}  // namespace

namespace plist_detail {

std::optional<Value> fromPlist(plist_t node, int depth, PlistError* error) {
    if (depth > kMaxPlistDepth) {
        fail(error, "the property list nests too deeply");
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<int64_t>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            std::string text = stringOf(node);
            if (!isPlainText(text)) {
                fail(error, "a string of the property list is not UTF-8");
                return std::nullopt;
            }
            return Value(std::move(text));
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            Data data;
            if (p && len) data.bytes.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + len);
            return Value(std::move(data));
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            const double t = static_cast<double>(sec) + usec / 1e6;
            // Only a date that can be written back is read, so that a file
            // read once can always be saved again.
            if (!dateParts(t, sec, usec)) {
                fail(error, "a date lies outside what a property list can hold");
                return std::nullopt;
            }
            return Value(Date{t});
        }
        case PLIST_ARRAY: {
            Value::Array out;
            out.reserve(plist_array_get_size(node));
            plist_array_iter it = nullptr;
            plist_array_new_iter(node, &it);
            plist_t item = nullptr;
            for (;;) {
                plist_array_next_item(node, it, &item);
                if (!item) break;
                auto v = fromPlist(item, depth + 1, error);
                if (!v) {
                    std::free(it);
                    return std::nullopt;
                }
                out.push_back(std::move(*v));
            }
            std::free(it);
            return Value(std::move(out));
        }
        case PLIST_DICT: {
            Value::Dictionary out;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key, &item);
                if (!item) {
                    std::free(key);
                    break;
                }
                std::string k = key ? key : "";
                std::free(key);
                if (!isPlainText(k)) {
                    std::free(it);
                    fail(error, "a key of the property list is not UTF-8");
                    return std::nullopt;
                }
                auto v = fromPlist(item, depth + 1, error);
                if (!v) {
                    std::free(it);
                    return std::nullopt;
                }
                out.insert_or_assign(std::move(k), std::move(*v));
            }
            std::free(it);
            return Value(std::move(out));
        }
        case PLIST_UID: fail(error, "the property list holds a UID outside a keyed archive"); return std::nullopt;
        default: break;
    }
    fail(error, "the property list holds an unknown node");
    return std::nullopt;
}

}  // namespace plist_detail

namespace {

std::vector<uint8_t> toBinary(plist_t node) {
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_bin(node, &out, &len);
    std::vector<uint8_t> bytes;
    if (out) {
        bytes.assign(reinterpret_cast<uint8_t*>(out), reinterpret_cast<uint8_t*>(out) + len);
        plist_to_bin_free(out);
    }
    return bytes;
}

}  // namespace

namespace plist {

std::optional<std::vector<uint8_t>> writeBinary(const Value& v, PlistError* error) {
    PlistHolder root(toPlist(v, 0, error));
    if (!root.node) return std::nullopt;
    auto bytes = toBinary(root.node);
    if (bytes.empty()) {
        fail(error, "libplist could not write the property list");
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> writeXML(const Value& v, PlistError* error) {
    PlistHolder root(toPlist(v, 0, error));
    if (!root.node) return std::nullopt;
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_xml(root.node, &out, &len);
    if (!out) {
        fail(error, "libplist could not write the property list");
        return std::nullopt;
    }
    std::string text(out, len);
    plist_to_xml_free(out);
    return text;
}

std::optional<Value> read(const std::vector<uint8_t>& bytes, PlistError* error) {
    PlistHolder root(parse(bytes, error));
    if (!root.node) return std::nullopt;
    return fromPlist(root.node, 0, error);
}

}  // namespace plist

}  // namespace platform
