/*
 * Pins the raw values of the accessibility enumerations and the way AXError presents its code. A
 * shared template takes each listed case to its text and back; further tests fix single spellings,
 * near misses and texts that several enumerations share. Orientation is tested apart because its
 * raw values are integers. The error tests tie description, equality, hash and exception behaviour
 * to the numeric code.
 */
#include <gtest/gtest.h>

#include <set>

#include "Libraries/AXBridge/AXError.h"
#include "Libraries/AXBridge/Constants.h"

namespace {

// Every case goes to "AX" + its name and back; no two share a raw text.
template <typename Enum>
void expectRoundTrips(std::size_t expectedCount) {
    const auto& cases = allCases<Enum>();
    // The expected counts are written at the calls below and must change whenever a case is added
    // or removed. The loop sees only listed cases, so without the count a case left out of the
    // list would go unnoticed.
    ASSERT_EQ(cases.size(), expectedCount);
    std::set<std::string> seen;
    for (Enum c : cases) {
        const std::string& raw = rawValue(c);
        // Searching backwards from position 0 can match only at the start, so the result is 0 for
        // a text with the prefix and npos otherwise.
        EXPECT_EQ(raw.rfind("AX", 0), 0u) << raw;
        EXPECT_TRUE(seen.insert(raw).second) << "duplicate " << raw;
        auto back = fromRaw<Enum>(raw);
        ASSERT_TRUE(back.has_value()) << raw;
        EXPECT_EQ(*back, c) << raw;
    }
}

}  // namespace

TEST(AXConstants, EveryEnumerationHasItsCasesAndRoundTrips) {
    // A failed assertion leaves only the helper call it happens in, so the other enumerations are
    // still checked.
    expectRoundTrips<AXNotification>(33);
    expectRoundTrips<Role>(54);
    expectRoundTrips<Subrole>(29);
    expectRoundTrips<Attribute>(155);
    expectRoundTrips<Action>(11);
}

TEST(AXConstants, RawTextsFollowTheCaseNames) {
    // A round trip would still pass if two cases had exchanged their texts, so some spellings are
    // fixed literally here.
    EXPECT_EQ(rawValue(Attribute::MainWindow), "AXMainWindow");
    EXPECT_EQ(rawValue(AXNotification::UIElementDestroyed), "AXUIElementDestroyed");
    EXPECT_EQ(rawValue(Role::Unknown), "AXUnknown");
    EXPECT_EQ(rawValue(Action::ShowAlternateUI), "AXShowAlternateUI");
    EXPECT_EQ(rawValue(Attribute::URL), "AXURL");
    EXPECT_EQ(rawValue(Attribute::Identifier), "AXIdentifier");
    EXPECT_EQ(rawValue(AXNotification::AnnouncementRequested), "AXAnnouncementRequested");
    EXPECT_EQ(rawValue(Subrole::DescriptionList), "AXDescriptionList");
    EXPECT_EQ(rawValue(Role::Handle), "AXHandle");
}

TEST(AXConstants, TextsThatMatchNoCase) {
    // Matching is exact: a different letter case, a lost prefix, a surrounding space, the bare
    // prefix and an empty text all give no value.
    for (const char* text : {"AXmainWindow", "MainWindow", "AXMainWindow ", " AXMainWindow", "", "AX", "axmainwindow"}) {
        EXPECT_FALSE(fromRaw<Attribute>(text).has_value()) << '"' << text << '"';
    }
    EXPECT_EQ(fromRaw<Attribute>("AXMainWindow"), Attribute::MainWindow);
    EXPECT_EQ(fromRaw<Action>("AXPress"), Action::Press);
    EXPECT_FALSE(fromRaw<Action>("AXPRESS").has_value());
    // A notification name of the platform that the list does not hold.
    EXPECT_FALSE(fromRaw<AXNotification>("AXMenuOpened").has_value());
    EXPECT_FALSE(fromRaw<Role>("AXWebArea").has_value());
}

