// Keyed archives: round trips, the archive's form as other tools see it, and
// hostile archives that must be refused with an error (never a crash).

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Process.h"
#include "platform/foundation/PropertyList.h"

using platform::Data;
using platform::Date;
using platform::PlistError;
using platform::Value;
namespace ka = platform::keyed_archive;

namespace {

// A group as the data file stores it: frames as number dictionaries,
// Booleans, texts, an application and a list of documents.
Value sampleGroup(int n) {
    // With n = 2 the X value is the double 21.0, and Y is a whole 20.0 as well, so the sample also
    // carries reals that a careless writer could store as integers.
    Value::Dictionary frame{{"X", 10.5 * n}, {"Y", 20.0}};
    Value::Dictionary doc{{"documentPath", "file:///home/u/Doc%20" + std::to_string(n) + ".txt"},
                          {"position", frame},
                          {"isFullscreen", false}};
    // The same doc value is listed twice, so one group already contains two equal subtrees.
    Value::Dictionary element{
        {"application", Value::Dictionary{{"name", "Editor"}, {"bundleId", "org.example.editor"}}},
        {"documents", Value::Array{doc, doc}},
        {"size", Value::Dictionary{{"Width", 800.0}, {"Height", 600.0}}},
        {"isFullscreen", true}};
    return Value::Dictionary{{"name", "Group " + std::to_string(n)},
                             {"elements", Value::Array{element}},
                             {"isFavorite", n % 2 == 0},
                             {"isHidden", false}};
}

// Wraps a string in the given number of one-element arrays. The leaf counts as a level of its own:
// nested(0) is just "leaf", and nested(63) is 64 levels deep.
Value nested(int levels) {
    Value v = "leaf";
    for (int i = 0; i < levels; ++i) v = Value::Array{v};
    return v;
}

// Takes ownership of node and frees it with everything attached to it, so a caller must not touch
// the tree afterwards. The bytes are copied into the vector before libplist's buffer is released.
std::vector<uint8_t> toBin(plist_t node) {
    // Starting from null and zero makes a conversion that writes nothing come out as an empty
    // vector.
    char* out = nullptr;
    uint32_t len = 0;
    plist_to_bin(node, &out, &len);
    std::vector<uint8_t> bytes(out, out + len);
    plist_to_bin_free(out);
    plist_free(node);
    return bytes;
}

// Hand-built archives for the hostile cases.
plist_t uids(std::initializer_list<uint64_t> list) {
    // Each number is an index into $objects. The list owns the new UID nodes, and whoever attaches
    // the list takes them over with it.
    plist_t a = plist_new_array();
    for (uint64_t u : list) plist_array_append_item(a, plist_new_uid(u));
    return a;
}
// The $classes list names only the class itself, without its superclasses, so the reader has to
// manage with that much.
plist_t classObject(const char* name) {
    plist_t c = plist_new_dict();
    plist_dict_set_item(c, "$classname", plist_new_string(name));
    plist_t list = plist_new_array();
    plist_array_append_item(list, plist_new_string(name));
    plist_dict_set_item(c, "$classes", list);
    return c;
}
// refs is attached, not copied, so a node may be handed to one object only. cls is the index in
// $objects where the class description will stand.
plist_t arrayObject(plist_t refs, uint64_t cls) {
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "NS.objects", refs);
    plist_dict_set_item(d, "$class", plist_new_uid(cls));
    return d;
}
// Builds on arrayObject, which already sets NS.objects and $class, and adds the keys. Key i
// belongs to value i, but nothing here checks the lengths, which lets a case pass lists that do
// not match.
plist_t dictObject(plist_t keys, plist_t values, uint64_t cls) {
    plist_t d = arrayObject(values, cls);
    plist_dict_set_item(d, "NS.keys", keys);
    return d;
}
// {"$archiver", "$version", "$top": {"root": UID root}, "$objects": ["$null", objects...]}
std::vector<uint8_t> archiveOf(std::vector<plist_t> objects, uint64_t root = 1,
                               const char* archiver = "NSKeyedArchiver") {
    plist_t r = plist_new_dict();
    plist_dict_set_item(r, "$archiver", plist_new_string(archiver));
    plist_dict_set_item(r, "$version", plist_new_uint(100000));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(root));
    plist_dict_set_item(r, "$top", top);
    plist_t objs = plist_new_array();
    // "$null" takes slot 0, so objects[0] becomes UID 1, objects[1] UID 2 and so on. That is why
    // root defaults to 1 and why the cases count their UIDs from 1.
    plist_array_append_item(objs, plist_new_string("$null"));
    // The nodes pass into the tree here and are freed by toBin, so the pointers left in the vector
    // are spent.
    for (plist_t o : objects) plist_array_append_item(objs, o);
    plist_dict_set_item(r, "$objects", objs);
    return toBin(r);
}

