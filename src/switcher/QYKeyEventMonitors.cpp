/*
 * Passes key events to the registered handlers in the order they were added, until one returns
 * true. Events arrive from Qt, converted by fromQt, or from the platform's keyboard grab, which
 * calls dispatch directly. Qt's monitor gets dispatch's result back, while the grab's callback
 * drops it.
 */
#include "switcher/QYKeyEventMonitors.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "views/QYLocalEventMonitor.h"

QYKeyEventMonitors& QYKeyEventMonitors::shared() {
    // Never deleted, so the `this` held by its Qt monitor's callback stays valid.
    static QYKeyEventMonitors* monitors = new QYKeyEventMonitors();  // lives until the process ends
    return *monitors;
}

QYKeyEventMonitors::QYKeyEventMonitors() = default;

void QYKeyEventMonitors::installQtMonitor() {
    // Before the Qt application exists nothing is installed; the next add tries again.
    if (qtMonitor_ || !QCoreApplication::instance()) return;
    qtMonitor_ = std::make_unique<QYLocalEventMonitor>(
        std::vector<QEvent::Type>{QEvent::KeyPress, QEvent::KeyRelease}, [this](QEvent* event, QWidget*) {
            auto* key = static_cast<QKeyEvent*>(event);
            std::optional<platform::KeyEvent> converted = fromQt(*key);
            if (!converted) return false;
            return dispatch(*converted);
        });
}

QYKeyEventMonitors::Token QYKeyEventMonitors::add(Kind kind, Handler handler) {
    installQtMonitor();
    Token token = next_++;
    // Shared ownership lets a handler remove itself while it runs: dispatch's copy of the entry
    // keeps it alive.
    entries_.push_back(Entry{token, kind, std::make_shared<Handler>(std::move(handler))});
    return token;
}

void QYKeyEventMonitors::remove(Token token) {
    std::erase_if(entries_, [&](const Entry& e) { return e.token == token; });
}

bool QYKeyEventMonitors::dispatch(const platform::KeyEvent& event) {
    Kind kind;
    switch (event.type) {
        case platform::KeyEvent::Type::KeyDown: kind = Kind::keyDown; break;
        case platform::KeyEvent::Type::FlagsChanged: kind = Kind::flagsChanged; break;
        // Key releases end here, unhandled; only modifier releases go on, as FlagsChanged.
        default: return false;
    }
    // A handler may add or remove monitors; this event goes to those present now.
    std::vector<Entry> now = entries_;
    for (const Entry& e : now) {
        if (e.kind != kind) continue;
        // Looks in the live list, so a monitor removed by an earlier handler misses this same
        // event.
        bool stillThere = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& x) { return x.token == e.token; });
        if (!stillThere) continue;
        if ((*e.handler)(event)) return true;
    }
    return false;
}

std::optional<platform::KeyEvent> QYKeyEventMonitors::fromQt(const QKeyEvent& event) {
    platform::KeyEvent out;
    uint64_t flags = platform::keys::modifierFlagsForQtModifiers(int(event.modifiers()));
    uint64_t modifier = platform::keys::modifierFlagForQtKey(event.key());
    if (modifier) {
        out.type = platform::KeyEvent::Type::FlagsChanged;
        // Sets or clears the key's own bit, whatever Qt reported: releasing Shift while Control is
        // held leaves Control's flag alone.
        flags = event.type() == QEvent::KeyPress ? (flags | modifier) : (flags & ~modifier);
        out.modifierFlags = flags;
        return out;
    }
    std::optional<uint16_t> code = platform::keys::virtualKeyCodeForQtKey(event.key());
    // A key without a virtual code reaches no handler, and the Qt callback returns false.
    if (!code) return std::nullopt;
    out.type = event.type() == QEvent::KeyPress ? platform::KeyEvent::Type::KeyDown : platform::KeyEvent::Type::KeyUp;
    out.keyCode = *code;
    out.modifierFlags = flags;
    out.isARepeat = event.isAutoRepeat();
    return out;
}

bool QYKeyEventMonitors::grabKeyboard(uint64_t nativeWindow) {
    return platform::ui::grabKeyboard(nativeWindow, [](const platform::KeyEvent& event) { shared().dispatch(event); });
}

void QYKeyEventMonitors::ungrabKeyboard() { platform::ui::ungrabKeyboard(); }
