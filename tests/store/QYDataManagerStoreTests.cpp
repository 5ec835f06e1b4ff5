// The group store: names, the data file (round trips, odd roots, files moved
// aside, atomic saves, failures), create, update and remove, the thumbnail
// rule and the shared instance.

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "model/QYApplicationDocumentModel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/PropertyList.h"
#include "store/QYDataFile.h"
#include "store/StoreTest.h"
#include "support/CaseName.h"
#include "support/PrivateFiles.h"

using platform::Value;
using qytest::NotificationLog;
using qytest::TestStore;

namespace {

QYApplicationModelRef appRecord(const std::string& name, const std::optional<std::string>& bundleId) {
    Value::Dictionary d{{"name", Value(name)}, {"executablePath", Value("file:///usr/bin/" + name)}};
    if (bundleId) d["bundleId"] = Value(*bundleId);
    return std::make_shared<QYApplicationModel>(d);
}

QYGroupModelRef makeGroup(const std::string& name, int elements) {
    auto group = std::make_shared<QYGroupModel>();
    group->setName(name);
    QYGroupElementModelList list;
    for (int i = 0; i < elements; ++i) {
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(appRecord("app" + std::to_string(i), "org.app" + std::to_string(i)));
        element->setFrame({10.0 * i, 20}, {300, 200});
        auto doc = std::make_shared<QYApplicationDocumentModel>("doc" + std::to_string(i) + ".txt",
                                                                "/home/u/doc" + std::to_string(i) + ".txt", false, i);
        doc->setFrame({5, 5}, {400, 300});
        element->setDocuments({doc});
        list.push_back(element);
    }
    group->setElements(list);
    group->setIsFavorite(elements % 2 == 1);
    return group;
}

std::vector<std::string> names(const std::vector<QYGroupModelRef>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g->name());
    return out;
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeArchive(const std::string& path, const Value& root) {
    auto bytes = platform::keyed_archive::archive(root);
    ASSERT_TRUE(bytes);
    writeBytes(path, *bytes);
}

// The files of a folder whose names begin with the prefix.
std::vector<std::string> filesStartingWith(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> found;
    for (const auto& name : platform::fs::listDirectory(folder)) {
        if (name.rfind(prefix, 0) == 0) found.push_back(name);
    }
    return found;
}

Value::Dictionary groupDict(const std::string& name) { return makeGroup(name, 1)->dictionaryRepresentation(); }

}  // namespace

class StoreTest : public qytest::StoreTest {};

