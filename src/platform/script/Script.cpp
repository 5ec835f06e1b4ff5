#include "platform/script/Script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/Platform.h"

namespace platform {

namespace {

std::string typeCodeText(DescType type) {
    std::string s(4, ' ');
    s[0] = char((type >> 24) & 0xff);
    s[1] = char((type >> 16) & 0xff);
    s[2] = char((type >> 8) & 0xff);
    s[3] = char(type & 0xff);
    return s;
}

// Shortest decimal text that reads back as the same double (1440.0 is "1440").
std::string realText(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
}

bool isBooleanType(DescType t) { return t == typeBoolean || t == typeTrue || t == typeFalse; }
bool isIntegerType(DescType t) { return t == typeSInt32 || t == typeSInt64; }
// The types whose value reads as a number as it is.
bool isNumberType(DescType t) { return isBooleanType(t) || isIntegerType(t) || t == typeIEEE64BitFloatingPoint; }

std::optional<double> numberFromText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return d;
}

std::string quoted(const std::string& text) { return "\"" + scriptEscaped(text) + "\""; }

}  // namespace

std::string scriptEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string asciiLowercase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

AppleEventDescriptor AppleEventDescriptor::nullDescriptor() { return AppleEventDescriptor(); }

AppleEventDescriptor AppleEventDescriptor::listDescriptor() {
    AppleEventDescriptor d;
    d.type_ = typeAEList;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::recordDescriptor() {
    AppleEventDescriptor d;
    d.type_ = typeAERecord;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::descriptorWithString(std::string text) {
    AppleEventDescriptor d;
    d.type_ = typeUnicodeText;
    d.text_ = std::move(text);
    return d;
}

AppleEventDescriptor AppleEventDescriptor::descriptorWithInt32(int32_t value) {
    AppleEventDescriptor d;
    d.type_ = typeSInt32;
    d.integer_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::descriptorWithInt64(int64_t value) {
    AppleEventDescriptor d;
    d.type_ = typeSInt64;
    d.integer_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::descriptorWithDouble(double value) {
    AppleEventDescriptor d;
    d.type_ = typeIEEE64BitFloatingPoint;
    d.real_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::descriptorWithBoolean(bool value) {
    AppleEventDescriptor d;
    d.type_ = typeBoolean;
    d.boolean_ = value;
    return d;
}

AppleEventDescriptor AppleEventDescriptor::objectSpecifier(std::string description) {
    AppleEventDescriptor d;
    d.type_ = typeObjectSpecifier;
    d.text_ = std::move(description);
    return d;
}

int64_t AppleEventDescriptor::numberOfItems() const {
    if (type_ == typeAEList) return int64_t(items_.size());
    if (type_ == typeAERecord) return int64_t(record_.size());
    return 0;
}

std::optional<AppleEventDescriptor> AppleEventDescriptor::descriptorAtIndex(int64_t index) const {
    if (index < 1 || index > numberOfItems()) return std::nullopt;
    if (type_ == typeAEList) return items_[std::size_t(index - 1)];
    return record_[std::size_t(index - 1)].second;
}

void AppleEventDescriptor::insertDescriptor(const AppleEventDescriptor& d, int64_t index) {
    if (type_ != typeAEList) return;
    if (index >= 1 && index <= int64_t(items_.size())) {
        items_.insert(items_.begin() + (index - 1), d);
    } else {
        items_.push_back(d);
    }
}

void AppleEventDescriptor::setDescriptorForKeyword(const std::string& key, const AppleEventDescriptor& d) {
    if (type_ != typeAERecord) return;
    for (auto& entry : record_) {
        if (entry.first == key) {
            entry.second = d;
            return;
        }
    }
    record_.emplace_back(key, d);
}

std::optional<std::string> AppleEventDescriptor::stringValue() const {
    if (type_ == typeUnicodeText || type_ == typeObjectSpecifier) return text_;
    if (isIntegerType(type_)) return std::to_string(integer_);
    if (type_ == typeIEEE64BitFloatingPoint) return realText(real_);
    if (type_ == typeBoolean) return std::string(boolean_ ? "true" : "false");
    if (type_ == typeTrue) return std::string("true");
    if (type_ == typeFalse) return std::string("false");
    if (type_ == typeNull) return std::string("null");
    if (type_ == typeAEList && items_.size() == 1) return items_[0].stringValue();
    return std::nullopt;
}

bool AppleEventDescriptor::booleanValue() const {
    if (type_ == typeBoolean) return boolean_;
    if (type_ == typeTrue) return true;
    if (type_ == typeFalse) return false;
    if (isIntegerType(type_)) return integer_ != 0;
    if (type_ == typeIEEE64BitFloatingPoint) return real_ != 0;
    if (type_ == typeUnicodeText) return text_ == "true";
    return false;
}

double AppleEventDescriptor::doubleValue() const {
    if (isIntegerType(type_)) return double(integer_);
    if (type_ == typeIEEE64BitFloatingPoint) return real_;
    if (isBooleanType(type_)) return booleanValue() ? 1 : 0;
    if (type_ == typeUnicodeText) return numberFromText(text_).value_or(0);
    return 0;
}

int32_t AppleEventDescriptor::int32Value() const {
    double d = doubleValue();
    if (std::isnan(d)) return 0;
    if (d >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (d <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(d);
}

std::optional<AppleEventDescriptor> AppleEventDescriptor::coerceToDescriptorType(DescType type) const {
    if (type == type_) return *this;
    switch (type) {
        case typeAEList: {
            if (type_ == typeNull) return std::nullopt;
            AppleEventDescriptor list = listDescriptor();
            if (type_ == typeAERecord) {
                for (const auto& entry : record_) list.items_.push_back(entry.second);
            } else {
                list.items_.push_back(*this);
            }
            return list;
        }
        case typeUnicodeText: {
            auto text = stringValue();
            if (!text) return std::nullopt;
            return descriptorWithString(*text);
        }
        case typeBoolean:
            if (isNumberType(type_)) return descriptorWithBoolean(booleanValue());
            if (type_ == typeUnicodeText && (text_ == "true" || text_ == "false")) {
                return descriptorWithBoolean(text_ == "true");
            }
            return std::nullopt;
        case typeSInt32:
        case typeSInt64:
        case typeIEEE64BitFloatingPoint: {
            bool numeric = isNumberType(type_) || (type_ == typeUnicodeText && numberFromText(text_).has_value());
            if (!numeric) return std::nullopt;
            if (type == typeSInt32) return descriptorWithInt32(int32Value());
            if (type == typeSInt64) {
                if (isIntegerType(type_)) return descriptorWithInt64(integer_);
                double d = doubleValue();
                if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
                return descriptorWithInt64(int64_t(d));
            }
            return descriptorWithDouble(doubleValue());
        }
        default:
            return std::nullopt;
    }
}

namespace {

std::string describeInner(const AppleEventDescriptor& d) {
    DescType type = d.descriptorType();
    if (type == typeAEList) {
        std::string out = "[";
        for (int64_t i = 1; i <= d.numberOfItems(); ++i) {
            out += (i > 1 ? ", " : " ") + describeInner(*d.descriptorAtIndex(i));
        }
        return out + (d.numberOfItems() ? " ]" : "]");
    }
    if (type == typeAERecord) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, item] : d.recordItems()) {
            out += (first ? " " : ", ") + quoted(key) + ":" + describeInner(item);
            first = false;
        }
        return out + (first ? "}" : " }");
    }
    std::string payload;
    if (type != typeNull) {
        payload = d.stringValue().value_or("");
        if (type == typeUnicodeText || type == typeObjectSpecifier) payload = quoted(payload);
    }
    return "'" + typeCodeText(type) + "'(" + payload + ")";
}

}  // namespace

std::string AppleEventDescriptor::description() const {
    return "<AppleEventDescriptor: " + describeInner(*this) + ">";
}

bool AppleEventDescriptor::operator==(const AppleEventDescriptor& o) const {
    if (type_ != o.type_ || text_ != o.text_ || integer_ != o.integer_ || boolean_ != o.boolean_) return false;
    if (!(real_ == o.real_ || (std::isnan(real_) && std::isnan(o.real_)))) return false;
    return items_ == o.items_ && record_ == o.record_;
}

std::optional<AppleEventDescriptor> AppleScript::executeAndReturnError(ScriptError* error) const {
    const auto& runner = backend().script;
    if (!runner) {
        if (error) *error = ScriptError{ScriptError::Stage::Run, -2700, "no script runner"};
        return std::nullopt;
    }
    ScriptResult result = runner->run(source_);
    if (!result.ok()) {
        if (error) *error = *result.error;
        return std::nullopt;
    }
    // A script without a value still succeeds: its result is the null descriptor.
    return result.descriptor ? *result.descriptor : AppleEventDescriptor::nullDescriptor();
}

}  // namespace platform
