#include "platform/x11/X11UI.h"

#include <X11/keysym.h>
#include <xcb/shape.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/foundation/RunLoop.h"
#include "platform/x11/X11HeldKeys.h"
#include "platform/x11/X11Xcb.h"

namespace platform::x11 {

namespace {

constexpr uint16_t kShift = XCB_MOD_MASK_SHIFT, kLock = XCB_MOD_MASK_LOCK, kControl = XCB_MOD_MASK_CONTROL,
                   kAlt = XCB_MOD_MASK_1, kNumLock = XCB_MOD_MASK_2, kSuper = XCB_MOD_MASK_4;

const std::vector<std::pair<uint16_t, uint32_t>>& keyTable() {
    static const std::vector<std::pair<uint16_t, uint32_t>> table = {
        {0, XK_a},   {11, XK_b},  {8, XK_c},   {2, XK_d},   {14, XK_e},  {3, XK_f},   {5, XK_g},   {4, XK_h},
        {34, XK_i},  {38, XK_j},  {40, XK_k},  {37, XK_l},  {46, XK_m},  {45, XK_n},  {31, XK_o},  {35, XK_p},
        {12, XK_q},  {15, XK_r},  {1, XK_s},   {17, XK_t},  {32, XK_u},  {9, XK_v},   {13, XK_w},  {7, XK_x},
        {16, XK_y},  {6, XK_z},   {29, XK_0},  {18, XK_1},  {19, XK_2},  {20, XK_3},  {21, XK_4},  {23, XK_5},
        {22, XK_6},  {26, XK_7},  {28, XK_8},  {25, XK_9},  {50, XK_grave}, {10, XK_section}, {27, XK_minus},
        {24, XK_equal}, {33, XK_bracketleft}, {30, XK_bracketright}, {42, XK_backslash}, {41, XK_semicolon},
        {39, XK_apostrophe}, {43, XK_comma}, {47, XK_period}, {44, XK_slash}, {48, XK_Tab}, {48, XK_ISO_Left_Tab},
        {36, XK_Return}, {36, XK_KP_Enter}, {49, XK_space}, {51, XK_BackSpace}, {117, XK_Delete}, {53, XK_Escape},
        {123, XK_Left}, {124, XK_Right}, {125, XK_Down}, {126, XK_Up}, {115, XK_Home}, {119, XK_End},
        {116, XK_Page_Up}, {121, XK_Page_Down}, {122, XK_F1}, {120, XK_F2}, {99, XK_F3}, {118, XK_F4},
        {96, XK_F5}, {97, XK_F6}, {98, XK_F7}, {100, XK_F8}, {101, XK_F9}, {109, XK_F10}, {103, XK_F11},
        {111, XK_F12},
    };
    return table;
}

uint64_t modifierOfKeysym(uint32_t keysym) {
    switch (keysym) {
        case XK_Shift_L:
        case XK_Shift_R: return keys::shiftMask;
        case XK_Control_L:
        case XK_Control_R: return keys::controlMask;
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Meta_L:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift: return keys::optionMask;
        case XK_Super_L:
        case XK_Super_R: return keys::commandMask;
        default: return 0;
    }
}

}  // namespace

uint32_t X11UIBackend::keysymForVirtualKey(uint16_t keyCode) {
    for (const auto& [code, sym] : keyTable())
        if (code == keyCode) return sym;
    return 0;
}

std::optional<uint16_t> X11UIBackend::virtualKeyForKeysym(uint32_t keysym) {
    if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
    for (const auto& [code, sym] : keyTable())
        if (sym == keysym) return code;
    return std::nullopt;
}

uint64_t X11UIBackend::modifierFlagsForState(uint16_t state) {
    uint64_t flags = 0;
    if (state & kShift) flags |= keys::shiftMask;
    if (state & kControl) flags |= keys::controlMask;
    if (state & kAlt) flags |= keys::optionMask;
    if (state & kSuper) flags |= keys::commandMask;
    return flags;
}

uint16_t X11UIBackend::stateForModifierFlags(uint64_t flags) {
    uint16_t state = 0;
    if (flags & keys::shiftMask) state |= kShift;
    if (flags & keys::controlMask) state |= kControl;
    if (flags & keys::optionMask) state |= kAlt;
    if (flags & keys::commandMask) state |= kSuper;
    return state;
}

std::shared_ptr<X11UIBackend> X11UIBackend::open(const std::string& displayName, std::string* error) {
    int screen = 0;
    xcb_connection_t* c = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screen);
    if (!c || xcb_connection_has_error(c)) {
        if (c) disconnect(c);
        if (error) *error = "cannot open the X11 display for hot keys";
        return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        disconnect(c);
        if (error) *error = "the X11 display has no screen";
        return nullptr;
    }
    auto backend = std::shared_ptr<X11UIBackend>(new X11UIBackend(c, it.data->root, screen));
    // The reader keeps the backend alive: it serves the process until it ends.
    std::thread([backend] { backend->run(); }).detach();
    return backend;
}

