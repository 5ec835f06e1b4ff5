// Descriptor to object conversion (the registry, lists, scalars) and back.

#include <gtest/gtest.h>

#include "scripting/AppleEventDescriptorConversion.h"
#include "support/Descriptors.h"

using platform::AppleEventDescriptor;
using platform::Value;
using qytest::integer;
using qytest::listOf;
using qytest::text;

namespace {

TEST(DescriptorConversionTest, ArrayValueTable) {
    struct Case {
        const char* what;
        AppleEventDescriptor descriptor;
        std::optional<Value::Array> expected;
    };
    const Case cases[] = {
        {"empty list", AppleEventDescriptor::listDescriptor(), Value::Array{}},
        {"not coercible to a list", AppleEventDescriptor::nullDescriptor(), Value::Array{}},
        {"single text", text("only"), Value::Array{"only"}},
        {"integers arrive as texts", listOf({integer(0), integer(23), integer(1440), integer(-23)}),
         Value::Array{"0", "23", "1440", "-23"}},
        {"reals and Booleans as their text forms",
         listOf({AppleEventDescriptor::descriptorWithDouble(12.5), AppleEventDescriptor::descriptorWithDouble(900),
                 AppleEventDescriptor::descriptorWithBoolean(true)}),
         Value::Array{"12.5", "900", "true"}},
        {"nested list", listOf({listOf({integer(1), integer(2)}), text("t"), listOf({})}),
         Value::Array{Value::Array{"1", "2"}, "t", Value::Array{}}},
        {"object reference", listOf({AppleEventDescriptor::objectSpecifier("tab 1 of window 2")}),
         Value::Array{"tab 1 of window 2"}},
        {"an item without a value drops the whole list",
         listOf({text("kept?"), AppleEventDescriptor::recordDescriptor()}), std::nullopt},
        {"also deep inside", listOf({listOf({text("a"), AppleEventDescriptor::recordDescriptor()}), text("b")}),
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(arrayValue(c.descriptor), c.expected) << c.what;
}

TEST(DescriptorConversionTest, ObjectValueOfScalarsAndLists) {
    EXPECT_EQ(objectValue(integer(1440)), Value("1440"));
    EXPECT_EQ(objectValue(text("x")), Value("x"));
    EXPECT_EQ(objectValue(listOf({integer(1), text("a")})), Value(Value::Array{"1", "a"}));
    EXPECT_EQ(objectValue(AppleEventDescriptor::recordDescriptor()), std::nullopt);
}

TEST(DescriptorConversionTest, LaterRegistrationWinsAndBadOnesAreIgnored) {
    AppleEventDescriptor record = AppleEventDescriptor::recordDescriptor();
    record.setDescriptorForKeyword("a", integer(5));
    const platform::DescType recordType = platform::typeAERecord;

    registerSelector("stringValue", &recordType, 1);
    EXPECT_EQ(objectValue(record), std::nullopt);  // a record has no text form
    registerSelector("arrayValue", &recordType, 1);
    EXPECT_EQ(objectValue(record), Value(Value::Array{"5"}));

    // Ignored: no operation, no codes, a count below 1.
    registerSelector(nullptr, &recordType, 1);
    registerSelector("stringValue", nullptr, 1);
    registerSelector("stringValue", &recordType, 0);
    EXPECT_EQ(objectValue(record), Value(Value::Array{"5"}));

    // Back to a conversion that gives nothing, as before this test.
    registerSelector("stringValue", &recordType, 1);
    EXPECT_EQ(objectValue(record), std::nullopt);
}

TEST(DescriptorConversionTest, ObjectsToDescriptors) {
    auto empty = appleEventDescriptor(Value::Array{});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->descriptorType(), platform::typeAEList);
    EXPECT_EQ(empty->numberOfItems(), 0);

    auto list = appleEventDescriptor(Value::Array{Value(int64_t(7)), "a", Value::Array{true}});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->numberOfItems(), 3);
    EXPECT_EQ(list->descriptorAtIndex(1)->descriptorType(), platform::typeUnicodeText);
    EXPECT_EQ(list->descriptorAtIndex(1)->stringValue(), Value(int64_t(7)).description());
    EXPECT_EQ(list->descriptorAtIndex(2)->stringValue(), "a");
    EXPECT_EQ(list->descriptorAtIndex(3)->descriptorType(), platform::typeAEList);
    // And back again.
    EXPECT_EQ(arrayValue(*list), (Value::Array{Value(int64_t(7)).description(), "a", Value::Array{Value(true).description()}}));
}

}  // namespace