// A binary property list assembled object by object (one-byte references
// and offsets), for damage that libplist would never write.
std::vector<uint8_t> rawBplist(const std::vector<std::vector<uint8_t>>& objects, uint64_t top = 0,
                               int64_t countOverride = -1) {
    // The header is 8 bytes long, so the first object always has offset 8.
    std::vector<uint8_t> out = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    std::vector<uint8_t> offsets;
    for (const auto& o : objects) {
        // The offset has to be taken before the object's bytes are appended. It is kept in one
        // byte, so each object must begin below position 256.
        offsets.push_back(static_cast<uint8_t>(out.size()));
        out.insert(out.end(), o.begin(), o.end());
    }
    uint64_t table = out.size();
    out.insert(out.end(), offsets.begin(), offsets.end());
    // A countOverride of zero or more replaces the true count in the trailer only. The offset
    // table keeps one entry for each object, so the two can be made to disagree.
    uint64_t count = countOverride >= 0 ? static_cast<uint64_t>(countOverride) : objects.size();
    std::vector<uint8_t> trailer(32, 0);
    // Bytes 6 and 7 of the trailer give the width of an offset and of an object reference, one
    // byte each.
    trailer[6] = 1;
    trailer[7] = 1;
    // Writes three 64-bit numbers with the highest byte first: object count, top object and table
    // position. A count of 1000 is 0x3E8, so trailer[14] becomes 0x03, trailer[15] becomes 0xE8
    // and the six bytes before them stay zero.
    for (int i = 0; i < 8; ++i) {
        trailer[8 + i] = static_cast<uint8_t>(count >> (56 - 8 * i));
        trailer[16 + i] = static_cast<uint8_t>(top >> (56 - 8 * i));
        trailer[24 + i] = static_cast<uint8_t>(table >> (56 - 8 * i));
    }
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

}  // namespace

// A string or key that the reader would refuse (a NUL, bytes that are not
// UTF-8) is written cleaned; the rest of the tree is saved as it is.
TEST(KeyedArchive, WritesTextItCannotHoldCleanedAndKeepsTheRest) {
    // The explicit length of 9 keeps the NUL and what follows it; built from the literal alone,
    // the string would end after "Page".
    const std::string nul("Page\0evil", 9);
    // The damaged dictionary stands between two sound groups, so the test also shows that cleaning
    // one entry leaves its neighbours alone. It has one bad byte in each of two values and one in
    // a key.
    const Value tree(Value::Dictionary{
        {"groups", Value::Array{sampleGroup(0),
                                Value::Dictionary{{"name", nul}, {"url", "https://x.example/\xff"},
                                                  {std::string("k\0", 2), "v"}},
                                sampleGroup(1)}},
        {"applications", Value::Array{}}});
    PlistError err;
    auto bytes = ka::archive(tree, &err);
    ASSERT_TRUE(bytes) << err.message;
    auto back = ka::unarchive(*bytes, &err);
    ASSERT_TRUE(back) << err.message;
    const Value::Array& groups = *back->find("groups")->array();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], sampleGroup(0));
    EXPECT_EQ(groups[2], sampleGroup(1));
    // Each bad byte turns into exactly one U+FFFD and the text around it stays, so "Page", NUL,
    // "evil" is still nine characters. Keys are cleaned by the same rule as values.
    EXPECT_EQ(groups[1], Value(Value::Dictionary{{"name", "Page\uFFFDevil"},
                                                 {"url", "https://x.example/\uFFFD"},
                                                 {"k\uFFFD", "v"}}));
}

