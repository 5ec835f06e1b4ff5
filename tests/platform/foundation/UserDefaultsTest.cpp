// User defaults: registered defaults stay in memory, set values persist in a
// binary property list.

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "support/HostileFiles.h"
#include "support/PrivateFiles.h"

using platform::UserDefaults;
using platform::Value;
namespace fs = platform::fs;

namespace {
// Runs UserDefaults against real files below the home directory and checks them from both sides,
// through new instances and by parsing the saved bytes directly. Tests use folder names of their
// own, so values saved by one do not turn up in another. The scenarios follow a value from
// registering or setting to the file and a later instance, then turn to the change notice, files
// that cannot be used, saves that fail and access rights.
std::string freshPath(const std::string& name) {
    return fs::joinPath(fs::joinPath(fs::homeDirectory(), "defaults-" + name), "defaults.plist");
}
// Goes around UserDefaults, so a test sees what was saved and not what an instance holds in
// memory. A missing file and one that does not parse both give a null Value.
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
    // A second instance knows only what the file holds. The set values come back, while the
    // registered data is gone because nobody registers it here.
    UserDefaults again(path);
    EXPECT_TRUE(again.boolForKey("firstLaunchSetupCompletedKey"));
    EXPECT_EQ(again.stringForKey("AppleInterfaceStyle"), "Dark");
    EXPECT_FALSE(again.object("switcherDefaultKey"));
    again.remove("AppleInterfaceStyle");
    // No synchronize follows the remove, and the second instance is still alive, so the third one
    // shows that remove itself reached the file.
    UserDefaults third(path);
    EXPECT_FALSE(third.stringForKey("AppleInterfaceStyle"));
    EXPECT_TRUE(third.boolForKey("firstLaunchSetupCompletedKey"));
}

TEST(UserDefaults, TypedReads) {
    UserDefaults d(freshPath("typed"));
    d.registerDefaults({{"one", 1}, {"zero", 0.0}, {"text", "YES"}, {"data", platform::Data{{9}}}});
    // The Boolean read takes numbers, so 1 is true and 0.0 false; text and a missing key both read
    // as false. The text and data reads convert nothing: the integer 1 gives no text, and "YES"
    // gives no data.
    EXPECT_TRUE(d.boolForKey("one"));
    EXPECT_FALSE(d.boolForKey("zero"));
    EXPECT_FALSE(d.boolForKey("text"));    // not a number
    EXPECT_FALSE(d.boolForKey("missing"));
    EXPECT_FALSE(d.stringForKey("one"));
    EXPECT_FALSE(d.dataForKey("text"));
    // A stored value hides the registered one; removing it shows it again.
    d.set("one", false);
    // A stored false must win over the registered 1, so the look-up depends on whether a value is
    // stored and not on whether it is true.
    EXPECT_FALSE(d.boolForKey("one"));
    d.remove("one");
    EXPECT_TRUE(d.boolForKey("one"));
}

TEST(UserDefaults, StandardLivesInTheConfigFolder) {
    EXPECT_EQ(UserDefaults::standard().path(),
              fs::joinPath(fs::configDirectory(), std::string(platform::kBundleIdentifier) + "/defaults.plist"));
    UserDefaults::standard().setBool("flag", true);
    EXPECT_EQ(storedFile(UserDefaults::standard().path()).find("flag")->boolean(), true);
    // The standard instance is shared by the whole process, so the flag is taken out again.
    UserDefaults::standard().remove("flag");
}

TEST(UserDefaults, SetAndRemovePostTheChangeNoticeAfterTheChange) {
    // The second instance tests the observer's object filter: its change must not reach an
    // observer registered for the first.
    UserDefaults d(freshPath("notice")), other(freshPath("notice-other"));
    std::vector<std::optional<std::string>> seen;  // the value as each notice finds it
    auto& center = platform::NotificationCenter::defaultCenter();
    // The observer reads the key back through the instance, so a notice posted before the change
    // would record the old value.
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
    // The set records "one"; setting null and the remove each uncover "registered". The last
    // remove posts a notice although no stored value was left, while registerDefaults posts none.
    EXPECT_EQ(seen, (std::vector<std::optional<std::string>>{"one", "registered", "registered"}));
}