namespace {

struct NextNameCase {
    const char* name;
    std::vector<std::string> existing;
    std::string expected;
};

class StoreNextGroupName : public StoreTest, public ::testing::WithParamInterface<NextNameCase> {};

TEST_P(StoreNextGroupName, Table) {
    TestStore store;
    std::vector<QYGroupModelRef> groups;
    for (const auto& name : GetParam().existing) groups.push_back(makeGroup(name, 0));
    store.setGroups(groups);
    EXPECT_EQ(store.nextGroupName(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Names, StoreNextGroupName,
    ::testing::Values(
        NextNameCase{"NoGroups", {}, "Group 1"},
        NextNameCase{"OneMoreThanTheLargest", {"Group 3", "Group 10", "Work 7"}, "Group 11"},
        NextNameCase{"NegativeNumber", {"Group -5"}, "Group 1"},
        NextNameCase{"LeadingZeros", {"Group 007"}, "Group 8"},
        NextNameCase{"PlusSign", {"Group +4"}, "Group 5"},
        NextNameCase{"NoNumberAfterTheFirstBlank",
                     {"Group 2a", "My Group 4", "Group  5", "Group", "Group ", "Group +", "Group -", "Group +-3",
                      "Group 5 "},
                     "Group 1"},
        NextNameCase{"BelowAndBeyondTheRange", {"Group -9223372036854775808", "Group 9223372036854775808"}, "Group 1"},
        NextNameCase{"UpToTheLargestNumber", {"Group 9223372036854775806"}, "Group 9223372036854775807"},
        // The largest number still gets a name, and one that counts on.
        NextNameCase{"PastTheLargestNumber", {"Group 9223372036854775807", "Group 12"}, "Group 9223372036854775808"}),
    qytest::CaseName());

}  // namespace

TEST_F(StoreTest, GroupNumberOfAName) {
    EXPECT_EQ(QYDataManager::groupNumber("Group -9223372036854775808"), INT64_MIN);
    EXPECT_EQ(QYDataManager::groupNumber("a b"), std::nullopt);
    EXPECT_EQ(QYDataManager::groupNumber("x +12"), 12);
}

TEST_F(StoreTest, SaveBeforeTheFirstLoadWritesNothing) {
    TestStore store;
    store.setGroups({makeGroup("Kept", 1)});
    store.saveData();
    EXPECT_FALSE(std::filesystem::exists(dataFolder()));
    EXPECT_FALSE(store.dataLoaded());

    // A load without a file sets dataLoaded and keeps no groups; the first
    // save after it makes the folder and the file.
    TestStore fresh;
    fresh.loadData();
    EXPECT_TRUE(fresh.dataLoaded());
    EXPECT_TRUE(fresh.groups().empty());
    fresh.setGroups({makeGroup("One", 1)});
    fresh.saveData();
    EXPECT_TRUE(platform::fs::isRegularFile(dataFile()));
    // The save leaves nothing else beside the file.
    EXPECT_EQ(platform::fs::listDirectory(dataFolder()), std::vector<std::string>{"data.plist"});
}

TEST_F(StoreTest, RoundTripKeepsOrderAndNumbersPositions) {
    desktop().setTrusted(false);
    TestStore writer;
    writer.loadData();
    std::vector<QYGroupModelRef> saved = {makeGroup("Work", 2), makeGroup("Play", 0), makeGroup("Music", 3)};
    writer.setGroups(saved);
    writer.setApplications({appRecord("Stray", "org.stray")});
    writer.saveData();

    TestStore reader;
    reader.loadData();
    std::vector<QYGroupModelRef> loaded = reader.groups();
    ASSERT_EQ(loaded.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded[i]->dictionaryRepresentation(), saved[i]->dictionaryRepresentation()) << i;
        EXPECT_EQ(loaded[i]->orderNumber(), static_cast<int64_t>(i));
    }
    // The file's "applications" list is not read back.
    EXPECT_TRUE(reader.applications().empty());

    // The file itself is the keyed archive of exactly the two lists.
    auto root = platform::keyed_archive::unarchive(readBytes(dataFile()));
    ASSERT_TRUE(root && root->dictionary());
    EXPECT_EQ(root->dictionary()->size(), 2u);
    ASSERT_TRUE(root->find("applications") && root->find("applications")->array());
    EXPECT_EQ(*root->find("applications")->array(), Value::Array{Value(appRecord("Stray", "org.stray")->dictionaryRepresentation())});

    // A group the reader refuses is skipped; the others keep the position of
    // their dictionary in the stored list.
    Value::Dictionary nameless = groupDict("x");
    nameless.erase("name");
    writeArchive(dataFile(), Value(Value::Dictionary{
                                 {"groups", Value(Value::Array{Value(groupDict("A")), Value(nameless), Value(groupDict("C"))})}}));
    reader.loadData();
    loaded = reader.groups();
    EXPECT_EQ(names(loaded), (std::vector<std::string>{"A", "C"}));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0]->orderNumber(), 0);
    EXPECT_EQ(loaded[1]->orderNumber(), 2);
}

