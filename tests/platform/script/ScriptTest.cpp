// The script runner's descriptors (text forms, coercion) and running a
// source through the installed backend.

#include <gtest/gtest.h>

#include "platform/script/Script.h"
#include "support/CaseName.h"
#include "support/Descriptors.h"
#include "support/SimTest.h"

using platform::AppleEventDescriptor;
using platform::AppleScript;
using platform::ScriptError;
using platform::ScriptResult;
using qytest::listOf;

namespace {

// `text` is an optional because having no text and having empty text are different results: the
// EmptyText row expects "", while EmptyList expects nullopt.
struct TextFormCase {
    const char* name;
    AppleEventDescriptor descriptor;
    std::optional<std::string> text;
};

class AppleEventDescriptorTextForms : public ::testing::TestWithParam<TextFormCase> {};

// Both sides are optionals, so a descriptor that answers "" where nullopt is expected fails, and
// the reverse fails too.
TEST_P(AppleEventDescriptorTextForms, StringValue) {
    EXPECT_EQ(GetParam().descriptor.stringValue(), GetParam().text);
}

// Text comes back as it is, without quotes or escapes added. 9007199254740993 is 2 to the 53rd
// plus one, which a double cannot hold, so that row fails if the integer passes through a double
// on its way to text. A whole real drops its fraction, 1440.0 giving "1440". A list with exactly
// one item takes the text of that item, and the rule nests; lists of none or two have no text.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, AppleEventDescriptorTextForms,
    ::testing::Values(
        TextFormCase{"Text", AppleEventDescriptor::descriptorWithString("a \"b\"\n\xC3\xA9"), "a \"b\"\n\xC3\xA9"},
        TextFormCase{"EmptyText", AppleEventDescriptor::descriptorWithString(""), ""},
        TextFormCase{"Int32", AppleEventDescriptor::descriptorWithInt32(1440), "1440"},
        TextFormCase{"NegativeInt32", AppleEventDescriptor::descriptorWithInt32(-23), "-23"},
        TextFormCase{"Int64", AppleEventDescriptor::descriptorWithInt64(9007199254740993LL), "9007199254740993"},
        TextFormCase{"WholeReal", AppleEventDescriptor::descriptorWithDouble(1440.0), "1440"},
        TextFormCase{"Real", AppleEventDescriptor::descriptorWithDouble(-12.25), "-12.25"},
        TextFormCase{"True", AppleEventDescriptor::descriptorWithBoolean(true), "true"},
        TextFormCase{"False", AppleEventDescriptor::descriptorWithBoolean(false), "false"},
        TextFormCase{"Null", AppleEventDescriptor::nullDescriptor(), "null"},
        TextFormCase{"OneItemList", listOf({AppleEventDescriptor::descriptorWithInt32(7)}), "7"},
        TextFormCase{"NestedOneItemList", listOf({listOf({AppleEventDescriptor::descriptorWithString("x")})}), "x"},
        TextFormCase{"EmptyList", AppleEventDescriptor::listDescriptor(), std::nullopt},
        TextFormCase{
            "TwoItemList",
            listOf({AppleEventDescriptor::descriptorWithInt32(1), AppleEventDescriptor::descriptorWithInt32(2)}),
            std::nullopt},
        TextFormCase{"ObjectReference",
                     AppleEventDescriptor::objectSpecifier("window id 3 of application \"Safari\""),
                     "window id 3 of application \"Safari\""},
        TextFormCase{"Record", AppleEventDescriptor::recordDescriptor(), std::nullopt}),
    qytest::CaseName());

TEST(AppleEventDescriptorTest, ListItemsAndCoercion) {
    AppleEventDescriptor list = AppleEventDescriptor::listDescriptor();
    // Positions count from one, so 1 is the valid place to insert into an empty list.
    list.insertDescriptor(AppleEventDescriptor::descriptorWithString("b"), 1);
    list.insertDescriptor(AppleEventDescriptor::descriptorWithString("a"), 1);  // before "b"
    // The list holds two items here, so 3 is one past the end and appends, giving a, b, c.
    list.insertDescriptor(AppleEventDescriptor::descriptorWithString("c"), 3);
    ASSERT_EQ(list.numberOfItems(), 3);
    EXPECT_EQ(list.descriptorAtIndex(1)->stringValue(), "a");
    EXPECT_EQ(list.descriptorAtIndex(3)->stringValue(), "c");
    // Positions just outside 1 to 3 answer with an empty result, so a caller must test the result
    // before using it.
    EXPECT_FALSE(list.descriptorAtIndex(0));
    EXPECT_FALSE(list.descriptorAtIndex(4));

    // Coercing a single value to a list wraps it as the only item. Null is the exception below: it
    // refuses the coercion and does not become a list of one or of none.
    auto coerced = AppleEventDescriptor::descriptorWithString("t").coerceToDescriptorType(platform::typeAEList);
    ASSERT_TRUE(coerced);
    EXPECT_EQ(coerced->numberOfItems(), 1);
    EXPECT_EQ(coerced->descriptorAtIndex(1)->stringValue(), "t");
    EXPECT_FALSE(AppleEventDescriptor::nullDescriptor().coerceToDescriptorType(platform::typeAEList));

    // The truth value does not depend on the boolean type alone: the text "true" counts as true,
    // and a list with no items counts as false.
    EXPECT_TRUE(AppleEventDescriptor::descriptorWithBoolean(true).booleanValue());
    EXPECT_FALSE(AppleEventDescriptor::descriptorWithBoolean(false).booleanValue());
    EXPECT_TRUE(AppleEventDescriptor::descriptorWithString("true").booleanValue());
    EXPECT_FALSE(AppleEventDescriptor::listDescriptor().booleanValue());
}

class AppleScriptTest : public qytest::SimTest {};

TEST_F(AppleScriptTest, RunsTheSourceThroughTheBackend) {
    std::vector<std::string> seen;
    // The source text selects the outcome: an error, a result with neither part set, or 42. Each
    // return names ScriptResult because a lambda without a declared return type must return the
    // same type everywhere. It captures `seen` by reference, so it may only run while this test's
    // locals exist.
    desktop().setScriptHost([&](const std::string& source) {
        seen.push_back(source);
        if (source == "compile error") return ScriptResult{std::nullopt, ScriptError{ScriptError::Stage::Compile, -2741, "x"}};
        if (source == "no value") return ScriptResult{};
        return ScriptResult{AppleEventDescriptor::descriptorWithInt32(42), std::nullopt};
    });

    auto result = AppleScript("return 42").executeAndReturnError();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->stringValue(), "42");

    ScriptError error;
    // A failure gives an empty return, and the details arrive through the pointer, which the calls
    // around this one leave out.
    EXPECT_FALSE(AppleScript("compile error").executeAndReturnError(&error));
    EXPECT_EQ(error.stage, ScriptError::Stage::Compile);
    EXPECT_EQ(error.number, -2741);

    // A script that ends without a value still succeeds. The caller gets a null descriptor, which
    // keeps an empty return free to mean failure.
    auto empty = AppleScript("no value").executeAndReturnError();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->descriptorType(), platform::typeNull);

    // Each source reached the host once, unchanged and in order, the failing one included.
    EXPECT_EQ(seen, (std::vector<std::string>{"return 42", "compile error", "no value"}));
}

}  // namespace
