#include "model/QYScreenshotManager.h"

std::vector<platform::CGWindowID> QYScreenshotManager::newWindowListFromSelection(
    const platform::Value::Array& selection) {
    std::vector<platform::CGWindowID> list;
    list.reserve(selection.size());
    for (const platform::Value& element : selection) {
        // The number's unsigned 32-bit value (wrapping as the platform's
        // number object does); anything that is no number counts as 0.
        list.push_back(static_cast<platform::CGWindowID>(element.numberAsInteger().value_or(0)));
    }
    return list;
}

platform::ImageRef QYScreenshotManager::createMultiWindowShot(const platform::Value::Array& selection) {
    return platform::windows::createImage(newWindowListFromSelection(selection));
}
