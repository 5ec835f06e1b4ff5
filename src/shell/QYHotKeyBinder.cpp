#include "shell/QYHotKeyBinder.h"

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UI.h"
#include "preferences/QYHotKeyStatus.h"

QYHotKeyBinder& QYHotKeyBinder::shared() {
    static QYHotKeyBinder* binder = new QYHotKeyBinder();  // lives until the process ends
    return *binder;
}

void QYHotKeyBinder::registerBinding(const std::string& defaultsKey, Binding& binding,
                                     std::optional<QYShortcut> shortcut) {
    if (binding.token) platform::ui::unregisterHotKey(binding.token);
    binding.token = 0;
    const bool other = binding.shortcut != shortcut;
    binding.shortcut = shortcut;
    if (shortcut) {
        std::weak_ptr<std::function<void()>> action = binding.action;
        binding.token = platform::ui::registerHotKey(uint16_t(shortcut->keyCode()), shortcut->modifierFlags(), [action] {
            if (auto a = action.lock()) (*a)();
        });
    }
    // Said once per shortcut: a silent retry that fails again is no news.
    QYHotKeyStatus::shared().setRefused(defaultsKey, shortcut && !binding.token, other);
}

void QYHotKeyBinder::bind(const std::string& defaultsKey, std::function<void()> action) {
    unbind(defaultsKey);
    Binding& binding = bindings_[defaultsKey];
    binding.action = std::make_shared<std::function<void()>>(std::move(action));
    registerBinding(defaultsKey, binding, QYShortcut::fromUserDefaults(defaultsKey));
    if (!observing_) {
        observing_ = true;
        auto& defaults = platform::UserDefaults::standard();
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::UserDefaults::didChangeNotification(), &defaults,
            [this](const platform::Notification&) { defaultsDidChange(); });
    }
}

void QYHotKeyBinder::unbind(const std::string& key) {
    const std::string defaultsKey = key;  // the caller's text may be the binding's own key, erased below
    auto it = bindings_.find(defaultsKey);
    if (it == bindings_.end()) return;
    if (it->second.token) platform::ui::unregisterHotKey(it->second.token);
    bindings_.erase(it);
    QYHotKeyStatus::shared().setRefused(defaultsKey, false);
    if (bindings_.empty() && observing_) {
        observing_ = false;
        platform::NotificationCenter::defaultCenter().removeObserver(this, platform::UserDefaults::didChangeNotification());
    }
}

void QYHotKeyBinder::unbindAll() {
    while (!bindings_.empty()) unbind(bindings_.begin()->first);
}

void QYHotKeyBinder::defaultsDidChange() {
    // Values may be set on any thread; the hot keys are registered on the main one.
    if (platform::Thread::isMainThread())
        refresh();
    else
        platform::RunLoop::main().perform([this] { refresh(); });
}

void QYHotKeyBinder::refresh() {
    for (auto& [key, binding] : bindings_) {
        std::optional<QYShortcut> stored = QYShortcut::fromUserDefaults(key);
        bool same = stored.has_value() == binding.shortcut.has_value() && (!stored || *stored == *binding.shortcut);
        // A refused key is tried again with every change of the defaults:
        // the user recorded one (perhaps the same), or its holder let it go.
        if (!same || (stored && !binding.token)) registerBinding(key, binding, stored);
    }
}

std::optional<QYShortcut> QYHotKeyBinder::registeredShortcut(const std::string& defaultsKey) const {
    auto it = bindings_.find(defaultsKey);
    if (it == bindings_.end() || !it->second.token) return std::nullopt;
    return it->second.shortcut;
}
