// Value kinds: a Boolean is a kind of its own, yet a number read takes it.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Value.h"
#include "support/CaseName.h"

using platform::Value;

namespace {

// Checks which kind platform::Value gives to a C++ value and how its number reads, equality, key
// look-up and printed form treat that kind. The table drives the kinds and number reads, where an
// empty optional means that the read must refuse the value; plain tests cover the rest.
struct KindCase {
    const char* name;
    Value v;
    Value::Kind kind;
    std::optional<double> number;
    std::optional<int64_t> asInteger;
    std::optional<bool> asBool;
};

class ValueKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ValueKinds, KindAndNumberReads) {
    const KindCase& c = GetParam();
    EXPECT_EQ(c.v.kind(), c.kind);
    EXPECT_EQ(c.v.isNumber(), c.number.has_value());
    EXPECT_EQ(c.v.numberValue(), c.number);
    EXPECT_EQ(c.v.numberAsInteger(), c.asInteger);
    EXPECT_EQ(c.v.numberAsBool(), c.asBool);
}

// A real is cut toward zero when read as an integer, so -2.75 gives -2 and not -3, and 1e300 is
// held at the largest int64_t. Text is refused even when it spells a number, as "1" does.
INSTANTIATE_TEST_SUITE_P(
    Values, ValueKinds,
    ::testing::Values(
        KindCase{"True", true, Value::Kind::Boolean, 1.0, 1, true},
        KindCase{"False", false, Value::Kind::Boolean, 0.0, 0, false},
        KindCase{"Integer", 7, Value::Kind::Integer, 7.0, 7, true},
        KindCase{"IntegerZero", int64_t{0}, Value::Kind::Integer, 0.0, 0, false},
        KindCase{"Real", -2.75, Value::Kind::Real, -2.75, -2, true},
        KindCase{"RealZero", 0.0, Value::Kind::Real, 0.0, 0, false},
        KindCase{"RealBeyondIntegers", 1e300, Value::Kind::Real, 1e300, std::numeric_limits<int64_t>::max(), true},
        KindCase{"Text", "1", Value::Kind::String, std::nullopt, std::nullopt, std::nullopt},
        KindCase{"Null", Value(), Value::Kind::Null, std::nullopt, std::nullopt, std::nullopt},
        KindCase{"Array", Value::Array{1}, Value::Kind::Array, std::nullopt, std::nullopt, std::nullopt}),
    qytest::CaseName());

}  // namespace

TEST(Value, StrictReadsAndEqualityTellBooleansFromNumbers) {
    Value b = true, i = 1, r = 1.0;
    EXPECT_TRUE(b.boolean());
    EXPECT_FALSE(b.integer());
    EXPECT_FALSE(i.boolean());
    EXPECT_FALSE(i.real());
    EXPECT_EQ(i.integer(), 1);
    // The three values are numerically equal, yet the kind takes part in the comparison. The same
    // holds for values inside a dictionary, as the last comparison below shows.
    EXPECT_NE(b, i);
    EXPECT_NE(i, r);
    EXPECT_EQ(Value(Value::Dictionary{{"a", true}}), Value(Value::Dictionary{{"a", true}}));
    EXPECT_NE(Value(Value::Dictionary{{"a", true}}), Value(Value::Dictionary{{"a", 1}}));

    Value d = Value::Dictionary{{"name", "x"}};
    ASSERT_TRUE(d.find("name"));
    EXPECT_EQ(*d.find("name")->string(), "x");
    EXPECT_FALSE(d.find("other"));
    // A text has no keys, so nothing is found even when the text equals the key.
    EXPECT_FALSE(Value("name").find("name"));
}

TEST(Value, Descriptions) {
    // Inside a list, text gets quotes when it has a space, so "a b" is quoted and c is not; at the
    // top level it stands bare. List items are parted by commas, while a dictionary entry ends
    // with a semicolon.
    const std::vector<std::pair<Value, std::string>> cases = {
        {1440.0, "1440"},
        {0.5, "0.5"},
        {true, "1"},
        {Value(), "<null>"},
        {"plain text", "plain text"},
        {platform::Date::fromUnix(0), "1970-01-01 00:00:00 +0000"},
        {platform::Data{{0xAB, 0x01}}, "{length = 2, bytes = 0xab01}"},
        {Value::Array{"a b", "c"}, "(\n    \"a b\",\n    c\n)"},
        {Value::Dictionary{{"k", Value::Array{1}}}, "{\n    k = (\n        1\n    );\n}"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(v.description(), text);
}
