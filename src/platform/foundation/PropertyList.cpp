/*
 * Converts Value trees to property-list bytes and back, in two forms: plain lists, which go
 * through libplist, and keyed archives, whose object table is laid out and written here directly.
 * Incoming bytes pass a structural check before a parser or decoder follows them. An archive made
 * of simple kinds is then read in place, and other input becomes a libplist tree first. Writing an
 * archive takes two steps in a fixed order: the whole tree is encoded into a table, then the table
 * is numbered and emitted. Failures come back as false, null or an empty optional, with the
 * message left in the caller's PlistError.
 */
#include "platform/foundation/PropertyList.h"

#include <cmath>
#include <deque>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <limits>
#include <unordered_map>
#include <vector>

#include <plist/plist.h>

#include "platform/foundation/Text.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// Small helpers around libplist.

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
    // Hands the tree to the caller and leaves the holder empty, so the destructor frees nothing.
    // toPlist builds containers this way: an early return frees the half-built container with the
    // children already attached, and a finished one survives.
    plist_t release() {
        plist_t n = node;
        node = nullptr;
        return n;
    }
};

// Returns false in every case, so that a check can end with "return fail(...)". A null error
// pointer drops the message; a second call on the same error replaces the first message.
bool fail(PlistError* error, std::string message) {
    if (error) error->message = std::move(message);
    return false;
}

// Seconds since the reference date as libplist's seconds and microseconds;
// false for a date that libplist cannot hold (so neither read nor written).
bool dateParts(double t, int32_t& sec, int32_t& usec) {
    if (!std::isfinite(t)) return false;
    // Rounding down, not toward zero, keeps the microseconds from going negative: -1.25 becomes -2
    // seconds and 750000 microseconds.
    double whole = std::floor(t);
    if (whole < std::numeric_limits<int32_t>::min() || whole > std::numeric_limits<int32_t>::max()) return false;
    sec = static_cast<int32_t>(whole);
    usec = static_cast<int32_t>(std::lround((t - whole) * 1e6));
    // Rounding can reach a full second. For 5.9999999 the fraction rounds to 1000000 microseconds,
    // which is carried to give 6 seconds and 0. At the largest int32_t second there is no room for
    // the carry, and the date is refused.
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
        // The smallest size that holds the 8-byte header and the 32-byte trailer; without this
        // test the trailer pointer below could point before the data.
        if (n_ < 8 + 32) return fail(error, "the binary property list is truncated");
        const uint8_t* t = d_ + n_ - 32;
        // The trailer's first six bytes are skipped. Then come two one-byte widths and three
        // 8-byte big-endian numbers, at 8, 16 and 24.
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
        // The tests run left to right: the table's start is known to be at or before tableEnd when
        // the subtraction is made. Dividing the room by the entry width avoids the product
        // numObjects_ * offsetSize_, which could wrap for a huge count.
        if (tableOffset_ < 8 || tableOffset_ > tableEnd ||
            numObjects_ > (tableEnd - tableOffset_) / offsetSize_)
            return fail(error, "the binary property list is truncated (offset table)");
        // The count is bounded by the file size at this point, since each table entry takes at
        // least one byte, so a made-up count cannot ask for an enormous allocation.
        offsets_.resize(numObjects_);
        for (uint64_t i = 0; i < numObjects_; ++i) {
            uint64_t off = be(d_ + tableOffset_ + i * offsetSize_, offsetSize_);
            // Objects must start between the header and the offset table. object() relies on this:
            // the marker byte can be read, and the position after it is at most the table's start.
            if (off < 8 || off >= tableOffset_) return fail(error, "an object offset lies outside the property list");
            offsets_[i] = off;
        }
        // A width is a power of two when clearing its lowest set bit gives zero: 4 & 3 is 0, but 3
        // & 2 is 2. From here on walk() can only turn plain_ off.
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
    // The vector stays owned by the checker. BinarySource keeps a reference to it, so the checker
    // must outlive the source.
    const std::vector<uint64_t>& offsets() const { return offsets_; }

private:
    // refsAt stays 0 for numbers, Booleans, dates, UIDs and UTF-16 strings, since walk() does not
    // come back to their contents.
    struct Object {
        uint8_t type = 0;        // high nibble of the marker
        uint64_t count = 0;      // entries of a container, bytes or characters of data and strings
        uint64_t refsAt = 0;     // where a container's references (or the bytes of data and strings) begin
    };

    // Expects an object that object() has already accepted. The low nibble means different things:
    // for integers and reals it is the power of two of the length, so 3 means 8 bytes, while for
    // UIDs it is the length minus one, so 7 means 8 bytes. Dates and UTF-16 strings fall to the
    // default and send the list to libplist.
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

    // Reads big-endian bytes, so 01 02 gives 258. The result holds eight bytes; callers pass sizes
    // from 1 to 8.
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
        // Comparing with the room left, not adding to pos, means that a huge length cannot wrap
        // around. It needs pos <= end, which holds at the start and is kept because pos moves only
        // over bytes already tested.
        auto need = [&](uint64_t bytes) { return bytes <= end - pos; };
        // Counts up to 14 sit in the marker itself; 15 says that an integer object with the count
        // follows. For 5F 10 14 the second byte announces a one-byte integer, its value gives a
        // count of 20, and pos ends on the first character.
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
                // A null object passes here but is not among the plain kinds, so it turns plain_
                // off in walk().
                if (low == 0x0 || low == 0x8 || low == 0x9) return true;
                return fail(error, "the binary property list holds an unknown object");
            case 0x1: {
                // The test for low comes first and so also bounds the shift. A 16-byte integer is
                // accepted here, though it is not plain.
                if (low > 4 || !need(uint64_t{1} << low)) return fail(error, "a number runs past the data");
                return true;
            }
            case 0x2:
                if ((low != 2 && low != 3) || !need(uint64_t{1} << low)) return fail(error, "a real runs past the data");
                return true;
            case 0x3: {
                if (low != 3 || !need(8)) return fail(error, "a date runs past the data");
                // The bytes are assembled into an integer first and then copied into the double,
                // so the result does not depend on the machine's byte order.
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
                // The text is scanned only after its length has been found to fit, since
                // asciiText() makes no bounds test of its own.
                if (o.type == 0x5) return asciiText(pos, o.count, error);
                return true;
            case 0x6:
                // The count is in 16-bit units, so it is compared with half of the bytes left.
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
                    // A dictionary has a key and a value reference per entry. The test before the
                    // doubling keeps refs from wrapping to a small number that would pass the next
                    // test.
                    if (refs > std::numeric_limits<uint64_t>::max() / 2) return fail(error, "absurd container count");
                    refs *= 2;
                }
                // Again a division in place of a product. With it passed, k * refSize_ in ref()
                // stays inside the data for every entry.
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
            // A low surrogate that belongs to a pair is skipped together with its high one below,
            // so one met here stands alone.
            if (unit >= 0xDC00 && unit <= 0xDFFF) return fail(error, "a string holds a lone UTF-16 surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                // A high surrogate in the last position has no next unit; the 0 used in its place
                // fails the range test and the string is refused. In D83D DE00 the second unit
                // passes, and the extra step moves past it.
                const uint16_t next = k + 1 < count ? uint16_t(d_[pos + 2 * k + 2] << 8 | d_[pos + 2 * k + 3]) : 0;
                if (next < 0xDC00 || next > 0xDFFF) return fail(error, "a string holds a lone UTF-16 surrogate");
                ++k;
            }
        }
        return true;
    }

    // For a dictionary, k from 0 to count - 1 gives the keys, and k from count to 2 * count - 1
    // gives the values in the same order.
    uint64_t ref(const Object& o, uint64_t k) const { return be(d_ + o.refsAt + k * refSize_, refSize_); }

    // Depth-first walk from the top object without recursion: every
    // reference in range, dictionary keys are strings, no cycle, bounded
    // depth and bounded expansion.
    bool walk(PlistError* error) {
        // Open marks a container that is still on the stack, which is how a cycle is told from
        // sharing: meeting an Open object means it contains itself, while meeting a Done one means
        // it is referred to again.
        enum : uint8_t { Unseen, Open, Done };
        std::vector<uint8_t> state(numObjects_, Unseen);
        std::vector<uint64_t> expanded(numObjects_, 0);  // nodes libplist builds for it
        // A 10,000-byte file may expand to 65,536 nodes, the lower bound; a 100,000-byte file may
        // expand to 400,000.
        const uint64_t limit = std::max<uint64_t>(kMinExpandedNodes, kExpansionPerByte * n_);
        // One container being walked. next is the reference to follow next, and total counts the
        // nodes so far, starting at 1 for the container itself.
        struct Frame {
            uint64_t index;
            Object o;
            uint64_t next = 0;
            uint64_t total = 1;
        };
        std::vector<Frame> stack;
        // Checks one object and either settles it at once (a scalar: Done, one node) or pushes a
        // frame for it (a container: Open). The caller tells the two apart by the state
        // afterwards.
        auto open = [&](uint64_t index) -> bool {
            Frame f{index, {}, 0, 1};
            if (!object(index, f.o, error)) return false;
            if (plain_ && !plainObject(index, f.o)) plain_ = false;
            if (f.o.type != 0xA && f.o.type != 0xD) {
                state[index] = Done;
                expanded[index] = 1;
                return true;
            }
            // The stack holds the containers around this one, so 512 nested containers pass and
            // the 513th is refused.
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
                // The total is copied before the pop, because f refers to the frame that
                // pop_back() destroys.
                uint64_t total = f.total;
                stack.pop_back();
                if (!stack.empty()) {
                    // A closed container passes its whole count to its parent. An array of two
                    // strings counts 3; a parent array that refers to it twice counts 1 + 3 + 3 =
                    // 7.
                    stack.back().total += total;
                    if (stack.back().total > limit) return fail(error, "the property list expands to an absurd size");
                }
                continue;
            }
            uint64_t k = f.next++;
            uint64_t child = ref(f.o, k);
            if (child >= numObjects_) return fail(error, "an object reference lies out of range");
            // The first count references of a dictionary are its keys. Only the marker is looked
            // at here; the key's text is checked when open() reaches it.
            if (f.o.type == 0xD && k < f.o.count) {
                uint8_t t = d_[offsets_[child]] >> 4;
                if (t != 0x5 && t != 0x6) return fail(error, "a dictionary key is not a string");
            }
            if (state[child] == Open) return fail(error, "a container of the property list contains itself");
            // A shared object is not walked again, yet its full expansion is added, because
            // libplist will copy it. The work thus stays in proportion to the references in the
            // file, even when the counted tree is far larger. Testing the limit after each
            // addition keeps the sums small enough not to overflow.
            if (state[child] == Done) {
                f.total += expanded[child];
                if (f.total > limit) return fail(error, "the property list expands to an absurd size");
                continue;
            }
            if (!open(child)) return false;
            if (state[child] == Done) {  // a scalar: open() pushed nothing
                // Nothing was pushed, so the top frame is still the parent, and the scalar adds
                // one node to it. A container adds its count later, when its own frame closes.
                if (++stack.back().total > limit) return fail(error, "the property list expands to an absurd size");
            }
        }
        // The checks, and plain_ with them, speak for objects reached from the top object. A
        // reader that relies on them has to get to its objects through references from there too.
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

