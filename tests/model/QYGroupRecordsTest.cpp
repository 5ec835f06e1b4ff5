// Dictionary forms of the document, application, element and group records,
// the document order of an element and the relinking of applications.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "model/QYGroupModel.h"
#include "platform/foundation/Clock.h"
#include "support/CaseName.h"
#include "support/SimTest.h"

using platform::Point;
using platform::Size;
using platform::Value;

namespace {

class QYGroupRecordsTest : public qytest::SimTest {};

QYApplicationDocumentModelRef document(const std::string& name, bool fullscreen = false) {
    auto d = std::make_shared<QYApplicationDocumentModel>(name, "/docs/" + name, false, 0);
    d->setFrame(Point{10, 20}, Size{300, 400});
    d->setIsFullscreen(fullscreen);
    return d;
}

std::vector<std::string> names(const QYApplicationDocumentModelList& list) {
    std::vector<std::string> out;
    for (const auto& d : list) out.push_back(d->name());
    return out;
}

QYApplicationModelRef application(std::optional<std::string> bundleId, const std::string& name = "App") {
    auto app = std::make_shared<QYApplicationModel>();
    app->setName(name);
    app->setBundleId(std::move(bundleId));
    return app;
}

struct DocumentNameCase {
    const char* name;
    QYApplicationDocumentModelRef (*make)();
    std::string documentName;
    std::optional<std::string> path;
};

class QYDocumentNames : public QYGroupRecordsTest, public ::testing::WithParamInterface<DocumentNameCase> {};

TEST_P(QYDocumentNames, NameAndPath) {
    QYApplicationDocumentModelRef record = GetParam().make();
    EXPECT_EQ(record->name(), GetParam().documentName);
    EXPECT_EQ(record->documentPath(), GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Records, QYDocumentNames,
    ::testing::Values(
        DocumentNameCase{"DecodedName",
                         [] { return std::make_shared<QYApplicationDocumentModel>("x%20y", "p", true, 3); }, "x y",
                         "p"},
        DocumentNameCase{"UndecodableNameKept",
                         [] { return std::make_shared<QYApplicationDocumentModel>("a%zz", "p", true, 0); }, "a%zz",
                         "p"},
        DocumentNameCase{"NotUTF8OnceDecoded",
                         [] { return std::make_shared<QYApplicationDocumentModel>("a%FF", "p", false, 0); }, "a%FF",
                         "p"},
        DocumentNameCase{"FromAFileURL",
                         [] { return QYApplicationDocumentModel::withPath("file:///Users/a/My%20Notes.txt"); },
                         "My Notes.txt", "file:///Users/a/My%20Notes.txt"},
        DocumentNameCase{"FromAPlainPath", [] { return QYApplicationDocumentModel::withPath("/tmp/dir/"); }, "dir",
                         "/tmp/dir/"}),
    qytest::CaseName());

TEST_F(QYGroupRecordsTest, DocumentFromAPath) {
    auto fromPath = QYApplicationDocumentModel::withPath("/a/b.txt");
    EXPECT_FALSE(fromPath->isTab());
    EXPECT_EQ(fromPath->tabOrderNumber(), 0);
    EXPECT_FALSE(fromPath->screenRect());
}

TEST_F(QYGroupRecordsTest, DocumentDictionaryForm) {
    // Decoded once when made; a stored name is not decoded again when read back.
    auto tab = std::make_shared<QYApplicationDocumentModel>("x%2520y", "https://e.org/a%20b", true, 4);
    tab->setFrame(Point{144, 90}, Size{720, 450});
    tab->setUserSelected(true);
    Value::Dictionary d = tab->dictionaryRepresentation();
    EXPECT_EQ(d.at("name"), Value("x%20y"));
    EXPECT_EQ(d.at("documentPath"), Value("https://e.org/a%20b"));
    EXPECT_EQ(d.at("isTab"), Value(true));
    EXPECT_EQ(d.at("tabOrderNumber"), Value(int64_t(4)));
    EXPECT_TRUE(d.count("percentPosition"));

    QYApplicationDocumentModel back(d);
    EXPECT_EQ(back.name(), "x%20y");
    EXPECT_EQ(back.documentPath(), "https://e.org/a%20b");
    EXPECT_TRUE(back.isTab());
    EXPECT_EQ(back.tabOrderNumber(), 4);
    EXPECT_FALSE(back.userSelected());
    EXPECT_EQ(back.percentPosition(), tab->percentPosition());
    EXPECT_EQ(back.dictionaryRepresentation(), d);

    // A tab keeps the window it was read from; a file does not have one.
    tab->setWindowId(int64_t(0x2a00003));
    EXPECT_EQ(QYApplicationDocumentModel(tab->dictionaryRepresentation()).windowId(), int64_t(0x2a00003));
    Value::Dictionary file = tab->dictionaryRepresentation();
    file["isTab"] = false;
    EXPECT_FALSE(QYApplicationDocumentModel(file).windowId());
    EXPECT_FALSE(QYApplicationDocumentModel(file).dictionaryRepresentation().count("windowId"));

    QYApplicationDocumentModel pathless;
    Value::Dictionary p = pathless.dictionaryRepresentation();
    EXPECT_FALSE(p.count("documentPath"));
    EXPECT_FALSE(p.count("windowId"));
    EXPECT_EQ(p.at("isTab"), Value(false));
    EXPECT_EQ(p.at("tabOrderNumber"), Value(int64_t(0)));
    EXPECT_FALSE(QYApplicationDocumentModel(p).documentPath());

    QYApplicationDocumentModel mistyped(Value::Dictionary{{"name", Value(int64_t(5))},
                                                          {"documentPath", Value::Array{}},
                                                          {"isTab", "yes"},
                                                          {"tabOrderNumber", 2.5}});
    EXPECT_EQ(mistyped.name(), "");
    EXPECT_FALSE(mistyped.documentPath());
    EXPECT_FALSE(mistyped.isTab());
    EXPECT_EQ(mistyped.tabOrderNumber(), 0);
}

TEST_F(QYGroupRecordsTest, ApplicationDictionaryForm) {
    auto app = std::make_shared<QYApplicationModel>("Foo%20Bar", "file:///nowhere/foo", nullptr, 12, nullptr,
                                                    std::string("org.example.Foo"));
    app->setStoredBundlePath("/usr/share/applications/org.example.Foo.desktop");
    Value::Dictionary d = app->dictionaryRepresentation();
    EXPECT_EQ(d, (Value::Dictionary{{"name", "Foo Bar"},
                                    {"executablePath", "file:///nowhere/foo"},
                                    {"bundleId", "org.example.Foo"},
                                    {"bundlePath", "/usr/share/applications/org.example.Foo.desktop"}}));
    QYApplicationModel back(d);
    EXPECT_EQ(back.dictionaryRepresentation(), d);
    EXPECT_FALSE(back.pid());
    EXPECT_FALSE(back.runningApplication());

    QYApplicationModel encoded(Value::Dictionary{{"name", "Foo%20Bar"}});
    EXPECT_EQ(encoded.name(), "Foo%20Bar");
    EXPECT_EQ(encoded.dictionaryRepresentation(), (Value::Dictionary{{"name", "Foo%20Bar"}, {"executablePath", ""}}));

    QYApplicationModel mistyped(Value::Dictionary{
        {"name", Value(int64_t(1))}, {"executablePath", true}, {"bundleId", Value::Array{}}, {"bundlePath", 3.0}});
    EXPECT_EQ(mistyped.dictionaryRepresentation(), (Value::Dictionary{{"name", ""}, {"executablePath", ""}}));
    EXPECT_FALSE(mistyped.applicationExists());
    EXPECT_TRUE(mistyped.isMissing());
}

TEST_F(QYGroupRecordsTest, ElementDictionaryFormAndDocumentOrder) {
    QYGroupElementModel element;
    element.setFrame(Point{144, 90}, Size{720, 450});
    element.setApplication(application(std::string("org.example.Edit")));
    element.setDocuments({document("A"), document("B", true), document("C")});
    element.setOrderNumber(5);

    Value::Dictionary d = element.dictionaryRepresentation();
    const Value::Array* stored = d.at("documents").array();
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 3u);
    EXPECT_EQ(*stored->at(0).find("name"), Value("A"));
    EXPECT_EQ(*stored->at(1).find("name"), Value("C"));
    EXPECT_EQ(*stored->at(2).find("name"), Value("B"));
    EXPECT_EQ(*d.at("application").find("bundleId"), Value("org.example.Edit"));
    EXPECT_EQ(d.at("position"), platform::pointDictionary(Point{144, 90}));

    QYGroupElementModel back(d);
    EXPECT_EQ(names(back.documents()), (std::vector<std::string>{"A", "C", "B"}));
    ASSERT_TRUE(back.application());
    EXPECT_EQ(back.application()->bundleId(), "org.example.Edit");
    EXPECT_EQ(back.realPosition(), element.realPosition());
    EXPECT_EQ(back.orderNumber(), 0);
    EXPECT_FALSE(back.selectedDate());
    EXPECT_EQ(back.dictionaryRepresentation(), d);

    QYGroupElementModel bare;
    Value::Dictionary b = bare.dictionaryRepresentation();
    EXPECT_FALSE(b.count("application"));
    EXPECT_EQ(b.at("documents"), Value(Value::Array{}));

    Value::Array mixed{document("A")->dictionaryRepresentation(), "stray"};
    QYGroupElementModel mistyped(Value::Dictionary{{"application", "Edit"}, {"documents", mixed}});
    EXPECT_FALSE(mistyped.application());
    EXPECT_TRUE(mistyped.documents().empty());
}

TEST_F(QYGroupRecordsTest, DocumentOrderIsStoredAndFollowsChanges) {
    QYGroupElementModel element;
    auto a = document("A", true), b = document("B"), c = document("C", true), e = document("E");
    element.setDocuments({a, b, c, e});
    EXPECT_EQ(names(element.documents()), (std::vector<std::string>{"B", "E", "A", "C"}));
    EXPECT_EQ(names(element.documents()), (std::vector<std::string>{"B", "E", "A", "C"}));
    b->setIsFullscreen(true);
    EXPECT_EQ(names(element.documents()), (std::vector<std::string>{"E", "B", "A", "C"}));
}

TEST_F(QYGroupRecordsTest, DocumentsReadSafelyFromSeveralThreads) {
    auto element = std::make_shared<QYGroupElementModel>();
    QYApplicationDocumentModelList docs;
    for (int i = 0; i < 16; ++i) docs.push_back(document(std::to_string(i), i % 3 == 0));
    element->setDocuments(docs);
    std::atomic<int> misordered{0};
    auto reader = [&] {
        for (int round = 0; round < 200; ++round) {
            auto list = element->documents();
            bool seenFull = false;
            for (const auto& d : list) {
                if (d->isFullscreen()) seenFull = true;
                else if (seenFull) ++misordered;
            }
            if (list.size() != 16) ++misordered;
        }
    };
    std::thread t1 = platform::Thread::spawn("reader 1", reader);
    std::thread t2 = platform::Thread::spawn("reader 2", reader);
    reader();
    platform::Thread::join(t1);
    platform::Thread::join(t2);
    EXPECT_EQ(misordered.load(), 0);
}

TEST_F(QYGroupRecordsTest, GroupDictionaryForm) {
    EXPECT_EQ(QYGroupModel().dictionaryRepresentation(),
              (Value::Dictionary{{"elements", Value::Array{}}, {"name", ""}, {"isFavorite", false}, {"isHidden", false}}));

    QYGroupModel group;
    group.setName("Work \"day\"");
    group.setThumbnailPath("/pics/work.png");
    group.setIsFavorite(true);
    group.setIsHidden(true);
    group.setOrderNumber(7);
    group.setSelectedDate(platform::Date{1000});
    auto element = std::make_shared<QYGroupElementModel>();
    element->setApplication(application(std::string("org.example.Mail"), "Mail"));
    element->setDocuments({document("inbox")});
    auto second = std::make_shared<QYGroupElementModel>();
    second->setFrame(Point{0, 0}, Size{1440, 900});
    element->setFrame(Point{1, 2}, Size{3, 4});
    group.setElements({element, second});

    Value::Dictionary d = group.dictionaryRepresentation();
    auto back = QYGroupModel::fromDictionary(d);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name(), "Work \"day\"");
    EXPECT_EQ(back->thumbnailPath(), "/pics/work.png");
    EXPECT_TRUE(back->isFavorite());
    EXPECT_TRUE(back->isHidden());
    EXPECT_EQ(back->orderNumber(), 0);
    EXPECT_FALSE(back->selectedDate());
    EXPECT_FALSE(back->thumbnailImage());
    ASSERT_EQ(back->elements().size(), 2u);
    EXPECT_EQ(back->elements()[0]->application()->name(), "Mail");
    EXPECT_EQ(names(back->elements()[0]->documents()), (std::vector<std::string>{"inbox"}));
    EXPECT_EQ(back->dictionaryRepresentation(), d);
}

