// Points, sizes and rectangles: half-open containment, exact equality and
// the dictionary forms.

#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"

using namespace platform;

// Fixes how rectangles with negative sizes behave and how the geometry types turn into
// dictionaries and back. Containment and rectEqualToRect look at the area covered, while the ==
// operator looks at the stored numbers, so two forms of one area can be equal by one and unequal
// by the other.
TEST(Geometry, ContainmentIsHalfOpen) {
    const Rect r(10, 20, 100, 50);
    const Rect flipped(110, 70, -100, -50);  // the same area, negative size
    const std::vector<std::pair<Point, bool>> cases = {
        {{10, 20}, true},       {{109.999, 69.999}, true}, {{110, 30}, false}, {{50, 70}, false},
        {{9.999, 30}, false},   {{50, 19.999}, false},     {{60, 45}, true},
    };
    for (const auto& [p, inside] : cases) {
        SCOPED_TRACE(describe(p));
        EXPECT_EQ(rectContainsPoint(r, p), inside);
        EXPECT_EQ(rectContainsPoint(flipped, p), inside);
    }
    // With zero width, no x is both at least 5 and below 5, so even a point on the edge is
    // outside.
    EXPECT_FALSE(rectContainsPoint(Rect(5, 5, 0, 10), {5, 6}));
}

TEST(Geometry, EqualityIsExact) {
    EXPECT_EQ(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
    EXPECT_NE(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1.0000000001));
    EXPECT_NE(Rect(110, 70, -100, -50), Rect(10, 20, 100, 50));
    EXPECT_TRUE(rectEqualToRect(Rect(110, 70, -100, -50), Rect(10, 20, 100, 50)));
    EXPECT_EQ(Rect(110, 70, -100, -50).standardized(), Rect(10, 20, 100, 50));
}

TEST(Geometry, DictionaryFormsAndBack) {
    const Rect r(-1.5, 2, 800, 600.25);
    Value d = rectDictionary(r);
    // Value equality tells kinds apart, so the whole numbers must be written as reals here: an
    // integer 2 would not equal the 2.0 under "Y".
    EXPECT_EQ(d, Value(Value::Dictionary{{"X", -1.5}, {"Y", 2.0}, {"Width", 800.0}, {"Height", 600.25}}));
    EXPECT_EQ(rectFromDictionary(d), r);
    EXPECT_EQ(pointFromDictionary(pointDictionary({3, 4})), (Point{3, 4}));
    EXPECT_EQ(sizeFromDictionary(sizeDictionary({5, 6})), (Size{5, 6}));
    // Any number kind is read; a missing key, text or a non-dictionary is not.
    EXPECT_EQ(pointFromDictionary(Value::Dictionary{{"X", 1}, {"Y", true}}), (Point{1, 1}));
    EXPECT_FALSE(pointFromDictionary(Value::Dictionary{{"X", 1.0}}));
    EXPECT_FALSE(sizeFromDictionary(Value::Dictionary{{"Width", "1"}, {"Height", 1.0}}));
    // A point's dictionary has no "Width" or "Height", and a partial rectangle is refused instead
    // of being filled with zeros.
    EXPECT_FALSE(rectFromDictionary(pointDictionary({1, 2})));
    EXPECT_FALSE(rectFromDictionary(Value("X")));
}
