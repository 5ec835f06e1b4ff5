/*
 * Keeps the user-interface state of the simulated desktop in memory, so that program calls change
 * plain fields and tests read them back or play the user. One recursive mutex guards that state.
 * Input reaches the program by two paths: a hot key press or a grabbed key runs its handler in the
 * calling thread before the test call returns, while mouse, key and tray monitors are queued on
 * the main run loop. Either way handlers are copied under the lock and called after it is
 * released. Hot keys and monitors are known by tokens from one shared counter.
 */
#include "platform/sim/SimUI.h"

#include "platform/foundation/RunLoop.h"

namespace platform::sim {

// The reference outlives the temporary pointer because the static in makeSimUIBackend keeps its
// own. The unchecked cast holds as long as that function creates a SimUI.
SimUI& SimUI::shared() { return *std::static_pointer_cast<SimUI>(makeSimUIBackend()); }

std::shared_ptr<SimUI> SimUI::sharedPointer() { return std::static_pointer_cast<SimUI>(makeSimUIBackend()); }

std::shared_ptr<UIBackend> makeSimUIBackend() {
    // Initialised once even when several threads make the first call, so the program and the tests
    // share one instance.
    static std::shared_ptr<SimUI> ui = std::make_shared<SimUI>();  // lives until the process ends
    return ui;
}

void SimUI::reset() {
    // The old handlers are swapped into these locals, which outlive the lock scope. Whatever the
    // handlers captured is then destroyed with the mutex free and the maps already empty, so a
    // destructor may call back into this object.
    std::map<int, Registration> oldKeys;
    std::map<int, MouseDownHandler> oldMonitors;
    std::map<int, SystemTrayHandler> oldTrayMonitors;
    std::map<int, KeyDownHandler> oldKeyMonitors;
    KeyHandler oldHandler;
    {
        std::lock_guard<std::recursive_mutex> lock(m_);
        policy_ = ActivationPolicy::Accessory;
        active_ = true;
        hidden_ = false;
        style_.reset();
        oldKeys.swap(hotKeys_);
        grabbed_ = false;
        grabWindow_ = 0;
        oldHandler.swap(grabHandler_);
        held_ = 0;
        compositing_ = false;
        heldElsewhere_.clear();
        shapes_.clear();
        actions_.clear();
        oldMonitors.swap(mouseMonitors_);
        // Set directly, so tray monitors hear nothing of a reset. The token counter is left out on
        // purpose of the values restored here: a token from before the reset matches no later
        // registration, and removing it late does nothing.
        tray_ = true;
        oldTrayMonitors.swap(trayMonitors_);
        oldKeyMonitors.swap(keyMonitors_);
        activates_ = 0;
        hides_ = 0;
    }
}

ActivationPolicy SimUI::activationPolicy() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return policy_;
}

bool SimUI::setActivationPolicy(ActivationPolicy policy) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    policy_ = policy;
    return true;
}

// The argument is ignored. Each call counts, even when already active, and also ends hiding.
void SimUI::activate(bool) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    ++activates_;
    active_ = true;
    hidden_ = false;
}

void SimUI::hide() {
    std::lock_guard<std::recursive_mutex> lock(m_);
    ++hides_;
    hidden_ = true;
    active_ = false;
}

bool SimUI::isActive() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return active_;
}

bool SimUI::isHidden() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return hidden_;
}

std::optional<std::string> SimUI::interfaceStyle() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return style_;
}

int SimUI::registerHotKey(uint16_t keyCode, uint64_t modifierFlags, HotKeyHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    // Flags are compared and stored as given, whereas pressHotKey masks the pressed flags first. A
    // registration can therefore match a press only if its flags lie within keys::modifierMasks.
    for (const auto& [token, r] : hotKeys_)
        if (r.key.keyCode == keyCode && r.key.modifierFlags == modifierFlags) return 0;  // taken
    for (const HotKey& k : heldElsewhere_)
        if (k.keyCode == keyCode && k.modifierFlags == modifierFlags) return 0;  // another client's
    // The counter starts at 1, which leaves 0 free to mean refused.
    int token = nextToken_++;
    hotKeys_[token] = Registration{HotKey{keyCode, modifierFlags}, std::move(handler)};
    return token;
}

