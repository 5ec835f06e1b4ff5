// The simulated window list, screens and window images.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/windows/Windows.h"
#include "support/SimTest.h"

using namespace platform;
using platform::sim::ApplicationSpec;
using platform::sim::WindowSpec;

namespace {

using SimWindowListTest = qytest::SimTest;

// Builds small desktops through the fixture and compares what the public window, screen and image
// calls return with what was set up. The tests change the shared simulated desktop through
// desktop() and read it back through the windows namespace. This helper reduces a window list to
// its numbers, so that a whole stacking order can be compared in one expectation.
std::vector<int64_t> numbers(const std::optional<Value::Array>& list) {
    std::vector<int64_t> out;
    // The list must be present and its entries must carry an integer window number, since both are
    // dereferenced directly.
    for (const auto& entry : *list) out.push_back(*entry.find(kCGWindowNumber)->integer());
    return out;
}

TEST_F(SimWindowListTest, ListsWindowsFrontToBackWithTheirOwnersAndOnScreenFlags) {
    auto back = desktop().launch(ApplicationSpec{"Back"});
    auto front = desktop().launch(ApplicationSpec{"Front"});
    auto b1 = back->addWindow("b1", Rect{0, 0, 100, 100});
    WindowSpec statusItem;
    statusItem.title = "status";
    statusItem.layer = 25;
    auto f2 = front->addWindow(statusItem);
    auto f1 = front->addWindow("f1", Rect{10, 20, 300, 200});
    auto minimised = front->addWindow("min");
    minimised->setMinimized(true);
    front->setFrontmost();

    auto all = windows::copyWindowInfo(WindowListOption::All);
    ASSERT_TRUE(all);
    // The frontmost application's windows come first, and within an application the newest comes
    // first. A minimised window keeps its place, and layer 25 does not lift f2 above f1, which was
    // added after it.
    EXPECT_EQ(numbers(all), (std::vector<int64_t>{minimised->id(), f1->id(), f2->id(), b1->id()}));
    const Value& entry = (*all)[1];
    EXPECT_EQ(*entry.find(kCGWindowOwnerPID), Value(int64_t(front->processIdentifier())));
    EXPECT_EQ(*entry.find(kCGWindowLayer), Value(int64_t(0)));
    EXPECT_EQ(*entry.find(kCGWindowIsOnscreen), Value(true));
    EXPECT_EQ(*entry.find(kCGWindowName), Value("f1"));
    EXPECT_EQ(rectFromDictionary(*entry.find(kCGWindowBounds)), std::optional<Rect>(Rect{10, 20, 300, 200}));
    EXPECT_EQ(*(*all)[0].find(kCGWindowIsOnscreen), Value(false));
    EXPECT_EQ(*(*all)[2].find(kCGWindowLayer), Value(int64_t(25)));

    back->setHidden(true);
    f1->setOnScreen(false);
    auto onScreen = windows::copyWindowInfo(WindowListOption::OnScreenOnly);
    // b1 drops out with its hidden application, f1 by its own flag and the minimised window by its
    // state, which leaves f2.
    EXPECT_EQ(numbers(onScreen), (std::vector<int64_t>{f2->id()}));

    desktop().setWindowListOverride(std::optional<Value::Array>());  // no list at all
    EXPECT_FALSE(windows::copyWindowInfo(WindowListOption::All));
    desktop().setWindowListOverride(std::nullopt);
    // Clearing the override brings back the real list, where hidden and off-screen windows still
    // count: four again.
    EXPECT_EQ(windows::copyWindowInfo(WindowListOption::All)->size(), 4u);
}

TEST_F(SimWindowListTest, ScreensMainScreenAndWindowImagesAreWhatTheTestSets) {
    ASSERT_EQ(windows::screens().size(), 1u);
    EXPECT_EQ(windows::mainScreen()->frame, (Rect{0, 0, 1440, 900}));

    std::vector<Screen> screens = {{Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1055}},
                                   {Rect{1920, 200, 1280, 800}, Rect{1920, 200, 1280, 800}}};
    desktop().setScreens(screens);
    desktop().setMainScreenIndex(1);
    EXPECT_EQ(windows::screens(), screens);
    EXPECT_EQ(windows::mainScreen(), screens[1]);
    // An index of -1 leaves the desktop without a main screen although two screens are still set.
    desktop().setMainScreenIndex(-1);
    EXPECT_FALSE(windows::mainScreen());
    desktop().setScreens({});
    EXPECT_TRUE(windows::screens().empty());

    EXPECT_FALSE(windows::createImage({7}));
    auto image = std::make_shared<Image>();
    image->width = 2;
    image->height = 1;
    image->pixels = {0xFF000000u, 0xFFFFFFFFu};
    desktop().setWindowImage(image);
    EXPECT_EQ(windows::createImage({7, 8}), image);
    EXPECT_FALSE(windows::createImage({}));
    // Requests are recorded whether or not they gave an image: {7} came before an image was set,
    // and the empty request returned none.
    EXPECT_EQ(desktop().imageRequests(),
              (std::vector<std::vector<CGWindowID>>{{7}, {7, 8}, {}}));
}

}  // namespace
