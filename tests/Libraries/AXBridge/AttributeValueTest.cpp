/*
 * Checks how a reader element turns platform values into AttributeValue, how packing turns them
 * back, and which values a requested kind accepts. Unpacking goes through a fixture element, while
 * packing is static and needs none. One test feeds packed structures straight into unpacking, so
 * the two directions are also held to each other. The last test crosses a set of sample values
 * with a table of kinds, so an unwanted match fails just as a lost one does.
 */
#include <gtest/gtest.h>

#include "Libraries/AXBridge/AXBApplication.h"
#include "Libraries/AXBridge/AttributeValue.h"
#include "Libraries/AXBridge/UIElement.h"
#include "Libraries/AXBridge/FakeAX.h"
#include "support/ExactType.h"

namespace ax = platform::ax;
using platform::AXValue;
using platform::AXValueType;
using platform::Value;
using qytest::fakeElement;

namespace {

// The reader is initialised when gtest constructs the fixture, which is before SetUp installs the
// scripted backend, so nothing set on the fake can affect its construction.
class AttributeValueTest : public qytest::FakeAXTest {
protected:
    UIElement reader{fakeElement(1)};
};

}  // namespace

TEST_F(AttributeValueTest, UnpackingGivesEveryKind) {
    auto element = reader.unpackAttributeValue(Value(fakeElement(5)));
    // Asserted rather than expected, because the next lines dereference the accessor's result and
    // a wrong kind has to stop the test first.
    ASSERT_EQ(element.kind(), AttributeValue::Kind::Element);
    EXPECT_TRUE(qytest::isExactly<UIElement>(*element.element()));
    EXPECT_EQ((*element.element())->messagingTimeout(), 0);
    // Two unpackings of one platform element: two objects, equal.
    auto again = reader.unpackAttributeValue(Value(fakeElement(5)));
    // The two calls to fakeElement(5) allocate separate objects, so the equality below cannot rest
    // on a shared address; it has to come from the element number.
    EXPECT_NE(element.element()->get(), again.element()->get());
    EXPECT_TRUE(**element.element() == **again.element());

    auto point = reader.unpackAttributeValue(Value(AXValue::ofPoint({1, 2})));
    ASSERT_EQ(point.kind(), AttributeValue::Kind::Point);
    EXPECT_EQ(point.point()->y, 2);
    auto size = reader.unpackAttributeValue(Value(AXValue::ofSize({800, 600})));
    ASSERT_EQ(size.kind(), AttributeValue::Kind::Size);
    EXPECT_EQ(size.size()->width, 800);
    auto rect = reader.unpackAttributeValue(Value(AXValue::ofRect({{10, 20}, {30, 40}})));
    ASSERT_EQ(rect.kind(), AttributeValue::Kind::Rect);
    EXPECT_TRUE(platform::rectEqualToRect(*rect.rect(), platform::Rect{{10, 20}, {30, 40}}));
    auto range = reader.unpackAttributeValue(Value(AXValue::ofRange({4, 7})));
    ASSERT_EQ(range.kind(), AttributeValue::Kind::Range);
    EXPECT_EQ(range.range()->location, 4);
    EXPECT_EQ(range.range()->length, 7);
    // An error code is carried as a value, never raised by unpacking.
    auto error = reader.unpackAttributeValue(Value(AXValue::ofError(ax::kAXErrorCannotComplete)));
    ASSERT_EQ(error.kind(), AttributeValue::Kind::ErrorCode);
    EXPECT_EQ(error.errorCode()->code(), ax::kAXErrorCannotComplete);
    // Types past the known ones read as error codes too.
    AXValue odd = AXValue::ofError(ax::kAXErrorFailure);
    // Only the type field is overwritten, with a number cast into the enumeration; the error
    // payload stays, and unpacking must still find it.
    odd.type = static_cast<AXValueType>(9);
    EXPECT_EQ(reader.unpackAttributeValue(Value(odd)).errorCode()->code(), ax::kAXErrorFailure);

    // The illegal AXValue and every other platform object stay as they are.
    AXValue illegal;
    const Value list = Value(Value::Array{Value(fakeElement(2)), Value(fakeElement(3)), Value(fakeElement(4))});
    for (const Value& object : {Value(illegal), Value("text"), Value(int64_t{3}), Value(2.5), Value(true), Value(), list}) {
        auto unpacked = reader.unpackAttributeValue(object);
        ASSERT_EQ(unpacked.kind(), AttributeValue::Kind::Object) << object.description();
        // The list is compared whole, so its three elements must stay bare inside it instead of
        // being wrapped one by one.
        EXPECT_EQ(*unpacked.object(), object);
    }
}

