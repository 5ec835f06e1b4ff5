#pragma once
// The window list, screens and window images on X11: the managed clients
// front to back, RandR monitors as screens (bottom-left frames, the monitor
// at the root's origin first), images read from the X server (the part of
// each window on the screen, layered as the server stacks them). The list and
// the screens are the event monitor's: reading them asks the server nothing.

#include "platform/windows/Windows.h"
#include "platform/x11/X11Connection.h"

namespace platform::x11 {

class X11WindowsBackend final : public WindowsBackend {
public:
    explicit X11WindowsBackend(Connection* connection) : c_(connection) {}
    std::optional<Value::Array> copyWindowInfo(WindowListOption option, CGWindowID relativeTo) override;
    std::vector<Screen> screens() override;
    std::optional<Screen> mainScreen() override;
    ImageRef createImage(const std::vector<CGWindowID>& windows) override;
    DesktopMove bringToCurrentDesktop(const ElementRef& window) override;

    // Monitor rectangles in root coordinates (top-left), in the order the
    // screens are listed.
    std::vector<Rect> monitorRects();

private:
    std::optional<Rect> workArea();
    // The windows in the server's stacking order, front to back.
    std::vector<CGWindowID> frontToBackOf(const std::vector<CGWindowID>& windows);
    Connection* c_;
};

}  // namespace platform::x11