// Captured text holding a NUL or bytes that are not UTF-8 never stops a
// save: a document built from a browser's tab is cleaned where it enters;
// a value that reached a record some other way is cleaned as it is
// archived; the other groups and every later change are written too.
TEST_F(StoreTest, ABadCapturedValueNeverStopsTheSave) {
    desktop().setTrusted(false);
    TestStore store;
    store.loadData();
    const std::string nul("Page\0evil - Chromium", 20);
    auto tab = std::make_shared<QYApplicationDocumentModel>(nul, "https://x.example/a%00b\xff", true, 0);
    EXPECT_EQ(tab->name(), "Page\uFFFDevil - Chromium");
    EXPECT_EQ(tab->documentPath(), std::optional<std::string>("https://x.example/a%00b\uFFFD"));
    EXPECT_EQ(QYApplicationDocumentModel::withPath(std::string("/tmp/a\0b", 8))->name(), "a\uFFFDb");
    const std::string decodesToNul = "file%00name";
    EXPECT_EQ(std::make_shared<QYApplicationDocumentModel>(decodesToNul, "/p", false, 0)->name(), "file\uFFFDname");

    QYGroupModelRef web = makeGroup("Web", 1);
    web->elements()[0]->setDocuments({tab});
    QYGroupModelRef raw = makeGroup("Raw", 1);
    raw->elements()[0]->documents()[0]->setName(nul);  // past every cleaner but the archiver's
    raw->elements()[0]->application()->setName("\xff" + nul);
    store.setGroups({makeGroup("Work", 2), web, raw});
    store.saveData();
    {
        TestStore reader;
        reader.loadData();
        ASSERT_EQ(names(reader.groups()), (std::vector<std::string>{"Work", "Web", "Raw"}));
        EXPECT_EQ(reader.groups()[1]->elements()[0]->documents()[0]->name(), "Page\uFFFDevil - Chromium");
        EXPECT_EQ(reader.groups()[2]->elements()[0]->documents()[0]->name(), "Page\uFFFDevil - Chromium");
        EXPECT_EQ(reader.groups()[2]->elements()[0]->application()->name(), "\uFFFDPage\uFFFDevil - Chromium");
    }
    // A later change is saved as well.
    store.createGroup({appRecord("Later", "org.later")});
    TestStore reader;
    reader.loadData();
    EXPECT_EQ(names(reader.groups()), (std::vector<std::string>{"Work", "Web", "Raw", "Group 1"}));
}

// A long list is read in parts side by side: the groups still come in their
// stored order with their positions, refused ones left out wherever they
// stand, and the records read on every part find their application's icon.
TEST_F(StoreTest, ALongListKeepsItsOrderAndSharesItsLookups) {
    desktop().setTrusted(false);
    platform::sim::ApplicationSpec editor;
    editor.name = "app0";
    editor.bundleIdentifier = "org.app0";
    editor.bundlePath = "/usr/share/applications/org.app0.desktop";
    editor.icon = std::make_shared<platform::Image>();
    desktop().installApplication(editor);
    const std::set<int> refused = {0, 33, 64, 65, 150, 199};
    Value::Array list;
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i) {
        Value::Dictionary group = groupDict("G" + std::to_string(i));
        if (refused.count(i)) {
            group.erase("name");
        } else {
            expected.push_back("G" + std::to_string(i));
        }
        list.emplace_back(group);
    }
    writeArchive(dataFile(), Value(Value::Dictionary{{"groups", Value(list)}}));
    TestStore store;
    store.loadData();
    std::vector<QYGroupModelRef> loaded = store.groups();
    EXPECT_EQ(names(loaded), expected);
    for (const auto& group : loaded) {
        const int position = std::stoi(group->name().substr(1));
        EXPECT_EQ(group->orderNumber(), position);
        ASSERT_EQ(group->elements().size(), 1u);
        EXPECT_EQ(group->elements()[0]->application()->icon(), editor.icon) << group->name();
    }
}

TEST_F(StoreTest, TheDataFileAndItsFolderAreTheOwnersAlone) {
    desktop().setTrusted(false);
    TestStore store;
    store.loadData();
    store.setGroups({makeGroup("Private", 1)});
    qytest::expectOwnerOnlyAcrossSaves(dataFile(), platform::fs::deletingLastPathComponent(dataFile()),
                                       [&] { store.saveData(); });
}

