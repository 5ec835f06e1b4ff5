#pragma once
// The platform's object family: null, Boolean, integer, real, string, data,
// date, array, dictionary (string keys), plus the accessibility layer's
// element and AXValue kinds. A Boolean is a kind of its own, yet it is also
// what the platform calls a number: isNumber() and numberValue() accept
// Booleans, integers and reals alike.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/geometry/Geometry.h"

namespace platform {

// An accessibility element as a backend hands it out. Equality is equality
// of the underlying element (two objects may stand for the same window).
class ElementObject {
public:
    virtual ~ElementObject() = default;
    virtual bool isEqualTo(const ElementObject& other) const = 0;
    virtual std::size_t hashValue() const = 0;
    virtual std::string description() const = 0;
};
using ElementRef = std::shared_ptr<const ElementObject>;
bool elementsEqual(const ElementRef& a, const ElementRef& b);

// AXValueType with the platform's raw numbers.
enum class AXValueType : int32_t {
    Illegal = 0,
    CGPoint = 1,
    CGSize = 2,
    CGRect = 3,
    CFRange = 4,
    AXError = 5,
};

// An AXValue: a point, size, rect, range or accessibility error code.
struct AXValue {
    AXValueType type = AXValueType::Illegal;
    Point point;
    Size size;
    Rect rect;
    Range range;
    int32_t error = 0;

    static AXValue ofPoint(Point p) { AXValue v; v.type = AXValueType::CGPoint; v.point = p; return v; }
    static AXValue ofSize(Size s) { AXValue v; v.type = AXValueType::CGSize; v.size = s; return v; }
    static AXValue ofRect(Rect r) { AXValue v; v.type = AXValueType::CGRect; v.rect = r; return v; }
    static AXValue ofRange(Range r) { AXValue v; v.type = AXValueType::CFRange; v.range = r; return v; }
    static AXValue ofError(int32_t e) { AXValue v; v.type = AXValueType::AXError; v.error = e; return v; }
    bool operator==(const AXValue& o) const;
};

struct Data {
    std::vector<uint8_t> bytes;
    bool operator==(const Data&) const = default;
};

// Seconds since 2001-01-01 00:00:00 UTC, as the platform's dates count.
struct Date {
    double secondsSinceReferenceDate = 0;
    static Date now();  // wall clock (virtual when the virtual clock is on)
    static Date fromUnix(double unixSeconds) { return Date{unixSeconds - 978307200.0}; }
    double unixSeconds() const { return secondsSinceReferenceDate + 978307200.0; }
    auto operator<=>(const Date&) const = default;
};

class Value {
public:
    enum class Kind { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Element, AXValue };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() : v_(std::monostate{}) {}
    Value(std::nullptr_t) : v_(std::monostate{}) {}
    Value(bool b) : v_(b) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    Value(T i) : v_(static_cast<int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(platform::Data d) : v_(std::move(d)) {}
    Value(platform::Date d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dictionary d) : v_(std::move(d)) {}
    Value(ElementRef e) : v_(std::move(e)) {}
    Value(platform::AXValue a) : v_(std::make_shared<const platform::AXValue>(a)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    const char* kindName() const;
    bool isNull() const { return kind() == Kind::Null; }
    bool isBoolean() const { return kind() == Kind::Boolean; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isString() const { return kind() == Kind::String; }
    bool isData() const { return kind() == Kind::Data; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isElement() const { return kind() == Kind::Element; }
    bool isAXValue() const { return kind() == Kind::AXValue; }

    // Strict reads: the value of that kind, else nothing.
    std::optional<bool> boolean() const;
    std::optional<int64_t> integer() const;
    std::optional<double> real() const;
    const std::string* string() const;
    const platform::Data* data() const;
    std::optional<platform::Date> date() const;
    const Array* array() const;
    Array* array();
    const Dictionary* dictionary() const;
    Dictionary* dictionary();
    ElementRef element() const;
    const platform::AXValue* axValue() const;

    // Number reads, as the platform's number object: Booleans, integers and
    // reals all answer (true is 1).
    std::optional<double> numberValue() const;
    std::optional<int64_t> numberAsInteger() const;  // reals truncated
    std::optional<bool> numberAsBool() const;        // non-zero is true

    // Dictionary helpers: the entry, or nullptr when absent or not a dictionary.
    const Value* find(const std::string& key) const;

    bool operator==(const Value& o) const;
    bool operator!=(const Value& o) const { return !(*this == o); }

    // The platform's description text (for logs and the script text form).
    std::string description() const;

private:
    // An AXValue is far larger than every other kind; it is kept out of line
    // (shared and immutable) so that each value of a big tree stays small.
    std::variant<std::monostate, bool, int64_t, double, std::string, platform::Data, platform::Date, Array,
                 Dictionary, ElementRef, std::shared_ptr<const platform::AXValue>>
        v_;
};

}  // namespace platform
