// The switcher under a scale factor: the desktop's screens count device
// pixels, Qt's windows device-independent ones. The box lies inside the
// screen and in its middle as it does at 96 dpi, its shape in the desktop's
// pixels. The shell tests run once as they are and once more with
// QT_SCALE_FACTOR=2 (this suite alone), so each row holds what either scale
// shows.

#include <QGuiApplication>
#include <QRegion>

#include <cstdlib>

#include "platform/sim/SimUI.h"
#include "support/CaseName.h"
#include "switcher/QYSwitchGroupsWindowController.h"
#include "switcher/ShellTest.h"
#include "views/QYViewSupport.h"

namespace {

using qytest::ShellTest;

struct ScaleCase {
    const char* name;
    int groups;
    double screenWidth, screenHeight;  // the desktop's pixels
    bool compositing;
    QRect atScale1, atScale2;          // the window in Qt's coordinates
};

class SwitcherScale : public ShellTest, public ::testing::WithParamInterface<ScaleCase> {};

// The scale that Qt runs at in this process: the one QT_SCALE_FACTOR asks
// for, or 1.
double processScale() {
    const char* asked = std::getenv("QT_SCALE_FACTOR");
    return asked ? std::atof(asked) : 1.0;
}

TEST_P(SwitcherScale, TheBoxLiesInTheMiddleOfTheScreenInQtsPixels) {
    const ScaleCase& c = GetParam();
    const double scale = processScale();
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), scale) << "Qt does not run at the scale asked for";
    ASSERT_TRUE(scale == 1.0 || scale == 2.0) << "rows hold scales 1 and 2 only";
    desktop().setScreens({platform::Screen{platform::Rect{0, 0, c.screenWidth, c.screenHeight},
                                           {0, 0, c.screenWidth, c.screenHeight}}});
    ui().setCompositingManagerRunning(c.compositing);
    for (int i = 0; i < c.groups; ++i) storedGroup("Group " + std::to_string(i + 1));
    QYSwitchGroupsWindowController panel;
    panel.showWindow();
    QYSwitchGroupsWindow* window = panel.switcherWindow();
    ASSERT_NE(window, nullptr);

    const QRect screen(0, 0, int(c.screenWidth / scale), int(c.screenHeight / scale));
    EXPECT_EQ(window->mainScreenGeometry(), screen);
    const QRect expected = scale == 2.0 ? c.atScale2 : c.atScale1;
    const QRect box = window->boxGeometry();
    EXPECT_EQ(box, expected);
    EXPECT_TRUE(screen.contains(box));
    EXPECT_EQ(window->geometry(), c.compositing ? screen : expected);
    // One size for the window manager: no unbounded maximum to scale.
    EXPECT_EQ(window->minimumSize(), window->geometry().size());
    EXPECT_EQ(window->maximumSize(), window->geometry().size());
    const QRect inBox(window->containerView->mapToGlobal(QPoint(0, 0)), window->containerView->size());
    EXPECT_EQ(inBox, expected);

    std::optional<std::vector<platform::Rect>> shape = ui().windowShape(uint64_t(window->winId()));
    if (c.compositing) {
        EXPECT_FALSE(shape);
        return;
    }
    // The shape covers the whole box in the desktop's pixels.
    ASSERT_TRUE(shape);
    QRegion region;
    for (const auto& r : *shape) region += QRect(int(r.origin.x), int(r.origin.y), int(r.size.width), int(r.size.height));
    EXPECT_EQ(region.boundingRect(), QRect(QPoint(0, 0), expected.size() * scale));
    EXPECT_TRUE(region.contains(QPoint(int(expected.width() * scale) - 30, int(expected.height() * scale) / 2)));
}

// 3 tiles fit either screen at full size: 616 x 270. 19 tiles fit one row
// of 3840 pixels, but take three rows of 9 on 1920.
INSTANTIATE_TEST_SUITE_P(
    Screens, SwitcherScale,
    ::testing::Values(ScaleCase{"TwoGroupsOn4K", 2, 3840, 2160, false, QRect(1612, 945, 616, 270),
                                QRect(652, 405, 616, 270)},
                      ScaleCase{"EighteenGroupsOn4K", 18, 3840, 2160, false, QRect(76, 945, 3688, 270),
                                QRect(20, 195, 1880, 690)},
                      ScaleCase{"EighteenGroupsOn4KComposited", 18, 3840, 2160, true, QRect(76, 945, 3688, 270),
                                QRect(20, 195, 1880, 690)},
                      ScaleCase{"TwoGroupsOnFullHD", 2, 1920, 1080, false, QRect(652, 405, 616, 270),
                                QRect(172, 135, 616, 270)}),
    qytest::CaseName());

// The desktop's places and rectangles in Qt's pixels: divided by the scale
// from the screen's corner, whole pixels inside the rectangle.
class SwitcherScalePoints : public ShellTest {};

TEST_F(SwitcherScalePoints, DesktopPixelsBecomeQtsPixels) {
    const double scale = processScale();
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), scale);
    EXPECT_EQ(QYToolkitPoint(platform::Point{200, 101}), QPointF(200 / scale, 101 / scale));
    EXPECT_EQ(QYToolkitRect(platform::Rect{0, 0, 3840, 2160}), QRect(0, 0, int(3840 / scale), int(2160 / scale)));
    // An odd corner and size: the whole pixels inside.
    const QRect odd = QYToolkitRect(platform::Rect{3, 5, 101, 99});
    EXPECT_EQ(odd, scale == 2.0 ? QRect(2, 3, 50, 49) : QRect(3, 5, 101, 99));
}

}  // namespace
