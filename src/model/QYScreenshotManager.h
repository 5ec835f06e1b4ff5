#pragma once
// One image of a chosen set of on-screen windows, as they appear together on
// screen. Class methods only; no state.

#include <vector>

#include "platform/foundation/Image.h"
#include "platform/foundation/Value.h"
#include "platform/windows/Windows.h"

class QYScreenshotManager {
public:
    QYScreenshotManager() = delete;

    // The image of the selected windows (window numbers, in any order), or
    // nothing when the platform can make none. An empty selection and window
    // numbers that belong to no window are passed on unchanged.
    static platform::ImageRef createMultiWindowShot(const platform::Value::Array& selection);
    // Each element's value as an unsigned 32-bit window number, in order.
    static std::vector<platform::CGWindowID> newWindowListFromSelection(const platform::Value::Array& selection);
};
