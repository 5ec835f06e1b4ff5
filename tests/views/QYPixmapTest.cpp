// The Qt picture of a platform image: its pixels as they are, and one
// picture for an image however many views show it.

#include <gtest/gtest.h>

#include <QImage>

#include "views/QYViewSupport.h"
#include "views/ViewsTest.h"

namespace {

std::shared_ptr<platform::Image> image(uint32_t colour) {
    auto made = std::make_shared<platform::Image>();
    made->width = 2;
    made->height = 1;
    made->pixels = {colour, 0xFF000000u};
    return made;
}

TEST(QYPixmapTest, OnePicturePerImageWithItsPixels) {
    qytest::testApplication();
    auto red = image(0xFFFF0000u);
    QPixmap first = QYPixmap(red), again = QYPixmap(red);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), again.cacheKey()) << "the same image was converted twice";
    EXPECT_EQ(first.toImage().pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(first.toImage().pixel(1, 0), 0xFF000000u);

    // Another image, and a new one where an old one was, each get their own pixels.
    QPixmap blue = QYPixmap(image(0xFF0000FFu));
    EXPECT_NE(blue.cacheKey(), first.cacheKey());
    EXPECT_EQ(blue.toImage().pixel(0, 0), 0xFF0000FFu);
    red.reset();
    EXPECT_EQ(QYPixmap(image(0xFF00FF00u)).toImage().pixel(0, 0), 0xFF00FF00u);

    auto broken = image(0xFFFFFFFFu);
    broken->pixels.resize(1);
    EXPECT_TRUE(QYPixmap(broken).isNull());
    EXPECT_TRUE(QYPixmap(nullptr).isNull());
}

}  // namespace