TEST(KeyedArchive, RoundTripsEveryKind) {
    Value::Array groups;
    for (int i = 0; i < 3; ++i) groups.push_back(sampleGroup(i));
    // The label goes into the trace, the tree is what must come back. The row with nulls matters
    // beside the NilEntryInAList case: the reader refuses a list entry with UID 0, so the archiver
    // has to write a null inside a list in some other way.
    const std::vector<std::pair<const char*, Value>> cases = {
        {"data file", Value::Dictionary{{"groups", groups}, {"applications", Value::Array{}}}},
        {"empty dictionary", Value::Dictionary{}},
        {"empty array", Value::Array{}},
        {"root string", "just text"},
        {"integers", Value::Array{0, -1, 255, 65536, std::numeric_limits<int64_t>::max(),
                                  std::numeric_limits<int64_t>::min()}},
        {"reals", Value::Array{0.5, -2.25, 1e300, 3.0, 0.1}},
        {"Booleans beside equal integers", Value::Array{true, 1, false, 0, 1.0}},
        {"data with zero bytes", Data{{0, 1, 0, 255}}},
        {"date", Date{-12345.25}},
        {"null inside a list", Value::Array{Value(), "x", Value()}},
        {"unicode", Value::Dictionary{{"Grüße ✓", "日本語 text"}}},
        {"keys that look like the archive's own", Value::Dictionary{{"$class", "$null"}, {"NS.keys", Value::Array{"$top"}}}},
        {"64 levels", nested(63)},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        PlistError err;
        // The ASSERT lines leave the whole test, so the rows after a failing one are not tried; a
        // mere difference in the result lets the loop go on.
        auto bytes = ka::archive(value, &err);
        ASSERT_TRUE(bytes) << err.message;
        auto back = ka::unarchive(*bytes, &err);
        ASSERT_TRUE(back) << err.message;
        EXPECT_EQ(*back, value) << back->description();
    }
}

