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
    int activates_ = 0;
    int hides_ = 0;
};

// The UI backend that the simulated desktop installs.
std::shared_ptr<UIBackend> makeSimUIBackend();

}  // namespace platform::sim