TEST_F(AttributeValueTest, PackingGivesThePlatformForms) {
    EXPECT_EQ(UIElement::packAttributeValue(platform::Size{800, 600}), Value(AXValue::ofSize({800, 600})));
    EXPECT_EQ(UIElement::packAttributeValue(platform::Point{3, 4}), Value(AXValue::ofPoint({3, 4})));
    EXPECT_EQ(UIElement::packAttributeValue(platform::Rect{{1, 2}, {3, 4}}), Value(AXValue::ofRect({{1, 2}, {3, 4}})));
    EXPECT_EQ(UIElement::packAttributeValue(platform::Range{5, 6}), Value(AXValue::ofRange({5, 6})));
    EXPECT_EQ(UIElement::packAttributeValue(true), Value(true));
    // Checked apart from the equality above, so a Boolean that turned into another number form is
    // caught even if the two compare equal.
    EXPECT_TRUE(UIElement::packAttributeValue(true).isBoolean());
    EXPECT_EQ(UIElement::packAttributeValue("title"), Value("title"));
    EXPECT_EQ(UIElement::packAttributeValue(7), Value(int64_t{7}));
    EXPECT_EQ(UIElement::packAttributeValue(1.5), Value(1.5));
    const Value list(Value::Array{Value("a"), Value(int64_t{1})});
    EXPECT_EQ(UIElement::packAttributeValue(list), list);

    // Elements, the subclasses included, go as their platform element.
    auto plain = UIElement::create(fakeElement(8));
    // Passed as a pointer to the subclass, so packing has to accept that type as well as the base
    // reference.
    auto application = std::make_shared<AXBApplication>(fakeElement(9));
    EXPECT_TRUE(platform::elementsEqual(UIElement::packAttributeValue(plain).element(), fakeElement(8)));
    EXPECT_TRUE(platform::elementsEqual(UIElement::packAttributeValue(application).element(), fakeElement(9)));
}

TEST_F(AttributeValueTest, PackThenUnpackKeepsEveryStructure) {
    // No number from 1 to 10 repeats, so swapped fields can show up when the descriptions are
    // compared.
    const AttributeValue values[] = {platform::Point{1, 2}, platform::Size{3, 4}, platform::Rect{{5, 6}, {7, 8}},
                                     platform::Range{9, 10}};
    for (const auto& value : values) {
        auto back = reader.unpackAttributeValue(UIElement::packAttributeValue(value));
        EXPECT_EQ(back.kind(), value.kind());
        EXPECT_EQ(back.description(), value.description());
    }
}

TEST_F(AttributeValueTest, MatchingRequestedKinds) {
    const AttributeValue element(UIElement::create(fakeElement(3)));
    const AttributeValue size(platform::Size{1, 2});
    const AttributeValue rect(platform::Rect{{1, 2}, {3, 4}});
    const AttributeValue range(platform::Range{1, 2});
    const AttributeValue error{AXError(ax::kAXErrorNoValue)};
    const AttributeValue text(Value("t"));
    const AttributeValue flag(Value(false));
    const AttributeValue elements(Value(Value::Array{Value(fakeElement(1))}));

    struct Row {
        RequestedKind kind;
        // Holds addresses of the constants above, so membership is decided by identity and not by
        // value equality.
        std::vector<const AttributeValue*> matches;
    };
    const std::vector<const AttributeValue*> all = {&element, &size, &rect, &range, &error, &text, &flag, &elements};
    // One value may satisfy several kinds. The flag counts as a Number, the list of one element
    // passes both as a plain list and as an element list, and the element matches in wrapped and
    // in bare form.
    const std::vector<Row> rows = {
        {RequestedKind::Size, {&size}},         {RequestedKind::Rect, {&rect}},
        {RequestedKind::Range, {&range}},       {RequestedKind::ErrorCode, {&error}},
        {RequestedKind::Number, {&flag}},       {RequestedKind::String, {&text}},
        {RequestedKind::Element, {&element}},   {RequestedKind::PlatformList, {&elements}},
        {RequestedKind::ElementList, {&elements}}, {RequestedKind::AXUIElement, {&element}},
        {RequestedKind::Any, all},
    };
    for (const auto& row : rows) {
        for (const AttributeValue* value : all) {
            // With 11 rows and 8 values this makes 88 checks. For the Size row and the rect value,
            // find reaches the end, so the match must come back empty.
            bool expected = std::find(row.matches.begin(), row.matches.end(), value) != row.matches.end();
            EXPECT_EQ(matchRequestedKind(*value, row.kind).has_value(), expected)
                << "kind " << static_cast<int>(row.kind) << " value " << value->description();
        }
    }
    // The bare-element kind gives the wrapped platform element itself.
    auto bare = matchRequestedKind(element, RequestedKind::AXUIElement);
    EXPECT_TRUE(platform::elementsEqual(bare->object()->element(), fakeElement(3)));
}
