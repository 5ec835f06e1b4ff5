// Capture of live windows into group elements: main windows, documents
// matched by their own window or by title, the default frame, and errors
// that end one application's capture only.

#include <gtest/gtest.h>

#include "Libraries/AXBridge/UIElement.h"
#include "model/QYApplicationDocumentModel.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/StoreTest.h"
#include "support/CaseName.h"

using platform::Point;
using platform::Size;
using platform::Value;
using platform::ax::kAXErrorCannotComplete;
using platform::ax::kAXErrorNoValue;
using platform::sim::ScriptedAnswer;
using platform::sim::SimApplicationRef;
using qytest::TestStore;

namespace {

// The new document has no frame of its own. A test can therefore tell a document that the capture
// skipped, whose position is still unset, from one that was given a frame, even the default one.
QYApplicationDocumentModelRef doc(const std::string& name) {
    return std::make_shared<QYApplicationDocumentModel>(name, "/home/u/" + name, false, 0);
}

}  // namespace

// GoogleTest builds this fixture anew for each test, so neither the store nor the records carry
// over from one capture to the next.
class CaptureTest : public qytest::StoreTest {
protected:
    // A running application and the live record the registry keeps for it.
    std::pair<SimApplicationRef, QYApplicationModelRef> running(const std::string& name, const std::string& bundleId) {
        auto app = desktop().launch({name, bundleId, std::nullopt, "/usr/bin/" + name});
        // The record is given the application object itself along with the process identifier, so
        // the capture has a running application at hand. Records built from a dictionary lack it
        // and show the lookup path instead.
        auto record = std::make_shared<QYApplicationModel>(name, "file:///usr/bin/" + name, nullptr,
                                                           app->processIdentifier(), app, bundleId);
        return {app, record};
    }
    // Position and size are optional. An unset one compares unequal to any value, so a missing
    // frame fails the expectation here instead of being dereferenced.
    static void expectFrame(const QYSimpleWindowModel& record, Point position, Size size) {
        EXPECT_EQ(record.realPosition(), position);
        EXPECT_EQ(record.realSize(), size);
    }
    TestStore store;
};

namespace {

struct FullScreenCase {
    const char* name;
    std::optional<ScriptedAnswer> fullScreen;  // none: the window's own state (false)
    bool expected;
};

class CaptureFullScreenTest : public CaptureTest, public ::testing::WithParamInterface<FullScreenCase> {};

TEST_P(CaptureFullScreenTest, MainWindowFrameAndFullScreen) {
    const FullScreenCase& c = GetParam();
    auto [app, record] = running("Editor", "org.editor");
    auto window = app->addWindow("main", {100, 50, 800, 600});
    if (c.fullScreen) window->setAnswer("AXFullScreen", *c.fullScreen);
    auto elements = store.captureElements({record});
    // Asserted rather than expected, because the lines below index the first element.
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->application(), record);
    expectFrame(*elements[0], {100, 50}, {800, 600});
    // The size as a share of a 1440 by 900 area: 800 of 1440 is about 0.556 and 600 of 900 about
    // 0.667.
    EXPECT_EQ(elements[0]->percentSize(), (Size{800.0 / 1440, 600.0 / 900}));
    EXPECT_EQ(elements[0]->isFullscreen(), c.expected);
    // The frame belongs to that window and its process.
    ASSERT_TRUE(elements[0]->axWindow());
    // The element and the test hold separate handles, so the check asks whether both refer to the
    // same window.
    EXPECT_TRUE(platform::elementsEqual(elements[0]->axWindow()->element(), window->element()));
    EXPECT_EQ(elements[0]->capturedPid(), std::optional<int>(app->processIdentifier()));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CaptureFullScreenTest,
    ::testing::Values(FullScreenCase{"TheWindowsOwnState", std::nullopt, false},
                      FullScreenCase{"True", ScriptedAnswer::ofValue(Value(true)), true},
                      FullScreenCase{"One", ScriptedAnswer::ofValue(Value(1)), true},
                      FullScreenCase{"NoValue", ScriptedAnswer::ofError(kAXErrorNoValue), false},
                      // Keeps the frame just set.
                      FullScreenCase{"CannotComplete", ScriptedAnswer::ofError(kAXErrorCannotComplete), false}),
    qytest::CaseName());

}  // namespace