TEST_F(StoreTest, ADataFileBeyondItsSizeIsNotReadButMovedAsideAndSaid) {
    writeArchive(dataFile(), Value(Value::Dictionary{{"groups", Value(Value::Array{Value(groupDict("Stored"))})}}));
    // Grown (sparse: no disk is spent) past the bound.
    ASSERT_EQ(::truncate(dataFile().c_str(), off_t(qystore::maxDataFileBytes) + 1), 0);
    TestStore store;
    testing::internal::CaptureStderr();
    store.loadData();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(store.groups().empty());
    EXPECT_NE(err.find("larger than the 64 MiB such a file may have"), std::string::npos) << err;
    EXPECT_EQ(filesStartingWith(dataFolder(), "data.plist.unreadable-").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dataFile()));
}

namespace {

struct OddRootCase {
    const char* name;
    std::optional<Value> (*root)();  // none: bytes that are no archive at all
};

class StoreOddRootTest : public StoreTest, public ::testing::WithParamInterface<OddRootCase> {};

TEST_P(StoreOddRootTest, IsRefusedWholeAndMovedAside) {
    const OddRootCase& c = GetParam();
    if (std::optional<Value> root = c.root()) {
        writeArchive(dataFile(), *root);
    } else {
        writeBytes(dataFile(), {'b', 'p', 'l', 'i', 's', 't', '0', '0', 0xff, 0x13});
    }
    const std::vector<uint8_t> original = readBytes(dataFile());

    TestStore store;
    store.setGroups({makeGroup("In memory", 1)});
    testing::internal::CaptureStderr();
    store.loadData();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(names(store.groups()), std::vector<std::string>{"In memory"});
    EXPECT_TRUE(store.dataLoaded());

    // The file went aside untouched, under a name with the UTC time.
    std::vector<std::string> aside = filesStartingWith(dataFolder(), "data.plist.unreadable-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(dataFolder() + "/" + aside[0]), original);
    EXPECT_FALSE(std::filesystem::exists(dataFile()));
    EXPECT_NE(err.find(aside[0]), std::string::npos) << err;

    // The next save writes a new file and leaves the old one alone.
    store.saveData();
    EXPECT_EQ(readBytes(dataFolder() + "/" + aside[0]), original);
    TestStore again;
    again.loadData();
    EXPECT_EQ(names(again.groups()), std::vector<std::string>{"In memory"});
}

// Made while the test runs: a group's frames need the desktop.
Value storedGroup() { return Value(groupDict("Stored")); }

INSTANTIATE_TEST_SUITE_P(
    Roots, StoreOddRootTest,
    ::testing::Values(
        OddRootCase{"AListAtTheRoot", [] { return std::optional<Value>(Value::Array{storedGroup()}); }},
        OddRootCase{"OneMoreKeyWithAText",
                    [] {
                        return std::optional<Value>(Value::Dictionary{{"groups", Value(Value::Array{storedGroup()})},
                                                                      {"note", Value("x")}});
                    }},
        OddRootCase{"ATextAmongTheGroups",
                    [] {
                        return std::optional<Value>(
                            Value::Dictionary{{"groups", Value(Value::Array{storedGroup(), Value("x")})}});
                    }},
        OddRootCase{"GroupsAsADictionary",
                    [] { return std::optional<Value>(Value::Dictionary{{"groups", storedGroup()}}); }},
        OddRootCase{"NoArchive", [] { return std::optional<Value>(); }}),
    qytest::CaseName());

// A data file left where it is: at start the program loads twice (at once,
// and again when trust is confirmed), and says what it found only once.
struct LeftInPlaceCase {
    const char* name;
    bool anotherCopyHoldsTheFolder;  // else the file cannot be moved
    const char* said;
};

class StoreLeftInPlaceTest : public StoreTest, public ::testing::WithParamInterface<LeftInPlaceCase> {};

TEST_P(StoreLeftInPlaceTest, AnUnreadableFileIsReportedOnce) {
    const LeftInPlaceCase& c = GetParam();
    if (c.anotherCopyHoldsTheFolder) {
        startAnotherCopy();
        ASSERT_FALSE(platform::instance::mayWriteDataFile());
    } else {
        // As any user, root included: a data file whose path leaves no room
        // for the longer name beside it (4096 bytes at most) cannot be moved.
        const std::size_t fileLength = 4080;
        const std::size_t tail = std::string("/").size() + std::strlen(platform::kBundleIdentifier) +
                                 std::string("/data.plist").size();
        std::filesystem::path home = root();
        // Each folder adds its name and a slash; the last one takes what is left.
        while (fileLength - tail - home.string().size() > 202) home /= std::string(200, 'd');
        home /= std::string(fileLength - tail - home.string().size() - 1, 'd');
        setDataHome(home);
    }
    TestStore store;
    const std::string file = *store.dataFilePath();
    if (!c.anotherCopyHoldsTheFolder) {
        ASSERT_EQ(file.size(), 4080u);
    }
    writeBytes(file, {'n', 'o'});
    auto loadTwice = [&] {
        testing::internal::CaptureStderr();
        store.loadData();
        store.loadData();
        return testing::internal::GetCapturedStderr();
    };
    // (The paths are too long to be worth printing when a check fails.)
    const std::string said = loadTwice();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_NE(said.find(c.said), std::string::npos);
    EXPECT_EQ(readBytes(file), (std::vector<uint8_t>{'n', 'o'}));

    // A load that finds no such file forgets it: the next one is told again.
    std::filesystem::remove(file);
    EXPECT_EQ(loadTwice(), "");
    writeBytes(file, {'n', 'o'});
    const std::string again = loadTwice();
    EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, StoreLeftInPlaceTest,
    ::testing::Values(LeftInPlaceCase{"CannotBeMoved", false, "it could not be moved aside: "},
                      LeftInPlaceCase{"HeldByAnotherCopy", true, " cannot be read ("}),
    qytest::CaseName());

}  // namespace

// The second load at start finds the file as the first left it and keeps the
// groups read then; a changed file, or groups set since, are read again.
TEST_F(StoreTest, AnUnchangedFileIsReadOnce) {
    desktop().setTrusted(false);
    writeArchive(dataFile(), Value(Value::Dictionary{{"groups", Value(Value::Array{Value(groupDict("A"))})}}));
    TestStore store;
    store.loadData();
    const std::vector<QYGroupModelRef> first = store.groups();
    ASSERT_EQ(names(first), std::vector<std::string>{"A"});
    // A rename not yet saved survives a load that finds the file unchanged.
    first[0]->setName("Renamed");
    store.loadData();
    EXPECT_EQ(store.groups(), first) << "the same records: the file was not read again";
    EXPECT_EQ(names(store.groups()), std::vector<std::string>{"Renamed"});

    // Another file (here written in place over the first) is read.
    writeArchive(dataFile(), Value(Value::Dictionary{{"groups", Value(Value::Array{Value(groupDict("Bravo"))})}}));
    store.loadData();
    EXPECT_EQ(names(store.groups()), std::vector<std::string>{"Bravo"});

    // Groups set in between are replaced by the file's, as before.
    const std::vector<QYGroupModelRef> fromFile = store.groups();
    store.setGroups({makeGroup("Set", 0)});
    store.loadData();
    EXPECT_EQ(names(store.groups()), std::vector<std::string>{"Bravo"});
    EXPECT_NE(store.groups(), fromFile);
}

TEST_F(StoreTest, RootWithoutGroupsKeepsTheGroupsAndTheFile) {
    writeArchive(dataFile(), Value(Value::Dictionary{{"applications", Value(Value::Array{})}}));
    TestStore store;
    store.setGroups({makeGroup("Kept", 0)});
    store.loadData();
    EXPECT_EQ(names(store.groups()), std::vector<std::string>{"Kept"});
    EXPECT_TRUE(filesStartingWith(dataFolder(), "data.plist.unreadable-").empty());
    EXPECT_TRUE(std::filesystem::exists(dataFile()));
}

TEST_F(StoreTest, TwoBadFilesInOneSecondGetTwoNames) {
    for (int i = 0; i < 2; ++i) {
        writeBytes(dataFile(), {'n', 'o', static_cast<uint8_t>('0' + i)});
        testing::internal::CaptureStderr();
        TestStore().loadData();
        testing::internal::GetCapturedStderr();
    }
    std::vector<std::string> aside = filesStartingWith(dataFolder(), "data.plist.unreadable-");
    ASSERT_EQ(aside.size(), 2u);
    EXPECT_EQ(readBytes(dataFolder() + "/" + aside[0]).back(), '0');
    EXPECT_EQ(readBytes(dataFolder() + "/" + aside[1]).back(), '1');
}

TEST_F(StoreTest, LoadPostsOnlyWhenTrusted) {
    auto app = desktop().launch({"Editor", "org.editor", std::nullopt, "/usr/bin/editor"});
    app->addWindow("notes.txt");
    TestStore writer;
    writer.loadData();
    writer.setGroups({makeGroup("G", 1)});
    writer.saveData();
    drainMainQueue();

    for (bool trusted : {false, true}) {
        SCOPED_TRACE(trusted);
        desktop().setTrusted(trusted);
        TestStore store;
        NotificationLog groupsLog(QYDataManager::Notifications::groupsDataRefreshed);
        store.loadData();
        // Posted on the calling thread before loadData returns, or not at all.
        EXPECT_EQ(groupsLog.posted.size(), trusted ? 1u : 0u);
        EXPECT_EQ(names(store.groups()), std::vector<std::string>{"G"});
        EXPECT_EQ(store.applications().size(), trusted ? 1u : 0u);
        EXPECT_EQ(store.applicationObservers().size(), trusted ? 1u : 0u);
        EXPECT_EQ(desktop().trustPromptCount(), 0);
        ASSERT_FALSE(groupsLog.posted.size() == 1 && groupsLog.posted[0].hasUserInfo);
    }
}

TEST_F(StoreTest, FolderThatCannotBeMadeAndFailedSaves) {
    // The Application Support folder is a file: the data folder cannot be made.
    writeBytes((root() / "blocker").string(), {'x'});
    setDataHome(root() / "blocker");
    TestStore store;
    store.loadData();
    store.setGroups({makeGroup("Mine", 1)});
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    store.saveData();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "\"Error\"\n");
    EXPECT_NE(err.find("could not be saved"), std::string::npos) << err;
    EXPECT_EQ(names(store.groups()), std::vector<std::string>{"Mine"});

