#include "Libraries/AXBridge/UIElement.h"

#include <iostream>
#include <sstream>

#include "Libraries/AXBridge/AXBSystemWideElement.h"
#include "platform/workspace/Workspace.h"

namespace ax = platform::ax;
using platform::Value;

namespace {

void raiseUnlessSuccess(ax::AXErrorCode code) {
    if (code != ax::kAXErrorSuccess) throw AXError(code);
}

bool isNoValueOrUnsupported(ax::AXErrorCode code) {
    return code == ax::kAXErrorNoValue || code == ax::kAXErrorAttributeUnsupported;
}

// The name-list steps shared by attribute, parameterized-attribute and
// action names.
template <typename Call>
std::vector<std::string> nameList(Call call) {
    std::vector<std::string> names;
    ax::AXErrorCode code = call(&names);
    if (isNoValueOrUnsupported(code)) return {};
    raiseUnlessSuccess(code);
    return names;
}

// The names that are known values of T, in order; unknown ones are left out.
template <typename T>
std::vector<T> knownValues(const std::vector<std::string>& names) {
    std::vector<T> result;
    for (const auto& name : names) {
        if (auto value = fromRaw<T>(name)) result.push_back(*value);
    }
    return result;
}

AttributeValue matchedOrRaise(const AttributeValue& value, RequestedKind kind) {
    auto matched = matchRequestedKind(value, kind);
    if (!matched) throw AXError(AXError::IllegalArgument);
    return std::move(*matched);
}

}  // namespace

UIElement::UIElement(ax::AXUIElementRef element) : element_(std::move(element)) {}

UIElement::~UIElement() = default;

UIElementRef UIElement::create(ax::AXUIElementRef element) { return std::make_shared<UIElement>(std::move(element)); }

bool UIElement::isProcessTrusted(bool withPrompt) {
    Value::Dictionary options{{ax::kAXTrustedCheckOptionPrompt, Value(withPrompt)}};
    return ax::isProcessTrustedWithOptions(options);
}

float UIElement::globalMessagingTimeout() { return AXBSystemWideElement::systemWideElement()->messagingTimeout(); }

void UIElement::setGlobalMessagingTimeout(float seconds) {
    AXBSystemWideElement::systemWideElement()->setMessagingTimeout(seconds);
}

// Names and tests

std::vector<Attribute> UIElement::attributes() {
    std::vector<Attribute> result;
    for (const auto& name : attributeNames()) {
        if (auto a = fromRaw<Attribute>(name)) {
            result.push_back(*a);
        } else {
            std::cout << "Unrecognized attribute: " << name << '\n';
        }
    }
    return result;
}

std::vector<std::string> UIElement::attributeNames() {
    return nameList([&](std::vector<std::string>* names) { return ax::copyAttributeNames(element_, names); });
}

bool UIElement::attributeIsSupported(Attribute attribute) { return attributeIsSupported(rawValue(attribute)); }

bool UIElement::attributeIsSupported(const std::string& name) {
    Value::Array unread;
    ax::AXErrorCode code = ax::copyAttributeValues(element_, name, 0, 0, &unread);
    if (code == ax::kAXErrorSuccess || code == ax::kAXErrorNoValue) return true;
    if (code == ax::kAXErrorAttributeUnsupported) return false;
    throw AXError(code);
}

bool UIElement::attributeIsSettable(Attribute attribute) { return attributeIsSettable(rawValue(attribute)); }

bool UIElement::attributeIsSettable(const std::string& name) {
    bool settable = false;
    ax::AXErrorCode code = ax::isAttributeSettable(element_, name, &settable);
    if (isNoValueOrUnsupported(code)) return false;
    raiseUnlessSuccess(code);
    return settable;
}

// Reads and writes

std::optional<AttributeValue> UIElement::attribute(Attribute attribute, RequestedKind kind) {
    return this->attribute(rawValue(attribute), kind);
}

std::optional<AttributeValue> UIElement::attribute(const std::string& name, RequestedKind kind) {
    Value value;
    ax::AXErrorCode code = ax::copyAttributeValue(element_, name, &value);
    if (isNoValueOrUnsupported(code)) return std::nullopt;
    raiseUnlessSuccess(code);
    return matchedOrRaise(unpackAttributeValue(value), kind);
}

void UIElement::setAttribute(Attribute attribute, const AttributeValue& value) {
    setAttribute(rawValue(attribute), value);
}

void UIElement::setAttribute(const std::string& name, const AttributeValue& value) {
    raiseUnlessSuccess(ax::setAttributeValue(element_, name, packAttributeValue(value)));
}