TEST(KeyedArchive, HasThePlatformsForm) {
    // The checks below expect "groups" at position 0 and "when" at position 1 of the paired key
    // and value lists.
    Value root = Value::Dictionary{{"groups", Value::Array{"a", "a"}}, {"when", Date{1.5}}};
    auto bytes = ka::archive(root);
    ASSERT_TRUE(bytes);
    // The archive read as a plain property list, UIDs as libplist gives them.
    plist_t p = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes->data()), bytes->size(), &p);
    ASSERT_TRUE(p);
    // Gives an empty string for a null node or one of another type, so a wrong form shows as a
    // failed comparison instead of a null pointer passed to std::string.
    auto str = [](plist_t n) {
        return n && plist_get_node_type(n) == PLIST_STRING ? std::string(plist_get_string_ptr(n, nullptr)) : "";
    };
    // 999 stands for "no UID". It lies far beyond the end of this small $objects list, so a lookup
    // with it finds no node.
    auto uid = [](plist_t n) {
        uint64_t u = 999;
        if (n && plist_get_node_type(n) == PLIST_UID) plist_get_uid_val(n, &u);
        return u;
    };
    EXPECT_EQ(str(plist_dict_get_item(p, "$archiver")), "NSKeyedArchiver");
    // Starts at 0, so an absent $version fails the comparison instead of comparing an unset
    // number.
    uint64_t version = 0;
    plist_get_uint_val(plist_dict_get_item(p, "$version"), &version);
    EXPECT_EQ(version, 100000u);
    plist_t objects = plist_dict_get_item(p, "$objects");
    EXPECT_EQ(str(plist_array_get_item(objects, 0)), "$null");
    // The root is reached in two steps: $top holds only a UID, and that UID is the index of the
    // real object in $objects.
    uint64_t rootUID = uid(plist_dict_get_item(plist_dict_get_item(p, "$top"), "root"));
    plist_t rootObj = plist_array_get_item(objects, static_cast<uint32_t>(rootUID));
    ASSERT_TRUE(rootObj);
    plist_t keys = plist_dict_get_item(rootObj, "NS.keys");
    plist_t values = plist_dict_get_item(rootObj, "NS.objects");
    // The sizes are asserted first because the lines below read position 0 of the keys and
    // position 1 of the values.
    ASSERT_EQ(plist_array_get_size(keys), 2u);
    ASSERT_EQ(plist_array_get_size(values), 2u);
    // An object's class is again a UID into $objects, where the description is an entry like the
    // others.
    plist_t cls = plist_array_get_item(objects, static_cast<uint32_t>(uid(plist_dict_get_item(rootObj, "$class"))));
    EXPECT_EQ(str(plist_dict_get_item(cls, "$classname")), "NSDictionary");
    EXPECT_EQ(str(plist_array_get_item(plist_dict_get_item(cls, "$classes"), 0)), "NSDictionary");
    // Strings are plain strings in $objects; a date is an NSDate with NS.time.
    EXPECT_EQ(str(plist_array_get_item(objects, static_cast<uint32_t>(uid(plist_array_get_item(keys, 0))))), "groups");
    plist_t date = plist_array_get_item(objects, static_cast<uint32_t>(uid(plist_array_get_item(values, 1))));
    // 1.5 has an exact binary form, so the strict comparison is fair; starting at 0 makes an
    // absent NS.time fail.
    double t = 0;
    plist_get_real_val(plist_dict_get_item(date, "NS.time"), &t);
    EXPECT_EQ(t, 1.5);
    // The nodes fetched above are borrowed from p, so this must come after the last use of any of
    // them. The strings were copied by str.
    plist_free(p);
}

TEST(KeyedArchive, PlistutilReadsWhatTheArchiverWrote) {
    Value root = Value::Dictionary{{"groups", Value::Array{sampleGroup(7)}}, {"applications", Value::Array{}}};
    auto bytes = ka::archive(root);
    ASSERT_TRUE(bytes);
    const std::string folder = platform::fs::joinPath(platform::fs::homeDirectory(), "archive-plistutil");
    ASSERT_TRUE(platform::fs::createDirectory(folder));
    const std::string path = platform::fs::joinPath(folder, "data.plist");
    ASSERT_TRUE(platform::fs::writeFileAtomically(path, *bytes));

    // Needs the plistutil command on the machine. A tool that could not be started is told apart
    // from one that ran and reported failure.
    platform::ProcessResult r = platform::Process::run("plistutil", {"-i", path});
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_EQ(r.exitStatus, 0);
    EXPECT_NE(r.standardOutput.find("<string>NSKeyedArchiver</string>"), std::string::npos);
    EXPECT_NE(r.standardOutput.find("<string>Group 7</string>"), std::string::npos);
    // What plistutil printed is a whole archive again, holding the same tree.
    std::vector<uint8_t> xml(r.standardOutput.begin(), r.standardOutput.end());
    PlistError err;
    // The input is XML this time, while the archiver wrote binary, so both forms of a property
    // list must lead to the same tree.
    auto back = ka::unarchive(xml, &err);
    ASSERT_TRUE(back) << err.message;
    EXPECT_EQ(*back, root);
}

