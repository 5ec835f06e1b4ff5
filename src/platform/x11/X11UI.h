#pragma once
// The X11 desktop's user-interface services: global hot keys (passive key
// grabs on the root window), the keyboard grab while a switcher panel shows,
// X keycodes and modifier state as the platform's virtual key codes and
// masks, the activation policy and the appearance, the compositing manager
// (the owner of _NET_WM_CM_S<screen>), window shapes (XShape), the actions a
// window offers (Motif window-manager hints) and mouse presses anywhere
// (XInput 2 raw events on the root window), and the system tray (the owner of
// _NET_SYSTEM_TRAY_S<screen>, which announces itself with a MANAGER message
// on the root window when it comes and whose window is destroyed when it
// goes). It talks to the X server
// over a connection of its own, read by a thread of its own; handlers run on
// the main run loop.

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/UI.h"

namespace platform::x11 {

class X11UIBackend : public UIBackend {
public:
    // Nothing when the display cannot be opened.
    static std::shared_ptr<X11UIBackend> open(const std::string& displayName, std::string* error);
    ~X11UIBackend() override;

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

    // The keysym of a virtual key code (0 for none) and the virtual key code of a keysym.
    static uint32_t keysymForVirtualKey(uint16_t keyCode);
    static std::optional<uint16_t> virtualKeyForKeysym(uint32_t keysym);
    // X modifier state bits as modifier masks, and back.
    static uint64_t modifierFlagsForState(uint16_t state);
    static uint16_t stateForModifierFlags(uint64_t flags);

private:
    X11UIBackend(xcb_connection_t* c, xcb_window_t root, int screen);
    void run();
    // Passive grabs of the keycodes with the modifier state under every
    // lock combination; false (and nothing held) when another client holds
    // one of them.
    bool grabLocked(const std::vector<xcb_keycode_t>& keycodes, uint16_t state);
    // Whether another client holds one of the keys (with those modifiers)
    // by an XInput 2 passive grab, which a core grab does not conflict with
    // (window managers bind their keys so): a probe grab of the same kind
    // on each master keyboard, let go at once.
    bool heldByInput2Locked(const std::vector<xcb_keycode_t>& keycodes, uint16_t state);
    // The master keyboards, once XInput 2 is there (asked once).
    const std::vector<uint16_t>& masterKeyboardsLocked();
    void ungrabLocked(const std::vector<xcb_keycode_t>& keycodes, uint16_t state);
    // Every registered hot key at the keycodes its key has now (after a
    // change of the keyboard mapping).
    void regrabLocked();
    // Selects the raw events the monitors need (button presses for mouse
    // monitors, key presses for key monitors); false when the server cannot
    // send them.
    bool selectRawEventsLocked();
    void handle(xcb_generic_event_t* event);
    std::vector<xcb_keycode_t> keycodesFor(uint16_t keyCode);
    // The tray's window now (none without a tray), watched for its end.
    xcb_window_t watchTrayOwner();
    void trayChanged(bool running);

    xcb_connection_t* c_;
    xcb_window_t root_;
    int screen_;
    xcb_key_symbols_t* symbols_;
    xcb_atom_t compositingSelection_ = XCB_ATOM_NONE;  // _NET_WM_CM_S<screen>
    xcb_atom_t motifHints_ = XCB_ATOM_NONE;
    xcb_atom_t traySelection_ = XCB_ATOM_NONE;  // _NET_SYSTEM_TRAY_S<screen>
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    // The XInput extension's major opcode once raw presses are selected.
    std::atomic<uint8_t> xinputOpcode_{0};
    std::optional<std::vector<uint16_t>> masterKeyboards_;
    std::atomic<bool> stopping_{false};

    mutable std::mutex m_;
    struct HotKey {
        uint16_t keyCode;
        uint64_t flags;
        std::vector<xcb_keycode_t> keycodes;
        uint16_t state;
        std::shared_ptr<HotKeyHandler> handler;
    };
    std::map<int, HotKey> hotKeys_;
    int nextToken_ = 1;
    bool grabbed_ = false;
    std::shared_ptr<KeyHandler> grabHandler_;
    uint64_t held_ = 0;
    std::map<int, std::shared_ptr<MouseDownHandler>> mouseMonitors_;
    std::map<int, std::shared_ptr<KeyDownHandler>> keyMonitors_;
    std::map<int, std::shared_ptr<SystemTrayHandler>> trayMonitors_;
    bool trayWatched_ = false;
    xcb_window_t trayOwner_ = XCB_WINDOW_NONE;
    ActivationPolicy policy_ = ActivationPolicy::Accessory;
    bool hidden_ = false;
};

}  // namespace platform::x11
