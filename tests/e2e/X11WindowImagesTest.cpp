// Window images of the X11 backend, checked in pixels: xterms with plain
// backgrounds of their own, placed by another client (xdotool).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "E2E.h"
#include "platform/windows/Windows.h"

using namespace platform;
using namespace platform::windows;

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu;

class X11WindowImages : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        e2e::installX11();
        if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    }
    // An xterm with a background of that colour (60x20 characters), moved by
    // another client to `at` (where the manager lets it go).
    std::unique_ptr<e2e::Client> term(const std::string& colour, const Point& at, uint32_t* id) {
        std::vector<std::string> argv = e2e::xtermArgs("image " + colour, 0, "60x20+40+40");
        argv.insert(argv.begin() + 1, {"-bg", colour});
        auto client = std::make_unique<e2e::Client>(argv);
        *id = client->waitForWindow();
        if (!*id) return client;
        const auto before = e2e::frameOf(*id);
        e2e::tool("xdotool", {"windowmove", std::to_string(*id), std::to_string(int(at.x)), std::to_string(int(at.y))});
        // The manager may keep the window elsewhere (on the screen), but it
        // moves it: one that stays where it was did not take the move.
        const bool moved = e2e::eventually([&] {
            auto frame = e2e::frameOf(*id);
            return frame && frame->origin == at;
        }, 5);
        const auto after = e2e::frameOf(*id);
        EXPECT_TRUE(moved || (after && before && after->origin != before->origin))
            << "the " << colour << " xterm did not move towards (" << at.x << ", " << at.y << "):\n"
            << e2e::report(*id);
        return client;
    }
    static uint32_t pixel(const ImageRef& image, int x, int y) {
        return image->pixels[static_cast<std::size_t>(y) * image->width + x];
    }
};

TEST_F(X11WindowImages, AWindowPartlyOffScreenGivesThePartOnScreen) {
    uint32_t id = 0;
    auto client = term("red", Point{1450, 300}, &id);  // the screen is 1600x1000
    ASSERT_NE(id, 0u);
    auto frame = e2e::frameOf(id);
    ASSERT_TRUE(frame);
    if (frame->maxX() <= 1600 && frame->maxY() <= 1000) GTEST_SKIP() << "the manager keeps windows on the screen";
    const Rect onScreen(frame->minX(), frame->minY(), std::min(frame->maxX(), 1600.0) - frame->minX(),
                        std::min(frame->maxY(), 1000.0) - frame->minY());
    auto image = createImage({id});
    ASSERT_TRUE(image) << "no image of a window partly off the screen";
    EXPECT_EQ(image->width, onScreen.size.width);
    EXPECT_EQ(image->height, onScreen.size.height);
    // Its right edge, half-way down, is the xterm's background (a panel of
    // the manager's may cover the bottom of the screen).
    EXPECT_EQ(pixel(image, image->width - 4, image->height / 2), kRed);
}

TEST_F(X11WindowImages, OverlappingWindowsAreLayeredAsTheServerStacksThem) {
    uint32_t back = 0, front = 0;
    auto blue = term("blue", Point{100, 100}, &back);
    auto red = term("red", Point{250, 200}, &front);
    ASSERT_TRUE(back && front);
    e2e::tool("xdotool", {"windowactivate", "--sync", std::to_string(front)});
    auto b = e2e::frameOf(back), f = e2e::frameOf(front);
    ASSERT_TRUE(b && f);
    if (f->minX() >= b->maxX() - 40 || f->minY() >= b->maxY() - 60 || f->minX() <= b->minX() + 16)
        GTEST_SKIP() << "the manager placed the windows apart";
    // A point where both frames' backgrounds would be: the front one's shows.
    const double x = (f->minX() + b->maxX()) / 2, y = (f->minY() + b->maxY()) / 2 + 20;
    for (const auto& listed : {std::vector<CGWindowID>{back, front}, std::vector<CGWindowID>{front, back}}) {
        SCOPED_TRACE(listed.front() == back ? "the back one listed first" : "the front one listed first");
        auto image = createImage(listed);
        ASSERT_TRUE(image);
        const double left = std::min(b->minX(), f->minX()), top = std::min(b->minY(), f->minY());
        EXPECT_EQ(image->width, std::max(b->maxX(), f->maxX()) - left);
        EXPECT_EQ(pixel(image, static_cast<int>(x - left), static_cast<int>(y - top)), kRed);
        EXPECT_EQ(pixel(image, static_cast<int>(b->minX() - left) + 20, static_cast<int>(b->maxY() - top) - 20), kBlue)
            << "the back window's own corner";
    }
}

}  // namespace