TEST_F(CaptureTest, ApplicationsThatDoNotRunGetEmptyElements) {
    // Not running, found by bundle identifier, and no bundle identifier at all.
    auto absent = std::make_shared<QYApplicationModel>(Value::Dictionary{{"name", Value("Gone")}, {"bundleId", Value("org.gone")}});
    // Without a bundle identifier there is nothing to look an application up by, so this record
    // gets an element with no frame.
    auto nameless = std::make_shared<QYApplicationModel>(Value::Dictionary{{"name", Value("NoId")}});
    auto later = desktop().launch({"Later", "org.later", std::nullopt, "/usr/bin/later"});
    later->addWindow("w", {10, 20, 300, 200});
    // This record has no application object, although the application is running. The capture has
    // to find it through org.later.
    auto lookup = std::make_shared<QYApplicationModel>(Value::Dictionary{{"name", Value("Later")}, {"bundleId", Value("org.later")}});
    auto kept = doc("kept.txt");
    kept->setFrame({1, 2}, {30, 40});
    absent->setSelectedDocuments({kept});
    absent->setUserDocuments({doc("u.txt")});

    auto elements = store.captureElements({absent, nameless, lookup});
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]->realPosition(), std::nullopt);
    // The selected documents move into the element even though nothing is running. The user
    // document u.txt does not come with them.
    EXPECT_EQ(elements[0]->documents(), QYApplicationDocumentModelList{kept});
    expectFrame(*kept, {1, 2}, {30, 40});  // documents keep their previous frames
    EXPECT_EQ(elements[1]->realSize(), std::nullopt);
    // The lookup also has a lasting effect: the application that was found is stored in the
    // record.
    EXPECT_EQ(lookup->runningApplication(), later);
    expectFrame(*elements[2], {10, 20}, {300, 200});
    // A capture empties both document lists of its records, so a selection has to be set again
    // before the next capture. Only the first record had lists filled in here, so it is the one
    // that proves the clearing.
    for (const auto& record : {absent, nameless, lookup}) {
        EXPECT_TRUE(record->selectedDocuments().empty());
        EXPECT_TRUE(record->userDocuments().empty());
    }
    EXPECT_TRUE(store.captureElements({}).empty());
}

TEST_F(CaptureTest, DocumentsMatchWindowsByTitle) {
    auto [app, record] = running("Writer", "org.writer");
    // Each new window opens in front: the list reads b.txt, a.txt, a.txt.
    app->addWindow("a.txt", {0, 0, 10, 10});  // the same title again: ignored
    app->addWindow("a.txt", {50, 60, 700, 500});
    app->addWindow("b.txt", {200, 100, 500, 400});
    auto a = doc("a.txt"), b = doc("b.txt"), c = doc("c.txt");
    record->setSelectedDocuments({a, b, c});
    auto elements = store.captureElements({record});
    ASSERT_EQ(elements.size(), 1u);
    EXPECT_EQ(elements[0]->realPosition(), std::nullopt);  // no frame of its own
    expectFrame(*a, {50, 60}, {700, 500});
    expectFrame(*b, {200, 100}, {500, 400});
    // No window bears the title c.txt, so the document stays without a frame. The default frame is
    // not used for a missing match.
    EXPECT_EQ(c->realPosition(), std::nullopt);
}

TEST_F(CaptureTest, UnreadableFramesAndOwnWindows) {
    auto [app, record] = running("Writer", "org.writer");
    auto noSize = app->addWindow("nosize.txt", {300, 300, 400, 300});
    // Only the size fails to read; the position 300, 300 is still available. The title matches all
    // the same, so this is a match without a usable frame.
    noSize->setAnswer("AXSize", ScriptedAnswer::ofError(kAXErrorNoValue));
    auto own = app->addWindow("own.txt", {20, 30, 640, 480});
    auto flat = app->addWindow("flat.txt", {70, 80, 200, 100});
    auto d1 = doc("nosize.txt"), d2 = doc("own.txt"), d3 = doc("flat.txt");
    // A document with a window element of its own takes that frame; one whose
    // own window reports width 0 is matched by title instead.
    d2->setAxWindow(UIElement::create(own->element()));
    // This window belongs to another application and has a height of 50 but no width, so a zero in
    // one dimension is enough to reject the frame.
    auto zero = desktop().launch({"Other", "org.other", std::nullopt, "/usr/bin/other"})->addWindow("z", {0, 0, 0, 50});
    d3->setAxWindow(UIElement::create(zero->element()));
    own->setTitle("renamed");  // so only its own element can give it the frame
    record->setSelectedDocuments({d1, d2, d3});

    store.captureElements({record});
    // The readable position 300, 300 is dropped together with the missing size: the default frame
    // replaces both, not just the part that failed.
    expectFrame(*d1, {0, 0}, {600, 400});  // the default frame
    ASSERT_TRUE(d1->percentSize());
    EXPECT_EQ(*d1->percentSize(), (Size{600.0 / 1440, 400.0 / 900}));
    expectFrame(*d2, {20, 30}, {640, 480});
    // The frame comes from the window titled flat.txt, not from the zero-width window attached to
    // the document.
    expectFrame(*d3, {70, 80}, {200, 100});
}