// XML property lists: libplist parses them recursively, so the nesting of
// <array> and <dict> is bounded before it does.
bool checkXML(const uint8_t* d, std::size_t n, PlistError* error) {
    std::string_view s(reinterpret_cast<const char*>(d), n);
    int depth = 0;
    std::size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        // Comments and CDATA sections are stepped over whole, so text in them that looks like a
        // tag does not change the depth.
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
        // An empty element such as <array/> opens and closes in one tag, so it leaves the depth as
        // it is.
        bool selfClosing = !tag.empty() && tag.back() == '/';
        // When the tag is a bare name nothing is found, and substr() with npos takes the whole
        // tag.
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

// Parses bytes with libplist after the checks above.
plist_t parse(const std::vector<uint8_t>& bytes, PlistError* error, bool binaryChecked = false) {
    if (bytes.empty()) {
        fail(error, "the data is empty, not a property list");
        return nullptr;
    }
    // libplist takes a 32-bit length. The size is tested before the cast below, which would
    // otherwise drop the high bits and parse only part of the data.
    if (bytes.size() > std::numeric_limits<uint32_t>::max()) {
        fail(error, "the property list is too large");
        return nullptr;
    }
    const char* p = reinterpret_cast<const char*>(bytes.data());
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    plist_t root = nullptr;
    // The six letters choose the binary path; the two digits after them are the version, and only
    // 00 is taken. A "bplist" header with another version is reported as such and is not tried as
    // XML.
    if (bytes.size() >= 6 && std::memcmp(p, "bplist", 6) == 0) {
        if (bytes.size() < 8 || std::memcmp(p, "bplist00", 8) != 0) {
            fail(error, "unsupported binary property list version");
            return nullptr;
        }
        // unarchive() has already run the checker on binary data by the time it comes here and
        // says so, which spares a second full walk.
        if (!binaryChecked) {
            BinaryChecker checker(bytes.data(), bytes.size());
            if (!checker.check(error)) return nullptr;
        }
        plist_from_bin(p, n, &root);
    } else {
        std::size_t i = 0;
        if (n >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) i = 3;
        while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\r' || p[i] == '\n')) ++i;
        // After an optional byte order mark and white space, the text must start like an XML
        // declaration, a plist element or a document type. The length test comes first, so the
        // five-byte comparisons stay inside the data.
        if (i + 5 > n || (std::memcmp(p + i, "<?xml", 5) != 0 && std::memcmp(p + i, "<plis", 5) != 0 &&
                          std::memcmp(p + i, "<!DOC", 5) != 0)) {
            fail(error, "the data is not a property list");
            return nullptr;
        }
        if (!checkXML(bytes.data(), bytes.size(), error)) return nullptr;
        plist_from_xml(p, n, &root);
    }
    // Both parsers leave root null when they fail, so one test serves both paths.
    if (!root) fail(error, "the property list cannot be parsed (damaged or truncated)");
    return root;
}

// Copies by length from memory that the node owns, so the result outlives the node. A null pointer
// gives an empty string.
std::string stringOf(plist_t node) {
    uint64_t len = 0;
    const char* s = plist_get_string_ptr(node, &len);
    return s ? std::string(s, static_cast<std::size_t>(len)) : std::string();
}

// A text a property list can hold as it is: UTF-8 without NUL.
bool isPlainText(const std::string& s) { return isCleanText(s); }

// ---------------------------------------------------------------------------
// Values to and from plain property-list nodes.

plist_t toPlist(const Value& v, int depth, PlistError* error) {
    // depth counts the containers around v, 0 for the root. The limit also bounds this function's
    // recursion, and so the stack it uses.
    if (depth > kMaxPlistDepth) {
        fail(error, "the value nests too deeply for a property list");
        return nullptr;
    }
    switch (v.kind()) {
        case Value::Kind::Boolean: return plist_new_bool(*v.boolean() ? 1 : 0);
        case Value::Kind::Integer: return plist_new_uint(static_cast<uint64_t>(*v.integer()));
        case Value::Kind::Real: return plist_new_real(*v.real());
        case Value::Kind::String:
            // libplist is given a C string, which ends at its first NUL, so a text with a NUL
            // inside would be cut short without notice. Such a text is refused instead.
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
                // A failure deep in the tree passes up unchanged: each level returns null, its
                // holder frees what was built, and the message set at the failing value is kept.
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
        // These kinds have no node type in a plain property list and go on to the shared error
        // after the switch. A null can still be saved in a keyed archive, which has an object for
        // it.
        case Value::Kind::Null:
        case Value::Kind::Element:
        case Value::Kind::AXValue: break;
    }
    fail(error, std::string("a ") + v.kindName() + " value cannot be written to a property list");
    return nullptr;
}

// Builds a Value that owns copies of everything, so the node tree can be freed afterwards. The
// first bad node makes the whole conversion fail; no partial value is returned.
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
            // The cast keeps the 64 bits, as the one in toPlist does: the pattern 2^64 - 1 comes
            // back as -1.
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
            // An empty data object gives an empty byte list; the test avoids arithmetic on a
            // pointer that may be null.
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
            // The iterator is allocated by libplist and freed here on each way out of the loop,
            // including the early return for a bad item.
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
                // libplist hands out a newly allocated copy of the key at each step. It is copied
                // into k and freed at once, so the error paths below have only the iterator left
                // to free.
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
                // If a key comes up twice, the later value replaces the earlier one.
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

// An empty result means failure: out stays null when libplist cannot write, while a real binary
// list has at least its header and trailer. The buffer belongs to libplist and goes back through
// its own free function.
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

// Builds a temporary node tree and serialises it. The message comes from toPlist when the value
// cannot be represented, and from here when libplist gives no bytes.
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

// Takes both binary and XML; parse() tells them apart by their first bytes. The node tree is freed
// on return, after its contents have been copied into the Value.
std::optional<Value> read(const std::vector<uint8_t>& bytes, PlistError* error) {
    PlistHolder root(parse(bytes, error));
    if (!root.node) return std::nullopt;
    return fromPlist(root.node, 0, error);
}

}  // namespace plist

