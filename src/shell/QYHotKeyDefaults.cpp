#include "shell/QYHotKeyDefaults.h"

void QYHotKeyDefaults::registerDefaults(platform::UserDefaults& defaults) {
    const std::pair<const std::string*, QYShortcut> entries[] = {
        {&QYShortcutDefaultsKeys::switcherDefaultKey(), defaultSwitcherShortcut()},
        {&QYShortcutDefaultsKeys::applicationSwitcherDefaultKey(), defaultApplicationSwitcherShortcut()},
    };
    for (const auto& [key, shortcut] : entries) {
        std::vector<uint8_t> archive = shortcut.archivedData();
        if (archive.empty()) continue;  // the shortcut could not be archived: nothing registered
        platform::Value::Dictionary one;
        one[*key] = platform::Value(platform::Data{std::move(archive)});
        defaults.registerDefaults(one);
    }
}

std::optional<QYShortcut> QYHotKeyDefaults::shortcut(const std::string& key, const platform::UserDefaults& defaults) {
    return QYShortcut::fromUserDefaults(key, defaults);
}
