// One copy of the program per user, on a real X server: while a first copy
// runs, a second one started on the same display, one started on a display
// of its own with the same data folder, and one on the same display with
// another data folder all end at start, say nothing and leave the first
// copy's data file alone; the first copy's groups are intact when it quits,
// and the next copy starts as the first one did.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include "E2E.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/FileSystem.h"
#include "store/QYDataFile.h"

using namespace platform;

namespace {

std::string dataFileOf(const e2e::ProgramHome& home) {
    return home.dataHome + "/" + kBundleIdentifier + "/data.plist";
}

std::vector<std::string> storedGroupNames(const std::string& dataFile) {
    std::vector<std::string> names;
    qystore::DataFileContents contents = qystore::readDataFile(dataFile);
    auto groups = contents.root.find("groups");
    if (groups == contents.root.end() || !groups->second.array()) return names;
    for (const Value& g : *groups->second.array())
        if (auto group = g.dictionary() ? QYGroupModel::fromDictionary(*g.dictionary()) : nullptr)
            names.push_back(group->name());
    return names;
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(SingleCopy, LaterCopiesEndAtStartAndTheFirstKeepsItsGroups) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (e2e::Program::path().empty()) GTEST_SKIP() << "the program was not built";
    e2e::ProgramHome home, elsewhere;
    ASSERT_TRUE(home.made() && elsewhere.made());

    // The first copy's groups, on disk before it starts.
    const std::string dataFile = dataFileOf(home);
    ASSERT_TRUE(fs::createDirectory(fs::deletingLastPathComponent(dataFile)));
    QYGroupModel kept;
    kept.setName("Kept");
    std::string error;
    ASSERT_TRUE(qystore::writeDataFile(
        dataFile, Value(Value::Dictionary{{"groups", Value(Value::Array{Value(kept.dictionaryRepresentation())})}}),
        &error))
        << error;

    e2e::Program first(home.environment());
    ASSERT_TRUE(first.waitUntilRunning()) << "the first copy did not start:\n" << first.output();
    const ino_t written = inodeOf(dataFile);

    struct Case {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> launcher;
    } cases[] = {
        {"the same display", home.environment(), {}},
        {"a display of its own, the same data folder", home.environment(), {e2e::Program::privateDisplay()}},
        {"the same display, another data folder", elsewhere.environment(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Program later(c.environment, c.launcher);
        ASSERT_GT(later.pid(), 0);
        EXPECT_FALSE(later.waitUntilRunning(60)) << "it runs beside the first copy";
        ASSERT_TRUE(later.exited()) << "it did not end";
        EXPECT_EQ(later.exited(), std::optional<int>(0));
        EXPECT_EQ(later.output(), "") << "it said nothing";
        EXPECT_FALSE(first.exited()) << "the first copy runs on";
        EXPECT_EQ(inodeOf(dataFile), written) << "the data file is untouched";
        EXPECT_FALSE(fs::fileExists(dataFileOf(elsewhere))) << "nor is one written elsewhere";
    }

    // The first copy quits as usual, saving its groups.
    first.signal(SIGTERM);
    ASSERT_TRUE(e2e::eventually([&] { return first.exited().has_value(); }, 20));
    EXPECT_EQ(first.exited(), std::optional<int>(0));
    EXPECT_NE(inodeOf(dataFile), written) << "the first copy saved at shutdown";
    EXPECT_EQ(storedGroupNames(dataFile), std::vector<std::string>{"Kept"});

    // The lock and the display went with it: the next copy runs.
    e2e::Program next(home.environment());
    EXPECT_TRUE(next.waitUntilRunning()) << "the next copy did not start:\n" << next.output();
}

}  // namespace