// ---------------------------------------------------------------------------
// Keyed archives.

namespace {

// Written under $version. The unarchiver asks only that $version be an integer and does not
// compare the number.
constexpr uint64_t kArchiveVersion = 100000;

// The archiver first lays the tree out as the archive's object table (UID 0
// is "$null", the root is UID 1, equal strings and numbers are stored once),
// then writes the table in the binary property-list form directly. libplist's
// own binary writer slows down with the square of the number of distinct
// objects, and a keyed archive is almost nothing but distinct objects; the
// archive is read back through libplist.
class Archiver {
public:
    explicit Archiver(PlistError* error) : error_(error) {
        // Since UID 0 is taken from the start, 0 can mean "not stored yet" in boolUIDs_,
        // classUIDs_ and nullUID_.
        objects_.push_back({Obj::Null, 0, 0, 0, 0});  // "$null", written as that string
    }

    // Adds v and what it contains to the table and returns v's UID. The table keeps views of the
    // strings and pointers to the data inside v, so v must stay unchanged and alive until write()
    // is done. After a failure the table is left half filled and is of no further use.
    std::optional<uint32_t> encode(const Value& v, int depth);
    // Takes the UID that encode() gave for the root. An empty result means that the object
    // numbering did not come out as planned.
    std::vector<uint8_t> write(uint32_t root);

private:
    enum class Obj : uint8_t { Null, String, Integer, Real, Bool, Data, Dict, Array, Date, NSNull, Class };
    enum ClassId : uint32_t { ClsDictionary, ClsArray, ClsDate, ClsNull, ClsCount };

    // One object of the table. `a` and `b` index strings_/refs_/scalars_ by
    // kind; refs_[b .. b+n) (dictionaries: keys then values, 2n).
    struct Entry {
        Obj kind;
        uint32_t a;  // string/data index, scalar index, class UID, class id
        uint32_t b;  // first ref
        uint32_t n;  // count
        // The UID of the object's class description, for dictionaries, arrays, dates and nulls; 0
        // for the other kinds.
        uint32_t cls;
    };

    // The UID is simply the position in the table. The push may move the table, so a reference
    // into objects_ must not be kept across a call.
    uint32_t add(Entry e) {
        objects_.push_back(e);
        return static_cast<uint32_t>(objects_.size() - 1);
    }
    std::optional<uint32_t> string(const std::string& s);
    uint32_t classUID(ClassId c);