    // The folder exists but the file cannot be replaced: standard error only.
    setDataHome(root() / "share");
    TestStore other;
    other.loadData();
    other.setGroups({makeGroup("Also mine", 0)});
    std::filesystem::create_directories(dataFile());  // a folder where the file goes
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    other.saveData();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(dataFile()), std::string::npos);
    EXPECT_EQ(names(other.groups()), std::vector<std::string>{"Also mine"});
    EXPECT_TRUE(std::filesystem::is_directory(dataFile()));
    EXPECT_TRUE(filesStartingWith(dataFolder(), ".data.plist").empty());  // no temporary file left behind
}

TEST_F(StoreTest, CreateUpdateAndRemove) {
    desktop().setTrusted(false);  // the readers below post nothing
    TestStore store;
    store.loadData();
    NotificationLog groupsLog(QYDataManager::Notifications::groupsDataRefreshed);
    auto a = appRecord("Alpha", "org.alpha");
    auto b = appRecord("Beta", "org.beta");

    QYGroupModelRef first = store.createGroup({a, b});
    QYGroupModelRef second = store.createGroup({a});
    EXPECT_EQ(first->name(), "Group 1");
    EXPECT_EQ(second->name(), "Group 2");
    EXPECT_EQ(second->orderNumber(), 0);
    ASSERT_EQ(first->elements().size(), 2u);
    EXPECT_EQ(first->elements()[1]->application(), b);
    EXPECT_EQ(store.groups(), (std::vector<QYGroupModelRef>{first, second}));
    EXPECT_EQ(groupsLog.posted.size(), 2u);
    using Event = platform::usage::RecordingUsageEventReporter::Event;
    const Event created2{Event::Kind::Custom, "Group Created", Value::Dictionary{{"Applications Number", Value(2)}}, {}, {}};
    const Event created1{Event::Kind::Custom, "Group Created", Value::Dictionary{{"Applications Number", Value(1)}}, {}, {}};
    EXPECT_EQ(reporter_->events(), (std::vector<Event>{created2, created1}));
    {
        TestStore reader;
        reader.loadData();
        EXPECT_EQ(names(reader.groups()), (std::vector<std::string>{"Group 1", "Group 2"}));
    }

    // Update replaces the elements only, saves and posts; no usage event.
    first->setName("Renamed");
    store.updateGroup(first, {b});
    ASSERT_EQ(first->elements().size(), 1u);
    EXPECT_EQ(first->elements()[0]->application(), b);
    EXPECT_EQ(groupsLog.posted.size(), 3u);
    EXPECT_EQ(reporter_->events().size(), 2u);
    {
        TestStore reader;
        reader.loadData();
        ASSERT_EQ(reader.groups().size(), 2u);
        EXPECT_EQ(reader.groups()[0]->name(), "Renamed");
        EXPECT_EQ(reader.groups()[0]->elements().size(), 1u);
    }

    // Indexes outside the list change nothing, write nothing, report nothing.
    std::filesystem::remove(dataFile());
    for (int64_t index : {int64_t{-1}, int64_t{2}, INT64_MAX}) store.removeGroup(index);
    EXPECT_EQ(store.groups().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dataFile()));
    EXPECT_EQ(groupsLog.posted.size(), 3u);
    EXPECT_EQ(reporter_->events().size(), 2u);

    // Removing a group whose thumbnail is already gone still removes, saves,
    // posts and reports.
    first->setThumbnailPath(dataFolder() + "/gone.png");
    store.removeGroup(0);
    EXPECT_EQ(store.groups(), std::vector<QYGroupModelRef>{second});
    EXPECT_EQ(groupsLog.posted.size(), 4u);
    EXPECT_EQ(reporter_->events().back(), (Event{Event::Kind::Custom, "Group Removed", std::nullopt, {}, {}}));
    TestStore reader;
    reader.loadData();
    EXPECT_EQ(names(reader.groups()), std::vector<std::string>{"Group 2"});
}

