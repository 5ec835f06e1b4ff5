#pragma once
// The system window list and the screens.
//
// Window list entries are dictionaries with the platform's keys:
//   "kCGWindowLayer" (integer), "kCGWindowIsOnscreen" (Boolean),
//   "kCGWindowOwnerPID" (integer), "kCGWindowNumber" (integer),
//   "kCGWindowOwnerName" (text), "kCGWindowName" (text),
//   "kCGWindowBounds" (rect dictionary, top-left coordinates).
// Screens have frames with the origin at the bottom left of the primary
// screen (y upwards), primary first.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/Image.h"
#include "platform/foundation/Value.h"

namespace platform {

constexpr const char* kCGWindowLayer = "kCGWindowLayer";
constexpr const char* kCGWindowIsOnscreen = "kCGWindowIsOnscreen";
constexpr const char* kCGWindowOwnerPID = "kCGWindowOwnerPID";
constexpr const char* kCGWindowNumber = "kCGWindowNumber";
constexpr const char* kCGWindowOwnerName = "kCGWindowOwnerName";
constexpr const char* kCGWindowName = "kCGWindowName";
constexpr const char* kCGWindowBounds = "kCGWindowBounds";

using CGWindowID = uint32_t;
constexpr CGWindowID kCGNullWindowID = 0;

enum class WindowListOption { All, OnScreenOnly };

// Window levels by key, as the platform numbers them.
enum class WindowLevelKey { Normal, Floating, PopUpMenu, ScreenSaver };
constexpr int windowLevelForKey(WindowLevelKey key) {
    switch (key) {
        case WindowLevelKey::Normal: return 0;
        case WindowLevelKey::Floating: return 3;
        case WindowLevelKey::PopUpMenu: return 101;
        case WindowLevelKey::ScreenSaver: return 1000;
    }
    return 0;
}

// Virtual desktops: a window on desktop kAllDesktops shows on every one
// (sticky).
constexpr uint32_t kAllDesktops = 0xFFFFFFFFu;

// What bringing a window to the user's desktop came to: it is there (it was
// already, it shows on every desktop, or it was moved), the window is gone,
// or the desktop did not carry the move out.
enum class DesktopMove { Done, Gone, Refused };

struct Screen {
    Rect frame;
    Rect visibleFrame;
    bool operator==(const Screen&) const = default;
};

class WindowsBackend {
public:
    virtual ~WindowsBackend() = default;
    // No list at all (the platform returned none) is nothing.
    virtual std::optional<Value::Array> copyWindowInfo(WindowListOption option, CGWindowID relativeTo) = 0;
    virtual std::vector<Screen> screens() = 0;
    virtual std::optional<Screen> mainScreen() = 0;
    // One image of the given windows, composited front to back; nothing when
    // none can be made.
    virtual ImageRef createImage(const std::vector<CGWindowID>& windows) = 0;
    // Moves the window of an accessibility element to the desktop the user
    // is on, unless it is there or shows on every desktop; returns once it
    // shows there (bounded).
    virtual DesktopMove bringToCurrentDesktop(const ElementRef& window) = 0;
};

namespace windows {
std::optional<Value::Array> copyWindowInfo(WindowListOption option, CGWindowID relativeTo = kCGNullWindowID);
std::vector<Screen> screens();
std::optional<Screen> mainScreen();
ImageRef createImage(const std::vector<CGWindowID>& windows);
DesktopMove bringToCurrentDesktop(const ElementRef& window);
}  // namespace windows

}  // namespace platform
