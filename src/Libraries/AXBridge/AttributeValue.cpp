#include "Libraries/AXBridge/AttributeValue.h"

#include "Libraries/AXBridge/UIElement.h"

using platform::Value;

std::string AttributeValue::description() const {
    switch (kind()) {
        case Kind::Element: return *element() ? (*element())->description() : "(null)";
        case Kind::Point: return platform::describe(*point());
        case Kind::Size: return platform::describe(*size());
        case Kind::Rect: return platform::describe(*rect());
        case Kind::Range:
            return "{" + std::to_string(range()->location) + ", " + std::to_string(range()->length) + "}";
        case Kind::ErrorCode: return errorCode()->description();
        case Kind::Object: return object()->description();
    }
    return {};
}

std::optional<AttributeValue> matchRequestedKind(const AttributeValue& value, RequestedKind kind) {
    const Value* object = value.object();
    switch (kind) {
        case RequestedKind::Any: return value;
        case RequestedKind::Size:
            if (value.size()) return value;
            break;
        case RequestedKind::Point:
            if (value.point()) return value;
            break;
        case RequestedKind::Rect:
            if (value.rect()) return value;
            break;
        case RequestedKind::Range:
            if (value.range()) return value;
            break;
        case RequestedKind::ErrorCode:
            if (value.errorCode()) return value;
            break;
        case RequestedKind::Element:
            if (value.element() && *value.element()) return value;
            break;
        case RequestedKind::AXUIElement:
            if (value.element() && *value.element()) return AttributeValue(Value((*value.element())->element()));
            break;
        case RequestedKind::Number:
            // The platform's number object stands for Booleans, integers and reals alike.
            if (object && object->isNumber()) return value;
            break;
        case RequestedKind::String:
            if (object && object->isString()) return value;
            break;
        case RequestedKind::PlatformList:
            if (object && object->isArray()) return value;
            break;
        case RequestedKind::ElementList:
            if (object && object->isArray()) {
                for (const Value& entry : *object->array()) {
                    if (!entry.isElement() || !entry.element()) return std::nullopt;
                }
                return value;
            }
            break;
    }
    return std::nullopt;
}