X11UIBackend::X11UIBackend(xcb_connection_t* c, xcb_window_t root, int screen)
    : c_(c), root_(root), screen_(screen), symbols_(xcb_key_symbols_alloc(c)) {
    const std::vector<xcb_atom_t> atoms = internAtoms(
        c_, {"_NET_WM_CM_S" + std::to_string(screen_), "_MOTIF_WM_HINTS", "_NET_SYSTEM_TRAY_S" + std::to_string(screen_),
             "MANAGER"});
    compositingSelection_ = atoms[0];
    motifHints_ = atoms[1];
    traySelection_ = atoms[2];
    manager_ = atoms[3];
}

X11UIBackend::~X11UIBackend() {
    if (symbols_) xcb_key_symbols_free(symbols_);
    disconnect(c_);
}

void X11UIBackend::run() {
    while (!stopping_) {
        Reply<xcb_generic_event_t> event(xcb_wait_for_event(c_));
        if (!event) break;  // the connection is gone
        // An error here is one of an unchecked request (an ungrab, a shape).
        if (noteIfError(event.get())) continue;
        handle(event.get());
    }
    connectionOpen(c_, "the hot-key connection");
}

void X11UIBackend::handle(xcb_generic_event_t* event) {
    uint8_t type = event->response_type & 0x7f;
    if (type == XCB_GE_GENERIC) {
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        uint8_t opcode = xinputOpcode_.load();
        if (!opcode || generic->extension != opcode) return;
        if (generic->event_type == XCB_INPUT_RAW_KEY_PRESS) {
            const xcb_keycode_t keycode = xcb_keycode_t(reinterpret_cast<xcb_input_raw_key_press_event_t*>(event)->detail);
            auto pointer = reply(c_, xcb_query_pointer_reply, xcb_query_pointer(c_, root_));
            std::vector<std::shared_ptr<KeyDownHandler>> handlers;
            KeyEvent out;
            {
                std::lock_guard<std::mutex> lock(m_);
                const uint32_t keysym = xcb_key_symbols_get_keysym(symbols_, keycode, 0);
                std::optional<uint16_t> code = modifierOfKeysym(keysym) ? std::nullopt : virtualKeyForKeysym(keysym);
                if (!code || !pointer) return;
                out.keyCode = *code;
                out.modifierFlags = modifierFlagsForState(pointer->mask);
                for (const auto& [token, h] : keyMonitors_) handlers.push_back(h);
            }
            for (auto& h : handlers) RunLoop::main().perform([h, out] { (*h)(out); });
            return;
        }
        if (generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS) return;
        // Buttons 4 to 7 are the wheel: no press of a button.
        uint32_t button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail;
        if (button < 1 || button > 3) return;
        auto pointer = reply(c_, xcb_query_pointer_reply, xcb_query_pointer(c_, root_));
        if (!pointer) return;
        Point where{double(pointer->root_x), double(pointer->root_y)};
        std::vector<std::shared_ptr<MouseDownHandler>> handlers;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (const auto& [token, h] : mouseMonitors_) handlers.push_back(h);
        }
        for (auto& h : handlers) RunLoop::main().perform([h, where] { (*h)(where); });
        return;
    }
    if (type == XCB_CLIENT_MESSAGE) {
        auto* e = reinterpret_cast<xcb_client_message_event_t*>(event);
        // A tray that takes the selection says so to every client on the root.
        if (e->type != manager_ || e->format != 32 || e->data.data32[1] != traySelection_) return;
        std::lock_guard<std::mutex> lock(m_);
        if (!trayWatched_) return;
        const bool was = trayOwner_ != XCB_WINDOW_NONE;
        trayOwner_ = watchTrayOwner();
        if (!was && trayOwner_ != XCB_WINDOW_NONE) trayChanged(true);
        return;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        std::lock_guard<std::mutex> lock(m_);
        if (!trayWatched_ || trayOwner_ == XCB_WINDOW_NONE || e->window != trayOwner_) return;
        // Another tray may have taken over at once.
        trayOwner_ = watchTrayOwner();
        if (trayOwner_ == XCB_WINDOW_NONE) trayChanged(false);
        return;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        auto* e = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
        std::lock_guard<std::mutex> lock(m_);
        xcb_refresh_keyboard_mapping(symbols_, e);
        // A new layout moves keys to other keycodes: every hot key is
        // grabbed again at the ones its key has now.
        if (e->request == XCB_MAPPING_KEYBOARD) regrabLocked();
        return;
    }
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    std::unique_lock<std::mutex> lock(m_);
    uint32_t keysym = xcb_key_symbols_get_keysym(symbols_, key->detail, 0);
    uint64_t flags = modifierFlagsForState(key->state);
    bool press = type == XCB_KEY_PRESS;

    if (grabbed_) {
        KeyEvent out;
        if (uint64_t modifier = modifierOfKeysym(keysym)) {
            // The state is the one before this key changed it.
            out.type = KeyEvent::Type::FlagsChanged;
            out.modifierFlags = press ? (flags | modifier) : (flags & ~modifier);
        } else {
            std::optional<uint16_t> code = virtualKeyForKeysym(keysym);
            if (!code) return;
            out.type = press ? KeyEvent::Type::KeyDown : KeyEvent::Type::KeyUp;
            out.keyCode = *code;
            out.modifierFlags = flags;
        }
        held_ = out.modifierFlags;
        std::shared_ptr<KeyHandler> handler = grabHandler_;
        lock.unlock();
        if (handler) RunLoop::main().perform([handler, out] { (*handler)(out); });
        return;
    }
    if (!press) return;
    held_ = flags;
    uint16_t state = key->state & (kShift | kControl | kAlt | kSuper);
    for (const auto& [token, hotKey] : hotKeys_) {
        if (hotKey.state != state) continue;
        if (std::find(hotKey.keycodes.begin(), hotKey.keycodes.end(), key->detail) == hotKey.keycodes.end()) continue;
        std::shared_ptr<HotKeyHandler> handler = hotKey.handler;
        lock.unlock();
        RunLoop::main().perform([handler] { (*handler)(); });
        return;
    }
}