std::unordered_map<Attribute, AttributeValue> UIElement::attributeValues(std::initializer_list<Attribute> attributes) {
    return attributeValues(std::vector<Attribute>(attributes));
}

namespace {

// Runs the multiple read and hands each stored entry to store(index, value).
template <typename Store>
void multipleRead(UIElement& self, const ax::AXUIElementRef& element, const std::vector<std::string>& names,
                  Store store) {
    Value::Array reply;
    raiseUnlessSuccess(ax::copyMultipleAttributeValues(element, names, false, &reply));
    // The platform answers one entry per name; names beyond a short reply
    // are left out.
    std::size_t count = std::min(names.size(), reply.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Value& entry = reply[i];
        if (entry.isNull()) continue;
        if (const platform::AXValue* axv = entry.axValue(); axv && axv->type == platform::AXValueType::AXError) {
            if (isNoValueOrUnsupported(axv->error)) continue;
            throw AXError(axv->error);
        }
        store(i, self.unpackAttributeValue(entry));
    }
}

}  // namespace

std::unordered_map<Attribute, AttributeValue> UIElement::attributeValues(const std::vector<Attribute>& list) {
    std::vector<std::string> names;
    names.reserve(list.size());
    for (Attribute a : list) names.push_back(rawValue(a));
    std::unordered_map<Attribute, AttributeValue> result;
    multipleRead(*this, element_, names, [&](std::size_t i, AttributeValue v) {
        result.insert_or_assign(list[i], std::move(v));
    });
    return result;
}

std::unordered_map<std::string, AttributeValue> UIElement::attributeValues(const std::vector<std::string>& named) {
    std::unordered_map<std::string, AttributeValue> result;
    multipleRead(*this, element_, named, [&](std::size_t i, AttributeValue v) {
        result.insert_or_assign(named[i], std::move(v));
    });
    return result;
}

std::vector<AttributeValue> UIElement::matchEntries(const Value::Array& entries, RequestedKind entryKind) {
    std::vector<AttributeValue> result;
    result.reserve(entries.size());
    for (const Value& entry : entries) result.push_back(matchedOrRaise(unpackAttributeValue(entry), entryKind));
    return result;
}

std::optional<std::vector<AttributeValue>> UIElement::arrayAttribute(Attribute attribute, RequestedKind entryKind) {
    return arrayAttribute(rawValue(attribute), entryKind);
}

std::optional<std::vector<AttributeValue>> UIElement::arrayAttribute(const std::string& name,
                                                                     RequestedKind entryKind) {
    auto value = attributeAsAny(name);
    if (!value) return std::nullopt;
    const Value* object = value->object();
    const Value::Array* list = object ? object->array() : nullptr;
    if (!list) throw AXError(AXError::IllegalArgument);
    return matchEntries(*list, entryKind);
}

std::optional<std::vector<AttributeValue>> UIElement::arrayAttributeValues(Attribute attribute, int64_t index,
                                                                           int64_t maxValues,
                                                                           RequestedKind entryKind) {
    return arrayAttributeValues(rawValue(attribute), index, maxValues, entryKind);
}

std::optional<std::vector<AttributeValue>> UIElement::arrayAttributeValues(const std::string& name, int64_t index,
                                                                           int64_t maxValues,
                                                                           RequestedKind entryKind) {
    Value::Array values;
    ax::AXErrorCode code = ax::copyAttributeValues(element_, name, index, maxValues, &values);
    if (isNoValueOrUnsupported(code)) return std::nullopt;
    raiseUnlessSuccess(code);
    return matchEntries(values, entryKind);
}

std::optional<int64_t> UIElement::valueCount(Attribute attribute) { return valueCount(rawValue(attribute)); }

std::optional<int64_t> UIElement::valueCount(const std::string& name) {
    int64_t count = 0;
    ax::AXErrorCode code = ax::getAttributeValueCount(element_, name, &count);
    if (code == ax::kAXErrorAttributeUnsupported || code == ax::kAXErrorIllegalArgument) return std::nullopt;
    raiseUnlessSuccess(code);
    return count;
}

// Parameterized attributes

std::vector<Attribute> UIElement::parameterizedAttributes() {
    return knownValues<Attribute>(parameterizedAttributeNames());
}

std::vector<std::string> UIElement::parameterizedAttributeNames() {
    return nameList(
        [&](std::vector<std::string>* names) { return ax::copyParameterizedAttributeNames(element_, names); });
}

std::optional<AttributeValue> UIElement::parameterizedAttribute(Attribute attribute, const Value& parameter,
                                                                RequestedKind kind) {
    return parameterizedAttribute(rawValue(attribute), parameter, kind);
}