    PlistError* error_;
    std::vector<Entry> objects_;
    // Views into the value being archived or into cleaned_; no text is copied for strings that are
    // already clean.
    std::vector<std::string_view> strings_;
    // A deque does not move its elements when it grows at the end, so the views of earlier strings
    // stay valid. A vector would move them, and short strings keep their characters inside the
    // object.
    std::deque<std::string> cleaned_;  // cleaned copies of strings that were not text
    std::vector<const platform::Data*> datas_;
    std::vector<uint64_t> scalars_;  // integer or real bits
    std::vector<uint32_t> refs_;
    std::unordered_map<std::string_view, uint32_t> stringUIDs_;
    std::unordered_map<int64_t, uint32_t> intUIDs_;
    // Keyed by bit pattern, not by value: 0.0 and -0.0 stay distinct, and a NaN finds itself
    // again, which a comparison of doubles would not allow.
    std::unordered_map<uint64_t, uint32_t> realUIDs_;
    uint32_t boolUIDs_[2] = {0, 0};
    uint32_t classUIDs_[ClsCount] = {};
    uint32_t nullUID_ = 0;
};

std::optional<uint32_t> Archiver::string(const std::string& given) {
    // A string the reader would refuse is written cleaned, so that one bad
    // value never keeps the rest of the tree from being saved.
    std::string_view s = given;
    if (!isCleanText(s)) s = cleaned_.emplace_back(cleanText(s));
    // One lookup serves both cases: a new string gets a placeholder 0, which is replaced by the
    // UID that add() returns. The iterator stays good, since add() touches only objects_.
    auto [it, added] = stringUIDs_.try_emplace(s, 0);
    if (added) {
        strings_.push_back(s);
        it->second = add({Obj::String, static_cast<uint32_t>(strings_.size() - 1), 0, 0, 0});
    }
    return it->second;
}

uint32_t Archiver::classUID(ClassId c) {
    // A class description is added the first time an object needs it and shared by later objects
    // of that class.
    if (!classUIDs_[c]) classUIDs_[c] = add({Obj::Class, c, 0, 0, 0});
    return classUIDs_[c];
}

// `depth` counts the objects around v; each array, dictionary, date and null
// is an object of its own in the archive.
std::optional<uint32_t> Archiver::encode(const Value& v, int depth) {
    const bool object = v.isArray() || v.isDictionary() || v.isDate() || v.isNull();
    // The same rule as in Unarchiver::decode(), so the reader takes the nesting that is written
    // here. Strings, numbers, Booleans and data may still sit inside the innermost permitted
    // container.
    if (object && depth >= keyed_archive::maxNesting) {
        fail(error_, "the value nests deeper than " + std::to_string(keyed_archive::maxNesting) + " levels");
        return std::nullopt;
    }
    if (objects_.size() >= keyed_archive::maxObjects) {
        fail(error_, "the value holds too many objects to archive");
        return std::nullopt;
    }
    switch (v.kind()) {
        case Value::Kind::Null:
            if (!nullUID_) {
                nullUID_ = add({Obj::NSNull, 0, 0, 0, 0});
                // classUID() may add an entry and so move objects_. The right side of an
                // assignment is evaluated first since C++17, so the element is looked up after
                // that.
                objects_[nullUID_].cls = classUID(ClsNull);
            }
            return nullUID_;
        case Value::Kind::Boolean: {
            uint32_t& slot = boolUIDs_[*v.boolean() ? 1 : 0];
            // slot refers to the fixed array boolUIDs_, not to the table, so the growth in add()
            // does not disturb it.
            if (!slot) slot = add({Obj::Bool, *v.boolean() ? 1u : 0u, 0, 0, 0});
            return slot;
        }
        case Value::Kind::Integer: {
            auto [it, added] = intUIDs_.try_emplace(*v.integer(), 0);
            if (added) {
                scalars_.push_back(static_cast<uint64_t>(*v.integer()));
                it->second = add({Obj::Integer, static_cast<uint32_t>(scalars_.size() - 1), 0, 0, 0});
            }
            return it->second;
        }
        case Value::Kind::Real: {
            // The bits are both the key for sharing and the form in which the number is written
            // later.
            uint64_t bits;
            double d = *v.real();
            std::memcpy(&bits, &d, sizeof bits);
            auto [it, added] = realUIDs_.try_emplace(bits, 0);
            if (added) {
                scalars_.push_back(bits);
                it->second = add({Obj::Real, static_cast<uint32_t>(scalars_.size() - 1), 0, 0, 0});
            }
            return it->second;
        }
        case Value::Kind::String: return string(*v.string());
        case Value::Kind::Data:
            // Data objects are not shared: the same bytes met twice are stored twice. Only a
            // pointer is kept here, and the bytes are copied once, in write().
            datas_.push_back(v.data());
            return add({Obj::Data, static_cast<uint32_t>(datas_.size() - 1), 0, 0, 0});
        case Value::Kind::Date: {
            double d = v.date()->secondsSinceReferenceDate;
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            // A date is kept as the bits of a real and written as one, so the int32_t range that
            // dateParts() sets for plain lists does not apply to archives.
            scalars_.push_back(bits);
            uint32_t uid = add({Obj::Date, static_cast<uint32_t>(scalars_.size() - 1), 0, 0, 0});
            objects_[uid].cls = classUID(ClsDate);
            return uid;
        }
        case Value::Kind::Array: {
            // The entry is added empty, before the children, so a container's UID is lower than
            // those of objects first met inside it. Its list and class are filled in once the
            // children are known.
            uint32_t uid = add({Obj::Array, 0, 0, 0, 0});
            const auto& a = *v.array();
            // Children first into a scratch list, since they append refs of their own.
            std::vector<uint32_t> items;
            items.reserve(a.size());
            for (const auto& item : a) {
                auto r = encode(item, depth + 1);
                if (!r) return std::nullopt;
                items.push_back(*r);
            }
            // The reference is taken only now, since encoding the children may have moved the
            // table. If refs_ holds 10 entries and the array two items, b is 10 and n is 2, and
            // the items fill places 10 and 11.
            Entry& e = objects_[uid];
            e.b = static_cast<uint32_t>(refs_.size());
            e.n = static_cast<uint32_t>(items.size());
            refs_.insert(refs_.end(), items.begin(), items.end());
            // The entry is indexed again, not reached through e, because classUID() may move the
            // table.
            objects_[uid].cls = classUID(ClsArray);
            return uid;
        }
        case Value::Kind::Dictionary: {
            uint32_t uid = add({Obj::Dict, 0, 0, 0, 0});
            const auto& dict = *v.dictionary();
            std::vector<uint32_t> items;
            items.reserve(dict.size() * 2);
            // Keys go first and values in a second pass over the same map. Both passes visit the
            // entries in the same order, so the key at place i belongs to the value at place n +
            // i.
            for (const auto& [k, item] : dict) {
                auto r = string(k);
                if (!r) return std::nullopt;
                items.push_back(*r);
            }
            for (const auto& [k, item] : dict) {
                auto r = encode(item, depth + 1);
                if (!r) return std::nullopt;
                items.push_back(*r);
            }
            Entry& e = objects_[uid];
            // b marks the first key and n counts the entries, so the dictionary takes up 2 * n
            // places in refs_.
            e.b = static_cast<uint32_t>(refs_.size());
            e.n = static_cast<uint32_t>(dict.size());
            refs_.insert(refs_.end(), items.begin(), items.end());
            objects_[uid].cls = classUID(ClsDictionary);
            return uid;
        }
        case Value::Kind::Element:
        case Value::Kind::AXValue: break;
    }
    fail(error_, std::string("a ") + v.kindName() + " value cannot be archived");
    return std::nullopt;
}

// Writes a binary property list ("bplist00") of the table:
//   { "$archiver", "$version", "$top": {"root": UID}, "$objects": [...] }
// Object numbers: the fixed strings and dictionaries first, then the table's
// objects (number = base + UID), then one UID object per table entry, then
// the lists each table object needs (NS.keys, NS.objects, NS.time, $classes).
class BinaryWriter {
public:
    // The exact number of objects must be known beforehand, since the width of a reference is
    // fixed for the whole file. With 256 objects the highest number is 255 and one byte is enough;
    // with 257 it takes two.
    explicit BinaryWriter(uint64_t objectCount) {
        refSize_ = bytesFor(objectCount - 1);
        out_ = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
        offsets_.reserve(objectCount);
    }

    // The smallest of the widths 1, 2, 4 and 8 that holds v. Keeping to these widths is part of
    // what lets BinaryChecker call the result plain.
    static int bytesFor(uint64_t v) { return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFu ? 4 : 8; }