// A copy of the program started while another holds the program's lock
// never writes the data folder: not the file, not a file moved aside, not a
// thumbnail. What it holds may be older than what the other copy saves.
TEST_F(StoreTest, ACopyWithoutTheLockLeavesTheDataFolderAlone) {
    desktop().setTrusted(false);
    writeArchive(dataFile(), Value(Value::Dictionary{{"groups", Value(Value::Array{Value(groupDict("Theirs"))})}}));
    const std::vector<uint8_t> theirs = readBytes(dataFile());
    const std::string thumbnail = dataFolder() + "/theirs.png";
    writeBytes(thumbnail, {'t'});
    startAnotherCopy();
    ASSERT_FALSE(platform::instance::mayWriteDataFile());

    TestStore store;
    store.loadData();
    ASSERT_EQ(names(store.groups()), std::vector<std::string>{"Theirs"});
    store.groups()[0]->setThumbnailPath(thumbnail);
    testing::internal::CaptureStderr();
    store.createGroup({appRecord("Alpha", "org.alpha")});
    store.removeGroup(0);
    store.saveData();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(dataFile()), theirs);
    EXPECT_TRUE(std::filesystem::exists(thumbnail));
    EXPECT_NE(said.find("another copy of Quillary holds the data folder"), std::string::npos) << said;

    // A file it cannot read stays where it is, for the copy that holds it.
    writeBytes(dataFile(), {'n', 'o'});
    testing::internal::CaptureStderr();
    store.loadData();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(readBytes(dataFile()), (std::vector<uint8_t>{'n', 'o'}));
    EXPECT_TRUE(filesStartingWith(dataFolder(), "data.plist.unreadable-").empty());
}