std::optional<AttributeValue> UIElement::parameterizedAttribute(const std::string& name, const Value& parameter,
                                                                RequestedKind kind) {
    Value value;
    ax::AXErrorCode code = ax::copyParameterizedAttributeValue(element_, name, parameter, &value);
    if (isNoValueOrUnsupported(code)) return std::nullopt;
    raiseUnlessSuccess(code);
    return matchedOrRaise(unpackAttributeValue(value), kind);
}

// Conversion

AttributeValue UIElement::unpackAttributeValue(const Value& value) {
    if (value.isElement()) return AttributeValue(UIElement::create(value.element()));
    if (const platform::AXValue* axv = value.axValue()) {
        switch (axv->type) {
            case platform::AXValueType::Illegal: return AttributeValue(value);
            case platform::AXValueType::CGPoint: return AttributeValue(axv->point);
            case platform::AXValueType::CGSize: return AttributeValue(axv->size);
            case platform::AXValueType::CGRect: return AttributeValue(axv->rect);
            case platform::AXValueType::CFRange: return AttributeValue(axv->range);
            default: return AttributeValue(AXError(axv->error));
        }
    }
    return AttributeValue(value);
}

Value UIElement::packAttributeValue(const AttributeValue& value) {
    if (auto e = value.element()) return *e ? Value((*e)->element()) : Value();
    if (auto r = value.range()) return Value(platform::AXValue::ofRange(*r));
    if (auto p = value.point()) return Value(platform::AXValue::ofPoint(*p));
    if (auto r = value.rect()) return Value(platform::AXValue::ofRect(*r));
    if (auto s = value.size()) return Value(platform::AXValue::ofSize(*s));
    if (auto e = value.errorCode()) return Value(platform::AXValue::ofError(e->code()));
    return *value.object();
}

// Actions

std::vector<Action> UIElement::actions() {
    return knownValues<Action>(actionNames());
}

std::vector<std::string> UIElement::actionNames() {
    return nameList([&](std::vector<std::string>* names) { return ax::copyActionNames(element_, names); });
}

std::optional<std::string> UIElement::actionDescription(Action action) { return actionDescription(rawValue(action)); }

std::optional<std::string> UIElement::actionDescription(const std::string& name) {
    std::string description;
    ax::AXErrorCode code = ax::copyActionDescription(element_, name, &description);
    if (code == ax::kAXErrorNoValue || code == ax::kAXErrorActionUnsupported) return std::nullopt;
    raiseUnlessSuccess(code);
    return description;
}

void UIElement::performAction(Action action) { performAction(rawValue(action)); }

void UIElement::performAction(const std::string& name) { raiseUnlessSuccess(ax::performAction(element_, name)); }

// Element, process and timeout

pid_t UIElement::pid() {
    pid_t pid = 0;
    raiseUnlessSuccess(ax::getPid(element_, &pid));
    return pid;
}

float UIElement::messagingTimeout() const { return messagingTimeout_.load(); }

void UIElement::setMessagingTimeout(float seconds) {
    messagingTimeout_.store(seconds);
    applyMessagingTimeout();
}

void UIElement::applyMessagingTimeout() {
    float stored = messagingTimeout_.load();
    if (stored <= 0) {
        stored = 0;
        messagingTimeout_.store(0);
    }
    ax::AXErrorCode code = ax::setMessagingTimeout(element_, stored);
    if (code == ax::kAXErrorSuccess || code == ax::kAXErrorInvalidUIElement) return;
    std::cerr << "Unexpected error setting messaging timeout: " << AXError(code).description() << '\n';
}

UIElementRef UIElement::elementAtPosition(float x, float y) {
    ax::AXUIElementRef found;
    ax::AXErrorCode code = ax::copyElementAtPosition(element_, x, y, &found);
    if (code == ax::kAXErrorNoValue) return nullptr;
    raiseUnlessSuccess(code);
    if (!found) return nullptr;
    return UIElement::create(std::move(found));
}

bool UIElement::operator==(const UIElement& other) const { return platform::elementsEqual(element_, other.element_); }

// Text forms

std::optional<Role> UIElement::role() {
    auto text = attributeAsString(Attribute::Role);
    return text ? fromRaw<Role>(*text) : std::nullopt;
}

std::optional<Subrole> UIElement::subrole() {
    auto text = attributeAsString(Attribute::Subrole);
    return text ? fromRaw<Subrole>(*text) : std::nullopt;
}

