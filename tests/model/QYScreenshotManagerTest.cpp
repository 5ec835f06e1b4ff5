// The multi-window image: the selection goes to the platform's window-image
// call unchanged, and its answer is the result.

#include <gtest/gtest.h>

#include "model/QYScreenshotManager.h"
#include "support/SimTest.h"

using platform::Value;

namespace {

class QYScreenshotManagerTest : public qytest::SimTest {};

TEST_F(QYScreenshotManagerTest, PassesTheSelectionInOrder) {
    auto image = std::make_shared<platform::Image>();
    image->width = 2;
    image->height = 1;
    image->pixels = {0xFF000000u, 0xFFFFFFFFu};
    desktop().setWindowImage(image);

    Value::Array selection{Value(int64_t(42)), Value(int64_t(7)), Value(int64_t(4294967296LL + 3)), Value(9.0)};
    EXPECT_EQ(QYScreenshotManager::newWindowListFromSelection(selection),
              (std::vector<platform::CGWindowID>{42, 7, 3, 9}));
    EXPECT_EQ(QYScreenshotManager::createMultiWindowShot(selection), image);
    EXPECT_EQ(QYScreenshotManager::createMultiWindowShot({}), nullptr);  // asked even for nothing: no image

    desktop().setWindowImage(nullptr);
    EXPECT_EQ(QYScreenshotManager::createMultiWindowShot({Value(int64_t(99999))}), nullptr);

    auto requests = desktop().imageRequests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0], (std::vector<platform::CGWindowID>{42, 7, 3, 9}));
    EXPECT_TRUE(requests[1].empty());
    EXPECT_EQ(requests[2], (std::vector<platform::CGWindowID>{99999}));
}

}  // namespace
