// The window list, screens and window images, forwarded to the installed
// backend.

#include "platform/windows/Windows.h"

#include "platform/Platform.h"

namespace platform {

namespace windows {

namespace {
WindowsBackend& wb() { return *platform::backend().windows; }
}  // namespace

std::optional<Value::Array> copyWindowInfo(WindowListOption option, CGWindowID relativeTo) {
    return wb().copyWindowInfo(option, relativeTo);
}
std::vector<Screen> screens() { return wb().screens(); }
std::optional<Screen> mainScreen() { return wb().mainScreen(); }
ImageRef createImage(const std::vector<CGWindowID>& windowIds) { return wb().createImage(windowIds); }
DesktopMove bringToCurrentDesktop(const ElementRef& window) { return wb().bringToCurrentDesktop(window); }

}  // namespace windows

}  // namespace platform
