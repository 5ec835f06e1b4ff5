// Descriptor to object conversion (the registry, lists, scalars) and back.

#include <gtest/gtest.h>

#include "scripting/AppleEventDescriptorConversion.h"
#include "support/CaseName.h"
#include "support/Descriptors.h"

using platform::AppleEventDescriptor;
using platform::Value;
using qytest::integer;
using qytest::listOf;
using qytest::text;

namespace {

// expected tells two outcomes apart: an empty array is a conversion that found no items,
// std::nullopt one that gave no value at all.
struct ArrayValueCase {
    const char* name;
    AppleEventDescriptor descriptor;
    std::optional<Value::Array> expected;
};

class DescriptorArrayValue : public ::testing::TestWithParam<ArrayValueCase> {};

TEST_P(DescriptorArrayValue, Table) { EXPECT_EQ(arrayValue(GetParam().descriptor), GetParam().expected); }

// Scalars come out as texts: 23 becomes "23", and the real 900 becomes "900" with no fraction. A
// text on its own counts as a list of one, the null descriptor as a list of none. A failure
// climbs: the record in AlsoDeepInside leaves the inner list without a value, and that drops the
// outer list too, "b" included. Each case name has to be unique, as googletest demands of
// parameter names.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, DescriptorArrayValue,
    ::testing::Values(
        ArrayValueCase{"EmptyList", AppleEventDescriptor::listDescriptor(), Value::Array{}},
        ArrayValueCase{"NotCoercibleToAList", AppleEventDescriptor::nullDescriptor(), Value::Array{}},
        ArrayValueCase{"SingleText", text("only"), Value::Array{"only"}},
        ArrayValueCase{"IntegersArriveAsTexts", listOf({integer(0), integer(23), integer(1440), integer(-23)}),
                       Value::Array{"0", "23", "1440", "-23"}},
        ArrayValueCase{
            "RealsAndBooleansAsTheirTextForms",
            listOf({AppleEventDescriptor::descriptorWithDouble(12.5), AppleEventDescriptor::descriptorWithDouble(900),
                    AppleEventDescriptor::descriptorWithBoolean(true)}),
            Value::Array{"12.5", "900", "true"}},
        ArrayValueCase{"NestedList", listOf({listOf({integer(1), integer(2)}), text("t"), listOf({})}),
                       Value::Array{Value::Array{"1", "2"}, "t", Value::Array{}}},
        ArrayValueCase{"ObjectReference", listOf({AppleEventDescriptor::objectSpecifier("tab 1 of window 2")}),
                       Value::Array{"tab 1 of window 2"}},
        ArrayValueCase{"AnItemWithoutAValueDropsTheWholeList",
                       listOf({text("kept?"), AppleEventDescriptor::recordDescriptor()}), std::nullopt},
        ArrayValueCase{"AlsoDeepInside",
                       listOf({listOf({text("a"), AppleEventDescriptor::recordDescriptor()}), text("b")}),
                       std::nullopt}),
    qytest::CaseName());

TEST(DescriptorConversionTest, ObjectValueOfScalarsAndLists) {
    EXPECT_EQ(objectValue(integer(1440)), Value("1440"));
    EXPECT_EQ(objectValue(text("x")), Value("x"));
    EXPECT_EQ(objectValue(listOf({integer(1), text("a")})), Value(Value::Array{"1", "a"}));
    EXPECT_EQ(objectValue(AppleEventDescriptor::recordDescriptor()), std::nullopt);
}

// The registry outlives the test, so the last step must leave records giving no value again; the
// cases above that expect std::nullopt count on that.
TEST(DescriptorConversionTest, LaterRegistrationWinsAndBadOnesAreIgnored) {
    AppleEventDescriptor record = AppleEventDescriptor::recordDescriptor();
    record.setDescriptorForKeyword("a", integer(5));
    const platform::DescType recordType = platform::typeAERecord;

    registerSelector("stringValue", &recordType, 1);
    EXPECT_EQ(objectValue(record), std::nullopt);  // a record has no text form
    registerSelector("arrayValue", &recordType, 1);
    // The same record now converts through arrayValue: its one item, 5 under the keyword "a",
    // becomes "5", and the keyword is lost.
    EXPECT_EQ(objectValue(record), Value(Value::Array{"5"}));

    // Ignored: no operation, no codes, a count below 1.
    registerSelector(nullptr, &recordType, 1);
    registerSelector("stringValue", nullptr, 1);
    registerSelector("stringValue", &recordType, 0);
    // Still arrayValue: had either stringValue call been taken up, the record would give nothing,
    // as it did at first.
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
    // Descriptor indexes start at 1, so this is 7, the array's first element. The integer leaves
    // as Unicode text, so its number type is gone on the way back.
    EXPECT_EQ(list->descriptorAtIndex(1)->descriptorType(), platform::typeUnicodeText);
    // Compared with description(), so the test does not fix the text form itself.
    EXPECT_EQ(list->descriptorAtIndex(1)->stringValue(), Value(int64_t(7)).description());
    EXPECT_EQ(list->descriptorAtIndex(2)->stringValue(), "a");
    EXPECT_EQ(list->descriptorAtIndex(3)->descriptorType(), platform::typeAEList);
    // And back again.
    EXPECT_EQ(arrayValue(*list), (Value::Array{Value(int64_t(7)).description(), "a", Value::Array{Value(true).description()}}));
}

}  // namespace