void SimUI::unregisterHotKey(int token) {
    // Declared before the lock, so it is destroyed after the unlock; the handler's captures are
    // then released without the mutex held. The monitor removals below rely on the same order.
    HotKeyHandler old;
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = hotKeys_.find(token);
    if (it == hotKeys_.end()) return;
    old = std::move(it->second.handler);
    hotKeys_.erase(it);
}

bool SimUI::grabKeyboard(uint64_t nativeWindow, KeyHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    // A second grab is not refused: it replaces the window and handler of the first.
    grabbed_ = true;
    grabWindow_ = nativeWindow;
    grabHandler_ = std::move(handler);
    return true;
}

void SimUI::ungrabKeyboard() {
    KeyHandler old;
    std::lock_guard<std::recursive_mutex> lock(m_);
    grabbed_ = false;
    grabWindow_ = 0;
    old.swap(grabHandler_);
}

bool SimUI::isKeyboardGrabbed() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return grabbed_;
}

uint64_t SimUI::currentModifierFlags() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return held_;
}

void SimUI::setInterfaceStyle(std::optional<std::string> style) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    style_ = std::move(style);
}

void SimUI::resignActive() {
    std::lock_guard<std::recursive_mutex> lock(m_);
    active_ = false;
}

bool SimUI::pressHotKey(uint16_t keyCode, uint64_t modifierFlags) {
    HotKeyHandler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(m_);
        // Recorded even when no hot key matches, and kept after the handler returns. The next
        // press, typeIntoGrab, setHeldModifiers or reset changes it.
        held_ = modifierFlags & keys::modifierMasks;
        // At most one entry can match, since registerHotKey refuses a pair already taken.
        for (const auto& [token, r] : hotKeys_)
            if (r.key.keyCode == keyCode && r.key.modifierFlags == (modifierFlags & keys::modifierMasks))
                handler = r.handler;
    }
    // An empty handler counts as no hot key, so the result is false for it too.
    if (!handler) return false;
    handler();
    return true;
}

bool SimUI::typeIntoGrab(const KeyEvent& event) {
    KeyHandler handler;
    {
        std::lock_guard<std::recursive_mutex> lock(m_);
        held_ = event.modifierFlags & keys::modifierMasks;
        if (!grabbed_) return false;
        handler = grabHandler_;
    }
    // A grab without a handler still swallows the key: nothing runs, yet the result is true.
    if (handler) handler(event);
    return true;
}

void SimUI::setHeldModifiers(uint64_t modifierFlags) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    held_ = modifierFlags & keys::modifierMasks;
}

// Listed in order of registration, as the map is sorted by rising token. Keys held elsewhere are
// not included.
std::vector<SimUI::HotKey> SimUI::registeredHotKeys() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    std::vector<HotKey> out;
    for (const auto& [token, r] : hotKeys_) out.push_back(r.key);
    return out;
}

int SimUI::activateCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return activates_;
}

int SimUI::hideCount() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return hides_;
}

// Gives 0 without a grab; isKeyboardGrabbed tells that apart from a grab made with window 0.
uint64_t SimUI::grabbedWindow() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return grabWindow_;
}


bool SimUI::isCompositingManagerRunning() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return compositing_;
}

bool SimUI::setWindowShape(uint64_t nativeWindow, const std::vector<Rect>& rects) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    // No rectangles means unshaped, not an empty shape: the entry goes and windowShape returns
    // nothing.
    if (rects.empty())
        shapes_.erase(nativeWindow);
    else
        shapes_[nativeWindow] = rects;
    return true;
}

