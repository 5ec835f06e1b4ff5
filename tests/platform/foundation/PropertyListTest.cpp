// Plain property lists: binary written and read, XML read, hostile input
// refused without a crash.

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"
#include "support/HostileFiles.h"

using platform::Data;
using platform::Date;
using platform::PlistError;
using platform::Value;
namespace pl = platform::plist;

namespace {
// Runs values through the property list writers and back through read, and feeds read input that
// it has to refuse. read takes bytes in either format, so bytesOf turns the XML and other text
// literals into the byte vector it expects. Results are compared whole with the starting value,
// and refusals are judged by the text left in PlistError. The tests share no state and can run in
// any order.
std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
}  // namespace

TEST(PropertyList, BinaryRoundTripsKeepEveryKind) {
    // Chosen for their edges: both ends of int64_t, dates on either side of zero, bytes that start
    // with zeros, text outside ASCII and an empty array. The fractions, such as 1.5 and 86400.5,
    // are exact in binary, so plain equality is fair.
    const std::vector<Value> cases = {
        Value::Dictionary{{"name", "Group 1"},
                          {"flags", Value::Array{true, false, 1, 0}},
                          {"frame", Value::Dictionary{{"X", 1.5}, {"Y", -20.0}}}},
        Value::Array{std::numeric_limits<int64_t>::min(), -1, 0, 300, std::numeric_limits<int64_t>::max()},
        Value::Array{Data{{0, 0, 7}}, Date{86400.5}, Date{-3600.0}},
        Value("Grüße ✓ 日本"),
        Value::Array{},
    };
    for (const auto& v : cases) {
        PlistError err;
        auto bytes = pl::writeBinary(v, &err);
        ASSERT_TRUE(bytes) << err.message;
        // Guards the next line, which steps eight bytes past begin() and would run off a shorter
        // buffer.
        ASSERT_GE(bytes->size(), 8u);
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");
        auto back = pl::read(*bytes, &err);
        ASSERT_TRUE(back) << err.message;
        EXPECT_EQ(*back, v) << back->description();
    }
    // The hand-made file of the hostile-date cases reads when its date is sound.
    EXPECT_EQ(pl::read(qytest::plistWithDate(86400.5)), Value(Value::Dictionary{{"d", Date{86400.5}}}));
}

TEST(PropertyList, ReadsXML) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment with <array> inside -->
  <key>CFBundleDocumentTypes</key>
  <array>
    <dict>
      <key>CFBundleTypeExtensions</key>
      <array><string>txt</string><string>text</string></array>
      <key>Rank</key><integer>-3</integer>
      <key>Scale</key><real>0.25</real>
      <key>On</key><true/>
    </dict>
  </array>
</dict>
</plist>)";
    PlistError err;
    auto v = pl::read(bytesOf(xml), &err);
    ASSERT_TRUE(v) << err.message;
    Value expected = Value::Dictionary{
        {"CFBundleDocumentTypes",
         Value::Array{Value::Dictionary{{"CFBundleTypeExtensions", Value::Array{"txt", "text"}},
                                        {"Rank", -3},
                                        {"Scale", 0.25},
                                        {"On", true}}}}};
    EXPECT_EQ(*v, expected);

    // What the XML writer writes reads back the same.
    auto text = pl::writeXML(expected);
    ASSERT_TRUE(text);
    // read gives an optional, so a failed read is empty and compares unequal instead of being
    // dereferenced.
    EXPECT_EQ(pl::read(bytesOf(*text)), expected);
}

TEST(PropertyList, RefusesWhatItCannotWrite) {
    // An empty Value is refused on its own and also as the value of a dictionary key, so the
    // writer has to look inside containers, not just at the top.
    for (const Value& v : {Value(), Value(Value::Array{platform::AXValue::ofSize({1, 2})}),
                           Value(Value::Dictionary{{"k", Value()}})}) {
        PlistError err;
        EXPECT_FALSE(pl::writeBinary(v, &err));
        EXPECT_FALSE(err.message.empty());
    }
}

TEST(PropertyList, RefusesHostileInput) {
    std::string deepXML = "<?xml version=\"1.0\"?><plist>";
    for (int i = 0; i < 600; ++i) deepXML += "<array>";
    for (int i = 0; i < 600; ++i) deepXML += "</array>";
    deepXML += "</plist>";

    // 40 binary arrays, each holding the next one twice: tiny on disk, 2^40
    // nodes once every reference is expanded.
    std::vector<uint8_t> bomb = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint8_t> offsets;
    for (int i = 0; i < 40; ++i) {
        // An object's offset is the size of the buffer just before it is added: 8 for the first,
        // right after the header, then 11, 14 and so on up to 125 for the last. They all fit in
        // one byte.
        offsets.push_back(static_cast<uint8_t>(bomb.size()));
        if (i == 39) {
            // The last object refers to nothing, so the references form a chain that ends, not a
            // cycle.
            bomb.push_back(0x09);
        } else {
            bomb.insert(bomb.end(), {0xA2, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)});
        }
    }
    // Taken before the offsets are appended, since this is where they start: 8 + 39 * 3 + 1 = 126.
    uint8_t table = static_cast<uint8_t>(bomb.size());
    bomb.insert(bomb.end(), offsets.begin(), offsets.end());
    bomb.insert(bomb.end(), {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0, table});

    // {key: true} whose key is the UTF-16 text "b<NUL>", and the same with
    // the ASCII text "b<NUL>" as key.
    const std::vector<uint8_t> nulKey = qytest::plistWithNulKey(true);
    const std::vector<uint8_t> nulAsciiKey = qytest::plistWithNulKey(false);

    const std::vector<std::pair<std::vector<uint8_t>, const char*>> cases = {
        {{}, "empty"},
        {nulKey, "NUL"},
        {nulAsciiKey, "NUL"},
        {bytesOf("{ not = plist; }"), "not a property list"},
        {bytesOf("bplist01xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), "version"},
        {bytesOf("bplist00"), "truncated"},
        {bytesOf("<?xml version=\"1.0\"?><plist><dict><key>a</key>"), "cannot be parsed"},
        {bytesOf(deepXML), "nests deeper"},
        {bomb, "absurd"},
        // Dates that could be read but never written back.
        {qytest::plistWithDate(std::numeric_limits<double>::quiet_NaN()), "date lies outside"},
        {qytest::plistWithDate(1e300), "date lies outside"},
        {qytest::plistWithDate(-3e9), "date lies outside"},
    };
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message);
        PlistError err;
        EXPECT_FALSE(pl::read(bytes, &err));
        // Looks for the reason and not just a refusal, so input turned away on other grounds fails
        // the test.
        EXPECT_NE(err.message.find(message), std::string::npos) << err.message;
    }
}