std::vector<xcb_keycode_t> X11UIBackend::keycodesFor(uint16_t keyCode) {
    std::vector<xcb_keycode_t> out;
    uint32_t keysym = keysymForVirtualKey(keyCode);
    if (!keysym || !symbols_) return out;
    Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols_, keysym));
    if (!codes) return out;
    for (const xcb_keycode_t* k = codes.get(); *k != XCB_NO_SYMBOL; ++k) out.push_back(*k);
    return out;
}

namespace {

// The grab holds whatever Caps Lock and Num Lock say.
constexpr uint16_t kLockExtras[] = {0, kLock, kNumLock, uint16_t(kLock | kNumLock)};

}  // namespace

bool X11UIBackend::grabLocked(const std::vector<xcb_keycode_t>& keycodes, uint16_t state) {
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t k : keycodes)
        for (uint16_t extra : kLockExtras)
            cookies.push_back(xcb_grab_key_checked(c_, 1, root_, uint16_t(state | extra), k, XCB_GRAB_MODE_ASYNC,
                                                   XCB_GRAB_MODE_ASYNC));
    bool refused = false;
    // BadAccess: another program holds the key.
    for (auto cookie : cookies) refused = check(c_, cookie, kAccess) || refused;
    // A core grab succeeds beside another client's XInput 2 grab of the
    // same key, which then takes the presses: refused too.
    if (!refused) refused = heldByInput2Locked(keycodes, state);
    if (refused) ungrabLocked(keycodes, state);
    return !refused;
}

