/*
 * Turns a shortcut into display names and into the data kept in user defaults, and reads it back.
 * Storing goes through archivedData() and reading through fromArchivedData(), so the two have to
 * agree on the dictionary's keys and integer types. Data that fails a check on the way back yields
 * no shortcut rather than a partial one.
 */
#include "preferences/QYShortcut.h"


#include "platform/foundation/PropertyList.h"

using platform::Value;

const std::string& QYShortcutDefaultsKeys::switcherDefaultKey() {
    static const std::string key = "switcherDefaultKey";
    return key;
}

const std::string& QYShortcutDefaultsKeys::applicationSwitcherDefaultKey() {
    static const std::string key = "applicationSwitcherDefaultKey";
    return key;
}

std::string QYShortcut::keyCodeString() const {
    // Key names take 16 bits. Without the check the cast would wrap: 0x10030 would be named as key
    // 0x30.
    return keyCode_ > 0xffff ? std::string() : platform::keys::keyName(uint16_t(keyCode_));
}

std::string QYShortcut::modifierFlagsString() const { return platform::keys::modifierNames(modifierFlags()); }

std::string QYShortcut::displayName() const {
    return keyCode_ > 0xffff ? modifierFlagsString() : platform::keys::shortcutName(uint16_t(keyCode_), modifierFlags());
}

std::vector<uint8_t> QYShortcut::archivedData() const {
    Value::Dictionary root;
    root["keyCode"] = Value(int64_t(keyCode_));
    // The flags are stored already masked, so shortcuts that compare equal archive the same two
    // numbers.
    root["modifierFlags"] = Value(int64_t(modifierFlags()));
    return platform::keyed_archive::archive(Value(std::move(root))).value_or(std::vector<uint8_t>{});
}

std::optional<QYShortcut> QYShortcut::fromArchivedData(const std::vector<uint8_t>& data) {
    std::optional<Value> root = platform::keyed_archive::unarchive(data);
    if (!root || !root->isDictionary()) return std::nullopt;
    const Value::Dictionary& d = *root->dictionary();
    auto code = d.find("keyCode");
    auto flags = d.find("modifierFlags");
    if (code == d.end() || flags == d.end() || !code->second.isInteger() || !flags->second.isInteger())
        return std::nullopt;
    // A negative number would turn into a huge unsigned one: -1 would become 0xffffffffffffffff.
    if (*code->second.integer() < 0 || *flags->second.integer() < 0) return std::nullopt;
    return QYShortcut(uint64_t(*code->second.integer()), uint64_t(*flags->second.integer()));
}

std::optional<QYShortcut> QYShortcut::fromUserDefaults(const std::string& key, const platform::UserDefaults& defaults) {
    std::optional<Value> value = defaults.object(key);
    if (!value || !value->isData()) return std::nullopt;
    return fromArchivedData(value->data()->bytes);
}

void QYShortcut::storeInUserDefaults(const std::string& key, platform::UserDefaults& defaults) const {
    defaults.set(key, Value(platform::Data{archivedData()}));
}
