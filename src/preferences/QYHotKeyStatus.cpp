/*
 * Keeps the refused hot keys in one process-wide set and posts a notification when an entry
 * changes.
 */
#include "preferences/QYHotKeyStatus.h"

#include "platform/foundation/NotificationCenter.h"

QYHotKeyStatus& QYHotKeyStatus::shared() {
    static QYHotKeyStatus* status = new QYHotKeyStatus();  // lives until the process ends
    return *status;
}

const std::string& QYHotKeyStatus::didChangeNotification() {
    static const std::string name = "QYHotKeyStatus:didChange";
    return name;
}

const std::string& QYHotKeyStatus::defaultsKeyInfoKey() {
    static const std::string key = "defaultsKey";
    return key;
}

bool QYHotKeyStatus::isRefused(const std::string& defaultsKey) const { return refused_.count(defaultsKey) > 0; }

void QYHotKeyStatus::setRefused(const std::string& defaultsKey, bool refused, bool otherShortcut) {
    bool was = isRefused(defaultsKey);
    if (refused)
        refused_.insert(defaultsKey);
    else
        refused_.erase(defaultsKey);
    // The set is already updated here, so an observer that calls isRefused sees the new state.
    // Refusing the same key twice posts once, but a second refusal with otherShortcut true posts
    // again; clearing a key that was not refused posts nothing.
    if (refused == was && !(refused && otherShortcut)) return;
    platform::Value::Dictionary info;
    info[defaultsKeyInfoKey()] = platform::Value(defaultsKey);
    platform::NotificationCenter::defaultCenter().post(didChangeNotification(), nullptr, std::move(info));
}