const std::vector<uint16_t>& X11UIBackend::masterKeyboardsLocked() {
    if (masterKeyboards_) return *masterKeyboards_;
    masterKeyboards_.emplace();
    if (!extension(c_, Extension::Input)) return *masterKeyboards_;
    // XInput 2 requests need the version said first.
    auto version = reply(c_, xcb_input_xi_query_version_reply, xcb_input_xi_query_version(c_, 2, 2));
    if (!version || version->major_version < 2) return *masterKeyboards_;
    auto devices =
        reply(c_, xcb_input_xi_query_device_reply, xcb_input_xi_query_device(c_, XCB_INPUT_DEVICE_ALL_MASTER));
    if (!devices) return *masterKeyboards_;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem; xcb_input_xi_device_info_next(&it))
        if (it.data->type == XCB_INPUT_DEVICE_TYPE_MASTER_KEYBOARD) masterKeyboards_->push_back(it.data->deviceid);
    // A grab may also name every master device at once.
    if (!masterKeyboards_->empty()) masterKeyboards_->push_back(XCB_INPUT_DEVICE_ALL_MASTER);
    return *masterKeyboards_;
}

bool X11UIBackend::heldByInput2Locked(const std::vector<xcb_keycode_t>& keycodes, uint16_t state) {
    const std::vector<uint16_t>& devices = masterKeyboardsLocked();
    if (devices.empty()) return false;
    std::vector<uint32_t> modifiers;
    for (uint16_t extra : kLockExtras) modifiers.push_back(uint32_t(state | extra));
    const uint32_t mask = XCB_INPUT_XI_EVENT_MASK_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_KEY_RELEASE;
    bool held = false;
    for (uint16_t device : devices) {
        for (xcb_keycode_t k : keycodes) {
            auto grab = reply(c_, xcb_input_xi_passive_grab_device_reply,
                              xcb_input_xi_passive_grab_device(
                                  c_, XCB_CURRENT_TIME, root_, XCB_NONE, k, device, uint16_t(modifiers.size()), 1,
                                  XCB_INPUT_GRAB_TYPE_KEYCODE, XCB_INPUT_GRAB_MODE_22_ASYNC,
                                  XCB_INPUT_GRAB_MODE_22_ASYNC, 0, &mask, modifiers.data()));
            // The reply lists the modifier sets that could not be grabbed;
            // the probe lets go of the others at once.
            if (grab && grab->num_modifiers > 0) held = true;
            xcb_input_xi_passive_ungrab_device(c_, root_, k, device, uint16_t(modifiers.size()),
                                               XCB_INPUT_GRAB_TYPE_KEYCODE, modifiers.data());
        }
    }
    xcb_flush(c_);
    return held;
}

void X11UIBackend::ungrabLocked(const std::vector<xcb_keycode_t>& keycodes, uint16_t state) {
    for (xcb_keycode_t k : keycodes)
        for (uint16_t extra : kLockExtras) xcb_ungrab_key(c_, k, root_, uint16_t(state | extra));
    xcb_flush(c_);
}