std::string UIElement::description() {
    std::optional<pid_t> pidValue;
    try {
        pidValue = pid();
    } catch (...) {
    }
    std::string pidText = pidValue ? std::to_string(*pidValue) : "??";

    std::optional<Role> roleCase;
    std::string roleText;
    try {
        auto value = attribute(Attribute::Role, RequestedKind::String);
        const std::string* text = value ? value->object()->string() : nullptr;
        roleCase = text ? fromRaw<Role>(*text) : std::nullopt;
        roleText = roleCase ? rawValue(*roleCase) : "UIElementNoRole";
    } catch (const AXError& error) {
        roleText = error.code() == AXError::InvalidUIElement ? "InvalidUIElement" : "UnknownUIElement";
    } catch (...) {
        roleText = "UnknownUIElement";
    }

    std::string middle;
    if (roleCase == Role::Window) {
        try {
            middle = attributeAsString(Attribute::Title).value_or("");
        } catch (...) {
        }
    } else if (roleCase == Role::Application) {
        if (pidValue) {
            if (auto app = platform::workspace::runningApplication(*pidValue)) {
                middle = app->bundleIdentifier().value_or("");
            }
        }
    } else {
        middle = element_ ? element_->description() : "";
    }
    return "<" + roleText + " \"" + middle + "\" (pid=" + pidText + ")>";
}

std::string UIElement::attributeDump() {
    std::unordered_map<Attribute, AttributeValue> values;
    try {
        values = attributeValues(attributes());
    } catch (...) {
        return "InvalidUIElement";
    }
    std::ostringstream out;
    out << "{\n";
    for (const auto& [attribute, value] : values) out << "    " << rawValue(attribute) << " = " << value.description() << ";\n";
    out << "}";
    return out.str();
}

// Typed entry points

std::optional<platform::Size> UIElement::attributeAsSize(Attribute attribute) {
    return attributeAsSize(rawValue(attribute));
}
std::optional<platform::Size> UIElement::attributeAsSize(const std::string& name) {
    auto v = attributeAsStruct(name, RequestedKind::Size);
    return v ? std::optional(*v->size()) : std::nullopt;
}
std::optional<platform::Point> UIElement::attributeAsPoint(Attribute attribute) {
    return attributeAsPoint(rawValue(attribute));
}
std::optional<platform::Point> UIElement::attributeAsPoint(const std::string& name) {
    auto v = attributeAsStruct(name, RequestedKind::Point);
    return v ? std::optional(*v->point()) : std::nullopt;
}
std::optional<Value> UIElement::attributeAsNumber(Attribute attribute) {
    return attributeAsNumber(rawValue(attribute));
}
std::optional<Value> UIElement::attributeAsNumber(const std::string& name) {
    auto v = attributeAsObject(name, RequestedKind::Number);
    return v ? std::optional(*v->object()) : std::nullopt;
}
std::optional<std::string> UIElement::attributeAsString(Attribute attribute) {
    return attributeAsString(rawValue(attribute));
}
std::optional<std::string> UIElement::attributeAsString(const std::string& name) {
    auto v = attribute(name, RequestedKind::String);
    return v ? std::optional(*v->object()->string()) : std::nullopt;
}
std::optional<std::string> UIElement::attributeAsOptionalString(const std::string& name) {
    return attributeAsString(name);
}
UIElementRef UIElement::attributeAsElement(const std::string& name) {
    auto v = attribute(name, RequestedKind::Element);
    return v ? *v->element() : nullptr;
}
UIElementRef UIElement::attributeAsOptionalElement(const std::string& name) { return attributeAsElement(name); }
std::optional<Value::Array> UIElement::attributeAsArray(const std::string& name) {
    auto v = attributeAsObject(name, RequestedKind::PlatformList);
    return v ? std::optional(*v->object()->array()) : std::nullopt;
}
std::optional<std::vector<ax::AXUIElementRef>> UIElement::attributeAsElementList(const std::string& name) {
    auto v = attribute(name, RequestedKind::ElementList);
    if (!v) return std::nullopt;
    std::vector<ax::AXUIElementRef> elements;
    for (const Value& entry : *v->object()->array()) elements.push_back(entry.element());
    return elements;
}
ax::AXUIElementRef UIElement::attributeAsAXUIElement(const std::string& name) {
    auto v = attribute(name, RequestedKind::AXUIElement);
    return v ? v->object()->element() : nullptr;
}
std::optional<AttributeValue> UIElement::attributeAsAny(const std::string& name) {
    return attribute(name, RequestedKind::Any);
}
std::optional<AttributeValue> UIElement::attributeAsStruct(Attribute attribute, RequestedKind kind) {
    return attributeAsStruct(rawValue(attribute), kind);
}
std::optional<AttributeValue> UIElement::attributeAsStruct(const std::string& name, RequestedKind kind) {
    return attribute(name, kind);
}
std::optional<AttributeValue> UIElement::attributeAsObject(const std::string& name, RequestedKind kind) {
    return attribute(name, kind);
}