    // Starts the next object by noting its offset. An object's number is its place in offsets_, so
    // objects have to be written in the order in which they were numbered.
    void begin() { offsets_.push_back(out_.size()); }
    // A count below 15 fits in the marker. A larger one follows as an integer: a 20-character
    // ASCII string starts with 5F 10 14. That integer belongs to the marker and is not an object,
    // so begin() is not called for it.
    void marker(uint8_t type, uint64_t count) {
        if (count < 15) {
            out_.push_back(static_cast<uint8_t>(type << 4 | count));
        } else {
            out_.push_back(static_cast<uint8_t>(type << 4 | 0x0F));
            uintBody(count);
        }
    }
    void be(uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The low nibble is the power of two of the width: 300 needs two bytes and is written as 11 01
    // 2C.
    void uintBody(uint64_t v) {
        int n = bytesFor(v);
        out_.push_back(static_cast<uint8_t>(0x10 | (n == 1 ? 0 : n == 2 ? 1 : n == 4 ? 2 : 3)));
        be(v, n);
    }
    void ref(uint64_t r) { be(r, refSize_); }

    void integer(int64_t v) {
        begin();
        // Negative numbers take the full eight bytes, because shorter integers are read back as
        // unsigned: a single FF would come back as 255, not as -1.
        if (v < 0) {
            out_.push_back(0x13);
            be(static_cast<uint64_t>(v), 8);
        } else {
            uintBody(static_cast<uint64_t>(v));
        }
    }
    void real(uint64_t bits) {
        begin();
        out_.push_back(0x23);
        be(bits, 8);
    }
    void boolean(bool b) {
        begin();
        out_.push_back(b ? 0x09 : 0x08);
    }
    void uid(uint64_t v) {
        begin();
        int n = bytesFor(v);
        // The low nibble of a UID is its width minus one, unlike that of an integer.
        out_.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
        be(v, n);
    }
    void data(const uint8_t* p, std::size_t n) {
        begin();
        marker(0x4, n);
        out_.insert(out_.end(), p, p + n);
    }
    // ASCII as it is; anything else as UTF-16 (big-endian), as the format asks.
    void string(std::string_view s) {
        begin();
        bool ascii = true;
        // The loop variable is unsigned so that bytes from 80 up compare as large; as a signed
        // char they would be negative and pass for ASCII.
        for (unsigned char c : s) ascii = ascii && c < 0x80;
        if (ascii) {
            marker(0x5, s.size());
            out_.insert(out_.end(), s.begin(), s.end());
            return;
        }
        std::vector<uint16_t> u16;
        // UTF-8 text does not need more UTF-16 units than it has bytes, so the list does not have
        // to grow.
        u16.reserve(s.size());
        for (std::size_t i = 0; i < s.size();) {
            uint32_t cp = decodeUTF8(s, i);
            if (cp >= 0x10000) {
                // A code point above FFFF becomes two units. For 1F600 the remainder is F600; its
                // upper part 3D gives D83D, and its lower ten bits, 200, give DE00.
                cp -= 0x10000;
                u16.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
                u16.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
            } else {
                u16.push_back(static_cast<uint16_t>(cp));
            }
        }
        marker(0x6, u16.size());
        for (uint16_t c : u16) be(c, 2);
    }
    // refs holds UIDs from the table; adding base turns them into object numbers in the file.
    // Callers pass the number of the first UID object, so the list refers to UIDs and not to the
    // objects themselves.
    void array(const uint32_t* refs, std::size_t n, uint64_t base) {
        begin();
        marker(0xA, n);
        for (std::size_t i = 0; i < n; ++i) ref(base + refs[i]);
    }
    // A dictionary of n entries: keys then values, already object numbers.
    void dict(std::initializer_list<uint64_t> keys, std::initializer_list<uint64_t> values) {
        // The entry count is taken from keys alone, so values must have the same length.
        begin();
        marker(0xD, keys.size());
        for (uint64_t k : keys) ref(k);
        for (uint64_t v : values) ref(v);
    }

    std::vector<uint8_t> finish(uint64_t top) {
        // The table starts where the objects end. This offset is larger than that of every object,
        // so a width that holds it holds them too.
        const uint64_t table = out_.size();
        const int offsetSize = bytesFor(table);
        for (uint64_t o : offsets_) be(o, offsetSize);
        // Six zero bytes, two widths and three 8-byte numbers make up the 32-byte trailer that
        // BinaryChecker::check() reads.
        for (int i = 0; i < 6; ++i) out_.push_back(0);
        out_.push_back(static_cast<uint8_t>(offsetSize));
        out_.push_back(static_cast<uint8_t>(refSize_));
        be(offsets_.size(), 8);
        be(top, 8);
        be(table, 8);
        // The buffer is moved out, so the writer cannot be used after this.
        return std::move(out_);
    }

    std::size_t written() const { return offsets_.size(); }

private:
    // One code point from UTF-8; a malformed sequence gives U+FFFD.
    static uint32_t decodeUTF8(std::string_view s, std::size_t& i) { return nextCodePoint(s, i).value_or(0xFFFD); }

    int refSize_ = 1;
    std::vector<uint8_t> out_;
    std::vector<uint64_t> offsets_;
};

// Fixes every object's number before the first byte is written, then emits the objects in exactly
// that order. For a root that is a single integer the table has 2 entries: they become objects 21
// and 22, their UID objects 23 and 24, and the file has 25 objects. The root reference is 23 + 1 =
// 24.
std::vector<uint8_t> Archiver::write(uint32_t root) {
    // Fixed objects.
    enum : uint64_t {
        // The names stand in the order in which the objects are written below: the root
        // dictionary, the fixed strings, the version, the $top dictionary, the $objects list, then
        // the class names. Moving a name means moving its write, or references will point at the
        // wrong objects.
        Root, KArchiver, KVersion, KTop, KObjects, KRoot, KNSKeys, KNSObjects, KClass, KNSTime, KClassName,
        KClasses, VArchiver, VVersion, VTop, VObjects, VDictionary, VArray, VDate, VNull, VObject, FixedCount
    };
    static const char* const fixedStrings[] = {"$archiver", "$version",  "$top",       "$objects", "root",
                                               "NS.keys",   "NS.objects", "$class",     "NS.time",  "$classname",
                                               "$classes",  "NSKeyedArchiver"};
    // Indexed by ClassId, so the order has to follow that enum.
    static const uint64_t classNames[] = {VDictionary, VArray, VDate, VNull};
    const uint64_t n = objects_.size();
    uint64_t extras = 0;
    for (const Entry& e : objects_) {
        switch (e.kind) {
            // These numbers must agree with the lists that the last loop writes and with the steps
            // of extra in between: two lists for a dictionary, one for an array, a class
            // description or a date's time.
            case Obj::Dict: extras += 2; break;
            case Obj::Array:
            case Obj::Date:
            case Obj::Class: extras += 1; break;
            default: break;
        }
    }
    const uint64_t objBase = FixedCount, uidBase = objBase + n, extraBase = uidBase + n;
    BinaryWriter w(extraBase + extras);

    w.dict({KArchiver, KVersion, KTop, KObjects}, {VArchiver, VVersion, VTop, VObjects});
    for (const char* s : fixedStrings) w.string(s);
    w.integer(static_cast<int64_t>(kArchiveVersion));
    w.dict({KRoot}, {uidBase + root});
    {  // $objects: the table, in UID order
        w.begin();
        w.marker(0xA, n);
        for (uint64_t u = 0; u < n; ++u) w.ref(objBase + u);
    }
    for (const char* s : {"NSDictionary", "NSArray", "NSDate", "NSNull", "NSObject"}) w.string(s);

    // Number of the next list to be handed out. The lists themselves are written after the UID
    // objects, in the same table order, so the references made here meet them.
    uint64_t extra = extraBase;
    for (const Entry& e : objects_) {
        switch (e.kind) {
            case Obj::Null: w.string("$null"); break;
            case Obj::String: w.string(strings_[e.a]); break;
            case Obj::Integer: w.integer(static_cast<int64_t>(scalars_[e.a])); break;
            case Obj::Real: w.real(scalars_[e.a]); break;
            case Obj::Bool: w.boolean(e.a != 0); break;
            case Obj::Data: w.data(datas_[e.a]->bytes.data(), datas_[e.a]->bytes.size()); break;
            case Obj::Dict:
                w.dict({KNSKeys, KNSObjects, KClass}, {extra, extra + 1, uidBase + e.cls});
                extra += 2;
                break;
            case Obj::Array:
                w.dict({KNSObjects, KClass}, {extra, uidBase + e.cls});
                extra += 1;
                break;
            case Obj::Date:
                w.dict({KNSTime, KClass}, {extra, uidBase + e.cls});
                extra += 1;
                break;
            case Obj::NSNull: w.dict({KClass}, {uidBase + e.cls}); break;
            case Obj::Class:
                w.dict({KClassName, KClasses}, {classNames[e.a], extra});
                extra += 1;
                break;
        }
    }
    // The UID object for entry u gets the number uidBase + u, which is what the references to
    // root, cls and list members count on.
    for (uint64_t u = 0; u < n; ++u) w.uid(u);
    for (const Entry& e : objects_) {
        switch (e.kind) {
            case Obj::Dict:
                // The keys and then the values, from the two halves of the dictionary's stretch of
                // refs_, matching extra and extra + 1 above.
                w.array(refs_.data() + e.b, e.n, uidBase);
                w.array(refs_.data() + e.b + e.n, e.n, uidBase);
                break;
            case Obj::Array: w.array(refs_.data() + e.b, e.n, uidBase); break;
            case Obj::Date: w.real(scalars_[e.a]); break;
            case Obj::Class: {
                // The list of class names, the object's own first and NSObject after it. It is
                // written by hand because its entries are fixed objects and not table UIDs.
                w.begin();
                w.marker(0xA, 2);
                w.ref(classNames[e.a]);
                w.ref(VObject);
                break;
            }
            default: break;
        }
    }
    if (w.written() != extraBase + extras) return {};  // the numbering above went wrong
    return w.finish(Root);
}

// What the unarchiver reads: libplist's nodes, or the objects of a checked
// binary property list read in place (no tree of nodes built and freed).
struct PlistSource {
    using Node = plist_t;
    static constexpr Node none = nullptr;
    plist_type type(Node n) const { return plist_get_node_type(n); }
    Node get(Node dict, const char* key) const { return plist_dict_get_item(dict, key); }
    uint64_t dictSize(Node dict) const { return plist_dict_get_size(dict); }
    uint64_t arraySize(Node array) const { return plist_array_get_size(array); }
    template <typename F>
    bool forEach(Node array, F f) const {
        plist_array_iter it = nullptr;
        plist_array_new_iter(array, &it);
        // The loop is left through ok and not by a return, so the iterator is freed also when f
        // stops early.
        bool ok = true;
        for (;;) {
            plist_t item = nullptr;
            plist_array_next_item(array, it, &item);
            if (!item) break;
            if (!f(item)) {
                ok = false;
                break;
            }
        }
        std::free(it);
        return ok;
    }
    // Gives 0 if libplist sets nothing; the caller tests the node's type before asking.
    uint64_t uid(Node n) const {
        uint64_t v = 0;
        plist_get_uid_val(n, &v);
        return v;
    }
    uint64_t uinteger(Node n) const {
        uint64_t v = 0;
        plist_get_uint_val(n, &v);
        return v;
    }
    double real(Node n) const {
        double v = 0;
        plist_get_real_val(n, &v);
        return v;
    }
    std::string string(Node n) const { return stringOf(n); }
    // decode() sorts out containers and bare UIDs first and passes on only the other kinds, so
    // fromPlist makes no recursive call from here.
    std::optional<Value> scalar(Node n, PlistError* error) const { return fromPlist(n, 0, error); }
};

// Only for a file BinaryChecker passed with plain(): every offset, length
// and reference read here was checked there.
struct BinarySource {
    using Node = uint64_t;
    // Cannot be an object number, since the numbers stay below the length of offsets.
    static constexpr Node none = ~uint64_t{0};
    const uint8_t* d;
    // Borrowed, like the bytes in d: both the file data and the checker have to live as long as
    // the source.
    const std::vector<uint64_t>& offsets;
    int refSize;