bool SimUI::setWindowActions(uint64_t nativeWindow, WindowActions actions) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    actions_[nativeWindow] = actions;
    return true;
}

// Handlers are not compared, so one added twice hears each press twice.
int SimUI::addGlobalMouseDownMonitor(MouseDownHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    int token = nextToken_++;
    mouseMonitors_[token] = std::move(handler);
    return token;
}

void SimUI::removeGlobalMouseDownMonitor(int token) {
    MouseDownHandler old;
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = mouseMonitors_.find(token);
    if (it == mouseMonitors_.end()) return;
    old = std::move(it->second);
    mouseMonitors_.erase(it);
}

int SimUI::addGlobalKeyDownMonitor(KeyDownHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    int token = nextToken_++;
    keyMonitors_[token] = std::move(handler);
    return token;
}

void SimUI::removeGlobalKeyDownMonitor(int token) {
    KeyDownHandler old;
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = keyMonitors_.find(token);
    if (it == keyMonitors_.end()) return;
    old = std::move(it->second);
    keyMonitors_.erase(it);
}

// Reaches the key monitors only: no hot key or grab handler runs, and the held modifiers stay as
// they were. The flags are passed on unmasked.
void SimUI::pressKeyAnywhere(uint16_t keyCode, uint64_t modifierFlags) {
    std::vector<KeyDownHandler> handlers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_);
        for (const auto& [token, h] : keyMonitors_) handlers.push_back(h);
    }
    KeyEvent event;
    event.keyCode = keyCode;
    event.modifierFlags = modifierFlags;
    // Each task owns copies of handler and event, so a monitor removed after the copying still
    // receives this key.
    for (auto& h : handlers) RunLoop::main().perform([h, event] { h(event); });
}

bool SimUI::isSystemTrayRunning() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return tray_;
}

int SimUI::addSystemTrayMonitor(SystemTrayHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    int token = nextToken_++;
    trayMonitors_[token] = std::move(handler);
    return token;
}

void SimUI::removeSystemTrayMonitor(int token) {
    SystemTrayHandler old;
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = trayMonitors_.find(token);
    if (it == trayMonitors_.end()) return;
    old = std::move(it->second);
    trayMonitors_.erase(it);
}

void SimUI::setSystemTrayRunning(bool running) {
    std::vector<SystemTrayHandler> handlers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_);
        // Only a change is announced; setting the present state again queues nothing.
        if (tray_ == running) return;
        tray_ = running;
        for (const auto& [token, h] : trayMonitors_) handlers.push_back(h);
    }
    // The new state is captured by value: stopping and restarting the tray quickly delivers false,
    // then true, not the latest state twice.
    for (auto& h : handlers) RunLoop::main().perform([h, running] { h(running); });
}

void SimUI::setCompositingManagerRunning(bool running) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    compositing_ = running;
}

void SimUI::holdHotKeyElsewhere(uint16_t keyCode, uint64_t modifierFlags) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    // Affects later registrations only. A hot key the program already has for this pair stays and
    // still fires.
    heldElsewhere_.push_back(HotKey{keyCode, modifierFlags & keys::modifierMasks});
}

void SimUI::pressMouse(Point where) {
    std::vector<MouseDownHandler> handlers;
    {
        std::lock_guard<std::recursive_mutex> lock(m_);
        for (const auto& [token, h] : mouseMonitors_) handlers.push_back(h);
    }
    // As on the desktop, the handlers run on the main run loop.
    for (auto& h : handlers) RunLoop::main().perform([h, where] { h(where); });
}

std::optional<std::vector<Rect>> SimUI::windowShape(uint64_t nativeWindow) const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = shapes_.find(nativeWindow);
    if (it == shapes_.end()) return std::nullopt;
    return it->second;
}

std::optional<WindowActions> SimUI::windowActions(uint64_t nativeWindow) const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = actions_.find(nativeWindow);
    if (it == actions_.end()) return std::nullopt;
    return it->second;
}

}  // namespace platform::sim