TEST_F(StoreTest, TheCopyThatHoldsTheLockSaves) {
    ASSERT_TRUE(platform::instance::claim());
    TestStore store;
    store.loadData();
    store.createGroup({appRecord("Alpha", "org.alpha")});
    TestStore reader;
    reader.loadData();
    EXPECT_EQ(names(reader.groups()), std::vector<std::string>{"Group 1"});
}

namespace {

struct ThumbnailCase {
    const char* name;
    const char* path;     // below the data folder; none: the file outside it
    const char* checked;  // what must be gone, or still there (the same way)
    bool removed;
};

class StoreThumbnailTest : public StoreTest, public ::testing::WithParamInterface<ThumbnailCase> {};

TEST_P(StoreThumbnailTest, RemovedOnlyWhenARegularFileInsideTheDataFolder) {
    namespace stdfs = std::filesystem;
    const ThumbnailCase& c = GetParam();
    stdfs::create_directories(dataFolder() + "/thumbs");
    stdfs::create_directories(dataFolder() + "/folder.png");
    const std::string outside = (root() / "outside.png").string();
    writeBytes(outside, {'o'});
    stdfs::create_symlink(outside, dataFolder() + "/link.png");
    stdfs::create_directory_symlink(root(), dataFolder() + "/escape");
    auto at = [&](const char* below) { return below ? dataFolder() + "/" + below : outside; };
    if (c.removed) writeBytes(at(c.path), {'t'});
    TestStore store;
    QYGroupModel group;
    group.setThumbnailPath(at(c.path));
    store.deleteThumbnailFile(group);
    EXPECT_EQ(stdfs::exists(stdfs::symlink_status(at(c.checked))), !c.removed);
    EXPECT_TRUE(stdfs::is_symlink(dataFolder() + "/link.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StoreThumbnailTest,
    ::testing::Values(ThumbnailCase{"InTheDataFolder", "t.png", "t.png", true},
                      ThumbnailCase{"InAFolderOfTheDataFolder", "thumbs/t.png", "thumbs/t.png", true},
                      ThumbnailCase{"Outside", nullptr, nullptr, false},
                      ThumbnailCase{"OutsideByDots", "../../outside.png", nullptr, false},
                      ThumbnailCase{"ALinkToOutside", "link.png", nullptr, false},
                      ThumbnailCase{"InAFolderLinkedOutside", "escape/outside.png", nullptr, false},
                      ThumbnailCase{"AFolder", "folder.png", "folder.png", false}),
    qytest::CaseName());

}  // namespace

TEST_F(StoreTest, AuthorizationCompletedLoads) {
    TestStore store;
    EXPECT_FALSE(store.dataLoaded());
    platform::NotificationCenter::defaultCenter().post(
        QYAuthorizationViewControllerNames::authorizationCompletedNotificationName());
    EXPECT_TRUE(store.dataLoaded());
    EXPECT_EQ(QYAuthorizationViewControllerNames::authorizationCompletedNotificationName(), "authorizationCompleted");
}

// The shared instance is made once for the process; it runs in a child
// process of its own so that it does not watch the other tests' desktops.
namespace {
void checkSharedInstanceAndExit() {
    QYDataManager* seen[2] = {nullptr, nullptr};
    std::thread a = platform::Thread::spawn("a", [&] { seen[0] = &QYDataManager::shared(); });
    std::thread b = platform::Thread::spawn("b", [&] { seen[1] = &QYDataManager::shared(); });
    a.join();
    b.join();
    bool ok = seen[0] && seen[0] == seen[1] && seen[0] == &QYDataManager::shared() &&
              !QYDataManager::shared().dataLoaded();
    platform::NotificationCenter::defaultCenter().post("authorizationCompleted");
    ok = ok && QYDataManager::shared().dataLoaded();
    std::exit(ok ? 0 : 1);
}
}  // namespace

TEST(QYDataManagerSharedDeathTest, OneInstanceForAllThreads) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkSharedInstanceAndExit(), ::testing::ExitedWithCode(0), "");
}