    static uint64_t be(const uint8_t* p, int size) {
        uint64_t v = 0;
        for (int i = 0; i < size; ++i) v = (v << 8) | p[i];
        return v;
    }
    // Count and first byte of what follows the marker of data, strings and containers.
    void header(Node n, uint64_t& count, uint64_t& pos) const {
        const uint64_t off = offsets[n];
        const uint8_t low = d[off] & 0x0F;
        pos = off + 1;
        if (low != 0x0F) {
            count = low;
            return;
        }
        // The same form that countField accepts: for 5F 10 14 one byte is read, count becomes 20
        // and pos moves to the first character. No bounds are tested, since the checker has been
        // over the same bytes.
        const int bytes = 1 << (d[pos] & 0x0F);
        count = be(d + pos + 1, bytes);
        pos += 1 + bytes;
    }
    Node ref(uint64_t pos, uint64_t k) const { return be(d + pos + k * refSize, refSize); }

    plist_type type(Node n) const {
        switch (d[offsets[n]] >> 4) {
            case 0x0: return PLIST_BOOLEAN;
            case 0x1: return PLIST_UINT;
            case 0x2: return PLIST_REAL;
            case 0x4: return PLIST_DATA;
            case 0x5: return PLIST_STRING;
            case 0x8: return PLIST_UID;
            case 0xA: return PLIST_ARRAY;
            case 0xD: return PLIST_DICT;
            // Plain lists do not get here for an object reached from the top; the other types have
            // led to libplist beforehand.
            default: return PLIST_NONE;
        }
    }
    // The first entry with that key, as libplist finds it.
    Node get(Node dict, const char* key) const {
        uint64_t count = 0, pos = 0;
        header(dict, count, pos);
        const std::size_t length = std::strlen(key);
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t kc = 0, kp = 0;
            header(ref(pos, i), kc, kp);
            // Keys of a plain list are ASCII strings, so the count is the byte length and the raw
            // bytes can be compared. The value's reference stands count places after the key's.
            if (kc == length && std::memcmp(d + kp, key, length) == 0) return ref(pos, count + i);
        }
        return none;
    }
    uint64_t dictSize(Node dict) const {
        uint64_t count = 0, pos = 0;
        header(dict, count, pos);
        return count;
    }
    // Arrays and dictionaries keep their count in the same place, so one reading serves both.
    uint64_t arraySize(Node array) const { return dictSize(array); }
    template <typename F>
    bool forEach(Node array, F f) const {
        uint64_t count = 0, pos = 0;
        header(array, count, pos);
        for (uint64_t i = 0; i < count; ++i) {
            if (!f(ref(pos, i))) return false;
        }
        return true;
    }
    uint64_t uid(Node n) const {
        const uint64_t off = offsets[n];
        return be(d + off + 1, (d[off] & 0x0F) + 1);
    }
    uint64_t uinteger(Node n) const {
        const uint64_t off = offsets[n];
        // Shorter integers are filled with zeros from the left; only an 8-byte one can come out
        // negative after the cast to int64_t in scalar().
        return be(d + off + 1, 1 << (d[off] & 0x0F));
    }
    double real(Node n) const {
        const uint64_t bits = be(d + offsets[n] + 1, 8);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    std::string string(Node n) const {
        uint64_t count = 0, pos = 0;
        header(n, count, pos);
        return std::string(reinterpret_cast<const char*>(d + pos), static_cast<std::size_t>(count));
    }
    std::optional<Value> scalar(Node n, PlistError* error) const {
        switch (type(n)) {
            case PLIST_BOOLEAN: return Value((d[offsets[n]] & 0x0F) == 0x9);
            case PLIST_UINT: return Value(static_cast<int64_t>(uinteger(n)));
            case PLIST_REAL: return Value(real(n));
            case PLIST_STRING: return Value(string(n));
            case PLIST_DATA: {
                uint64_t count = 0, pos = 0;
                header(n, count, pos);
                return Value(Data{std::vector<uint8_t>(d + pos, d + pos + count)});
            }
            case PLIST_UID: fail(error, "the property list holds a UID outside a keyed archive"); return std::nullopt;
            default: break;
        }
        fail(error, "the property list holds an unknown node");
        return std::nullopt;
    }
};

// Follows UIDs from the archive's root and builds the Value they describe. Src supplies access to
// the nodes, so the same rules hold for libplist's tree and for bytes read in place. An instance
// serves one run, since the states, the memo and the running total belong to one archive. The
// source is held by reference and must outlive it.
template <typename Src>
class Unarchiver {
public:
    using Node = typename Src::Node;
    Unarchiver(const Src& src, PlistError* error) : src_(src), error_(error) {}

