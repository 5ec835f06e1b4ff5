// The images the windows and the status item show by name are in the
// program's resources, linked into the layer that uses them.

#include <gtest/gtest.h>

#include "views/QYViewSupport.h"
#include "views/ViewsTest.h"

namespace {

TEST(QYBundleImages, everyNamedImageIsThere) {
    qytest::testApplication();
    for (const char* name : {"menubar_icon", "alert_icon_info", "arrow", "sidebar_icon_fav",
                             "sidebar_icon_fav_active", "switcher_icon_new"}) {
        QPixmap pixmap = QYNamedPixmap(QString::fromUtf8(name));
        EXPECT_FALSE(pixmap.isNull()) << name;
        EXPECT_GT(pixmap.width(), 0) << name;
    }
    EXPECT_TRUE(QYNamedPixmap(QStringLiteral("no_such_image")).isNull());
}

}  // namespace
