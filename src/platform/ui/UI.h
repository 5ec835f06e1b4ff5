#pragma once
// What the windowing toolkit does not give the program: its activation
// policy, activating and hiding it, the desktop's light or dark appearance,
// global hot keys, a keyboard grab while a switcher panel shows, the
// platform's virtual key codes and modifier masks with the desktop's names
// for them, whether a compositing manager runs, window shapes, the actions
// the window manager offers for a window, mouse presses anywhere, and
// whether a system tray runs to show the program's tray item.
//
// The free functions in platform::ui work without an installed UI backend:
// they then keep the policy in memory, report the light appearance, refuse
// hot keys, grabs, shapes and mouse and key monitors, report no compositing manager
// and no system tray (and watch none),
// and treat activating and hiding as done.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <vector>

#include "platform/geometry/Geometry.h"
#include "platform/workspace/Workspace.h"

namespace platform {

// Virtual key codes (ANSI layout) and modifier masks of the platform.
namespace keys {
constexpr uint16_t a = 0, s = 1, q = 12, one = 18, two = 19, three = 20, four = 21, six = 22, five = 23,
                   equal = 24, nine = 25, seven = 26, minus = 27, eight = 28, zero = 29, returnKey = 36,
                   tab = 48, space = 49, grave = 50, deleteKey = 51, escape = 53, section = 10,
                   leftArrow = 123, rightArrow = 124, downArrow = 125, upArrow = 126;
constexpr uint64_t commandMask = 0x100000;
constexpr uint64_t optionMask = 0x80000;
constexpr uint64_t controlMask = 0x40000;
constexpr uint64_t shiftMask = 0x20000;
constexpr uint64_t modifierMasks = commandMask | optionMask | controlMask | shiftMask;

// Qt's key (Qt::Key) as a virtual key code; nothing for a key without one.
std::optional<uint16_t> virtualKeyCodeForQtKey(int qtKey);
// Qt's keyboard modifiers (Qt::KeyboardModifiers as an int) as modifier
// masks: Alt is Option, Meta (the Super key) Command.
uint64_t modifierFlagsForQtModifiers(int qtModifiers);
// The modifier mask of a modifier key (Qt::Key_Alt ...); 0 for other keys.
uint64_t modifierFlagForQtKey(int qtKey);

// The names a PC keyboard and this desktop give keys. A key: "Tab", "Q",
// "1", "Esc", "Return", "Left", "F5" ("" for a code without a name).
std::string keyName(uint16_t keyCode);
// The modifiers held in the masks, in the order Ctrl, Alt, Shift, Super,
// joined by "+" ("Ctrl+Alt"); "" for none.
std::string modifierNames(uint64_t modifierFlags);
// A key with its modifiers: "Alt+Tab", "Ctrl+Alt+Q".
std::string shortcutName(uint16_t keyCode, uint64_t modifierFlags);
}  // namespace keys

// What the window manager offers the user for a window of the program.
struct WindowActions {
    bool minimize = true;
    bool resize = true;
    bool close = true;
    bool operator==(const WindowActions&) const = default;
};

// One keyboard event as the program's monitors see it.
struct KeyEvent {
    enum class Type { KeyDown, KeyUp, FlagsChanged };
    Type type = Type::KeyDown;
    uint16_t keyCode = 0;
    // The modifier masks held (for FlagsChanged: after the change).
    uint64_t modifierFlags = 0;
    bool isARepeat = false;
};

class UIBackend {
public:
    virtual ~UIBackend() = default;

    virtual ActivationPolicy activationPolicy() const = 0;
    // False when the policy cannot be taken.
    virtual bool setActivationPolicy(ActivationPolicy policy) = 0;
    // Brings the program forward (ignoring other applications: it takes the
    // focus even while another application is active).
    virtual void activate(bool ignoringOtherApps) = 0;
    // Hides the program's windows and gives the focus back.
    virtual void hide() = 0;
    virtual bool isActive() const = 0;
    virtual bool isHidden() const = 0;

    // "Dark" while the desktop's dark appearance is on, nothing for light.
    virtual std::optional<std::string> interfaceStyle() const = 0;

    // A global hot key: the handler runs on the main run loop each time the
    // key is pressed with exactly these modifiers. 0 when the key cannot be
    // registered (taken by another program, no such key).
    using HotKeyHandler = std::function<void()>;
    virtual int registerHotKey(uint16_t keyCode, uint64_t modifierFlags, HotKeyHandler handler) = 0;
    virtual void unregisterHotKey(int token) = 0;