    std::optional<Value> run(Node rootNode, std::size_t byteCount) {
        struct { Node node; } root{rootNode};
        // Shared objects are copied where they are referred to; the values
        // that makes stay in proportion to the archive.
        limit_ = std::min<uint64_t>(keyed_archive::maxObjects, (1u << 20) + 32 * static_cast<uint64_t>(byteCount));
        if (src_.type(root.node) != PLIST_DICT) return refuse("the archive's root is not a dictionary");
        Node archiver = src_.get(root.node, "$archiver");
        if (archiver == Src::none || src_.type(archiver) != PLIST_STRING || src_.string(archiver) != "NSKeyedArchiver")
            return refuse("the data is not a keyed archive ($archiver is not \"NSKeyedArchiver\")");
        Node version = src_.get(root.node, "$version");
        if (version == Src::none || src_.type(version) != PLIST_UINT) return refuse("the archive has no $version number");
        Node objects = src_.get(root.node, "$objects");
        if (objects == Src::none || src_.type(objects) != PLIST_ARRAY) return refuse("the archive has no $objects list");
        Node top = src_.get(root.node, "$top");
        if (top == Src::none || src_.type(top) != PLIST_DICT) return refuse("the archive has no $top dictionary");
        uint64_t uid = 0;
        // A missing "root" entry arrives as Src::none, which uidOf() turns down, so no test of its
        // own is needed.
        if (!uidOf(src_.get(top, "root"), uid)) return refuse("the archive's $top has no root UID");

        uint64_t count = src_.arraySize(objects);
        // Tested before the reserve below, so that the archive's own count does not decide how
        // much memory is asked for without a bound.
        if (count > keyed_archive::maxObjects) return refuse("the archive holds an absurd number of objects");
        objects_.reserve(count);
        src_.forEach(objects, [&](Node item) {
            objects_.push_back(item);
            return true;
        });
        // Decoding treats UID 0 as nil without looking at the object, which is right only if entry
        // 0 is the "$null" string.
        if (objects_.empty() || src_.type(objects_[0]) != PLIST_STRING || src_.string(objects_[0]) != "$null")
            return refuse("the archive's $objects does not begin with \"$null\"");
        state_.assign(objects_.size(), Unseen);
        aux_.assign(objects_.size(), 0);

        // A nil root is a null value. Inside a collection decode() refuses UID 0, where a null is
        // expected as an NSNull object.
        if (uid == 0) return Value();
        Value out;
        if (!decode(uid, 0, out)) return std::nullopt;
        return out;
    }

private:
    // A scalar goes straight from Unseen to DoneScalar, a container through Open to DoneContainer.
    // Open exists only while the container's contents are being decoded.
    enum State : uint8_t { Unseen, Open, DoneScalar, DoneContainer };

    std::nullopt_t refuse(std::string message) {
        fail(error_, std::move(message));
        return std::nullopt;
    }
    bool bad(std::string message) {
        fail(error_, std::move(message));
        return false;
    }

    // A UID; in an XML archive a UID is written as {"CF$UID": integer}.
    bool uidOf(Node node, uint64_t& uid) const {
        if (node == Src::none) return false;
        plist_type t = src_.type(node);
        if (t == PLIST_UID) {
            uid = src_.uid(node);
            return true;
        }
        // Only a dictionary with that single entry counts as a UID, so one that merely has such a
        // key among others is not taken for a reference.
        if (t == PLIST_DICT && src_.dictSize(node) == 1) {
            Node n = src_.get(node, "CF$UID");
            if (n == Src::none || src_.type(n) != PLIST_UINT) return false;
            uid = src_.uinteger(n);
            return true;
        }
        return false;
    }

    enum class Class : uint8_t { Unknown, Dictionary, Array, Date, Null, String, Data };

    // Mutable and immutable classes give the same kind, since a Value makes no such distinction.
    // The comparison is by exact name; the parent classes listed in the archive are not looked at.
    static Class classOf(std::string_view name) {
        if (name == "NSDictionary" || name == "NSMutableDictionary") return Class::Dictionary;
        if (name == "NSArray" || name == "NSMutableArray") return Class::Array;
        if (name == "NSDate") return Class::Date;
        if (name == "NSNull") return Class::Null;
        if (name == "NSString" || name == "NSMutableString") return Class::String;
        if (name == "NSData" || name == "NSMutableData") return Class::Data;
        return Class::Unknown;
    }

    // The class of an object dictionary, checked. A class description is
    // shared by every object of its class, so what it names is kept.
    bool className(Node dict, Class& kind, std::string& name) {
        uint64_t cls = 0;
        if (!uidOf(src_.get(dict, "$class"), cls)) return bad("an archived object has no $class UID");
        if (cls >= objects_.size()) return bad("a $class UID lies out of range");
        // On this path name stays as the caller gave it. That is enough, since the name is used
        // only in the message for an unknown class.
        if (auto known = classes_.find(cls); known != classes_.end()) {
            kind = known->second;
            return true;
        }
        Node c = objects_[cls];
        if (src_.type(c) != PLIST_DICT) return bad("a $class UID does not refer to a class description");
        Node n = src_.get(c, "$classname");
        if (n == Src::none || src_.type(n) != PLIST_STRING) return bad("a class description has no $classname");
        name = src_.string(n);
        kind = classOf(name);
        // Unknown classes are not kept: a second object of the class then reads the name again,
        // and the error can quote it.
        if (kind != Class::Unknown) classes_.emplace(cls, kind);
        return true;
    }

    // The UIDs of a list of references, appended to scratch_ (the caller
    // reads them by position and trims scratch_ back when done).
    bool refs(Node dict, const char* key, std::vector<uint64_t>& out) {
        Node a = src_.get(dict, key);
        if (a == Src::none || src_.type(a) != PLIST_ARRAY) return bad(std::string("an archived collection has no ") + key + " list");
        out.reserve(out.size() + src_.arraySize(a));
        // A bad entry stops forEach, and its false passes through as the result of refs().
        return src_.forEach(a, [&](Node item) {
            uint64_t uid = 0;
            if (!uidOf(item, uid)) return bad(std::string("an entry of ") + key + " is not a UID");
            out.push_back(uid);
            return true;
        });
    }

    // Decodes the object `uid` into out. Scalars referred to from several
    // places are decoded once and copied; a container met again is decoded
    // again (its contents were found acyclic the first time). A reference
    // back to a container that is still being decoded is a cycle.
    bool decode(uint64_t uid, int depth, Value& out) {
        if (uid >= objects_.size()) return bad("a UID lies out of range (" + std::to_string(uid) + ")");
        if (uid == 0) return bad("a collection holds a nil ($null) entry");
        State st = state_[uid];
        if (st == Open) return bad("a UID refers back to one of its own containers (a cycle)");
        if (st == DoneScalar) {
            if (++total_ > limit_) return bad("the archive expands to an absurd number of objects");
            // The copy comes from memo_, where aux_ holds the scalar's place. It still counts
            // toward the total, because it takes memory like any other value.
            out = memo_[aux_[uid]];
            return true;
        }
        // The size of a container decoded before is known, so one that would go over the limit is
        // refused before any of it is copied.
        if (st == DoneContainer && total_ + aux_[uid] > limit_)
            return bad("the archive expands to an absurd number of objects");
        const uint64_t before = total_;
        if (++total_ > limit_) return bad("the archive expands to an absurd number of objects");
        Node node = objects_[uid];
        switch (src_.type(node)) {
            case PLIST_DICT: {
                // `depth` counts the objects around this one.
                if (depth >= keyed_archive::maxNesting)
                    return bad("the archive nests deeper than " + std::to_string(keyed_archive::maxNesting) + " levels");
                // A container met again keeps DoneContainer during the second decoding. Its
                // contents were followed to the end the first time, so it cannot lead back to
                // itself.
                if (st == Unseen) state_[uid] = Open;
                if (!decodeObject(node, depth, out)) return false;
                state_[uid] = DoneContainer;
                // The number of values this container stands for, itself included. With total_ at
                // 10 before an array of two numbers, it is 13 afterwards, and 3 is kept.
                aux_[uid] = total_ - before;
                return true;
            }
            case PLIST_ARRAY: return bad("an archived object is a bare list");
            case PLIST_UID: return bad("an archived object is a bare UID");
            default: {
                auto v = src_.scalar(node, error_);
                if (!v) return false;
                out = std::move(*v);
                // The size before the push is the place the new element will get.
                aux_[uid] = memo_.size();
                memo_.push_back(out);
                state_[uid] = DoneScalar;
                return true;
            }
        }
    }

