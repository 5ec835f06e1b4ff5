#pragma once
// One accessibility element (a window, an application, a button, the
// system-wide element) with typed attribute reads and writes, tests, counts,
// multiple reads, actions, parameterized attributes, its process id and the
// element at a screen position. Every platform call runs on the caller's
// thread; a platform code that an operation does not absorb is thrown as an
// AXError carrying that code.
//
// Case-keyed operations turn the case into its raw text and call their
// name-keyed twin virtually, so an override of the name-keyed one serves both.

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "Libraries/AXBridge/AXError.h"
#include "Libraries/AXBridge/AttributeValue.h"
#include "Libraries/AXBridge/Constants.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

class UIElement;
using UIElementRef = std::shared_ptr<UIElement>;

class UIElement : public std::enable_shared_from_this<UIElement> {
public:
    explicit UIElement(platform::ax::AXUIElementRef element);
    virtual ~UIElement();
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;

    // A plain element around a platform element (messagingTimeout 0).
    static UIElementRef create(platform::ax::AXUIElementRef element);

    // Whether this process may use the accessibility interface; with
    // withPrompt the platform may ask the user.
    static bool isProcessTrusted(bool withPrompt);
    // The messaging timeout of the shared system-wide element, which the
    // platform takes as every element's default.
    static float globalMessagingTimeout();
    static void setGlobalMessagingTimeout(float seconds);

    // Names and tests
    virtual std::vector<Attribute> attributes();
    virtual std::vector<std::string> attributeNames();
    virtual bool attributeIsSupported(Attribute attribute);
    virtual bool attributeIsSupported(const std::string& name);
    virtual bool attributeIsSettable(Attribute attribute);
    virtual bool attributeIsSettable(const std::string& name);

    // The typed read: no value for kAXErrorNoValue and
    // kAXErrorAttributeUnsupported, kAXErrorIllegalArgument for a value of
    // another kind than the one asked for.
    virtual std::optional<AttributeValue> attribute(Attribute attribute, RequestedKind kind);
    virtual std::optional<AttributeValue> attribute(const std::string& name, RequestedKind kind);

    virtual void setAttribute(Attribute attribute, const AttributeValue& value);
    virtual void setAttribute(const std::string& name, const AttributeValue& value);

    // The multiple read; attributes without a value are left out.
    virtual std::unordered_map<Attribute, AttributeValue> attributeValues(std::initializer_list<Attribute> attributes);
    virtual std::unordered_map<Attribute, AttributeValue> attributeValues(const std::vector<Attribute>& list);
    virtual std::unordered_map<std::string, AttributeValue> attributeValues(const std::vector<std::string>& named);

    // The whole list value, every entry matched against the entry kind.
    virtual std::optional<std::vector<AttributeValue>> arrayAttribute(Attribute attribute, RequestedKind entryKind);
    virtual std::optional<std::vector<AttributeValue>> arrayAttribute(const std::string& name,
                                                                      RequestedKind entryKind);
    virtual std::optional<std::vector<AttributeValue>> arrayAttributeValues(Attribute attribute, int64_t index,
                                                                            int64_t maxValues,
                                                                            RequestedKind entryKind);
    virtual std::optional<std::vector<AttributeValue>> arrayAttributeValues(const std::string& name, int64_t index,
                                                                            int64_t maxValues,
                                                                            RequestedKind entryKind);
    virtual std::optional<int64_t> valueCount(Attribute attribute);
    virtual std::optional<int64_t> valueCount(const std::string& name);

    // Parameterized attributes
    virtual std::vector<Attribute> parameterizedAttributes();
    virtual std::vector<std::string> parameterizedAttributeNames();
    virtual std::optional<AttributeValue> parameterizedAttribute(Attribute attribute,
                                                                 const platform::Value& parameter,
                                                                 RequestedKind kind);
    virtual std::optional<AttributeValue> parameterizedAttribute(const std::string& name,
                                                                 const platform::Value& parameter,
                                                                 RequestedKind kind);

    // A platform value in the wrapper's form; never fails.
    virtual AttributeValue unpackAttributeValue(const platform::Value& value);

    // Actions
    virtual std::vector<Action> actions();
    virtual std::vector<std::string> actionNames();
    virtual std::optional<std::string> actionDescription(Action action);
    virtual std::optional<std::string> actionDescription(const std::string& name);
    virtual void performAction(Action action);
    virtual void performAction(const std::string& name);

    virtual pid_t pid();
    virtual float messagingTimeout() const;
    virtual void setMessagingTimeout(float seconds);
    virtual UIElementRef elementAtPosition(float x, float y);

    // Not overridable
    static platform::Value packAttributeValue(const AttributeValue& value);
    void applyMessagingTimeout();
    // "<AXWindow \"Inbox\" (pid=123)>"; never fails.
    std::string description();
    std::optional<Role> role();
    std::optional<Subrole> subrole();
    std::string attributeDump();
    bool operator==(const UIElement& other) const;

    const platform::ax::AXUIElementRef& element() const { return element_; }

    // Typed entry points of the read
    std::optional<platform::Size> attributeAsSize(Attribute attribute);
    std::optional<platform::Size> attributeAsSize(const std::string& name);
    std::optional<platform::Point> attributeAsPoint(Attribute attribute);
    std::optional<platform::Point> attributeAsPoint(const std::string& name);
    // A platform number or Boolean.
    std::optional<platform::Value> attributeAsNumber(Attribute attribute);
    std::optional<platform::Value> attributeAsNumber(const std::string& name);
    std::optional<std::string> attributeAsString(Attribute attribute);
    std::optional<std::string> attributeAsString(const std::string& name);
    std::optional<std::string> attributeAsOptionalString(const std::string& name);
    UIElementRef attributeAsElement(const std::string& name);
    UIElementRef attributeAsOptionalElement(const std::string& name);
    // The platform list with its entries as the platform gives them.
    std::optional<platform::Value::Array> attributeAsArray(const std::string& name);
    std::optional<std::vector<platform::ax::AXUIElementRef>> attributeAsElementList(const std::string& name);
    platform::ax::AXUIElementRef attributeAsAXUIElement(const std::string& name);
    std::optional<AttributeValue> attributeAsAny(const std::string& name);
    // Shared bodies of the structure kinds and the platform object kinds.
    std::optional<AttributeValue> attributeAsStruct(Attribute attribute, RequestedKind kind);
    std::optional<AttributeValue> attributeAsStruct(const std::string& name, RequestedKind kind);
    std::optional<AttributeValue> attributeAsObject(const std::string& name, RequestedKind kind);

private:
    std::vector<AttributeValue> matchEntries(const platform::Value::Array& entries, RequestedKind entryKind);

    const platform::ax::AXUIElementRef element_;
    std::atomic<float> messagingTimeout_{0};
};
