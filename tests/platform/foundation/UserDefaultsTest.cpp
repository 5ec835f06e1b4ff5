// User defaults: registered defaults stay in memory, set values persist in a
// binary property list.

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

using platform::UserDefaults;
using platform::Value;
namespace fs = platform::fs;

namespace {
std::string freshPath(const std::string& name) {
    return fs::joinPath(fs::joinPath(fs::homeDirectory(), "defaults-" + name), "defaults.plist");
}
Value storedFile(const std::string& path) {
    auto bytes = fs::readFile(path);
    if (!bytes) return Value();
    return platform::plist::read(*bytes).value_or(Value());
}
}  // namespace

TEST(UserDefaults, SetValuesPersistRegisteredOnesDoNot) {
    const std::string path = freshPath("persist");
    {
        UserDefaults d(path);
        d.registerDefaults({{"switcherDefaultKey", platform::Data{{1, 2}}}, {"firstLaunchSetupCompletedKey", false}});
        EXPECT_EQ(d.dataForKey("switcherDefaultKey")->bytes, (std::vector<uint8_t>{1, 2}));
        d.setBool("firstLaunchSetupCompletedKey", true);
        d.set("AppleInterfaceStyle", "Dark");
        EXPECT_TRUE(d.synchronize());
        auto bytes = fs::readFile(path);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(std::string(bytes->begin(), bytes->begin() + 8), "bplist00");
        // Only the set values are in the file.
        EXPECT_EQ(storedFile(path),
                  Value(Value::Dictionary{{"firstLaunchSetupCompletedKey", true}, {"AppleInterfaceStyle", "Dark"}}));
    }
    UserDefaults again(path);
    EXPECT_TRUE(again.boolForKey("firstLaunchSetupCompletedKey"));
    EXPECT_EQ(again.stringForKey("AppleInterfaceStyle"), "Dark");
    EXPECT_FALSE(again.object("switcherDefaultKey"));
    again.remove("AppleInterfaceStyle");
    UserDefaults third(path);
    EXPECT_FALSE(third.stringForKey("AppleInterfaceStyle"));
    EXPECT_TRUE(third.boolForKey("firstLaunchSetupCompletedKey"));
}

TEST(UserDefaults, TypedReads) {
    UserDefaults d(freshPath("typed"));
    d.registerDefaults({{"one", 1}, {"zero", 0.0}, {"text", "YES"}, {"data", platform::Data{{9}}}});
    EXPECT_TRUE(d.boolForKey("one"));
    EXPECT_FALSE(d.boolForKey("zero"));
    EXPECT_FALSE(d.boolForKey("text"));    // not a number
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_FALSE(d.stringForKey("one"));
    EXPECT_FALSE(d.dataForKey("text"));
    // A stored value hides the registered one; removing it shows it again.
    d.set("one", false);
    EXPECT_FALSE(d.boolForKey("one"));
    d.remove("one");
    EXPECT_TRUE(d.boolForKey("one"));
}

TEST(UserDefaults, StandardLivesInTheConfigFolder) {
    EXPECT_EQ(UserDefaults::standard().path(),
              fs::joinPath(fs::configDirectory(), std::string(platform::kBundleIdentifier) + "/defaults.plist"));
    UserDefaults::standard().setBool("flag", true);
    EXPECT_EQ(storedFile(UserDefaults::standard().path()).find("flag")->boolean(), true);
    UserDefaults::standard().remove("flag");
}

TEST(UserDefaults, SetAndRemovePostTheChangeNoticeAfterTheChange) {
    UserDefaults d(freshPath("notice")), other(freshPath("notice-other"));
    std::vector<std::optional<std::string>> seen;  // the value as each notice finds it
    auto& center = platform::NotificationCenter::defaultCenter();
    auto token = center.addObserver(nullptr, "UserDefaultsDidChange", &d, [&](const platform::Notification& n) {
        EXPECT_EQ(n.object.get(), &d);
        seen.push_back(d.stringForKey("k"));
    });
    d.set("k", "one");
    other.set("k", "elsewhere");
    d.registerDefaults({{"k", "registered"}});
    d.set("k", Value());  // null removes
    d.remove("k");
    center.removeObserver(token);
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"one", "registered", "registered"}));
}
