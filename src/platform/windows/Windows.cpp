// The window list, screens and window images, forwarded to the installed
// backend, and the platform's window levels.

#include "platform/windows/Windows.h"

#include "platform/Platform.h"

namespace platform {

int windowLevelForKey(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::Normal: return 0;
        case WindowLevelKey::Floating: return 3;
        case WindowLevelKey::PopUpMenu: return 101;
        case WindowLevelKey::ScreenSaver: return 1000;
    }
    return 0;
}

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
