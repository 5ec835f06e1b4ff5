#include "platform/foundation/Value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "platform/foundation/Clock.h"

namespace platform {

bool elementsEqual(const ElementRef& a, const ElementRef& b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqualTo(*b);
}

bool AXValue::operator==(const AXValue& o) const {
    if (type != o.type) return false;
    switch (type) {
        case AXValueType::CGPoint: return point == o.point;
        case AXValueType::CGSize: return size == o.size;
        case AXValueType::CGRect: return rect == o.rect;
        case AXValueType::CFRange: return range == o.range;
        case AXValueType::AXError: return error == o.error;
        case AXValueType::Illegal: return true;
    }
    return false;
}

Date Date::now() { return fromUnix(Clock::wallNow()); }

const char* Value::kindName() const {
    switch (kind()) {
        case Kind::Null: return "null";
        case Kind::Boolean: return "Boolean";
        case Kind::Integer: return "integer";
        case Kind::Real: return "real";
        case Kind::String: return "string";
        case Kind::Data: return "data";
        case Kind::Date: return "date";
        case Kind::Array: return "array";
        case Kind::Dictionary: return "dictionary";
        case Kind::Element: return "element";
        case Kind::AXValue: return "AXValue";
    }
    return "unknown";
}

std::optional<bool> Value::boolean() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    return std::nullopt;
}
std::optional<int64_t> Value::integer() const {
    if (auto* i = std::get_if<int64_t>(&v_)) return *i;
    return std::nullopt;
}
std::optional<double> Value::real() const {
    if (auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}
const std::string* Value::string() const { return std::get_if<std::string>(&v_); }
const platform::Data* Value::data() const { return std::get_if<platform::Data>(&v_); }
std::optional<platform::Date> Value::date() const {
    if (auto* d = std::get_if<platform::Date>(&v_)) return *d;
    return std::nullopt;
}
const Value::Array* Value::array() const { return std::get_if<Array>(&v_); }
Value::Array* Value::array() { return std::get_if<Array>(&v_); }
const Value::Dictionary* Value::dictionary() const { return std::get_if<Dictionary>(&v_); }
Value::Dictionary* Value::dictionary() { return std::get_if<Dictionary>(&v_); }
ElementRef Value::element() const {
    if (auto* e = std::get_if<ElementRef>(&v_)) return *e;
    return nullptr;
}
const platform::AXValue* Value::axValue() const {
    if (auto* a = std::get_if<std::shared_ptr<const platform::AXValue>>(&v_)) return a->get();
    return nullptr;
}

std::optional<double> Value::numberValue() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1.0 : 0.0;
    if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v_)) return *d;
    return std::nullopt;
}

