#pragma once
// User defaults: registered defaults live in memory only; set values are kept
// in a binary property list at $XDG_CONFIG_HOME/app.quillary.Quillary/defaults.plist
// (default ~/.config) and written by synchronize() (and at set time), owner
// only (0600 in a 0700 folder). A file that cannot be read is moved aside as
// "defaults.plist.unreadable-<UTC time>" when it is loaded (so is one larger
// than maxFileBytes, which is never read), and a save that
// fails is reported on standard error, one line each.
// Setting or removing a value posts didChangeNotification() on the default
// notification center, on the calling thread, with the defaults as object.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace platform {

class UserDefaults {
public:
    // The largest settings file read (a few hot keys and flags take a few
    // hundred bytes); a larger one cannot be read, and is moved aside.
    static constexpr std::size_t maxFileBytes = 1u << 20;

    static UserDefaults& standard();
    // "UserDefaultsDidChange"
    static const std::string& didChangeNotification();
    // A store at another file (tests).
    explicit UserDefaults(std::string path);

    void registerDefaults(const Value::Dictionary& defaults);
    std::optional<Value> object(const std::string& key) const;
    bool boolForKey(const std::string& key) const;  // false when absent or not a number
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<platform::Data> dataForKey(const std::string& key) const;
    void set(const std::string& key, const Value& value);
    void setBool(const std::string& key, bool value) { set(key, Value(value)); }
    void remove(const std::string& key);
    bool synchronize();
    // Reloads from the file (drops unsaved values).
    void reload();
    const std::string& path() const { return path_; }

    // Resets the shared instance to a file (tests).
    static void resetStandard(std::string path);

private:
    void postDidChange();

    std::string path_;
    mutable std::mutex m_;
    Value::Dictionary registered_;
    Value::Dictionary values_;
};

}  // namespace platform