// Meeting a UID twice is no cycle; only an object reached again from inside itself is, as in
// ArrayHoldingItself. A reader that refused every repeated UID would fail here. The dictionary's
// class is NSMutableDictionary, which must be read like NSDictionary.
TEST(KeyedArchive, AcceptsAnObjectReferredToFromSeveralPlaces) {
    // $objects: 1 root array [2, 2, 3], 2 shared dictionary {"k": "v"}, 3 "v",
    // 4 "k", 5 NSArray class, 6 NSDictionary class.
    auto bytes = archiveOf({arrayObject(uids({2, 2, 3}), 5), dictObject(uids({4}), uids({3}), 6),
                            plist_new_string("v"), plist_new_string("k"), classObject("NSArray"),
                            classObject("NSMutableDictionary")});
    PlistError err;
    auto v = ka::unarchive(bytes, &err);
    ASSERT_TRUE(v) << err.message;
    Value shared = Value::Dictionary{{"k", "v"}};
    EXPECT_EQ(*v, (Value::Array{shared, shared, "v"}));
}

// Hostile archives, each refused on both decode paths: as it stands (plain
// kinds only, read straight from the checked bytes) and with an unreferenced
// non-ASCII string at the end of $objects, which sends the whole file
// through libplist.
namespace {

// One row of the table. bytes is a plain function pointer, so the lambdas can capture nothing, and
// each archive is built when its test runs. Rows that ignore the flag give the same bytes on both
// runs.
struct HostileArchive {
    // Becomes part of the test's name, so it has to be unique and made of letters and digits only.
    const char* name;
    std::vector<uint8_t> (*bytes)(bool throughLibplist);
    const char* error;  // a part of the message
};

std::vector<uint8_t> archived(std::vector<plist_t> objects, bool throughLibplist, uint64_t root = 1,
                              const char* archiver = "NSKeyedArchiver") {
    // Added last so that no UID already in use shifts. It lengthens $objects by one, which the
    // out-of-range cases allow for: UID 7 is still beyond a list that grows from three entries to
    // four.
    if (throughLibplist) objects.push_back(plist_new_string("Grüße"));
    return archiveOf(std::move(objects), root, archiver);
}

// A chain of `levels` arrays, each object i holding i + 1, ending in "x".
std::vector<uint8_t> chain(int levels, int width, bool throughLibplist) {
    std::vector<plist_t> objs;
    // Slot 0 is "$null", the arrays fill 1 to levels, "x" is at levels + 1 and the class at levels
    // + 2. For 40 levels that puts "x" at 41 and the class at 42.
    const uint64_t cls = static_cast<uint64_t>(levels) + 2;
    for (int i = 1; i <= levels; ++i) {
        plist_t refs = plist_new_array();
        // All entries of one array refer to the same next object, so the tree grows by a factor of
        // width at each level while the file stays small. chain(40, 2) stores 43 entries but would
        // unfold to 2^40 leaves.
        for (int w = 0; w < width; ++w) plist_array_append_item(refs, plist_new_uid(static_cast<uint64_t>(i) + 1));
        objs.push_back(arrayObject(refs, cls));
    }
    objs.push_back(plist_new_string("x"));
    objs.push_back(classObject("NSArray"));
    return archived(objs, throughLibplist);
}

class KeyedArchiveHostile : public ::testing::TestWithParam<std::tuple<HostileArchive, bool>> {};

TEST_P(KeyedArchiveHostile, IsRefusedWithAnError) {
    const auto& [c, throughLibplist] = GetParam();
    // The added string alone spoils nothing.
    PlistError soundError;
    // A sound archive goes through the same path first. If it were refused, the refusal of the
    // damaged one below would prove nothing.
    auto sound = ka::unarchive(
        archived({arrayObject(uids({2}), 3), plist_new_string("x"), classObject("NSArray")}, throughLibplist),
        &soundError);
    ASSERT_TRUE(sound) << soundError.message;
    EXPECT_EQ(*sound, (Value::Array{"x"}));
    PlistError err;
    auto v = ka::unarchive(c.bytes(throughLibplist), &err);
    // The message is evaluated only when the check fails, that is when v does hold a value, so
    // reading through v is in order.
    EXPECT_FALSE(v) << v->description();
    // The reason counts as well: an archive refused with another message fails the test.
    EXPECT_NE(err.message.find(c.error), std::string::npos) << err.message;
}

const HostileArchive kHostileArchives[] = {
    {"EmptyData", [](bool) { return std::vector<uint8_t>{}; }, "empty"},
    {"NotAPropertyList",
     [](bool) {
         return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'};
     },
     "not a property list"},
    {"TruncatedArchive",
     [](bool) {
         // Five bytes less leave the last 32 bytes of the file out of step with the trailer, which
         // is where a reader of binary lists starts.
         auto valid = *ka::archive(sampleGroup(1));
         return std::vector<uint8_t>(valid.begin(), valid.end() - 5);
     },
     "property list"},
    {"APlainPropertyList",
     [](bool) {
         plist_t plain = plist_new_dict();
         plist_dict_set_item(plain, "groups", plist_new_array());
         return toBin(plain);
     },
     "not a keyed archive"},
    {"AnotherArchiver",
     [](bool lib) { return archived({plist_new_string("x")}, lib, 1, "Other"); },
     "not a keyed archive"},
    {"RootUIDOutOfRange", [](bool lib) { return archived({plist_new_string("x")}, lib, 9); }, "out of range"},
    {"EntryUIDOutOfRange",
     [](bool lib) {
         return archived({arrayObject(uids({7}), 2), classObject("NSArray")}, lib);
     },
     "out of range"},
    {"ArrayHoldingItself",
     [](bool lib) {
         // Object 1 is the root array and its only entry is UID 1 again.
         return archived({arrayObject(uids({1}), 2), classObject("NSArray")}, lib);
     },
     "cycle"},
    {"DictionaryHoldingItsOwnList",
     [](bool lib) {
         // Here the loop runs through two kinds: dictionary 1 has array 2 as its value, and array
         // 2 holds UID 1. Tracking only arrays or only direct self-reference would not be enough.
         return archived({dictObject(uids({3}), uids({2}), 4),
                          arrayObject(uids({1}), 5),
                          plist_new_string("k"),
                          classObject("NSDictionary"),
                          classObject("NSArray")},
                         lib);
     },
     "cycle"},
    {"KeyThatIsNotAString",
     [](bool lib) {
         return archived({dictObject(uids({2}), uids({2}), 3), plist_new_uint(4), classObject("NSDictionary")}, lib);
     },
     "key is not a string"},
    {"KeysAndObjectsOfDifferentLength",
     [](bool lib) {
         // The two keys are also equal, yet the length has to be what is reported.
         return archived({dictObject(uids({2, 2}), uids({2}), 3), plist_new_string("k"), classObject("NSDictionary")},
                         lib);
     },
     "differ in length"},
    {"EntryThatIsNotAUID",
     [](bool lib) {
         // The number 1 would be a valid index, but as a plain integer and not a UID it must not
         // be followed.
         plist_t refs = plist_new_array();
         plist_array_append_item(refs, plist_new_uint(1));
         return archived({arrayObject(refs, 2), classObject("NSArray")}, lib);
     },
     "not a UID"},
    {"ObjectWithoutClass",
     [](bool lib) {
         // Built by hand because arrayObject always sets $class.
         plist_t d = plist_new_dict();
         plist_dict_set_item(d, "NS.objects", uids({}));
         return archived({d}, lib);
     },
     "$class"},
    {"ClassThatIsAString",
     [](bool lib) {
         // The UID is in range and the text is a known class name; what is wrong is that a string
         // stands where a dictionary is required.
         return archived({arrayObject(uids({}), 2), plist_new_string("NSArray")}, lib);
     },
     "class description"},
    {"UnknownClass",
     [](bool lib) {
         return archived({arrayObject(uids({}), 2), classObject("NSWindow")}, lib);
     },
     "NSWindow"},
    {"NilEntryInAList",
     [](bool lib) {
         // UID 0 is the "$null" slot, a valid index that stands for nil.
         return archived({arrayObject(uids({0}), 2), classObject("NSArray")}, lib);
     },
     "nil"},
    {"NestingBeyondTheBound", [](bool lib) { return chain(ka::maxNesting + 1, 1, lib); }, "nests deeper"},
    {"SharedObjectsExpandingBeyondAnySize", [](bool lib) { return chain(40, 2, lib); }, "absurd"},
    {"ObjectsNotBeginningWithNull",
     [](bool lib) {
         // archiveOf always puts "$null" first, so the finished archive is parsed again, slot 0
         // replaced and the tree written anew. The list takes over the new node, and toBin frees
         // the whole tree.
         auto b = archived({plist_new_string("x")}, lib);
         plist_t p = nullptr;
         plist_from_bin(reinterpret_cast<const char*>(b.data()), static_cast<uint32_t>(b.size()), &p);
         plist_array_set_item(plist_dict_get_item(p, "$objects"), plist_new_string("zero"), 0);
         return toBin(p);
     },
     "$null"},
    {"AbsurdCountInTheBinaryList",
     [](bool) {
         // An array claiming 2^40 entries.
         return rawBplist({{0xAF, 0x13, 0, 0, 0x01, 0, 0, 0, 0, 0}});
     },
     "absurd"},
    {"BinaryArrayHoldingItself",
     [](bool) {
         // 0xA1 is an array with one entry, and the reference byte 0x00 names object 0, the array
         // itself.
         return rawBplist({{0xA1, 0x00}});
     },
     "contains itself"},
    {"BinaryReferenceOutOfRange",
     [](bool) {
         return rawBplist({{0xA1, 0x05}});
     },
     "out of range"},
    {"BinaryTopObjectOutOfRange", [](bool) { return rawBplist({{0x09}}, 3); }, "top object"},
    {"BinaryObjectCountBeyondTheTable", [](bool) { return rawBplist({{0x09}}, 0, 1000); }, "truncated"},
};

// Combine pairs every archive with false and with true, so each row of the table gives two tests.
INSTANTIATE_TEST_SUITE_P(Archives, KeyedArchiveHostile,
                         ::testing::Combine(::testing::ValuesIn(kHostileArchives), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<KeyedArchiveHostile::ParamType>& row) {
                             // Gives names such as ArrayHoldingItselfThroughLibplist. The suffix
                             // keeps the two runs of a row apart, since test names in a suite must
                             // differ.
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "ThroughLibplist" : "FromTheCheckedBytes");
                         });

}  // namespace

TEST(KeyedArchive, EveryTruncationIsRefused) {
    auto valid = *ka::archive(sampleGroup(2));
    // Starts with the empty prefix and stops one byte short of the whole archive, which would be
    // accepted.
    for (std::size_t n = 0; n < valid.size(); ++n) {
        PlistError err;
        auto v = ka::unarchive(std::vector<uint8_t>(valid.begin(), valid.begin() + n), &err);
        ASSERT_FALSE(v) << "prefix of " << n << " bytes";
        ASSERT_FALSE(err.message.empty());
    }
}

TEST(KeyedArchive, ArchiverRefusesWhatCannotBeArchived) {
    // Refusal has to work below the root too: the AXValue sits inside an array.
    const std::vector<std::pair<const char*, Value>> cases = {
        {"AXValue", Value::Array{platform::AXValue::ofPoint({1, 2})}},
        {"nesting beyond the bound", nested(ka::maxNesting + 1)},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(name);
        PlistError err;
        EXPECT_FALSE(ka::archive(value, &err));
        EXPECT_FALSE(err.message.empty());
    }
}
