// Window frames: recording against the screens, choosing the screen to
// restore to, and the dictionary form with its fallbacks.

#include <cmath>

#include <gtest/gtest.h>

#include "model/QYSimpleWindowModel.h"
#include "support/CaseName.h"
#include "support/SimTest.h"

using platform::Point;
using platform::Rect;
using platform::Screen;
using platform::Size;
using platform::Value;

namespace {

Screen screenAt(Rect frame) { return Screen{frame, frame}; }

const Rect kPrimary{0, 0, 1440, 900};

class QYSimpleWindowModelTest : public qytest::SimTest {
protected:
    void useScreens(std::vector<Rect> frames, int mainIndex) {
        std::vector<Screen> screens;
        for (const Rect& f : frames) screens.push_back(screenAt(f));
        desktop().setScreens(screens);
        desktop().setMainScreenIndex(mainIndex);
    }
};

const Rect kAbove{0, 900, 1280, 800};

struct RecordingCase {
    const char* name;
    std::vector<Rect> screens;
    int mainIndex;
    Point position;
    Size size;
    std::optional<Rect> screenRect;
    std::optional<Point> percentPosition;
    std::optional<Size> percentSize;
    bool fullscreen;
};

class QYSimpleWindowRecordingTest : public QYSimpleWindowModelTest,
                                    public ::testing::WithParamInterface<RecordingCase> {};

TEST_P(QYSimpleWindowRecordingTest, RecordsFramesAgainstTheScreens) {
    const RecordingCase& c = GetParam();
    useScreens(c.screens, c.mainIndex);
    QYSimpleWindowModel record;
    record.setWindowId(77);
    record.setFrame(c.position, c.size);
    EXPECT_EQ(record.realPosition(), c.position);
    EXPECT_EQ(record.realSize(), c.size);
    EXPECT_EQ(record.screenRect(), c.screenRect);
    EXPECT_EQ(record.percentPosition(), c.percentPosition);
    EXPECT_EQ(record.percentSize(), c.percentSize);
    EXPECT_EQ(record.isFullscreen(), c.fullscreen);
    EXPECT_EQ(record.windowId(), 77);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, QYSimpleWindowRecordingTest,
    ::testing::Values(
        RecordingCase{"OneScreen", {kPrimary}, 0, {144, 90}, {720, 450}, kPrimary, Point{0.1, 0.1}, Size{0.5, 0.5},
                      false},
        RecordingCase{"CoversTheScreen", {kPrimary}, 0, {0, 0}, {1440, 900}, kPrimary, Point{0, 0}, Size{1, 1}, true},
        RecordingCase{"ScreenAboveThePrimary", {kPrimary, kAbove}, 0, {100, -700}, {400, 300}, kAbove,
                      Point{100.0 / 1280, 100.0 / 800}, Size{400.0 / 1280, 300.0 / 800}, false},
        // The centre on the right edge: the main screen stands in.
        RecordingCase{"CentreOnTheRightEdge", {kPrimary}, 0, {1240, 0}, {400, 100}, kPrimary,
                      Point{1240.0 / 1440, 0}, Size{400.0 / 1440, 100.0 / 900}, false},
        // The centre on the bottom edge of the upper screen lies on the primary.
        RecordingCase{"CentreOnTheBottomEdgeOfTheUpperScreen", {kPrimary, kAbove}, 1, {0, -100}, {200, 200}, kPrimary,
                      Point{0, -100.0 / 900}, Size{200.0 / 1440, 200.0 / 900}, false},
        RecordingCase{"NoScreenHoldsItAndNoMainScreen", {kPrimary}, -1, {5000, 5000}, {10, 10}, std::nullopt,
                      std::nullopt, std::nullopt, false},
        RecordingCase{"NoScreensAtAll", {}, -1, {0, 0}, {10, 10}, std::nullopt, std::nullopt, std::nullopt, false},
        RecordingCase{"AZeroSizeScreenGivesNoFractions", {Rect{0, 0, 0, 900}}, 0, {0, 0}, {100, 100},
                      Rect{0, 0, 0, 900}, std::nullopt, std::nullopt, false},
        RecordingCase{"AContainingScreenOfAnotherSizeDoesNotEndTheSearch", {kPrimary, Rect{0, 0, 1280, 800}}, 0,
                      {0, 100}, {1280, 800}, kPrimary, Point{0, 100.0 / 900}, Size{1280.0 / 1440, 800.0 / 900}, true}),
    qytest::CaseName());

// Primary P and a second screen S, which is the main screen.
const Rect kSecond{1440, 100, 1920, 1080};
const Point kOnSecond{1440 + 0.25 * 1920, (900 - 100 - 1080) + 0.5 * 1080};
const Size kSizedForSecond{0.5 * 1920, 0.25 * 1080};
const Point kOnPrimary{0.25 * 1440, 0.5 * 900};
const Size kSizedForPrimary{0.5 * 1440, 0.25 * 900};
const Point kReal{1, 2};
const Size kRealSize{3, 4};

struct RestoringCase {
    const char* name;
    std::optional<Rect> stored;
    int mainIndex;
    std::optional<Rect> chosen;
    Point position;
    Size size;
};

class QYSimpleWindowRestoringTest : public QYSimpleWindowModelTest,
                                    public ::testing::WithParamInterface<RestoringCase> {};

TEST_P(QYSimpleWindowRestoringTest, RestoresOnTheBestMatchingScreen) {
    const RestoringCase& c = GetParam();
    useScreens({kPrimary, kSecond}, c.mainIndex);
    QYSimpleWindowModel record;
    record.setScreenRect(c.stored);
    record.setRealPosition(kReal);
    record.setRealSize(kRealSize);
    record.setPercentPosition(Point{0.25, 0.5});
    record.setPercentSize(Size{0.5, 0.25});
    auto screen = record.screen();
    EXPECT_EQ(screen ? std::optional<Rect>(screen->frame) : std::nullopt, c.chosen);
    EXPECT_EQ(record.position(), c.position);
    EXPECT_EQ(record.size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, QYSimpleWindowRestoringTest,
    ::testing::Values(
        RestoringCase{"EqualFrame", kPrimary, 1, kPrimary, kOnPrimary, kSizedForPrimary},
        RestoringCase{"EqualSizeElsewhere", Rect{-1440, 0, 1440, 900}, 1, kPrimary, kOnPrimary, kSizedForPrimary},
        RestoringCase{"EqualFrameOfALaterScreen", kSecond, 0, kSecond, kOnSecond, kSizedForSecond},
        RestoringCase{"NeitherTheMainScreen", Rect{0, 0, 800, 600}, 1, kSecond, kOnSecond, kSizedForSecond},
        RestoringCase{"NoStoredScreenTheMainScreen", std::nullopt, 1, kSecond, kOnSecond, kSizedForSecond},
        RestoringCase{"NoScreenAtAllTheAbsoluteFrame", Rect{0, 0, 800, 600}, -1, std::nullopt, kReal, kRealSize}),
    qytest::CaseName());

TEST_F(QYSimpleWindowModelTest, TwoScreensOfOneSizeRestoreOnTheEqualFrame) {
    // Two screens of one size: the one with the equal frame, not the first.
    const Rect twin{1440, 0, 1440, 900};
    useScreens({kPrimary, twin}, 0);
    QYSimpleWindowModel onTwin;
    onTwin.setScreenRect(twin);
    onTwin.setPercentPosition(Point{0.5, 0});
    EXPECT_EQ(onTwin.screen()->frame, twin);
    EXPECT_EQ(onTwin.position(), (Point{1440 + 720, 0}));
}

TEST_F(QYSimpleWindowModelTest, AbsoluteFrameWithoutFractionsOrOnAZeroSizeScreen) {
    QYSimpleWindowModel plain;
    plain.setScreenRect(kPrimary);
    plain.setRealPosition(Point{-30, 40});
    plain.setRealSize(Size{500, 600});
    EXPECT_EQ(plain.position(), (Point{-30, 40}));
    EXPECT_EQ(plain.size(), (Size{500, 600}));

    useScreens({Rect{0, 0, 0, 0}}, 0);
    plain.setPercentPosition(Point{0.5, 0.5});
    plain.setPercentSize(Size{0.5, 0.5});
    EXPECT_EQ(plain.position(), (Point{-30, 40}));
    EXPECT_EQ(plain.size(), (Size{500, 600}));

    QYSimpleWindowModel empty;
    EXPECT_FALSE(empty.position());
    EXPECT_FALSE(empty.size());
}

TEST_F(QYSimpleWindowModelTest, DictionaryRoundTrip) {
    useScreens({kPrimary, Rect{0, 900, 1280, 800}}, 0);
    QYSimpleWindowModel record;
    record.setFrame(Point{100, -700}, Size{400, 300});
    record.setWindowId(9);
    Value::Dictionary d = record.dictionaryRepresentation();
    EXPECT_EQ(d.size(), 6u);

    useScreens({}, -1);  // reading must not depend on the screens when every key is there
    QYSimpleWindowModel back(d);
    EXPECT_EQ(back.screenRect(), record.screenRect());
    EXPECT_EQ(back.realPosition(), record.realPosition());
    EXPECT_EQ(back.percentPosition(), record.percentPosition());
    EXPECT_EQ(back.realSize(), record.realSize());
    EXPECT_EQ(back.percentSize(), record.percentSize());
    EXPECT_EQ(back.isFullscreen(), record.isFullscreen());
    EXPECT_FALSE(back.windowId());
    EXPECT_EQ(back.dictionaryRepresentation(), d);

    QYSimpleWindowModel full;
    full.setIsFullscreen(true);
    EXPECT_EQ(full.dictionaryRepresentation(), (Value::Dictionary{{"isFullscreen", true}}));
    EXPECT_EQ(QYSimpleWindowModel().dictionaryRepresentation(), (Value::Dictionary{{"isFullscreen", false}}));
}

struct ReadingCase {
    const char* name;
    bool screens;
    Value::Dictionary dictionary;
    std::optional<Rect> screenRect;
    std::optional<Point> position, percentPosition;
    std::optional<Size> size, percentSize;
    bool fullscreen;
};

class QYSimpleWindowReadingTest : public QYSimpleWindowModelTest, public ::testing::WithParamInterface<ReadingCase> {};

TEST_P(QYSimpleWindowReadingTest, ReadingFallbacks) {
    const ReadingCase& c = GetParam();
    if (c.screens) {
        useScreens({kPrimary}, 0);
    } else {
        useScreens({}, -1);
    }
    QYSimpleWindowModel record(c.dictionary);
    EXPECT_EQ(record.screenRect(), c.screenRect);
    EXPECT_EQ(record.realPosition(), c.position);
    EXPECT_EQ(record.percentPosition(), c.percentPosition);
    EXPECT_EQ(record.realSize(), c.size);
    EXPECT_EQ(record.percentSize(), c.percentSize);
    EXPECT_EQ(record.isFullscreen(), c.fullscreen);
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, QYSimpleWindowReadingTest,
    ::testing::Values(
        ReadingCase{"OnlyTheFlagWithAMainScreen", true, {{"isFullscreen", true}}, kPrimary, Point{0, 0}, Point{0, 0},
                    Size{0, 0}, Size{0, 0}, true},
        ReadingCase{"OnlyTheFlagWithoutScreens", false, {{"isFullscreen", true}}, std::nullopt, Point{0, 0},
                    std::nullopt, Size{0, 0}, std::nullopt, true},
        ReadingCase{"FractionsFromTheMainScreen", true,
                    {{"position", platform::pointDictionary(Point{144, 90})},
                     {"size", platform::sizeDictionary(Size{720, 450})}},
                    kPrimary, Point{144, 90}, Point{0.1, 0.1}, Size{720, 450}, Size{0.5, 0.5}, false},
        ReadingCase{"MistypedValuesDoNotDecode", true,
                    {{"position", "144,90"}, {"size", Value(int64_t(3))}, {"screenRect", Value::Array{}},
                     {"isFullscreen", Value(int64_t(1))}},
                    std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false},
        ReadingCase{"PresentFractionsAreTakenAsTheyAre", true,
                    {{"percentPosition", platform::pointDictionary(Point{0.5, 2})}, {"percentSize", "x"}}, kPrimary,
                    Point{0, 0}, Point{0.5, 2}, Size{0, 0}, std::nullopt, false}),
    qytest::CaseName());

// The main screen stands in for missing keys only: a stored record with all
// of them is read without asking for it, and one with several missing asks once.
struct ScreenQueryCase {
    const char* name;
    Value::Dictionary dictionary;
    int queries;
};

class QYSimpleWindowScreenQueryTest : public QYSimpleWindowModelTest,
                                      public ::testing::WithParamInterface<ScreenQueryCase> {};

TEST_P(QYSimpleWindowScreenQueryTest, ReadingAsksForTheMainScreenOnlyForAFallback) {
    desktop().reset();
    QYSimpleWindowModel record(GetParam().dictionary);
    EXPECT_EQ(desktop().mainScreenQueries(), GetParam().queries);
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, QYSimpleWindowScreenQueryTest,
    ::testing::Values(
        ScreenQueryCase{"EveryKeyPresent",
                        {{"screenRect", platform::rectDictionary(kPrimary)},
                         {"position", platform::pointDictionary(Point{144, 90})},
                         {"percentPosition", platform::pointDictionary(Point{0.1, 0.1})},
                         {"size", platform::sizeDictionary(Size{720, 450})},
                         {"percentSize", platform::sizeDictionary(Size{0.5, 0.5})},
                         {"isFullscreen", false}},
                        0},
        ScreenQueryCase{"OnlyTheScreenMissing",
                        {{"position", platform::pointDictionary(Point{144, 90})},
                         {"percentPosition", platform::pointDictionary(Point{0.1, 0.1})},
                         {"size", platform::sizeDictionary(Size{720, 450})},
                         {"percentSize", platform::sizeDictionary(Size{0.5, 0.5})}},
                        1},
        ScreenQueryCase{"OnlyAFractionMissing",
                        {{"screenRect", platform::rectDictionary(kPrimary)},
                         {"position", platform::pointDictionary(Point{144, 90})},
                         {"size", platform::sizeDictionary(Size{720, 450})},
                         {"percentSize", platform::sizeDictionary(Size{0.5, 0.5})}},
                        1},
        ScreenQueryCase{"EverythingMissing", {}, 1}),
    qytest::CaseName());

// Recording and restoring a frame read the screen list once each, however
// many screens there are (on the real desktop each read asks the X server).
TEST_F(QYSimpleWindowModelTest, EachFrameOperationReadsTheScreensOnce) {
    useScreens({kPrimary, Rect{0, 900, 1280, 800}, Rect{1440, 0, 1440, 900}}, 0);
    QYSimpleWindowModel record;
    const int before = desktop().screenListQueries();
    record.setFrame({100, -700}, {400, 300});
    EXPECT_EQ(desktop().screenListQueries() - before, 1);
    EXPECT_EQ(record.screenRect(), (Rect{0, 900, 1280, 800}));
    EXPECT_EQ(record.position(), (Point{100, -700}));
    EXPECT_EQ(desktop().screenListQueries() - before, 2);
    EXPECT_EQ(record.size(), (Size{400, 300}));
    EXPECT_EQ(desktop().screenListQueries() - before, 3);
}

TEST_F(QYSimpleWindowModelTest, ZeroSizeMainScreenGivesNoFractionsWhenReading) {
    useScreens({Rect{0, 0, 1440, 0}}, 0);
    QYSimpleWindowModel record(Value::Dictionary{{"position", platform::pointDictionary(Point{10, 10})}});
    EXPECT_EQ(record.screenRect(), (Rect{0, 0, 1440, 0}));
    EXPECT_FALSE(record.percentPosition());
    EXPECT_FALSE(record.percentSize());
    for (const auto& [key, value] : record.dictionaryRepresentation()) {
        if (auto p = platform::pointFromDictionary(value)) {
            EXPECT_TRUE(std::isfinite(p->x) && std::isfinite(p->y)) << key;
        }
    }
}

}  // namespace
