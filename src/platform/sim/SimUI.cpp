#include "platform/sim/SimUI.h"

namespace platform::sim {

SimUI& SimUI::shared() { return *std::static_pointer_cast<SimUI>(makeSimUIBackend()); }

std::shared_ptr<SimUI> SimUI::sharedPointer() { return std::static_pointer_cast<SimUI>(makeSimUIBackend()); }

std::shared_ptr<UIBackend> makeSimUIBackend() {
    static std::shared_ptr<SimUI> ui = std::make_shared<SimUI>();  // lives until the process ends
    return ui;
}

void SimUI::reset() {
    std::map<int, Registration> oldKeys;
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
    for (const auto& [token, r] : hotKeys_)
        if (r.key.keyCode == keyCode && r.key.modifierFlags == modifierFlags) return 0;  // taken
    int token = nextToken_++;
    hotKeys_[token] = Registration{HotKey{keyCode, modifierFlags}, std::move(handler)};
    return token;
}

void SimUI::unregisterHotKey(int token) {
    HotKeyHandler old;
    std::lock_guard<std::recursive_mutex> lock(m_);
    auto it = hotKeys_.find(token);
    if (it == hotKeys_.end()) return;
    old = std::move(it->second.handler);
    hotKeys_.erase(it);
}

bool SimUI::grabKeyboard(uint64_t nativeWindow, KeyHandler handler) {
    std::lock_guard<std::recursive_mutex> lock(m_);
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
        held_ = modifierFlags & keys::modifierMasks;
        for (const auto& [token, r] : hotKeys_)
            if (r.key.keyCode == keyCode && r.key.modifierFlags == (modifierFlags & keys::modifierMasks))
                handler = r.handler;
    }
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
    if (handler) handler(event);
    return true;
}

void SimUI::setHeldModifiers(uint64_t modifierFlags) {
    std::lock_guard<std::recursive_mutex> lock(m_);
    held_ = modifierFlags & keys::modifierMasks;
}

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

uint64_t SimUI::grabbedWindow() const {
    std::lock_guard<std::recursive_mutex> lock(m_);
    return grabWindow_;
}

}  // namespace platform::sim