void X11UIBackend::regrabLocked() {
    for (auto& [token, hotKey] : hotKeys_) {
        ungrabLocked(hotKey.keycodes, hotKey.state);
        hotKey.keycodes = keycodesFor(hotKey.keyCode);
        // A key the new layout lacks, or that another program took meanwhile,
        // stays registered without a grab until a layout gives it back.
        if (!hotKey.keycodes.empty() && !grabLocked(hotKey.keycodes, hotKey.state)) {
            std::fprintf(stderr, "Quillary: a hot key cannot be grabbed again after the keyboard layout changed\n");
            hotKey.keycodes.clear();
        }
    }
}

int X11UIBackend::registerHotKey(uint16_t keyCode, uint64_t modifierFlags, HotKeyHandler handler) {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<xcb_keycode_t> keycodes = keycodesFor(keyCode);
    if (keycodes.empty()) return 0;
    uint16_t state = stateForModifierFlags(modifierFlags);
    if (!grabLocked(keycodes, state)) return 0;
    int token = nextToken_++;
    hotKeys_[token] = HotKey{keyCode, modifierFlags, keycodes, state, std::make_shared<HotKeyHandler>(std::move(handler))};
    holdKeyChord(KeyChord{keysymForVirtualKey(keyCode), state});
    return token;
}

void X11UIBackend::unregisterHotKey(int token) {
    std::lock_guard<std::mutex> lock(m_);
    auto it = hotKeys_.find(token);
    if (it == hotKeys_.end()) return;
    ungrabLocked(it->second.keycodes, it->second.state);
    releaseKeyChord(KeyChord{keysymForVirtualKey(it->second.keyCode), it->second.state});
    // A round trip, so that the key is free for every client once this returns.
    reply(c_, xcb_get_input_focus_reply, xcb_get_input_focus(c_));
    hotKeys_.erase(it);
}

bool X11UIBackend::grabKeyboard(uint64_t nativeWindow, KeyHandler handler) {
    // Held over the round trips, so that the reader takes the keys that come
    // under the new grab only once it is recorded.
    std::lock_guard<std::mutex> lock(m_);
    // The grab names the root window, not the panel: the panel has only just
    // been shown and the window manager maps it later, and a grab on a window
    // that is not yet viewable is refused. The keys come to this connection
    // whichever window the grab names.
    auto grabOn = [this](xcb_window_t window) {
        auto grab = reply(c_, xcb_grab_keyboard_reply,
                          xcb_grab_keyboard(c_, 0, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        return grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    };
    bool ok = grabOn(root_);
    // A grab on the root tells the window with the focus that it lost it to
    // the grab, and the toolkit then takes the panel, when the manager has
    // focused it already, for one that is no longer key (and it closes). The
    // grab then moves to the panel, which tells it it has the focus again; a
    // focus that comes later comes under the grab and is kept as it is.
    if (ok && nativeWindow) {
        auto focus = reply(c_, xcb_get_input_focus_reply, xcb_get_input_focus(c_));
        if (focus && focus->focus == xcb_window_t(nativeWindow)) grabOn(focus->focus);
    }
    grabbed_ = ok;
    grabHandler_ = ok ? std::make_shared<KeyHandler>(std::move(handler)) : nullptr;
    if (!ok) return false;
    // A modifier let go between the hot key and the grab went to another
    // window: the handler hears of the change all the same.
    if (auto pointer = reply(c_, xcb_query_pointer_reply, xcb_query_pointer(c_, root_))) {
        uint64_t now = modifierFlagsForState(pointer->mask);
        if (now != held_) {
            held_ = now;
            KeyEvent missed;
            missed.type = KeyEvent::Type::FlagsChanged;
            missed.modifierFlags = now;
            RunLoop::main().perform([handler = grabHandler_, missed] { (*handler)(missed); });
        }
    }
    return true;
}

void X11UIBackend::ungrabKeyboard() {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!grabbed_) return;
        grabbed_ = false;
        grabHandler_.reset();
    }
    xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
    xcb_flush(c_);
}

bool X11UIBackend::isKeyboardGrabbed() const {
    std::lock_guard<std::mutex> lock(m_);
    return grabbed_;
}

