#pragma once
// One attribute value in the wrapper's form: an element, a point, a size, a
// rect, a range, an error code, or any other platform object (text, number,
// Boolean, list, null), held as the object itself.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "Libraries/AXBridge/AXError.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

class UIElement;

class AttributeValue {
public:
    enum class Kind { Element, Point, Size, Rect, Range, ErrorCode, Object };

    AttributeValue(std::shared_ptr<UIElement> element) : v_(std::move(element)) {}
    // Any element object, the subclasses included (AXBApplication, ...).
    template <typename T, std::enable_if_t<std::is_base_of_v<UIElement, T> && !std::is_same_v<T, UIElement>, int> = 0>
    AttributeValue(std::shared_ptr<T> element) : v_(std::shared_ptr<UIElement>(std::move(element))) {}
    AttributeValue(platform::Point p) : v_(p) {}
    AttributeValue(platform::Size s) : v_(s) {}
    AttributeValue(platform::Rect r) : v_(r) {}
    AttributeValue(platform::Range r) : v_(r) {}
    AttributeValue(AXError error) : v_(std::move(error)) {}
    AttributeValue(platform::Value object) : v_(std::move(object)) {}
    // Plain values handed to a write.
    AttributeValue(bool b) : v_(platform::Value(b)) {}
    AttributeValue(const char* s) : v_(platform::Value(s)) {}
    AttributeValue(std::string s) : v_(platform::Value(std::move(s))) {}
    AttributeValue(double d) : v_(platform::Value(d)) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>, int> = 0>
    AttributeValue(T i) : v_(platform::Value(i)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }

    // The content of that kind, or null when the value is of another kind.
    const std::shared_ptr<UIElement>* element() const { return std::get_if<std::shared_ptr<UIElement>>(&v_); }
    const platform::Point* point() const { return std::get_if<platform::Point>(&v_); }
    const platform::Size* size() const { return std::get_if<platform::Size>(&v_); }
    const platform::Rect* rect() const { return std::get_if<platform::Rect>(&v_); }
    const platform::Range* range() const { return std::get_if<platform::Range>(&v_); }
    const AXError* errorCode() const { return std::get_if<AXError>(&v_); }
    const platform::Value* object() const { return std::get_if<platform::Value>(&v_); }

    // A text form for dumps and logs.
    std::string description() const;

private:
    std::variant<std::shared_ptr<UIElement>, platform::Point, platform::Size, platform::Rect, platform::Range,
                 AXError, platform::Value>
        v_;
};

// The kinds a typed read can ask for.
enum class RequestedKind {
    Size,
    Point,
    Rect,
    Range,
    ErrorCode,
    Number,        // a platform number or Boolean
    String,
    Element,       // a UIElement
    PlatformList,  // a platform list, entries unconverted
    ElementList,   // a platform list whose every entry is a bare platform element
    AXUIElement,   // the bare platform element of an element value
    Any,           // no kind test
};

// Matches an unpacked value against a requested kind: the value in that kind,
// or no value for a mismatch. Strings, numbers and lists stay platform
// objects; AXUIElement gives the bare element as a platform object; every
// other kind keeps the value as it is.
std::optional<AttributeValue> matchRequestedKind(const AttributeValue& value, RequestedKind kind);