TEST(UserDefaults, AnUnreadableFileIsSetAsideAndTheRegisteredDefaultsHold) {
    // The array row is a valid property list, so parsing alone is not enough: the root must be a
    // dictionary. In the last row the padding alone has maxFileBytes characters, so the whole file
    // is sure to exceed the limit.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> files = {
        {"nul-key", qytest::plistWithNulKey(true)},
        {"not-a-plist", {'x', 'y', 'z'}},
        {"array-root", *platform::plist::writeBinary(Value(Value::Array{Value(1)}))},
        {"date-beyond-range", qytest::plistWithDate(1e300)},
        // A well-formed settings file, though one past the size a settings file may have.
        {"beyond-the-size-limit", *platform::plist::writeBinary(Value(Value::Dictionary{
                                      {"padding", Value(std::string(UserDefaults::maxFileBytes, 'a'))}}))},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = freshPath(name);
        ASSERT_TRUE(fs::createDirectory(fs::deletingLastPathComponent(path)));
        ASSERT_TRUE(fs::writeFileAtomically(path, bytes));
        // Only the constructor runs while the stream is captured, so the line counted below must
        // come from loading.
        testing::internal::CaptureStderr();
        UserDefaults d(path);
        const std::string said = testing::internal::GetCapturedStderr();
        d.registerDefaults({{"firstLaunchSetupCompletedKey", true}});
        EXPECT_TRUE(d.boolForKey("firstLaunchSetupCompletedKey"));

        // Moved aside whole, one line says where; nothing is left in its place.
        EXPECT_FALSE(fs::fileExists(path));
        std::vector<std::string> names = fs::listDirectory(fs::deletingLastPathComponent(path));
        ASSERT_EQ(names.size(), 1u);
        // A backward search from position 0 can match only at the start, so this tests the prefix
        // and leaves the rest of the name open.
        EXPECT_EQ(names[0].rfind("defaults.plist.unreadable-", 0), 0u) << names[0];
        EXPECT_EQ(fs::readFile(fs::joinPath(fs::deletingLastPathComponent(path), names[0])), bytes);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(names[0]), std::string::npos) << said;
        if (bytes.size() > UserDefaults::maxFileBytes) {
            EXPECT_NE(said.find("larger than the 1 MiB such a file may have"), std::string::npos) << said;
        }

        // The next save writes a new file and leaves the old one where it went.
        d.set("AppleInterfaceStyle", "Dark");
        // One entry means that the registered default was not saved along with the new value.
        EXPECT_EQ(storedFile(path).dictionary()->size(), 1u);
        EXPECT_EQ(fs::listDirectory(fs::deletingLastPathComponent(path)).size(), 2u);
    }
}

TEST(UserDefaults, AFailedSaveSaysSoOnStandardError) {
    // The folder cannot be made: a file stands where it would go.
    const std::string blocker = fs::joinPath(fs::homeDirectory(), "defaults-blocked");
    // The temporary stream closes at the end of this statement, so the file is in place before the
    // instance is made.
    std::ofstream(blocker) << "a file";
    UserDefaults d(fs::joinPath(blocker, "defaults.plist"));
    testing::internal::CaptureStderr();
    d.set("AppleInterfaceStyle", "Dark");
    EXPECT_FALSE(d.synchronize());
    const std::string said = testing::internal::GetCapturedStderr();
    // One line comes from the save that set makes by itself, the other from the explicit
    // synchronize.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;  // one line per failed save
    EXPECT_NE(said.find("could not be saved"), std::string::npos) << said;
    EXPECT_EQ(d.stringForKey("AppleInterfaceStyle"), "Dark");  // kept in memory
}

TEST(UserDefaults, TheFileAndItsFolderAreTheOwnersAlone) {
    const std::string path = freshPath("private");
    int round = 0;
    // Every call makes a new instance, which must load the file left by the previous save. The
    // counter lives outside the callback, so the final 2 shows that two rounds ran and the second
    // one was kept.
    qytest::expectOwnerOnlyAcrossSaves(path, fs::deletingLastPathComponent(path), [&] {
        UserDefaults d(path);
        d.set("round", Value(int64_t(++round)));
    });
    EXPECT_EQ(UserDefaults(path).object("round"), Value(int64_t(2)));
}