uint64_t X11UIBackend::currentModifierFlags() const {
    auto pointer = reply(c_, xcb_query_pointer_reply, xcb_query_pointer(c_, root_));
    if (!pointer) {
        std::lock_guard<std::mutex> lock(m_);
        return held_;
    }
    return modifierFlagsForState(pointer->mask);
}

ActivationPolicy X11UIBackend::activationPolicy() const {
    std::lock_guard<std::mutex> lock(m_);
    return policy_;
}

bool X11UIBackend::setActivationPolicy(ActivationPolicy policy) {
    // The desktop has no Dock; the policy is kept for those who ask.
    std::lock_guard<std::mutex> lock(m_);
    policy_ = policy;
    return true;
}

void X11UIBackend::activate(bool) {
    // The program's windows take the focus themselves when they are shown.
    std::lock_guard<std::mutex> lock(m_);
    hidden_ = false;
}

void X11UIBackend::hide() {
    // The switch that follows activates the chosen applications.
    std::lock_guard<std::mutex> lock(m_);
    hidden_ = true;
}

bool X11UIBackend::isActive() const {
    std::lock_guard<std::mutex> lock(m_);
    return !hidden_;
}

bool X11UIBackend::isHidden() const {
    std::lock_guard<std::mutex> lock(m_);
    return hidden_;
}

bool X11UIBackend::isCompositingManagerRunning() const {
    if (compositingSelection_ == XCB_ATOM_NONE) return false;
    auto owner = reply(c_, xcb_get_selection_owner_reply, xcb_get_selection_owner(c_, compositingSelection_));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

bool X11UIBackend::setWindowShape(uint64_t nativeWindow, const std::vector<Rect>& rects) {
    if (!nativeWindow || !hasExtension(c_, Extension::Shape)) return false;
    auto window = xcb_window_t(nativeWindow);
    for (xcb_shape_kind_t kind : {XCB_SHAPE_SK_BOUNDING, XCB_SHAPE_SK_INPUT}) {
        if (rects.empty()) {
            xcb_shape_mask(c_, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_PIXMAP_NONE);
            continue;
        }
        std::vector<xcb_rectangle_t> out;
        out.reserve(rects.size());
        for (const Rect& r : rects)
            out.push_back(xcb_rectangle_t{int16_t(r.origin.x), int16_t(r.origin.y), uint16_t(r.size.width),
                                          uint16_t(r.size.height)});
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0,
                             uint32_t(out.size()), out.data());
    }
    xcb_flush(c_);
    return true;
}

bool X11UIBackend::setWindowActions(uint64_t nativeWindow, WindowActions actions) {
    if (!nativeWindow) return false;
    // Motif hints: flags, functions, decorations, input mode, status. The
    // toolkit's own decorations are kept; only the functions change.
    constexpr uint32_t kFunctions = 1, kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
    const xcb_atom_t hints = motifHints_;
    if (hints == XCB_ATOM_NONE) return false;
    auto window = xcb_window_t(nativeWindow);
    uint32_t value[5] = {0, 0, 0, 0, 0};
    auto old = reply(c_, xcb_get_property_reply, xcb_get_property(c_, 0, window, hints, hints, 0, 5));
    if (old && old->format == 32 && xcb_get_property_value_length(old.get()) >= int(sizeof value))
        std::memcpy(value, xcb_get_property_value(old.get()), sizeof value);
    value[0] |= kFunctions;
    value[1] = kMove | (actions.resize ? kResize | kMaximize : 0) | (actions.minimize ? kMinimize : 0) |
               (actions.close ? kClose : 0);
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, hints, hints, 32, 5, value);
    xcb_flush(c_);
    return true;
}