TEST(AXConstants, SharedTextsConvertInEachEnumerationOnItsOwn) {
    EXPECT_EQ(fromRaw<Role>("AXUnknown"), Role::Unknown);
    EXPECT_EQ(fromRaw<Subrole>("AXUnknown"), Subrole::Unknown);
    // These texts are attributes and subroles but not roles; the next loop holds the opposite
    // group, attributes and roles that are not subroles.
    for (const char* text : {"AXCloseButton", "AXZoomButton", "AXMinimizeButton", "AXToolbarButton", "AXFullScreenButton"}) {
        EXPECT_TRUE(fromRaw<Attribute>(text).has_value()) << text;
        EXPECT_TRUE(fromRaw<Subrole>(text).has_value()) << text;
        EXPECT_FALSE(fromRaw<Role>(text).has_value()) << text;
    }
    for (const char* text : {"AXWindow", "AXMenuBar", "AXGrowArea"}) {
        EXPECT_TRUE(fromRaw<Attribute>(text).has_value()) << text;
        EXPECT_TRUE(fromRaw<Role>(text).has_value()) << text;
        EXPECT_FALSE(fromRaw<Subrole>(text).has_value()) << text;
    }
}

TEST(AXConstants, OrientationFromIntegers) {
    // Zero is a real case and not a fallback: 3 and -1, just outside the range, give no value
    // instead of unknown.
    EXPECT_EQ(fromRaw<Orientation>(0), Orientation::unknown);
    EXPECT_EQ(fromRaw<Orientation>(1), Orientation::vertical);
    EXPECT_EQ(fromRaw<Orientation>(2), Orientation::horizontal);
    EXPECT_EQ(rawValue(Orientation::horizontal), 2);
    EXPECT_FALSE(fromRaw<Orientation>(3).has_value());
    EXPECT_FALSE(fromRaw<Orientation>(-1).has_value());
}

TEST(AXErrorType, DescriptionNamesEveryCode) {
    // The codes are plain numbers instead of the named constants, so a changed constant cannot
    // shift both sides of the comparison. For -25204 both description() and what() must read
    // AXError.CannotComplete.
    const std::pair<int32_t, const char*> table[] = {
        {0, "Success"},
        {-25200, "Failure"},
        {-25201, "IllegalArgument"},
        {-25202, "InvalidUIElement"},
        {-25203, "InvalidUIElementObserver"},
        {-25204, "CannotComplete"},
        {-25205, "AttributeUnsupported"},
        {-25206, "ActionUnsupported"},
        {-25207, "NotificationUnsupported"},
        {-25208, "NotImplemented"},
        {-25209, "NotificationAlreadyRegistered"},
        {-25210, "NotificationNotRegistered"},
        {-25211, "APIDisabled"},
        {-25212, "NoValue"},
        {-25213, "ParameterizedAttributeUnsupported"},
        {-25214, "NotEnoughPrecision"},
    };
    for (const auto& [code, name] : table) {
        AXError error(code);
        EXPECT_EQ(error.code(), code);
        EXPECT_EQ(error.description(), std::string("AXError.") + name);
        EXPECT_STREQ(error.what(), error.description().c_str());
    }
}

TEST(AXErrorType, IdentityIsTheCode) {
    EXPECT_STREQ(AXError::domain, "Quillary.AXError");
    EXPECT_EQ(AXError(-25202), AXError(AXError::InvalidUIElement));
    EXPECT_FALSE(AXError(-25202) == AXError(-25212));
    // Equal errors must hash alike, or a hashed container would fail to find them.
    EXPECT_EQ(std::hash<AXError>()(AXError(-25204)), std::hash<AXError>()(AXError(-25204)));
    // Thrown and caught, it keeps its code.
    try {
        throw AXError(-25204);
    } catch (const std::exception& e) {
        // Caught by reference to the base class, the object keeps its real type; a catch by value
        // would slice it and this cast would give null.
        auto* ax = dynamic_cast<const AXError*>(&e);
        ASSERT_NE(ax, nullptr);
        EXPECT_EQ(ax->code(), -25204);
    }
}