Value elementDictionary() { return Value(QYGroupElementModel().dictionaryRepresentation()); }

struct GroupReadingCase {
    const char* name;
    Value::Dictionary (*dictionary)();
    bool readable;
    std::size_t elements;
};

class QYGroupReading : public QYGroupRecordsTest, public ::testing::WithParamInterface<GroupReadingCase> {};

TEST_P(QYGroupReading, Fallbacks) {
    auto group = QYGroupModel::fromDictionary(GetParam().dictionary());
    ASSERT_EQ(group != nullptr, GetParam().readable);
    if (group) {
        EXPECT_EQ(group->elements().size(), GetParam().elements);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, QYGroupReading,
    ::testing::Values(
        GroupReadingCase{"NameOnly", [] { return Value::Dictionary{{"name", "G"}}; }, true, 0},
        GroupReadingCase{"Elements",
                         [] {
                             return Value::Dictionary{
                                 {"name", "G"}, {"elements", Value::Array{elementDictionary(), elementDictionary()}}};
                         },
                         true, 2},
        GroupReadingCase{"ATextAmongTheElements",
                         [] {
                             return Value::Dictionary{
                                 {"name", "G"},
                                 {"elements", Value::Array{elementDictionary(), "x", elementDictionary()}}};
                         },
                         true, 0},
        GroupReadingCase{"ElementsNotAList",
                         [] { return Value::Dictionary{{"name", "G"}, {"elements", elementDictionary()}}; }, true, 0},
        GroupReadingCase{"NameIsANumber",
                         [] {
                             return Value::Dictionary{{"name", Value(int64_t(3))},
                                                      {"elements", Value::Array{elementDictionary()}}};
                         },
                         false, 0},
        GroupReadingCase{"NoName", [] { return Value::Dictionary{{"elements", Value::Array{}}}; }, false, 0}),
    qytest::CaseName());

TEST_F(QYGroupRecordsTest, GroupFlagsOfTheWrongKind) {
    auto flags = QYGroupModel::fromDictionary(
        {{"name", "G"}, {"isFavorite", "true"}, {"isHidden", Value(int64_t(1))}, {"thumbnailPath", Value::Array{}}});
    ASSERT_TRUE(flags);
    EXPECT_FALSE(flags->isFavorite());
    EXPECT_FALSE(flags->isHidden());
    EXPECT_FALSE(flags->thumbnailPath());
}

TEST_F(QYGroupRecordsTest, LinkApplicationsByBundleIdentifier) {
    auto withId = std::make_shared<QYGroupElementModel>();
    withId->setApplication(application(std::string("org.example.A")));
    auto otherId = std::make_shared<QYGroupElementModel>();
    otherId->setApplication(application(std::string("org.example.B")));
    auto withoutId = std::make_shared<QYGroupElementModel>();
    withoutId->setApplication(application(std::nullopt));
    auto withoutApp = std::make_shared<QYGroupElementModel>();
    const QYApplicationModelRef originalB = otherId->application();

    QYGroupModel group;
    group.setElements({withId, otherId, withoutId, withoutApp});
    auto liveA1 = application(std::string("org.example.A"), "first");
    auto liveA2 = application(std::string("org.example.A"), "second");
    auto liveNone = application(std::nullopt, "anonymous");
    auto liveCaps = application(std::string("ORG.EXAMPLE.B"));
    group.linkApplications({liveA1, liveNone, liveCaps, liveA2});

    EXPECT_EQ(withId->application(), liveA2);
    EXPECT_EQ(otherId->application(), originalB);
    EXPECT_EQ(withoutId->application(), liveNone);
    EXPECT_EQ(withoutApp->application(), liveNone);
}

}  // namespace
