#pragma once
// The two hot keys of the program in the standard user defaults: their keys
// (QYShortcutDefaultsKeys), their registered defaults (group switcher:
// Option-Tab, application switcher: Control-Tab) and reading a stored
// shortcut afresh on every use.

#include <optional>
#include <string>

#include "preferences/QYShortcut.h"

struct QYHotKeyDefaults {
    QYHotKeyDefaults() = delete;
    static QYShortcut defaultSwitcherShortcut() { return QYShortcut(48, 0x80000); }
    static QYShortcut defaultApplicationSwitcherShortcut() { return QYShortcut(48, 0x40000); }

    // Registers both defaults with the standard user defaults, one call each;
    // a recorded shortcut is never overwritten.
    static void registerDefaults(platform::UserDefaults& defaults = platform::UserDefaults::standard());

    // The shortcut stored under a key (registered defaults included): nothing
    // when it is missing, not data, or not a shortcut.
    static std::optional<QYShortcut> shortcut(const std::string& key,
                                              const platform::UserDefaults& defaults = platform::UserDefaults::standard());
};
