#pragma once
// Ties a user-defaults key to an action: whatever shortcut is stored under
// the key is registered as a global hot key that runs the action on the main
// thread. A shortcut recorded (or removed) later replaces the registration
// as soon as the standard user defaults post their change notice; refresh()
// re-reads at once. A shortcut the desktop refuses (another program holds
// it) is recorded as refused in QYHotKeyStatus; it is tried again whenever
// the value under its key is stored anew.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "preferences/QYShortcut.h"

class QYHotKeyBinder {
public:
    static QYHotKeyBinder& shared();

    void bind(const std::string& defaultsKey, std::function<void()> action);
    void unbind(const std::string& defaultsKey);
    void unbindAll();
    // Re-reads every bound key and registers what changed.
    void refresh();
    // The shortcut registered for a key now (none when nothing is stored or
    // the platform refused it).
    std::optional<QYShortcut> registeredShortcut(const std::string& defaultsKey) const;

private:
    struct Binding {
        std::shared_ptr<std::function<void()>> action;
        std::optional<QYShortcut> shortcut;
        int token = 0;
    };
    void registerBinding(const std::string& defaultsKey, Binding& binding, std::optional<QYShortcut> shortcut);
    void defaultsDidChange();

    std::map<std::string, Binding> bindings_;
    bool observing_ = false;
};