std::optional<int64_t> Value::numberAsInteger() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b ? 1 : 0;
    if (auto* i = std::get_if<int64_t>(&v_)) return *i;
    if (auto* d = std::get_if<double>(&v_)) {
        // Truncate toward zero; out-of-range and NaN saturate instead of
        // being undefined.
        if (std::isnan(*d)) return 0;
        if (*d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
        if (*d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<bool> Value::numberAsBool() const {
    if (auto* b = std::get_if<bool>(&v_)) return *b;
    if (auto* i = std::get_if<int64_t>(&v_)) return *i != 0;
    if (auto* d = std::get_if<double>(&v_)) return *d != 0.0;
    return std::nullopt;
}

const Value* Value::find(const std::string& key) const {
    auto* d = dictionary();
    if (!d) return nullptr;
    auto it = d->find(key);
    return it == d->end() ? nullptr : &it->second;
}

// Equality is by kind and value: a Boolean never equals the integer 1, an
// integer never equals a real (the records tell them apart). Elements are
// equal when they stand for the same element.
bool Value::operator==(const Value& o) const {
    if (kind() != o.kind()) return false;
    if (isElement()) return elementsEqual(element(), o.element());
    if (isAXValue()) return *axValue() == *o.axValue();
    return v_ == o.v_;
}

namespace {

std::string formatReal(double d) {
    if (std::isnan(d)) return "nan";
    if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// Strings inside arrays and dictionaries are quoted unless they consist only
// of letters, digits and "_$+/:.-" (the old-style property-list rule).
std::string quotedIfNeeded(const std::string& s) {
    bool plain = !s.empty();
    for (unsigned char c : s) {
        if (!(std::isalnum(c) || c == '_' || c == '$' || c == '+' || c == '/' || c == ':' || c == '.' || c == '-')) {
            plain = false;
            break;
        }
    }
    if (plain) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    out += '"';
    return out;
}

std::string formatDate(const Date& d) {
    double unix = std::floor(d.unixSeconds());
    if (!(unix > -1e15 && unix < 1e15)) return formatReal(d.secondsSinceReferenceDate);
    time_t t = static_cast<time_t>(unix);
    struct tm tm {};
    if (!gmtime_r(&t, &tm)) return formatReal(d.secondsSinceReferenceDate);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

std::string formatData(const Data& d) {
    static const char* hex = "0123456789abcdef";
    std::string out = "{length = " + std::to_string(d.bytes.size()) + ", bytes = 0x";
    for (uint8_t b : d.bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    out += "}";
    return out;
}

std::string formatAXValue(const AXValue& a) {
    switch (a.type) {
        case AXValueType::CGPoint: return "<AXValue> " + describe(a.point);
        case AXValueType::CGSize: return "<AXValue> " + describe(a.size);
        case AXValueType::CGRect: return "<AXValue> " + describe(a.rect);
        case AXValueType::CFRange:
            return "<AXValue> {" + std::to_string(a.range.location) + ", " + std::to_string(a.range.length) + "}";
        case AXValueType::AXError: return "<AXValue> error " + std::to_string(a.error);
        case AXValueType::Illegal: break;
    }
    return "<AXValue> illegal";
}

void describeInto(const Value& v, int depth, bool nested, std::string& out) {
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    const std::string inner(static_cast<std::size_t>(depth + 1) * 4, ' ');
    switch (v.kind()) {
        case Value::Kind::Null: out += "<null>"; return;
        case Value::Kind::Boolean: out += *v.boolean() ? "1" : "0"; return;
        case Value::Kind::Integer: out += std::to_string(*v.integer()); return;
        case Value::Kind::Real: out += formatReal(*v.real()); return;
        case Value::Kind::String: out += nested ? quotedIfNeeded(*v.string()) : *v.string(); return;
        case Value::Kind::Data: out += formatData(*v.data()); return;
        case Value::Kind::Date: out += formatDate(*v.date()); return;
        case Value::Kind::Element: {
            auto e = v.element();
            out += e ? e->description() : "<null>";
            return;
        }
        case Value::Kind::AXValue: out += formatAXValue(*v.axValue()); return;
        case Value::Kind::Array: {
            out += "(\n";
            const auto& a = *v.array();
            for (std::size_t i = 0; i < a.size(); ++i) {
                out += inner;
                describeInto(a[i], depth + 1, true, out);
                if (i + 1 < a.size()) out += ',';
                out += '\n';
            }
            out += indent + ")";
            return;
        }
        case Value::Kind::Dictionary: {
            out += "{\n";
            for (const auto& [k, item] : *v.dictionary()) {
                out += inner + quotedIfNeeded(k) + " = ";
                describeInto(item, depth + 1, true, out);
                out += ";\n";
            }
            out += indent + "}";
            return;
        }
    }
}

}  // namespace

// The platform's description text: a string is itself (quoted inside a
// collection when it holds anything but letters, digits and "_$+/:.-"),
// integers in decimal, reals in their shortest round-trip form (1440.0 is
// "1440", 0.5 is "0.5"), Booleans "1" and "0", null "<null>", dates
// "YYYY-MM-DD hh:mm:ss +0000", data "{length = N, bytes = 0x...}", arrays
// "(\n    a,\n    b\n)" and dictionaries "{\n    key = value;\n}" (keys in
// sorted order), each nested level indented by four more spaces.
std::string Value::description() const {
    std::string out;
    describeInto(*this, 0, false, out);
    return out;
}

}  // namespace platform