    // A dictionary key: a string object (plain, or in its object form).
    bool decodeKey(uint64_t uid, int depth, std::string& key) {
        // The usual case, a plain string object, is read straight into the key without a Value or
        // a memo entry. UID 0, a UID out of range and a string in object form go on to decode(),
        // which also words the errors.
        if (uid < objects_.size() && uid != 0 && src_.type(objects_[uid]) == PLIST_STRING) {
            if (++total_ > limit_) return bad("the archive expands to an absurd number of objects");
            key = src_.string(objects_[uid]);
            return true;
        }
        Value k;
        if (!decode(uid, depth, k)) return false;
        if (!k.isString()) return bad("a dictionary key is not a string");
        key = *k.string();
        return true;
    }

    bool decodeObject(Node node, int depth, Value& out) {
        Class kind = Class::Unknown;
        std::string cls;
        if (!className(node, kind, cls)) return false;
        // The references of this object sit in scratch_ from `base` on, below
        // those of the objects decoded inside it; they are read by position
        // since scratch_ may grow meanwhile.
        const std::size_t base = scratch_.size();
        // Cuts scratch_ back to base on every way out, so the enclosing object finds its own
        // references at the end of the list again.
        struct Trim {
            std::vector<uint64_t>& list;
            std::size_t size;
            ~Trim() { list.resize(size); }
        } trim{scratch_, base};
        if (kind == Class::Dictionary) {
            if (!refs(node, "NS.keys", scratch_)) return false;
            const std::size_t count = scratch_.size() - base;
            if (!refs(node, "NS.objects", scratch_)) return false;
            // With base at 4 and two keys, the keys lie at 4 and 5 and the values at 6 and 7. A
            // list of another length would pair keys with the wrong values or read past the end.
            if (scratch_.size() - base - count != count)
                return bad("a dictionary's NS.keys and NS.objects differ in length");
            Value::Dictionary d;
            for (std::size_t i = 0; i < count; ++i) {
                std::string k;
                Value v;
                if (!decodeKey(scratch_[base + i], depth + 1, k)) return false;
                if (!decode(scratch_[base + count + i], depth + 1, v)) return false;
                // Archived keys usually come in order: append those at the end.
                if (d.empty() || std::prev(d.end())->first < k) {
                    // The hint at the end makes this insertion constant-time. It is right only
                    // because the key was found to be greater than the last one, and so is also
                    // not a duplicate.
                    d.emplace_hint(d.end(), std::move(k), std::move(v));
                } else {
                    // An out-of-order key is looked up in the normal way; a repeated key takes its
                    // later value.
                    d.insert_or_assign(std::move(k), std::move(v));
                }
            }
            out = Value(std::move(d));
            return true;
        }
        if (kind == Class::Array) {
            if (!refs(node, "NS.objects", scratch_)) return false;
            const std::size_t count = scratch_.size() - base;
            Value::Array a;
            a.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                Value v;
                if (!decode(scratch_[base + i], depth + 1, v)) return false;
                a.push_back(std::move(v));
            }
            out = Value(std::move(a));
            return true;
        }
        if (kind == Class::Date) {
            Node t = src_.get(node, "NS.time");
            if (t == Src::none || (src_.type(t) != PLIST_REAL && src_.type(t) != PLIST_UINT))
                return bad("an archived date has no NS.time number");
            double seconds = 0;
            if (src_.type(t) == PLIST_REAL) {
                seconds = src_.real(t);
            } else {
                // The time may also be stored as an integer. The signed cast comes first, so a
                // time before the reference date stays negative and does not become a huge
                // positive number.
                seconds = static_cast<double>(static_cast<int64_t>(src_.uinteger(t)));
            }
            out = Value(Date{seconds});
            return true;
        }
        if (kind == Class::Null) {
            out = Value();
            return true;
        }
        if (kind == Class::String) {
            Node s = src_.get(node, "NS.string");
            if (s == Src::none || src_.type(s) != PLIST_STRING) return bad("an archived string has no NS.string");
            out = Value(src_.string(s));
            return true;
        }
        if (kind == Class::Data) {
            Node b = src_.get(node, "NS.data");
            // The bytes are looked for under two names, NS.data first.
            if (b == Src::none) b = src_.get(node, "NS.bytes");
            if (b == Src::none || src_.type(b) != PLIST_DATA) return bad("an archived data object has no bytes");
            auto v = src_.scalar(b, error_);
            if (!v) return false;
            out = std::move(*v);
            return true;
        }
        return bad("the archive holds an object of an unsupported class (" + cls + ")");
    }

    const Src& src_;
    PlistError* error_;
    std::vector<Node> objects_;
    std::vector<State> state_;
    // Per object: a decoded scalar's place in memo_, or the number of values
    // a decoded container stands for.
    std::vector<uint64_t> aux_;
    // Grows as scalars are first met; places are kept in aux_, so entries must not be removed or
    // reordered during a run.
    std::vector<Value> memo_;
    std::vector<uint64_t> scratch_;  // references of the objects being decoded
    std::unordered_map<uint64_t, Class> classes_;
    // Values made so far, copies of shared objects included; compared with limit_ before each new
    // value is built.
    uint64_t total_ = 0;
    // run() replaces this with 2^20 plus 32 for each byte of the archive, and at most maxObjects.
    // For 100,000 bytes that is 4,248,576, unless maxObjects is lower.
    uint64_t limit_ = keyed_archive::maxObjects;
};

}  // namespace

namespace keyed_archive {

std::optional<std::vector<uint8_t>> archive(const Value& root, PlistError* error) {
    // The archiver keeps views into root, which the caller's reference keeps alive until write()
    // returns.
    Archiver a(error);
    auto uid = a.encode(root, 0);
    if (!uid) return std::nullopt;
    auto bytes = a.write(*uid);
    if (bytes.empty()) {
        fail(error, "the archive could not be written");
        return std::nullopt;
    }
    return bytes;
}

std::optional<Value> unarchive(const std::vector<uint8_t>& bytes, PlistError* error) {
    // A binary archive is checked once; when it holds only the kinds the
    // archiver writes, it is read in place.
    bool checked = false;
    // Data beyond 32 bits skips this branch, and parse() below then refuses it as too large.
    if (bytes.size() >= 8 && bytes.size() <= std::numeric_limits<uint32_t>::max() &&
        std::memcmp(bytes.data(), "bplist00", 8) == 0) {
        BinaryChecker checker(bytes.data(), bytes.size());
        // A failed check is final: the data is not handed to libplist for a second try.
        if (!checker.check(error)) return std::nullopt;
        if (checker.plain()) {
            // The source borrows from both bytes and checker, which stay alive until run() has
            // returned a Value with its own copies.
            BinarySource source{bytes.data(), checker.offsets(), checker.refSize()};
            Unarchiver<BinarySource> u(source, error);
            return u.run(checker.topObject(), bytes.size());
        }
        // The list is sound but holds a kind or a width that BinarySource does not read, so
        // libplist builds the tree; the flag keeps parse() from repeating the check.
        checked = true;
    }
    PlistHolder root(parse(bytes, error, checked));
    if (!root.node) return std::nullopt;
    PlistSource source;
    Unarchiver<PlistSource> u(source, error);
    return u.run(root.node, bytes.size());
}

}  // namespace keyed_archive

}  // namespace platform