bool X11UIBackend::selectRawEventsLocked() {
    if (!xinputOpcode_) {
        const xcb_query_extension_reply_t* xinput = extension(c_, Extension::Input);
        if (!xinput) return false;
        // Raw events reach the root window whoever holds a grab from 2.1 on.
        auto version = reply(c_, xcb_input_xi_query_version_reply, xcb_input_xi_query_version(c_, 2, 2));
        bool recent =
            version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
        if (!recent) return false;
        xinputOpcode_.store(xinput->major_opcode);
    }
    struct {
        xcb_input_event_mask_t head;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                uint32_t((mouseMonitors_.empty() ? 0 : XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) |
                         (keyMonitors_.empty() ? 0 : XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS))};
    return !check(c_, xcb_input_xi_select_events_checked(c_, root_, 1, &selection.head));
}

int X11UIBackend::addGlobalMouseDownMonitor(MouseDownHandler handler) {
    std::lock_guard<std::mutex> lock(m_);
    int token = nextToken_++;
    mouseMonitors_[token] = std::make_shared<MouseDownHandler>(std::move(handler));
    if (!selectRawEventsLocked()) {
        mouseMonitors_.erase(token);
        return 0;
    }
    return token;
}

void X11UIBackend::removeGlobalMouseDownMonitor(int token) {
    std::lock_guard<std::mutex> lock(m_);
    if (!mouseMonitors_.erase(token)) return;
    selectRawEventsLocked();
}

int X11UIBackend::addGlobalKeyDownMonitor(KeyDownHandler handler) {
    std::lock_guard<std::mutex> lock(m_);
    int token = nextToken_++;
    keyMonitors_[token] = std::make_shared<KeyDownHandler>(std::move(handler));
    if (!selectRawEventsLocked()) {
        keyMonitors_.erase(token);
        return 0;
    }
    return token;
}

void X11UIBackend::removeGlobalKeyDownMonitor(int token) {
    std::lock_guard<std::mutex> lock(m_);
    if (!keyMonitors_.erase(token)) return;
    // Every key press of the desktop is no longer this program's business.
    selectRawEventsLocked();
}

bool X11UIBackend::isSystemTrayRunning() const {
    if (traySelection_ == XCB_ATOM_NONE) return false;
    auto owner = reply(c_, xcb_get_selection_owner_reply, xcb_get_selection_owner(c_, traySelection_));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

xcb_window_t X11UIBackend::watchTrayOwner() {
    auto owner = reply(c_, xcb_get_selection_owner_reply, xcb_get_selection_owner(c_, traySelection_));
    if (!owner || owner->owner == XCB_WINDOW_NONE) return XCB_WINDOW_NONE;
    // Its destruction is the end of the tray. A window that is gone already
    // is no tray.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    if (check(c_, xcb_change_window_attributes_checked(c_, owner->owner, XCB_CW_EVENT_MASK, &mask)))
        return XCB_WINDOW_NONE;
    return owner->owner;
}

void X11UIBackend::trayChanged(bool running) {
    for (const auto& [token, h] : trayMonitors_)
        RunLoop::main().perform([h = h, running] { (*h)(running); });
}

int X11UIBackend::addSystemTrayMonitor(SystemTrayHandler handler) {
    std::lock_guard<std::mutex> lock(m_);
    if (traySelection_ == XCB_ATOM_NONE || manager_ == XCB_ATOM_NONE) return 0;
    if (!trayWatched_) {
        // The MANAGER message goes to the root window's structure notices;
        // this connection selects nothing else there.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (check(c_, xcb_change_window_attributes_checked(c_, root_, XCB_CW_EVENT_MASK, &mask))) return 0;
        trayWatched_ = true;
        trayOwner_ = watchTrayOwner();
    }
    int token = nextToken_++;
    trayMonitors_[token] = std::make_shared<SystemTrayHandler>(std::move(handler));
    return token;
}

void X11UIBackend::removeSystemTrayMonitor(int token) {
    std::lock_guard<std::mutex> lock(m_);
    trayMonitors_.erase(token);
}

std::optional<std::string> X11UIBackend::interfaceStyle() const {
    const char* theme = std::getenv("GTK_THEME");
    if (theme && (std::strstr(theme, ":dark") || std::strstr(theme, "-dark") || std::strstr(theme, "-Dark")))
        return std::string("Dark");
    return std::nullopt;
}

}  // namespace platform::x11