TEST_F(CaptureTest, UntitledWindowsAskTheApplicationByScript) {
    auto [app, record] = running("Viewer", "org.viewer");
    app->addWindow("", {40.7, 90.2, 500, 300});
    // The script gets whole numbers with the fraction cut off: 40.7 becomes 40, where rounding
    // would give 41. The host below answers only this exact source, so any other coordinates would
    // leave the document unmatched.
    const std::string expected = QYAppleScriptManager::windowTitleAtPositionScript("org.viewer", 40, 90);
    desktop().setScriptHost([&](const std::string& source) {
        platform::ScriptResult r;
        r.descriptor = platform::AppleEventDescriptor::descriptorWithString(source == expected ? "pic.png" : "");
        return r;
    });
    auto pic = doc("pic.png");
    record->setSelectedDocuments({pic});
    store.captureElements({record});
    // The cut applies to the script's arguments only; the frame keeps the fractions of the
    // window's position.
    expectFrame(*pic, {40.7, 90.2}, {500, 300});
    // One untitled window leads to exactly one script.
    EXPECT_EQ(desktop().scriptsRun(), std::vector<std::string>{expected});
}

TEST_F(CaptureTest, MainWindowMatchWhenTheWindowListIsEmpty) {
    auto [app, record] = running("Single", "org.single");
    auto window = app->addWindow("only.txt", {5, 6, 700, 800});
    // The window exists, but the list is scripted to be empty, so the main window is the only way
    // left to reach it.
    app->setAnswer("AXWindows", ScriptedAnswer::ofValue(Value(Value::Array{})));
    app->setAnswer("AXMainWindow", ScriptedAnswer::ofValue(Value(window->element())));
    auto only = doc("only.txt"), other = doc("other.txt");
    // The document that does not match comes first, so handing the main window's frame to the
    // first selected document would fail the test.
    record->setSelectedDocuments({other, only});
    store.captureElements({record});
    expectFrame(*only, {5, 6}, {700, 800});
    EXPECT_EQ(other->realPosition(), std::nullopt);
}

TEST_F(CaptureTest, BrowserTabsAreNotMatchedToWindows) {
    auto [app, record] = running("Browser", "org.browser");
    app->addWindow("Start", {0, 0, 900, 700});
    // The tab has the same title as the window on purpose. Matching it by title would replace its
    // frame with 0, 0 and 900 by 700.
    auto tab = std::make_shared<QYApplicationDocumentModel>("Start", "https://example.org/", true, 1);
    tab->setFrame({11, 12}, {300, 300});
    record->setSelectedDocuments({tab});
    store.captureElements({record});
    expectFrame(*tab, {11, 12}, {300, 300});  // the frame from the tab list stays
}

TEST_F(CaptureTest, AnErrorEndsOnlyThatApplicationsCapture) {
    auto [broken, brokenRecord] = running("Broken", "org.broken");
    broken->addWindow("x.txt", {1, 1, 100, 100});
    auto failing = broken->addWindow("y.txt", {2, 2, 200, 200});
    broken->addWindow("z.txt", {3, 3, 300, 300});
    // The failure is in reading a title, which the capture needs for matching, so it strikes in
    // the middle of the walk through the windows.
    failing->setAnswer("AXTitle", ScriptedAnswer::ofError(kAXErrorCannotComplete));
    auto x = doc("x.txt"), z = doc("z.txt");
    brokenRecord->setSelectedDocuments({x, z});

    auto [fine, fineRecord] = running("Fine", "org.fine");
    fine->addWindow("main", {40, 40, 400, 400});
    auto [noMain, noMainRecord] = running("NoMain", "org.nomain");
    // Here the error comes from the application itself, when it is asked for its main window, and
    // no documents are involved.
    noMain->setAnswer("AXMainWindow", ScriptedAnswer::ofError(kAXErrorCannotComplete));

    // Both failing applications come before the working one, so its frame shows that the capture
    // went on after each error.
    auto elements = store.captureElements({brokenRecord, noMainRecord, fineRecord});
    ASSERT_EQ(elements.size(), 3u);
    // The windows come front to back: z.txt, then the failing one, which ends
    // this application's capture before x.txt is reached.
    expectFrame(*z, {3, 3}, {300, 300});
    // The window x.txt is readable and would match, so an unset position shows that the walk
    // stopped at the error and did not just skip the failing window.
    EXPECT_EQ(x->realPosition(), std::nullopt);
    // An application whose capture failed still has its element, without a frame, so the results
    // stay in step with the records passed in.
    EXPECT_EQ(elements[1]->realPosition(), std::nullopt);
    expectFrame(*elements[2], {40, 40}, {400, 400});
    // The selection is cleared even when the capture was cut short.
    EXPECT_TRUE(brokenRecord->selectedDocuments().empty());
}
