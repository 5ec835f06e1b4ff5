/*
 * Tests UIElement against the scripted backend: which platform codes become an empty result and
 * which are raised, which kinds the typed reads accept, and what reaches the platform on writes,
 * actions and timeouts. A test sets replies on the fake, runs an operation on one shared element,
 * then checks the result or the arguments recorded. Wide rules are written as tables whose rows
 * hold a lambda and the expected outcome. Since the fake keeps its settings between calls, the
 * loops reset or replace what a former row left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "Libraries/AXBridge/AXBSystemWideElement.h"
#include "Libraries/AXBridge/UIElement.h"
#include "Libraries/AXBridge/FakeAX.h"
#include "Libraries/AXBridge/SimApps.h"
#include "support/ExactType.h"

namespace ax = platform::ax;
using platform::Value;
using qytest::fakeElement;

namespace {

class UIElementTest : public qytest::FakeAXTest {
protected:
    void SetUp() override {
        // Creates the fake and installs it, so it must run before the lines that fill its maps.
        FakeAXTest::SetUp();
        element = UIElement::create(fakeElement(1));
        fake->values["AXTitle"] = Value("Inbox");
        // Three entries with different numbers, so later tests can tell by the number which part
        // of the list a read returned.
        fake->values["AXChildren"] = Value(Value::Array{Value(fakeElement(2)), Value(fakeElement(3)), Value(fakeElement(4))});
        fake->attributeNames = {"AXRole", "AXTitle"};
        fake->actionNames = {"AXPress"};
        fake->parameterizedNames = {"AXStringForRangeParameterized"};
        // A single entry, which is why the multiple read in the table below asks for one attribute
        // only.
        fake->multipleReply = {Value("AXWindow")};
    }
    UIElementRef element;
};

// One operation, the platform call it makes, what it gives on success and
// which codes it absorbs (with what it gives then). Every other non-zero
// code must be thrown as an AXError carrying that code.
struct OperationRow {
    const char* operation;
    const char* call;
    // Reduces the result to a text, so operations with different return types fit into one table.
    // It may throw; the loop turns an AXError into text as well.
    std::function<std::string(UIElement&)> run;
    std::string onSuccess;
    // Maps a code to the text expected for it, since the same code can mean different things: for
    // the support check, a missing value still counts as supported, while an unsupported attribute
    // does not.
    std::map<ax::AXErrorCode, std::string> absorbed;
};

std::string optionalText(bool present) { return present ? "value" : "none"; }

}  // namespace

TEST_F(UIElementTest, EachOperationAbsorbsItsCodesAndRaisesEveryOther) {
    const ax::AXErrorCode noValue = ax::kAXErrorNoValue, unsupported = ax::kAXErrorAttributeUnsupported;
    // The call column must match the name the fake logs, because it is the key under which the
    // loop sets the code. Several operations share one platform call, so they are told apart by
    // the first column.
    const std::vector<OperationRow> rows = {
        {"attribute", "copyAttributeValue",
         [](UIElement& e) { return optionalText(e.attributeAsAny("AXTitle").has_value()); }, "value",
         {{noValue, "none"}, {unsupported, "none"}}},
        {"attributeAsString by case", "copyAttributeValue",
         [](UIElement& e) { return e.attributeAsString(Attribute::Title).value_or("none"); }, "Inbox",
         {{noValue, "none"}, {unsupported, "none"}}},
        {"arrayAttribute", "copyAttributeValue",
         [](UIElement& e) { return optionalText(e.arrayAttribute("AXChildren", RequestedKind::Element).has_value()); },
         "value", {{noValue, "none"}, {unsupported, "none"}}},
        {"arrayAttributeValues", "copyAttributeValues",
         [](UIElement& e) {
             // Two of the three children are requested; only the presence of a result matters
             // here, as the contents are checked in the array test.
             return optionalText(e.arrayAttributeValues("AXChildren", 0, 2, RequestedKind::Element).has_value());
         },
         "value", {{noValue, "none"}, {unsupported, "none"}}},
        {"attributeNames", "copyAttributeNames",
         [](UIElement& e) { return std::to_string(e.attributeNames().size()); }, "2",
         {{noValue, "0"}, {unsupported, "0"}}},
        {"attributes", "copyAttributeNames", [](UIElement& e) { return std::to_string(e.attributes().size()); },
         "2", {{noValue, "0"}, {unsupported, "0"}}},
        {"attributeIsSupported", "copyAttributeValues",
         [](UIElement& e) { return std::string(e.attributeIsSupported("AXTitle") ? "true" : "false"); }, "true",
         {{noValue, "true"}, {unsupported, "false"}}},
        {"attributeIsSettable", "isAttributeSettable",
         [](UIElement& e) { return std::string(e.attributeIsSettable(Attribute::Size) ? "true" : "false"); }, "true",
         {{noValue, "false"}, {unsupported, "false"}}},
        {"valueCount", "getAttributeValueCount",
         [](UIElement& e) {
             // An absent count stays different from a count of 0. This operation absorbs an
             // illegal argument, yet it raises the missing-value code that most of the reads
             // absorb.
             auto n = e.valueCount("AXChildren");
             return n ? std::to_string(*n) : std::string("none");
         },
         "3", {{unsupported, "none"}, {ax::kAXErrorIllegalArgument, "none"}}},
        {"attributeValues", "copyMultipleAttributeValues",
         [](UIElement& e) { return std::to_string(e.attributeValues({Attribute::Role}).size()); }, "1", {}},
        {"setAttribute", "setAttributeValue",
         [](UIElement& e) {
             // A write returns nothing, so a fixed text shows that it came back without throwing.
             e.setAttribute(Attribute::Size, platform::Size{800, 600});
             return std::string("done");
         },
         "done", {}},
        {"pid", "getPid", [](UIElement& e) { return std::to_string(e.pid()); }, "42", {}},
        {"elementAtPosition", "copyElementAtPosition",
         [](UIElement& e) { return optionalText(e.elementAtPosition(10, 20) != nullptr); }, "value",
         {{noValue, "none"}}},
        {"actionNames", "copyActionNames", [](UIElement& e) { return std::to_string(e.actions().size()); }, "1",
         {{noValue, "0"}, {unsupported, "0"}}},
        {"actionDescription", "copyActionDescription",
         [](UIElement& e) { return optionalText(e.actionDescription(Action::Press).has_value()); }, "value",
         {{noValue, "none"}, {ax::kAXErrorActionUnsupported, "none"}}},
        {"performAction", "performAction",
         [](UIElement& e) {
             e.performAction(Action::Press);
             return std::string("done");
         },
         "done", {}},
        {"parameterizedAttributeNames", "copyParameterizedAttributeNames",
         [](UIElement& e) { return std::to_string(e.parameterizedAttributes().size()); }, "1",
         {{noValue, "0"}, {unsupported, "0"}}},
        {"parameterizedAttribute", "copyParameterizedAttributeValue",
         [](UIElement& e) {
             // The fake ignores the parameter and answers with a text, which is why the String
             // kind matches on success.
             return optionalText(e.parameterizedAttribute(Attribute::StringForRangeParameterized, Value(int64_t{3}),
                                                          RequestedKind::String)
                                     .has_value());
         },
         "value", {{noValue, "none"}, {unsupported, "none"}}},
    };
    // Contains each code that some row absorbs, so the other rows show that it is raised
    // elsewhere. An illegal argument gives none for valueCount but must be raised by attribute.
    // The remaining failures are absorbed by no row.
    const ax::AXErrorCode codes[] = {ax::kAXErrorSuccess,          ax::kAXErrorNoValue,
                                     ax::kAXErrorAttributeUnsupported, ax::kAXErrorIllegalArgument,
                                     ax::kAXErrorActionUnsupported, ax::kAXErrorCannotComplete,
                                     ax::kAXErrorInvalidUIElement, ax::kAXErrorFailure,
                                     ax::kAXErrorAPIDisabled};
    for (const auto& row : rows) {
        for (ax::AXErrorCode code : codes) {
            // Replaces the whole map, so a code set for the call of an earlier row cannot disturb
            // this one.
            fake->codes = {{row.call, code}};
            // Success is decided first, then the codes the row absorbs, and whatever is left must
            // be raised. The pid row absorbs nothing, so code -25212 has to end as "raise -25212".
            std::string expected = code == ax::kAXErrorSuccess ? row.onSuccess
                                   : row.absorbed.count(code) ? row.absorbed.at(code)
                                                              : "raise " + std::to_string(code);
            std::string got;
            testing::internal::CaptureStdout();
            try {
                got = row.run(*element);
            } catch (const AXError& error) {
                got = "raise " + std::to_string(error.code());
            }
            // Placed after the catch so that the capture also ends when an error was raised; gtest
            // allows one stdout capture at a time and the next round starts another.
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(got, expected) << row.operation << " with code " << code;
        }
    }
}

TEST_F(UIElementTest, TypedReadsAcceptOnlyTheirKinds) {
    const Value anElement = Value(fakeElement(7));
    const Value size = Value(platform::AXValue::ofSize({800, 600}));
    const Value point = Value(platform::AXValue::ofPoint({10, 20}));
    const Value text = Value("Inbox");
    const Value list = Value(Value::Array{anElement, anElement});
    // One entry of the wrong kind is enough to make this list fail as an element list, while it
    // still passes as a plain list.
    const Value mixedList = Value(Value::Array{anElement, text});
    // The number kind is the platform's number object: Booleans, integers and reals.
    struct Row {
        const char* read;
        std::function<bool(UIElement&)> run;  // true when a value came back
        std::vector<Value> accepted;
        std::vector<Value> refused;
    };
    // Some rows name the attribute by text and others by case, and both reach the same entry of
    // the fake. An empty list is accepted as an element list, since it has no entry that could be
    // of the wrong kind.
    const std::vector<Row> rows = {
        {"size", [](UIElement& e) { return e.attributeAsSize("AXValue").has_value(); }, {size}, {point, text, anElement}},
        {"point", [](UIElement& e) { return e.attributeAsPoint(Attribute::Value).has_value(); }, {point}, {size, text}},
        {"number", [](UIElement& e) { return e.attributeAsNumber("AXValue").has_value(); },
         {Value(true), Value(false), Value(int64_t{3}), Value(2.5)}, {text, anElement, size, list}},
        {"string", [](UIElement& e) { return e.attributeAsString("AXValue").has_value(); }, {text},
         {Value(int64_t{1}), anElement, list}},
        {"element", [](UIElement& e) { return e.attributeAsElement("AXValue") != nullptr; }, {anElement},
         {text, list, size}},
        {"platform list", [](UIElement& e) { return e.attributeAsArray("AXValue").has_value(); }, {list, mixedList},
         {anElement, text}},
        {"element list", [](UIElement& e) { return e.attributeAsElementList("AXValue").has_value(); },
         {list, Value(Value::Array{})}, {mixedList, anElement}},
        {"bare element", [](UIElement& e) { return e.attributeAsAXUIElement("AXValue") != nullptr; }, {anElement},
         {text, list}},
        {"any", [](UIElement& e) { return e.attributeAsAny("AXValue").has_value(); }, {anElement, size, text, list}, {}},
    };
    for (const auto& row : rows) {
        // The accepted values run outside a try block, so an error raised for one of them ends the
        // test as a failure.
        for (const Value& v : row.accepted) {
            fake->values["AXValue"] = v;
            EXPECT_TRUE(row.run(*element)) << row.read << " of " << v.description();
        }
        for (const Value& v : row.refused) {
            fake->values["AXValue"] = v;
            // A present value of the wrong kind must raise an error and not look like a missing
            // one. If the read returns normally, the line after it reports the failure.
            try {
                row.run(*element);
                ADD_FAILURE() << row.read << " accepted " << v.description();
            } catch (const AXError& error) {
                // The fake answers these reads with success, so this code can come only from the
                // wrapper's own check of the kind.
                EXPECT_EQ(error.code(), ax::kAXErrorIllegalArgument) << row.read;
            }
        }
    }
}

TEST_F(UIElementTest, TypedReadsGiveTheirContent) {
    fake->values["AXSize"] = Value(platform::AXValue::ofSize({800, 600}));
    fake->values["AXMainWindow"] = Value(fakeElement(7));
    fake->values["AXFullScreen"] = Value(true);
    EXPECT_EQ(element->attributeAsSize(Attribute::Size)->width, 800);
    EXPECT_EQ(element->attributeAsString("AXTitle"), "Inbox");
    EXPECT_EQ(element->attributeAsNumber(Attribute::FullScreen)->numberAsBool(), true);

    auto window = element->attributeAsElement("AXMainWindow");
    ASSERT_NE(window, nullptr);
    // An element found through an attribute is wrapped as the plain class, whatever attribute it
    // came from, and starts with no timeout of its own.
    EXPECT_TRUE(qytest::isExactly<UIElement>(window));
    EXPECT_EQ(window->messagingTimeout(), 0);
    // The right-hand side is a new wrapper around a new platform object, so only the element
    // number can make the two equal; number 8 below shows that the comparison can also fail.
    EXPECT_TRUE(*window == *UIElement::create(fakeElement(7)));
    EXPECT_FALSE(*window == *UIElement::create(fakeElement(8)));
    EXPECT_TRUE(platform::elementsEqual(element->attributeAsAXUIElement("AXMainWindow"), fakeElement(7)));

    // The list keeps its bare entries; unpacking one gives an element.
    auto windows = element->attributeAsArray("AXChildren");
    // Both assertions guard the indexing below, which needs a list that is present and not empty.
    ASSERT_TRUE(windows.has_value());
    ASSERT_EQ(windows->size(), 3u);
    EXPECT_TRUE((*windows)[0].isElement());
    // Wrapping happens on request, one entry at a time, so the caller unpacks only the entries it
    // needs.
    auto first = element->unpackAttributeValue((*windows)[0]);
    ASSERT_NE(first.element(), nullptr);
    EXPECT_TRUE(**first.element() == *UIElement::create(fakeElement(2)));
}

TEST_F(UIElementTest, NameListsReportUnrecognizedAttributesOnly) {
    // Two unknown names and a repeated one: the five names must give three cases in their original
    // order, with Role twice.
    fake->attributeNames = {"AXRole", "AXBogus", "AXTitle", "AXRole", "NotAnAttribute"};
    // The report on unknown names goes to standard output, so it is captured to compare the exact
    // lines.
    testing::internal::CaptureStdout();
    auto cases = element->attributes();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(cases, (std::vector<Attribute>{Attribute::Role, Attribute::Title, Attribute::Role}));
    EXPECT_EQ(out, "Unrecognized attribute: AXBogus\nUnrecognized attribute: NotAnAttribute\n");
    // The plain name list is not filtered, so the unknown names and the repeated one are all still
    // there.
    EXPECT_EQ(element->attributeNames(), fake->attributeNames);

    // Each list has one unknown name. It is dropped as with attributes, but without a report, so
    // the captured output must be empty.
    fake->actionNames = {"AXPress", "AXZoomIn", "AXRaise"};
    fake->parameterizedNames = {"AXNoSuch", "AXBoundsForRangeParameterized"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(element->actions(), (std::vector<Action>{Action::Press, Action::Raise}));
    EXPECT_EQ(element->parameterizedAttributes(), (std::vector<Attribute>{Attribute::BoundsForRangeParameterized}));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(UIElementTest, MultipleReadKeepsValuesAndLeavesOutMissingOnes) {
    // Entries pair with the requested attributes by position. The three in the middle are the
    // forms a missing value can take: an empty value, a no-value error and an unsupported error.
    // Only Role and Size remain.
    fake->multipleReply = {Value("AXWindow"), Value(), Value(platform::AXValue::ofError(ax::kAXErrorNoValue)),
                           Value(platform::AXValue::ofError(ax::kAXErrorAttributeUnsupported)),
                           Value(platform::AXValue::ofSize({3, 4}))};
    auto byCase = element->attributeValues(
        {Attribute::Role, Attribute::Title, Attribute::Help, Attribute::Value, Attribute::Size});
    EXPECT_EQ(fake->lastNames, (std::vector<std::string>{"AXRole", "AXTitle", "AXHelp", "AXValue", "AXSize"}));
    // With this flag off, an attribute that cannot be read comes back as an error entry in its own
    // position instead of ending the whole read.
    EXPECT_FALSE(fake->lastStopOnError);
    ASSERT_EQ(byCase.size(), 2u);
    EXPECT_EQ(*byCase.at(Attribute::Role).object(), Value("AXWindow"));
    EXPECT_EQ(byCase.at(Attribute::Size).size()->height, 4);

    // The reply still has five entries for two names. The second is empty, so AXCustom is left
    // out, and the entries beyond the names are ignored.
    auto byName = element->attributeValues(std::vector<std::string>{"AXRole", "AXCustom"});
    EXPECT_EQ(byName.size(), 1u);
    EXPECT_TRUE(byName.count("AXRole"));

    // A name asked twice keeps its last value; a short reply is not read past its end.
    fake->multipleReply = {Value("first"), Value("last")};
    // Three names meet two replies: the second Title overwrites "first" with "last", and Help has
    // no reply, so one entry remains.
    auto twice = element->attributeValues({Attribute::Title, Attribute::Title, Attribute::Help});
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(*twice.at(Attribute::Title).object(), Value("last"));

    // An error entry of any other code (success included) fails the whole read.
    for (ax::AXErrorCode code : {ax::kAXErrorCannotComplete, ax::kAXErrorSuccess}) {
        fake->multipleReply = {Value("AXWindow"), Value(platform::AXValue::ofError(code))};
        try {
            // The first entry is valid, but no partial result comes back once the second one
            // fails.
            element->attributeValues({Attribute::Role, Attribute::Title});
            ADD_FAILURE() << "no error for " << code;
        } catch (const AXError& error) {
            EXPECT_EQ(error.code(), code);
        }
    }
}

TEST_F(UIElementTest, ArrayReadsMatchEveryEntry) {
    auto all = element->arrayAttribute(Attribute::Children, RequestedKind::Element);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 3u);
    // The children are elements 2, 3 and 4, so index 2 has to be element 4.
    EXPECT_TRUE(**(*all)[2].element() == *UIElement::create(fakeElement(4)));

    // The index and maximum go to the platform as given, without being cut to the list. From
    // elements 2, 3 and 4, a start of 1 and a maximum of 5 leave 3 and 4.
    auto range = element->arrayAttributeValues(Attribute::Children, 1, 5, RequestedKind::Element);
    EXPECT_EQ(fake->lastIndex, 1);
    EXPECT_EQ(fake->lastMax, 5);
    ASSERT_TRUE(range.has_value());
    ASSERT_EQ(range->size(), 2u);
    EXPECT_TRUE(**(*range)[0].element() == *UIElement::create(fakeElement(3)));

    // Entries of another kind raise an error instead of being dropped from the result, in the full
    // read and in the range read alike.
    EXPECT_THROW(element->arrayAttribute("AXChildren", RequestedKind::String), AXError);
    EXPECT_THROW(element->arrayAttributeValues("AXChildren", 0, 3, RequestedKind::Size), AXError);
    // A value that is no list.
    try {
        // The kind Any would accept the text as an entry, so the refusal has to come from the
        // value not being a list.
        element->arrayAttribute("AXTitle", RequestedKind::Any);
        ADD_FAILURE();
    } catch (const AXError& error) {
        EXPECT_EQ(error.code(), ax::kAXErrorIllegalArgument);
    }
    // The support test asks for no value at all.
    element->attributeIsSupported("AXChildren");
    // The maximum was 3 after the range read above, so finding 0 now shows that the support check
    // made its own call.
    EXPECT_EQ(fake->lastIndex, 0);
    EXPECT_EQ(fake->lastMax, 0);
}

TEST_F(UIElementTest, WritesAndParametersReachThePlatformInItsForms) {
    // The value is given as a plain C++ Boolean and must arrive as a platform value; the position
    // below does the same for a structure.
    element->setAttribute("AXFullScreen", true);
    EXPECT_EQ(fake->lastValue, Value(true));
    element->setAttribute(Attribute::Position, platform::Point{5, 6});
    EXPECT_EQ(fake->lastName, "AXPosition");
    EXPECT_EQ(fake->lastValue, Value(platform::AXValue::ofPoint({5, 6})));

    // The parameter is a platform value already and must arrive unchanged. The fake answers with a
    // text for each attribute, so String and Any succeed here, while Size throws further down.
    element->parameterizedAttribute("AXStringForRangeParameterized", Value(platform::AXValue::ofRange({2, 3})),
                                    RequestedKind::String);
    EXPECT_EQ(fake->lastValue, Value(platform::AXValue::ofRange({2, 3})));
    element->parameterizedAttribute("AXLineForIndexParameterized", Value(int64_t{9}), RequestedKind::Any);
    EXPECT_EQ(fake->lastValue, Value(int64_t{9}));
    EXPECT_THROW(element->parameterizedAttribute("AXLineForIndexParameterized", Value(int64_t{9}), RequestedKind::Size),
                 AXError);

    fake->actionDescriptions["AXPress"] = "press";
    EXPECT_EQ(element->actionDescription(Action::Press), "press");
    element->performAction(Action::ShowMenu);
    // An action given as a case must reach the platform under its raw text.
    EXPECT_EQ(fake->lastName, "AXShowMenu");
}

TEST_F(UIElementTest, MessagingTimeouts) {
    // A negative timeout becomes 0, both in the value the element remembers and in the one handed
    // to the platform.
    element->setMessagingTimeout(-3);
    EXPECT_EQ(element->messagingTimeout(), 0);
    EXPECT_EQ(fake->timeouts, std::vector<float>{0});

    // An invalid element causes neither an exception nor a message, and the new timeout is
    // remembered all the same.
    fake->codes["setMessagingTimeout"] = ax::kAXErrorInvalidUIElement;
    testing::internal::CaptureStderr();
    element->setMessagingTimeout(2.5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(element->messagingTimeout(), 2.5f);

    // This code is reported on the error stream but still not thrown, and the timeout is
    // remembered here as well.
    fake->codes["setMessagingTimeout"] = ax::kAXErrorCannotComplete;
    testing::internal::CaptureStderr();
    element->setMessagingTimeout(4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Unexpected error setting messaging timeout: AXError.CannotComplete\n");
    EXPECT_EQ(element->messagingTimeout(), 4);
    // All three attempts reached the platform, including the two it answered with an error.
    EXPECT_EQ(fake->timeouts, (std::vector<float>{0, 2.5f, 4}));
}

TEST_F(UIElementTest, GlobalMessagingTimeoutLivesOnTheSharedSystemWideElement) {
    // Nothing else in these tests sets it.
    EXPECT_EQ(UIElement::globalMessagingTimeout(), 0);
    UIElement::setGlobalMessagingTimeout(1.5f);
    EXPECT_EQ(UIElement::globalMessagingTimeout(), 1.5f);
    // The global timeout is not a separate variable: the shared system-wide element must show the
    // same number.
    EXPECT_EQ(AXBSystemWideElement::systemWideElement()->messagingTimeout(), 1.5f);
    EXPECT_EQ(fake->timeouts, std::vector<float>{1.5f});
    // The shared element can outlive this test, so the timeout goes back to 0, the value the first
    // check relies on.
    UIElement::setGlobalMessagingTimeout(0);
    EXPECT_EQ(UIElement::globalMessagingTimeout(), 0);
}

TEST_F(UIElementTest, TrustCheckHandsThePromptFlagOver) {
    EXPECT_TRUE(UIElement::isProcessTrusted(true));
    EXPECT_TRUE(UIElement::isProcessTrusted(false));
    // The fake answers true in both cases, so only this record shows that the flag was passed on
    // and not fixed.
    EXPECT_EQ(fake->trustPrompts, (std::vector<bool>{true, false}));
}

TEST_F(UIElementTest, ElementAtPositionIsAPlainElement) {
    // The fake ignores the coordinates and gives its element 99, so the test is about wrapping and
    // not about finding a position.
    auto found = element->elementAtPosition(1, 2);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(qytest::isExactly<UIElement>(found));
    EXPECT_TRUE(*found == *UIElement::create(fakeElement(99)));
    // The same lookup started from the system-wide element must give an equal element, here
    // compared by its number.
    auto viaSystemWide = AXBSystemWideElement::systemWideElement()->elementAtPosition(1, 2);
    EXPECT_TRUE(*viaSystemWide == *found);
}

TEST_F(UIElementTest, RoleAndSubroleAsCases) {
    fake->values["AXRole"] = Value("AXButton");
    fake->values["AXSubrole"] = Value("AXCloseButton");
    EXPECT_EQ(element->role(), Role::Button);
    EXPECT_EQ(element->subrole(), Subrole::CloseButton);
    // The text can be read but is no listed role, so the result is empty rather than an error.
    fake->values["AXRole"] = Value("AXWebArea");
    EXPECT_FALSE(element->role().has_value());
    fake->attributeCodes["AXSubrole"] = ax::kAXErrorNoValue;
    EXPECT_FALSE(element->subrole().has_value());
    // A code set for an attribute wins over its stored value, so the text left from above no
    // longer counts. Unlike a missing value, this failure is passed on to the caller.
    fake->attributeCodes["AXRole"] = ax::kAXErrorCannotComplete;
    EXPECT_THROW(element->role(), AXError);
}

TEST_F(UIElementTest, DescriptionTurnsEveryFailureIntoText) {
    // A running simulated application is needed so that the description can find a bundle
    // identifier by process id.
    auto app = desktop().launch(qytest::appSpec("Mail", "com.example.mail"));
    struct Row {
        const char* name;
        // Changes only what differs from the state the loop restores, so a row does not depend on
        // the ones before it.
        std::function<void(qytest::FakeAX&)> setUp;
        std::string expected;
    };
    // The role decides the quoted part: the title for a window, the bundle identifier for an
    // application, and the platform element's own description otherwise. An invalid element is
    // named as such, another failed role read or a role that is no text gives UnknownUIElement,
    // and a missing or unlisted role gives UIElementNoRole.
    const std::vector<Row> rows = {
        {"window", [](auto& f) { f.values["AXRole"] = Value("AXWindow"); }, "<AXWindow \"Inbox\" (pid=42)>"},
        {"window without title",
         [](auto& f) {
             f.values["AXRole"] = Value("AXWindow");
             // Needed because the fixture has set a title; the code for this attribute hides it
             // without removing the value.
             f.attributeCodes["AXTitle"] = ax::kAXErrorNoValue;
         },
         "<AXWindow \"\" (pid=42)>"},
        {"window whose title fails",
         [](auto& f) {
             f.values["AXRole"] = Value("AXWindow");
             // A title that fails to read leaves the same empty quotes as one that does not exist.
             f.attributeCodes["AXTitle"] = ax::kAXErrorCannotComplete;
         },
         "<AXWindow \"\" (pid=42)>"},
        {"button", [](auto& f) { f.values["AXRole"] = Value("AXButton"); }, "<AXButton \"<FakeElement 1>\" (pid=42)>"},
        {"application",
         [&](auto& f) {
             f.values["AXRole"] = Value("AXApplication");
             // The pid must be that of the launched application, since the default 42 would not
             // lead to its bundle identifier.
             f.pid = app->processIdentifier();
         },
         "<AXApplication \"com.example.mail\" (pid=" + std::to_string(app->processIdentifier()) + ")>"},
        {"application of no running process",
         [](auto& f) {
             f.values["AXRole"] = Value("AXApplication");
             f.pid = 99999;
         },
         "<AXApplication \"\" (pid=99999)>"},
        {"application without pid",
         [](auto& f) {
             f.values["AXRole"] = Value("AXApplication");
             // Without a process id the description shows question marks. The expected text splits
             // them with a backslash because two question marks and a closing parenthesis form a
             // trigraph in older C++ standards.
             f.codes["getPid"] = ax::kAXErrorInvalidUIElement;
         },
         "<AXApplication \"\" (pid=?\?)>"},
        {"invalid", [](auto& f) { f.attributeCodes["AXRole"] = ax::kAXErrorInvalidUIElement; },
         "<InvalidUIElement \"<FakeElement 1>\" (pid=42)>"},
        {"failing", [](auto& f) { f.attributeCodes["AXRole"] = ax::kAXErrorCannotComplete; },
         "<UnknownUIElement \"<FakeElement 1>\" (pid=42)>"},
        {"no role", [](auto& f) { f.attributeCodes["AXRole"] = ax::kAXErrorNoValue; },
         "<UIElementNoRole \"<FakeElement 1>\" (pid=42)>"},
        {"unknown role", [](auto& f) { f.values["AXRole"] = Value("AXWebArea"); },
         "<UIElementNoRole \"<FakeElement 1>\" (pid=42)>"},
        {"role of the wrong kind", [](auto& f) { f.values["AXRole"] = Value(int64_t{3}); },
         "<UnknownUIElement \"<FakeElement 1>\" (pid=42)>"},
    };
    for (const auto& row : rows) {
        // Undoes the former row before the next one applies its changes. The title "Inbox" is kept
        // on purpose for the window rows, and the button row shows that it is not used for other
        // roles.
        fake->values.erase("AXRole");
        fake->attributeCodes.clear();
        fake->codes.clear();
        fake->pid = 42;
        row.setUp(*fake);
        EXPECT_EQ(element->description(), row.expected) << row.name;
    }
}

TEST_F(UIElementTest, AttributeDump) {
    fake->attributeNames = {"AXRole", "AXTitle"};
    // The replies pair with the two names by position, so the dump can put each value with its
    // attribute.
    fake->multipleReply = {Value("AXWindow"), Value("Inbox")};
    std::string dump = element->attributeDump();
    // Only the presence of a name and a value is checked, which leaves the layout of the dump free
    // to change.
    EXPECT_NE(dump.find("AXRole"), std::string::npos);
    EXPECT_NE(dump.find("Inbox"), std::string::npos);

    // The dump does not throw. It gives this same text whether the read of the values or that of
    // the names fails, and whatever the code, here CannotComplete first and InvalidUIElement after
    // it.
    fake->codes["copyMultipleAttributeValues"] = ax::kAXErrorCannotComplete;
    EXPECT_EQ(element->attributeDump(), "InvalidUIElement");
    fake->codes["copyAttributeNames"] = ax::kAXErrorInvalidUIElement;
    EXPECT_EQ(element->attributeDump(), "InvalidUIElement");
}
