#pragma once
// The keyboard shortcut of a hot key (a virtual key code and the modifier
// masks of the platform), the user-defaults keys under which the two hot keys
// are kept, and the one way a stored shortcut is read back.
//
// Stored form: data, a keyed archive of the dictionary
// { "keyCode": integer, "modifierFlags": integer }.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/UserDefaults.h"
#include "platform/ui/UI.h"

struct QYShortcutDefaultsKeys {
    QYShortcutDefaultsKeys() = delete;
    // The group switcher's hot key.
    static const std::string& switcherDefaultKey();
    // The application switcher's hot key.
    static const std::string& applicationSwitcherDefaultKey();
};

// Modifier masks and a few virtual key codes of the platform.
namespace QYKeys {
constexpr uint64_t commandMask = platform::keys::commandMask;
constexpr uint64_t optionMask = platform::keys::optionMask;
constexpr uint64_t controlMask = platform::keys::controlMask;
constexpr uint64_t shiftMask = platform::keys::shiftMask;
constexpr uint64_t modifierMasks = platform::keys::modifierMasks;
constexpr uint16_t tab = platform::keys::tab;
constexpr uint16_t returnKey = platform::keys::returnKey;
constexpr uint16_t escape = platform::keys::escape;
constexpr uint16_t deleteKey = platform::keys::deleteKey;
constexpr uint16_t forwardDelete = 117;
}  // namespace QYKeys

class QYShortcut {
public:
    QYShortcut() = default;
    QYShortcut(uint64_t keyCode, uint64_t modifierFlags) : keyCode_(keyCode), modifierFlags_(modifierFlags) {}

    uint64_t keyCode() const { return keyCode_; }
    // Only the four modifier masks are kept.
    uint64_t modifierFlags() const { return modifierFlags_ & QYKeys::modifierMasks; }
    // The key's name on this desktop ("A", "1", "Tab", "F5"); "" for an unknown code.
    std::string keyCodeString() const;
    // The modifiers' names on this desktop, Ctrl, Alt, Shift, Super in this
    // order, joined by "+".
    std::string modifierFlagsString() const;
    // The whole shortcut as the desktop writes it: "Alt+Tab", "Ctrl+Alt+Q".
    std::string displayName() const;

    std::vector<uint8_t> archivedData() const;
    // Nothing unless the data unarchives into a shortcut.
    static std::optional<QYShortcut> fromArchivedData(const std::vector<uint8_t>& data);
    // The value under the key (registered defaults included): nothing when it
    // is missing, not data, or not a shortcut. Read afresh on every call.
    static std::optional<QYShortcut> fromUserDefaults(const std::string& key,
                                                      const platform::UserDefaults& defaults = platform::UserDefaults::standard());
    void storeInUserDefaults(const std::string& key,
                             platform::UserDefaults& defaults = platform::UserDefaults::standard()) const;

    bool operator==(const QYShortcut& other) const {
        return keyCode_ == other.keyCode_ && modifierFlags() == other.modifierFlags();
    }

private:
    uint64_t keyCode_ = 0;
    uint64_t modifierFlags_ = 0;
};
