#pragma once
// The program's local key monitors: handlers for key-down and flags-changed
// events of the program's own windows (and of the keyboard grab while a
// switcher panel shows), called in the order they were added. A handler that
// returns true consumes the event: later handlers and the window do not get it.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/UI.h"

class QKeyEvent;
class QYLocalEventMonitor;

class QYKeyEventMonitors {
public:
    enum class Kind { keyDown, flagsChanged };
    using Handler = std::function<bool(const platform::KeyEvent& event)>;
    using Token = uint64_t;

    static QYKeyEventMonitors& shared();

    Token add(Kind kind, Handler handler);
    void remove(Token token);

    // Hands one event to the monitors of its kind; true when one consumed it.
    bool dispatch(const platform::KeyEvent& event);

    // A Qt key press or release as a platform event: a modifier key gives a
    // flags-changed event with the modifiers after the change; other keys a
    // key-down (press) or key-up (release). Nothing for a key without a code.
    static std::optional<platform::KeyEvent> fromQt(const QKeyEvent& event);

    // Grabs the keyboard for a native window, feeding these monitors.
    static bool grabKeyboard(uint64_t nativeWindow);
    static void ungrabKeyboard();

private:
    QYKeyEventMonitors();
    void installQtMonitor();

    struct Entry {
        Token token;
        Kind kind;
        std::shared_ptr<Handler> handler;
    };
    std::vector<Entry> entries_;
    Token next_ = 1;
    std::unique_ptr<QYLocalEventMonitor> qtMonitor_;
};
