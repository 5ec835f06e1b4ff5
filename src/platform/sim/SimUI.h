#pragma once
// The simulated desktop's user-interface services: the program's activation
// policy and visibility, the appearance, global hot keys and the keyboard
// grab. Tests press hot keys and type keys into a grab here, and read what
// the program asked for.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/UI.h"

namespace platform::sim {

class SimUI : public UIBackend {
public:
    static SimUI& shared();
    std::shared_ptr<SimUI> sharedPointer();

    // Accessory, active, not hidden, light, no hot keys, no grab, no counts.
    void reset();

    // ---- UIBackend
    ActivationPolicy activationPolicy() const override;
    bool setActivationPolicy(ActivationPolicy policy) override;
    void activate(bool ignoringOtherApps) override;
    void hide() override;
    bool isActive() const override;
    bool isHidden() const override;
    std::optional<std::string> interfaceStyle() const override;
    int registerHotKey(uint16_t keyCode, uint64_t modifierFlags, HotKeyHandler handler) override;
    void unregisterHotKey(int token) override;
    bool grabKeyboard(uint64_t nativeWindow, KeyHandler handler) override;
    void ungrabKeyboard() override;
    bool isKeyboardGrabbed() const override;
    uint64_t currentModifierFlags() const override;
    bool isCompositingManagerRunning() const override;
    bool setWindowShape(uint64_t nativeWindow, const std::vector<Rect>& rects) override;
    bool setWindowActions(uint64_t nativeWindow, WindowActions actions) override;
    int addGlobalMouseDownMonitor(MouseDownHandler handler) override;
    void removeGlobalMouseDownMonitor(int token) override;
    int addGlobalKeyDownMonitor(KeyDownHandler handler) override;
    void removeGlobalKeyDownMonitor(int token) override;
    bool isSystemTrayRunning() const override;
    int addSystemTrayMonitor(SystemTrayHandler handler) override;
    void removeSystemTrayMonitor(int token) override;

    // ---- Test controls
    void setInterfaceStyle(std::optional<std::string> style);
    // Another application took the focus.
    void resignActive();
    // Presses a key with modifiers on the desktop: runs the handler of a hot
    // key registered for exactly them (true), else nothing (false). The
    // modifiers stay held until releaseModifiers().
    bool pressHotKey(uint16_t keyCode, uint64_t modifierFlags);
    // Hands one event to the keyboard grab (true when one is in place).
    bool typeIntoGrab(const KeyEvent& event);
    void setHeldModifiers(uint64_t modifierFlags);
    // Off until a test turns it on.
    void setCompositingManagerRunning(bool running);
    // Another client holds a key: registering it is refused.
    void holdHotKeyElsewhere(uint16_t keyCode, uint64_t modifierFlags);
    // A mouse press somewhere on the desktop: the global monitors hear of it.
    void pressMouse(Point where);
    // A key pressed on the desktop: the global key monitors hear of it (on
    // the main run loop), whoever takes the key.
    void pressKeyAnywhere(uint16_t keyCode, uint64_t modifierFlags);
    // A system tray runs until a test stops it; the monitors hear of each
    // change on the main run loop.
    void setSystemTrayRunning(bool running);
    // The shape last given to a window (none: never shaped or unshaped).
    std::optional<std::vector<Rect>> windowShape(uint64_t nativeWindow) const;
    // The actions last asked for a window (none: never asked).
    std::optional<WindowActions> windowActions(uint64_t nativeWindow) const;

    struct HotKey {
        uint16_t keyCode;
        uint64_t modifierFlags;
    };
    std::vector<HotKey> registeredHotKeys() const;
    int activateCount() const;
    int hideCount() const;
    uint64_t grabbedWindow() const;

private:
    mutable std::recursive_mutex m_;
    ActivationPolicy policy_ = ActivationPolicy::Accessory;
    bool active_ = true;
    bool hidden_ = false;
    std::optional<std::string> style_;
    int nextToken_ = 1;
    struct Registration {
        HotKey key;
        HotKeyHandler handler;
    };
    std::map<int, Registration> hotKeys_;
    bool grabbed_ = false;
    uint64_t grabWindow_ = 0;
    KeyHandler grabHandler_;
    uint64_t held_ = 0;
    bool compositing_ = false;
    std::vector<HotKey> heldElsewhere_;
    std::map<uint64_t, std::vector<Rect>> shapes_;
    std::map<uint64_t, WindowActions> actions_;
    std::map<int, MouseDownHandler> mouseMonitors_;
    std::map<int, KeyDownHandler> keyMonitors_;
    bool tray_ = true;
    std::map<int, SystemTrayHandler> trayMonitors_;
    int activates_ = 0;
    int hides_ = 0;
};

// The UI backend that the simulated desktop installs.
std::shared_ptr<UIBackend> makeSimUIBackend();

}  // namespace platform::sim
