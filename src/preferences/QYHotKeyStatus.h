#pragma once
// Which hot keys the desktop refused (another program, usually the window
// manager, holds the key). Whoever registers the hot keys records it here;
// the shortcut recorders and the status menu show a refused key as not
// active.

#include <set>
#include <string>

class QYHotKeyStatus {
public:
    static QYHotKeyStatus& shared();

    // Posted on the default notification centre, with no object, when a key
    // comes to be refused (or another shortcut under the same key is refused)
    // and when a refused key is taken after all. User info: "defaultsKey",
    // the user-defaults key of the hot key.
    static const std::string& didChangeNotification();
    static const std::string& defaultsKeyInfoKey();

    // Whether the hot key stored under a user-defaults key is refused now.
    bool isRefused(const std::string& defaultsKey) const;
    // otherShortcut: the shortcut is not the one refused before.
    void setRefused(const std::string& defaultsKey, bool refused, bool otherShortcut = false);
    // Forgets every refusal, saying nothing.
    void reset() { refused_.clear(); }

private:
    std::set<std::string> refused_;
};