    // Grabs the keyboard for a window of the program (its native id) while
    // it shows, so that every key and the release of the modifiers reach the
    // program; the handler receives them on the main run loop. False when the
    // grab is refused. A new grab replaces the old one.
    using KeyHandler = std::function<void(const KeyEvent&)>;
    virtual bool grabKeyboard(uint64_t nativeWindow, KeyHandler handler) = 0;
    virtual void ungrabKeyboard() = 0;
    virtual bool isKeyboardGrabbed() const = 0;
    // The modifier masks held now.
    virtual uint64_t currentModifierFlags() const = 0;

    // Whether a compositing manager draws the screen: only then does a
    // translucent window show what lies behind it.
    virtual bool isCompositingManagerRunning() const = 0;
    // Gives a window of the program (its native id) the shape of these
    // rectangles, in the window's own coordinates (the desktop's pixels,
    // which a scaled toolkit's are not): nothing outside them is
    // drawn or takes a click. No rectangles: the window's full rectangle
    // again. False when the desktop cannot shape windows.
    virtual bool setWindowShape(uint64_t nativeWindow, const std::vector<Rect>& rects) = 0;
    // Tells the window manager which actions to offer for a window of the
    // program (its buttons and menu). False when it cannot be told.
    virtual bool setWindowActions(uint64_t nativeWindow, WindowActions actions) = 0;
    // Mouse-button presses anywhere on the desktop, in other programs'
    // windows too: the handler runs on the main run loop with the pointer's
    // place on the screen (the desktop's pixels, top-left origin). 0
    // when the desktop cannot report them.
    using MouseDownHandler = std::function<void(Point where)>;
    virtual int addGlobalMouseDownMonitor(MouseDownHandler handler) = 0;
    virtual void removeGlobalMouseDownMonitor(int token) = 0;
    // Key presses anywhere on the desktop, those that another program (the
    // window manager) takes for itself included: the handler runs on the
    // main run loop with the key and the modifiers held. Modifier keys on
    // their own are not reported. 0 when the desktop cannot report them.
    using KeyDownHandler = std::function<void(const KeyEvent&)>;
    virtual int addGlobalKeyDownMonitor(KeyDownHandler handler) = 0;
    virtual void removeGlobalKeyDownMonitor(int token) = 0;

    // Whether a system tray runs: a panel's notification area, which shows
    // the icons of programs. Without one the program's tray item cannot show.
    virtual bool isSystemTrayRunning() const = 0;
    // Tells when a system tray comes or goes: the handler runs on the main
    // run loop with whether one runs then. 0 when the desktop cannot tell.
    using SystemTrayHandler = std::function<void(bool running)>;
    virtual int addSystemTrayMonitor(SystemTrayHandler handler) = 0;
    virtual void removeSystemTrayMonitor(int token) = 0;
};

namespace ui {
ActivationPolicy activationPolicy();
bool setActivationPolicy(ActivationPolicy policy);
void activateIgnoringOtherApps();
void activate(bool ignoringOtherApps);
void hide();
bool isActive();
bool isHidden();
std::optional<std::string> interfaceStyle();
int registerHotKey(uint16_t keyCode, uint64_t modifierFlags, UIBackend::HotKeyHandler handler);
void unregisterHotKey(int token);
bool grabKeyboard(uint64_t nativeWindow, UIBackend::KeyHandler handler);
void ungrabKeyboard();
bool isKeyboardGrabbed();
uint64_t currentModifierFlags();
bool isCompositingManagerRunning();
bool setWindowShape(uint64_t nativeWindow, const std::vector<Rect>& rects);
bool setWindowActions(uint64_t nativeWindow, WindowActions actions);
int addGlobalMouseDownMonitor(UIBackend::MouseDownHandler handler);
void removeGlobalMouseDownMonitor(int token);
int addGlobalKeyDownMonitor(UIBackend::KeyDownHandler handler);
void removeGlobalKeyDownMonitor(int token);
bool isSystemTrayRunning();
int addSystemTrayMonitor(UIBackend::SystemTrayHandler handler);
void removeSystemTrayMonitor(int token);
// The installed UI backend, or none.
UIBackend* backend();
}  // namespace ui

}  // namespace platform
