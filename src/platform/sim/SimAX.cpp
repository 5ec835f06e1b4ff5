// The simulated accessibility interface: element trees of the running
// applications, scripted answers, writes with failures and adjustments,
// observers with their registrations, the trust check.

#include <algorithm>

#include "platform/sim/SimInternal.h"
#include "platform/ax/AXNames.h"

namespace action = platform::ax::action;
namespace attribute = platform::ax::attribute;
namespace role = platform::ax::role;
namespace subrole = platform::ax::subrole;

namespace platform::sim {

namespace {

using namespace ax;

// Adds nothing to Observer but its constructors, so that observerCreate can build one from a pid
// and the two callbacks.
class SimObserver final : public Observer {
public:
    using Observer::Observer;
};

// An element resolved for a request.
struct Target {
    // Filled as soon as the element is recognised, even when resolve then fails. Scripted answers
    // and journal entries for vanished elements depend on this.
    ElementKey key;
    // Null for the system-wide element and for a process that is not running.
    SimApplicationRef app;
    // Set for windows and also for close buttons, where it is the window the button belongs to.
    SimWindowRef window;
};

// Looks the element up and counts the request with its application. Codes:
// a foreign or null element is an illegal argument; a process that does not
// run, a closed window or a missing close button an invalid element; an
// application that does not answer yet "cannot complete".
AXErrorCode resolve(SimDesktop::Impl& I, const ElementRef& element, Target* t) {
    // The order of the checks decides which code wins. A process that is gone is reported before
    // an unresponsive one, and an unresponsive application before a closed window, so a closed
    // window of a hanging application gives "cannot complete". Call this once per request, since
    // each call counts.
    auto key = keyOf(element);
    if (!key) return kAXErrorIllegalArgument;
    t->key = *key;
    // Succeeds with app and window both null, so callers must look at the kind before they use
    // either.
    if (key->kind == ElementKind::SystemWide) return kAXErrorSuccess;
    t->app = I.runningApp(key->pid);
    if (!t->app) return kAXErrorInvalidUIElement;
    if (SimAccess::unresponsive(*t->app)) return kAXErrorCannotComplete;
    if (key->kind == ElementKind::Application) return kAXErrorSuccess;
    t->window = I.windowOf(*key);
    if (!t->window) return kAXErrorInvalidUIElement;
    // The button has no object of its own. It exists as long as its window does and that window's
    // spec has a close button.
    if (key->kind == ElementKind::Button && !SimAccess::spec(*t->window).closeButton) return kAXErrorInvalidUIElement;
    return kAXErrorSuccess;
}

// The attributes each kind of element has without any scripting, in the order namesOf lists them.
// modelValue has a branch for each name here, so a new name needs a branch there too, and one in
// isSettableBase and applyWrite if it can be written. The lists are static, so the returned
// reference stays valid.
const std::vector<std::string>& baseNames(ElementKind kind) {
    static const std::vector<std::string> systemWide{attribute::kRole, attribute::kFocusedApplication};
    static const std::vector<std::string> application{
        attribute::kRole,          attribute::kTitle,     attribute::kWindows, attribute::kMainWindow,
        attribute::kFocusedWindow, attribute::kFrontmost, attribute::kHidden};
    static const std::vector<std::string> window{attribute::kRole,       attribute::kSubrole, attribute::kTitle,
                                                 attribute::kPosition,   attribute::kSize,    attribute::kMinimized,
                                                 attribute::kFullScreen, attribute::kMain,    attribute::kCloseButton,
                                                 attribute::kDocument,   attribute::kParent};
    static const std::vector<std::string> button{attribute::kRole, attribute::kSubrole, attribute::kParent};
    switch (kind) {
        case ElementKind::SystemWide: return systemWide;
        case ElementKind::Application: return application;
        case ElementKind::Window: return window;
        case ElementKind::Button: return button;
    }
    // Reached only for a value outside the enumerators; the switch covers the four kinds.
    return systemWide;
}

// Tells model attributes from scripted ones. Writes go by this: a base attribute changes the
// model, another one only replaces its scripted answer.
bool isBase(ElementKind kind, const std::string& attribute) {
    const auto& names = baseNames(kind);
    return std::find(names.begin(), names.end(), attribute) != names.end();
}

// The model attributes applyWrite can carry out. System-wide elements and buttons have none, which
// is why applyWrite handles just applications and windows.
bool isSettableBase(ElementKind kind, const std::string& attribute) {
    if (kind == ElementKind::Window)
        return attribute == attribute::kPosition || attribute == attribute::kSize ||
               attribute == attribute::kMinimized || attribute == attribute::kFullScreen ||
               attribute == attribute::kMain;
    if (kind == ElementKind::Application) return attribute == attribute::kFrontmost || attribute == attribute::kHidden;
    return false;
}

// Null when nothing was ever stored for the element. A non-null result does not mean that
// something is scripted, because checkWrite creates an empty entry for an element it checks; look
// up the attribute or action in it as well. The pointer leads into the map, so use it only while
// the lock is held.
const ElementExtras* extrasOf(const SimDesktop::Impl& I, const ElementKey& key) {
    auto it = I.extras.find(key);
    return it == I.extras.end() ? nullptr : &it->second;
}

// The model's own value of an attribute of a resolved element.
AXErrorCode modelValue(SimDesktop::Impl& I, const Target& t, const std::string& attribute, Value* out) {
    // Each hit assigns *out and returns success in one comma expression. Two failures are kept
    // apart: "no value" means that the element has the attribute but nothing to show for it now,
    // "unsupported" that this kind of element does not have it. On either, *out is left as it was.
    switch (t.key.kind) {
        case ElementKind::SystemWide:
            if (attribute == attribute::kRole) return *out = Value(role::kSystemWide), kAXErrorSuccess;
            if (attribute == attribute::kFocusedApplication) {
                // The frontmost application is held weakly. One that has been released, or that
                // still exists but has terminated, counts as no focused application.
                auto front = I.frontmost.lock();
                if (!front || SimAccess::terminated(*front)) return kAXErrorNoValue;
                return *out = Value(makeElement(appKey(front->processIdentifier()))), kAXErrorSuccess;
            }
            return kAXErrorAttributeUnsupported;
        case ElementKind::Application: {
            const auto& app = *t.app;
            pid_t pid = app.processIdentifier();
            if (attribute == attribute::kRole) return *out = Value(role::kApplication), kAXErrorSuccess;
            if (attribute == attribute::kTitle) {
                const auto& name = SimAccess::spec(app).name;
                if (name.empty()) return kAXErrorNoValue;
                return *out = Value(name), kAXErrorSuccess;
            }
            if (attribute == attribute::kWindows) {
                Value::Array list;
                // Only windows on layer 0 are listed. A window on another layer still resolves and
                // can be read when the caller already has its element.
                for (const auto& w : SimAccess::windows(*t.app))
                    if (SimAccess::spec(*w).layer == 0) list.emplace_back(makeElement(windowKey(pid, w->id())));
                return *out = Value(std::move(list)), kAXErrorSuccess;
            }
            if (attribute == attribute::kMainWindow || attribute == attribute::kFocusedWindow) {
                // Main and focused window are the same window in this model, so the two attributes
                // always agree unless one of them is scripted.
                auto main = t.app->mainWindow();
                if (!main) return kAXErrorNoValue;
                return *out = Value(makeElement(windowKey(pid, main->id()))), kAXErrorSuccess;
            }
            // Compares the objects themselves. When the frontmost application is gone, lock()
            // gives null, which never equals the resolved application, so the answer is false.
            if (attribute == attribute::kFrontmost) return *out = Value(I.frontmost.lock() == t.app), kAXErrorSuccess;
            if (attribute == attribute::kHidden) return *out = Value(SimAccess::hidden(*t.app)), kAXErrorSuccess;
            return kAXErrorAttributeUnsupported;
        }
        case ElementKind::Window: {
            const auto& w = *t.window;
            const auto& s = SimAccess::spec(*t.window);
            pid_t pid = w.pid();
            if (attribute == attribute::kRole) return *out = Value(role::kWindow), kAXErrorSuccess;
            if (attribute == attribute::kSubrole) return *out = Value(subrole::kStandardWindow), kAXErrorSuccess;
            if (attribute == attribute::kTitle) return *out = Value(s.title), kAXErrorSuccess;
            if (attribute == attribute::kPosition)
                return *out = Value(AXValue::ofPoint(s.frame.origin)), kAXErrorSuccess;
            if (attribute == attribute::kSize) return *out = Value(AXValue::ofSize(s.frame.size)), kAXErrorSuccess;
            if (attribute == attribute::kMinimized) return *out = Value(s.minimized), kAXErrorSuccess;
            if (attribute == attribute::kFullScreen) return *out = Value(s.fullScreen), kAXErrorSuccess;
            if (attribute == attribute::kMain) return *out = Value(t.app->mainWindow() == t.window), kAXErrorSuccess;
            if (attribute == attribute::kCloseButton) {
                // Asking for a missing close button gives "no value", while using an element made
                // earlier for that button fails in resolve as invalid.
                if (!s.closeButton) return kAXErrorNoValue;
                return *out = Value(makeElement(buttonKey(pid, w.id()))), kAXErrorSuccess;
            }
            if (attribute == attribute::kDocument) {
                if (!s.document) return kAXErrorNoValue;
                return *out = Value(*s.document), kAXErrorSuccess;
            }
            if (attribute == attribute::kParent) return *out = Value(makeElement(appKey(pid))), kAXErrorSuccess;
            return kAXErrorAttributeUnsupported;
        }
        case ElementKind::Button:
            if (attribute == attribute::kRole) return *out = Value(role::kButton), kAXErrorSuccess;
            if (attribute == attribute::kSubrole) return *out = Value(subrole::kCloseButton), kAXErrorSuccess;
            // Built from the button's own key, which carries the pid and id of its window.
            if (attribute == attribute::kParent)
                return *out = Value(makeElement(windowKey(t.key.pid, t.key.window))), kAXErrorSuccess;
            return kAXErrorAttributeUnsupported;
    }
    return kAXErrorAttributeUnsupported;
}

// One read of a resolved element: a scripted answer first, else the model.
AXErrorCode readResolved(SimDesktop::Impl& I, const Target& t, const std::string& attribute, Value* out) {
    // Counts a poll before the value is worked out, for the window list and the main window but
    // not for the focused window. Both callers look for a scripted answer first, so a read
    // answered by a script does not get here and is not counted.
    if (t.key.kind == ElementKind::Application &&
        (attribute == attribute::kWindows || attribute == attribute::kMainWindow))
        I.countPollLocked(PendingEvent::Gate::AppWindows, t.key.pid);
    if (auto* x = extrasOf(I, t.key)) {
        auto it = x->answers.find(attribute);
        if (it != x->answers.end()) {
            if (it->second.code == kAXErrorSuccess) *out = it->second.value;
            return it->second.code;
        }
    }
    return modelValue(I, t, attribute, out);
}

// Resolves and reads. A scripted answer also answers for an element that is
// not (or no longer) in the model, so tests can script any element.
AXErrorCode read(SimDesktop::Impl& I, const ElementRef& element, const std::string& attribute, Value* out) {
    Target t;
    AXErrorCode code = resolve(I, element, &t);
    // A script may override success and "invalid element", but not the other failures: an
    // application that does not answer yet stays silent even for scripted attributes, and a
    // foreign element has no key to look up.
    if (code == kAXErrorInvalidUIElement || code == kAXErrorSuccess) {
        if (auto* x = extrasOf(I, t.key)) {
            auto it = x->answers.find(attribute);
            if (it != x->answers.end()) {
                if (it->second.code == kAXErrorSuccess) *out = it->second.value;
                return it->second.code;
            }
        }
    }
    // Without a scripted answer, an invalid element stops here, so readResolved is given only
    // resolved targets.
    if (code != kAXErrorSuccess) return code;
    return readResolved(I, t, attribute, out);
}

// Base names come first, then scripted ones in the order of answerOrder, without duplicates.
// Scripting "unsupported" takes a name off the list: an application has 7 base names, and with its
// title scripted that way 6 remain. Scripting another error, such as "no value", leaves the name
// listed.
std::vector<std::string> namesOf(const SimDesktop::Impl& I, const ElementKey& key) {
    std::vector<std::string> names;
    const auto* x = extrasOf(I, key);
    auto unsupported = [&](const std::string& n) {
        if (!x) return false;
        auto it = x->answers.find(n);
        return it != x->answers.end() && it->second.code == kAXErrorAttributeUnsupported;
    };
    for (const auto& n : baseNames(key.kind))
        if (!unsupported(n)) names.push_back(n);
    if (x) {
        // A script may answer for a base attribute as well; the search keeps such a name from
        // being listed twice.
        for (const auto& n : x->answerOrder)
            if (!unsupported(n) && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    }
    return names;
}

// Pairs of action name and description: first the model's own action for the kind, then the
// scripted ones. A scripted action named like the model's keeps its place and replaces only the
// description, so a name appears once for copyActionNames and copyActionDescription.
std::vector<std::pair<std::string, std::string>> actionsOf(const SimDesktop::Impl& I, const ElementKey& key) {
    std::vector<std::pair<std::string, std::string>> actions;
    if (key.kind == ElementKind::Window) actions.emplace_back(action::kRaise, "raise");
    if (key.kind == ElementKind::Button) actions.emplace_back(action::kPress, "press");
    if (const auto* x = extrasOf(I, key)) {
        for (const auto& a : x->actions) {
            auto it = std::find_if(actions.begin(), actions.end(), [&](const auto& b) { return b.first == a.first; });
            if (it == actions.end())
                actions.push_back(a);
            else
                it->second = a.second;
        }
    }
    return actions;
}

// Writes of position and size must pass these tests before axValue() is dereferenced in
// applyWrite.
bool isPoint(const Value& v) { return v.axValue() && v.axValue()->type == AXValueType::CGPoint; }
bool isSize(const Value& v) { return v.axValue() && v.axValue()->type == AXValueType::CGSize; }

// Finds the observer among those observerCreate made, by address. Returns null for a null
// reference or an observer not made here. Expired entries lock to null and so cannot match, since
// o is known to be non-null.
std::shared_ptr<Observer> liveObserver(SimDesktop::Impl& I, const AXObserverRef& o) {
    if (!o) return nullptr;
    for (const auto& w : I.observers) {
        auto live = w.lock();
        if (live.get() == o.get()) return live;
    }
    return nullptr;
}

// Has no fields of its own. The state it works on is reached through a Guard, which holds the lock
// for its scope, so each request sees one consistent state. Functions from tests are the
// exception: they are copied out and called after the Guard has ended.
class SimAXBackend final : public AXBackend {
public:
    // Making an element checks nothing. An element for a process that does not run is found
    // invalid only when a request resolves it.
    AXUIElementRef createApplication(pid_t pid) override { return makeElement(appKey(pid)); }
    AXUIElementRef createSystemWide() override { return makeElement(ElementKey{ElementKind::SystemWide, 0, 0}); }

    AXErrorCode copyAttributeNames(const AXUIElementRef& e, std::vector<std::string>* names) override {
        return copyNames(e, names, namesOf);
    }

    AXErrorCode copyAttributeValue(const AXUIElementRef& e, const std::string& attribute, Value* value) override {
        Guard g;
        Value v;
        AXErrorCode code = read(g.impl(), e, attribute, &v);
        // The caller's value is written only on success and may be null, as with the other out
        // parameters in this class.
        if (code == kAXErrorSuccess && value) *value = std::move(v);
        return code;
    }

    AXErrorCode getAttributeValueCount(const AXUIElementRef& e, const std::string& attribute,
                                       int64_t* count) override {
        Guard g;
        Value v;
        AXErrorCode code = read(g.impl(), e, attribute, &v);
        if (code != kAXErrorSuccess) return code;
        // An attribute that can be read but is not a list is an illegal argument here, not a count
        // of 1.
        if (!v.isArray()) return kAXErrorIllegalArgument;
        if (count) *count = int64_t(v.array()->size());
        return kAXErrorSuccess;
    }

    AXErrorCode copyAttributeValues(const AXUIElementRef& e, const std::string& attribute, int64_t index,
                                    int64_t maxValues, Value::Array* values) override {
        Guard g;
        Value v;
        AXErrorCode code = read(g.impl(), e, attribute, &v);
        if (code != kAXErrorSuccess) return code;
        // The range is checked after the read, so a failed read is reported before a bad range.
        if (index < 0 || maxValues < 0) return kAXErrorIllegalArgument;
        Value::Array out;
        if (v.isArray()) {
            const auto& list = *v.array();
            // An index equal to the size is allowed and gives an empty list. With 3 items, index 1
            // and maxValues 5 give end = min(3, 6) = 3 and so items 1 and 2; index 3 gives none;
            // index 4 is an illegal argument.
            if (index > int64_t(list.size())) return kAXErrorIllegalArgument;
            int64_t end = std::min<int64_t>(int64_t(list.size()), index + maxValues);
            out.assign(list.begin() + index, list.begin() + end);
        } else if (index != 0 || maxValues != 0) {
            // A value that is no list has no range of values; asking for none
            // (the support test) succeeds.
            return kAXErrorIllegalArgument;
        }
        if (values) *values = std::move(out);
        return kAXErrorSuccess;
    }

    AXErrorCode copyMultipleAttributeValues(const AXUIElementRef& e, const std::vector<std::string>& attributes,
                                            bool stopOnError, Value::Array* values) override {
        Guard g;
        auto& I = g.impl();
        Target t;
        // Resolved once for the whole batch, so that many attributes count as one request.
        AXErrorCode code = resolve(I, e, &t);
        // The element is not in the model, but something is stored for it. Its scripted attributes
        // are then answered and the others get "invalid element" one by one, instead of the whole
        // call failing.
        bool scriptedOnly = code == kAXErrorInvalidUIElement && extrasOf(I, t.key);
        if (code != kAXErrorSuccess && !scriptedOnly) return code;
        Value::Array out;
        for (const auto& a : attributes) {
            Value v;
            AXErrorCode c;
            const ScriptedAnswer* scripted = nullptr;
            if (const auto* x = extrasOf(I, t.key)) {
                auto it = x->answers.find(a);
                if (it != x->answers.end()) scripted = &it->second;
            }
            if (scripted) {
                c = scripted->code;
                if (c == kAXErrorSuccess) v = scripted->value;
            } else if (scriptedOnly) {
                c = kAXErrorInvalidUIElement;
            } else {
                c = readResolved(I, t, a, &v);
            }
            // Results stay aligned with the requested names. Asking for role, an unknown name and
            // title gives three entries, the second being an error value that holds the code. With
            // stopOnError the first failure ends the call instead, and the caller's list is left
            // untouched.
            if (c == kAXErrorSuccess) {
                out.push_back(std::move(v));
            } else {
                if (stopOnError) return c;
                out.emplace_back(AXValue::ofError(c));
            }
        }
        if (values) *values = std::move(out);
        return kAXErrorSuccess;
    }

    AXErrorCode isAttributeSettable(const AXUIElementRef& e, const std::string& attribute, bool* settable) override {
        Guard g;
        auto& I = g.impl();
        Target t;
        AXErrorCode code = resolve(I, e, &t);
        if (code != kAXErrorSuccess) return code;
        const auto* x = extrasOf(I, t.key);
        if (x) {
            auto it = x->answers.find(attribute);
            // A scripted failure answers this question too. "No value" is let through, because an
            // attribute that is empty now may still be settable.
            if (it != x->answers.end() && it->second.code != kAXErrorSuccess && it->second.code != kAXErrorNoValue)
                return it->second.code;
        }
        bool known = isBase(t.key.kind, attribute) || (x && x->answers.count(attribute));
        if (!known) return kAXErrorAttributeUnsupported;
        // For a base attribute only the model decides, so a window title stays read-only even when
        // scripted. An attribute that exists only through a script is settable. checkWrite draws
        // the same line.
        if (settable) *settable = isSettableBase(t.key.kind, attribute) || (x && x->answers.count(attribute) &&
                                                                           !isBase(t.key.kind, attribute));
        return kAXErrorSuccess;
    }

    AXErrorCode setAttributeValue(const AXUIElementRef& e, const std::string& attribute, const Value& value) override {
        // A write adjuster is test code: it runs with the lock let go, between
        // checking the write and carrying it out.
        std::function<Value(const Value&)> adjust;
        {
            Guard g;
            auto& I = g.impl();
            Target t;
            AXErrorCode code = resolve(I, e, &t);
            bool done = false;
            // Past this call either the write failed, or checkWrite has carried it out (done), or
            // it is still to be applied, with or without an adjuster.
            if (code == kAXErrorSuccess) code = checkWrite(I, t, attribute, value, &adjust, &done);
            // Everything but an adjusted write ends under this first lock. `!done` keeps a
            // scripted attribute, already stored by checkWrite, from being applied to the model as
            // well. Failures pass through here too, so that they are journaled.
            if (code != kAXErrorSuccess || done || !adjust)
                return finishWrite(I, t, attribute, value, value, code, !done);
        }
        // The adjuster stands for an application that changes what it is given, for example by
        // rounding a size. As the lock is free, the state checked above may have changed by the
        // time this returns.
        Value adjusted = adjust(value);
        Guard g;
        auto& I = g.impl();
        // The element may have gone meanwhile; this is still the one request.
        Target t;
        // The key is known to exist, since resolve succeeded above. Looking up application and
        // window by hand, rather than through resolve, avoids counting a second request.
        t.key = *keyOf(e);
        t.app = I.runningApp(t.key.pid);
        if (t.key.kind != ElementKind::Application) t.window = I.windowOf(t.key);
        // Only applications and windows can get here, because an adjuster is handed out only for
        // settable base attributes. An application needs just to be running, a window needs its
        // application and itself. If either is gone, the write is journaled as failed and not
        // applied.
        AXErrorCode code = t.app && (t.window || t.key.kind == ElementKind::Application) ? kAXErrorSuccess
                                                                                         : kAXErrorInvalidUIElement;
        return finishWrite(I, t, attribute, value, adjusted, code, true);
    }

private:
    // Names read off a live element (the list `namesFor` gives), under the lock.
    template <class NamesFor>
    static AXErrorCode copyNames(const AXUIElementRef& e, std::vector<std::string>* names, NamesFor namesFor) {
        // Shared by the three name queries. A scripted answer does not revive a vanished element
        // here: unlike read, this fails with the code from resolve.
        Guard g;
        Target t;
        AXErrorCode code = resolve(g.impl(), e, &t);
        if (code != kAXErrorSuccess) return code;
        std::vector<std::string> out = namesFor(g.impl(), t.key);
        if (names) *names = std::move(out);
        return kAXErrorSuccess;
    }

    // Carries out a checked write (when `code` and `apply` say so) and
    // journals it with the value the caller wrote.
    static AXErrorCode finishWrite(SimDesktop::Impl& I, const Target& t, const std::string& attribute,
                                   const Value& written, const Value& adjusted, AXErrorCode code, bool apply) {
        // Both conditions matter: a failed check must not touch the model, and a write already
        // done must not be repeated. applyWrite's own result becomes the journaled one.
        if (code == kAXErrorSuccess && apply) code = applyWrite(I, t, attribute, written, adjusted);
        const Value& value = written;
        JournalEntry entry;
        entry.call = "setAttributeValue";
        entry.pid = t.key.pid;
        // Works from the key alone, so an entry can be written for an element that did not
        // resolve.
        entry.target = I.targetText(t.key);
        entry.detail = attribute;
        entry.value = SimDesktop::valueText(value);
        entry.result = code;
        I.journalLocked(std::move(entry));
        return code;
    }

public:
    AXErrorCode copyParameterizedAttributeNames(const AXUIElementRef& e, std::vector<std::string>* names) override {
        return copyNames(e, names, [](const SimDesktop::Impl& I, const ElementKey& key) {
            const auto* x = extrasOf(I, key);
            // Parameterized attributes exist only through scripts; without any, the list is empty
            // and the call still succeeds.
            return x ? x->parameterizedOrder : std::vector<std::string>{};
        });
    }

    AXErrorCode copyParameterizedAttributeValue(const AXUIElementRef& e, const std::string& attribute,
                                                const Value& parameter, Value* value) override {
        std::function<ScriptedAnswer(const Value&)> answer;
        {
            Guard g;
            Target t;
            AXErrorCode code = resolve(g.impl(), e, &t);
            if (code != kAXErrorSuccess) return code;
            const auto* x = extrasOf(g.impl(), t.key);
            if (!x || !x->parameterized.count(attribute)) return kAXErrorParameterizedAttributeUnsupported;
            // Copied, not referenced, because the stored function may be replaced or removed once
            // the lock is released.
            answer = x->parameterized.at(attribute);
        }
        ScriptedAnswer a = answer(parameter);  // test code: outside the lock
        if (a.code == kAXErrorSuccess && value) *value = a.value;
        return a.code;
    }

    AXErrorCode copyActionNames(const AXUIElementRef& e, std::vector<std::string>* names) override {
        return copyNames(e, names, [](const SimDesktop::Impl& I, const ElementKey& key) {
            std::vector<std::string> out;
            for (const auto& a : actionsOf(I, key)) out.push_back(a.first);
            return out;
        });
    }

    AXErrorCode copyActionDescription(const AXUIElementRef& e, const std::string& action,
                                      std::string* description) override {
        Guard g;
        Target t;
        AXErrorCode code = resolve(g.impl(), e, &t);
        if (code != kAXErrorSuccess) return code;
        for (const auto& a : actionsOf(g.impl(), t.key)) {
            if (a.first == action) {
                if (description) *description = a.second;
                return kAXErrorSuccess;
            }
        }
        // The element is valid but has no such action, neither from the model nor from a script.
        return kAXErrorActionUnsupported;
    }

    AXErrorCode performAction(const AXUIElementRef& e, const std::string& action) override {
        Guard g;
        auto& I = g.impl();
        Target t;
        AXErrorCode code = resolve(I, e, &t);
        if (code == kAXErrorSuccess) {
            auto actions = actionsOf(I, t.key);
            // Asks actionsOf, so an action can be performed exactly when copyActionNames lists it.
            bool has = std::any_of(actions.begin(), actions.end(), [&](const auto& a) { return a.first == action; });
            if (!has) {
                code = kAXErrorActionUnsupported;
            } else {
                auto* x = extrasOf(I, t.key);
                // A scripted action takes the place of the model's effect. With "raise" scripted
                // on a window, performing it succeeds and is journaled, but the window is not
                // raised.
                bool extra = x && std::any_of(x->actions.begin(), x->actions.end(),
                                              [&](const auto& a) { return a.first == action; });
                if (!extra) {
                    if (t.key.kind == ElementKind::Window && action == action::kRaise) I.raiseWindowLocked(t.window);
                    // Pressing the close button closes the window that resolve found for it, so
                    // the button element is invalid afterwards as well.
                    if (t.key.kind == ElementKind::Button && action == action::kPress) I.closeWindowLocked(t.window);
                }
            }
        }
        // Journaled whatever the outcome, so a test can see attempts that failed as well.
        JournalEntry entry;
        entry.call = "performAction";
        entry.pid = t.key.pid;
        entry.target = I.targetText(t.key);
        entry.detail = action;
        entry.result = code;
        I.journalLocked(std::move(entry));
        return code;
    }

    AXErrorCode getPid(const AXUIElementRef& e, pid_t* pid) override {
        // Read from the element alone, without lock or resolve. It therefore works for a process
        // that has ended, and gives 0 for the system-wide element.
        auto key = keyOf(e);
        if (!key) return kAXErrorIllegalArgument;
        if (pid) *pid = key->pid;
        return kAXErrorSuccess;
    }

    AXErrorCode copyElementAtPosition(const AXUIElementRef& app, float x, float y, AXUIElementRef* out) override {
        Guard g;
        auto& I = g.impl();
        Target t;
        AXErrorCode code = resolve(I, app, &t);
        if (code != kAXErrorSuccess) return code;
        // Only an application or the system-wide element can be searched. A window or button
        // resolves but is refused.
        if (t.key.kind != ElementKind::Application && t.key.kind != ElementKind::SystemWide)
            return kAXErrorIllegalArgument;
        std::vector<SimApplicationRef> apps;
        // An application element searches its own windows only; the system-wide one goes through
        // the running applications in the order of zOrder.
        if (t.app) {
            apps.push_back(t.app);
        } else {
            for (pid_t p : I.zOrder)
                if (auto a = I.runningApp(p)) apps.push_back(a);
        }
        Point p{double(x), double(y)};
        for (const auto& a : apps) {
            // The first window that contains the point wins, so the order of applications and of
            // their windows decides between overlapping ones. Hidden applications, minimized
            // windows and those off screen are passed over. The result is a window, even when the
            // point lies on its close button.
            if (SimAccess::hidden(*a)) continue;
            for (const auto& w : SimAccess::windows(*a)) {
                const auto& s = SimAccess::spec(*w);
                if (s.minimized || !s.onScreen) continue;
                if (rectContainsPoint(s.frame, p)) {
                    if (out) *out = makeElement(windowKey(w->pid(), w->id()));
                    return kAXErrorSuccess;
                }
            }
        }
        return kAXErrorNoValue;
    }

    AXErrorCode setMessagingTimeout(const AXUIElementRef& e, float timeout) override {
        Guard g;
        auto& I = g.impl();
        auto key = keyOf(e);
        if (!key) return kAXErrorIllegalArgument;
        // A test can script the result. The timeout is stored and journaled even then, and the
        // element is not resolved, so one whose process has ended is accepted.
        AXErrorCode code = I.messagingTimeoutResult.value_or(kAXErrorSuccess);
        I.timeouts[*key] = timeout;
        JournalEntry entry;
        entry.call = "setMessagingTimeout";
        entry.pid = key->pid;
        entry.target = I.targetText(*key);
        entry.value = SimDesktop::valueText(Value(double(timeout)));
        entry.result = code;
        I.journalLocked(std::move(entry));
        return code;
    }

    bool isProcessTrusted(bool prompt) override {
        Guard g;
        auto& I = g.impl();
        if (prompt) {
            // Two counts: each call that asks for a prompt, and those made while the process was
            // not trusted. Asking twice when untrusted and once when trusted gives 3 requests and
            // 2 prompts. Asking does not change the trust itself.
            ++I.trustPromptRequests;
            if (!I.trusted) ++I.trustPrompts;
        }
        return I.trusted;
    }

    AXErrorCode observerCreate(pid_t pid, AXObserverCallback cb, AXObserverInfoCallback infoCb,
                               AXObserverRef* observer) override {
        Guard g;
        auto& I = g.impl();
        // A scripted result for the pid comes before the pid check and ends the call; no observer
        // is made and *observer stays as it was.
        auto it = I.observerCreateResults.find(pid);
        if (it != I.observerCreateResults.end()) return it->second;
        if (pid <= 0) return kAXErrorIllegalArgument;
        auto obs = std::make_shared<SimObserver>(pid, std::move(cb), std::move(infoCb));
        obs->source();  // binds the observer's notices to its shared owner
        // The list holds observers weakly, so the caller decides how long one lives. Released ones
        // are cleared out whenever a new one is made, which keeps the list from growing.
        I.observers.erase(std::remove_if(I.observers.begin(), I.observers.end(),
                                         [](const std::weak_ptr<Observer>& o) { return o.expired(); }),
                          I.observers.end());
        I.observers.push_back(obs);
        if (observer) *observer = obs;
        return kAXErrorSuccess;
    }

    AXErrorCode observerAddNotification(const AXObserverRef& o, const AXUIElementRef& e,
                                        const std::string& notification, void* refcon) override {
        Guard g;
        auto& I = g.impl();
        auto obs = liveObserver(I, o);
        if (!obs) return kAXErrorInvalidUIElementObserver;
        auto key = keyOf(e);
        if (!key) return kAXErrorIllegalArgument;
        // Attempts are numbered from 1 for each pid and notification together, and counted before
        // the element is checked, so a call that fails below uses up a number too.
        int attempt = ++I.notificationAttempts[{obs->pid(), notification}];
        // An observer serves one process. Elements of another process and the system-wide element
        // are refused.
        if (key->kind == ElementKind::SystemWide || key->pid != obs->pid()) return kAXErrorIllegalArgument;
        Target t;
        AXErrorCode code = resolve(I, e, &t);
        if (code != kAXErrorSuccess) return code;
        // The first rule that matches decides. A pid of 0 matches any process and an empty list of
        // attempts matches each attempt. With attempts {1, 2}, the first two calls fail with the
        // rule's code and the third goes on to register.
        for (const auto& f : I.notificationFailures) {
            if (f.notification != notification) continue;
            if (f.pid != 0 && f.pid != obs->pid()) continue;
            if (!f.attempts.empty() && std::find(f.attempts.begin(), f.attempts.end(), attempt) == f.attempts.end())
                continue;
            return f.code;
        }
        I.registrations.erase(std::remove_if(I.registrations.begin(), I.registrations.end(),
                                             [](const Registration& r) { return r.observer.expired(); }),
                              I.registrations.end());
        // The same observer, element and notification may be registered once; the refcon is not
        // compared, so a second call with another refcon is refused and the first one stays.
        for (const auto& r : I.registrations) {
            if (r.identity == obs.get() && r.element == *key && r.notification == notification)
                return kAXErrorNotificationAlreadyRegistered;
        }
        // Keeps a weak reference to tell whether the observer still lives and its plain address to
        // compare by, so a registration does not keep its observer alive.
        I.registrations.push_back(Registration{obs, obs.get(), *key, notification, refcon});
        return kAXErrorSuccess;
    }

    AXErrorCode observerRemoveNotification(const AXObserverRef& o, const AXUIElementRef& e,
                                           const std::string& notification) override {
        Guard g;
        auto& I = g.impl();
        auto obs = liveObserver(I, o);
        if (!obs) return kAXErrorInvalidUIElementObserver;
        auto key = keyOf(e);
        if (!key) return kAXErrorIllegalArgument;
        // The element is not resolved, so a registration can still be removed after its window has
        // closed or while its application does not answer.
        auto it = std::find_if(I.registrations.begin(), I.registrations.end(), [&](const Registration& r) {
            return r.identity == obs.get() && r.element == *key && r.notification == notification;
        });
        if (it == I.registrations.end()) return kAXErrorNotificationNotRegistered;
        I.registrations.erase(it);
        return kAXErrorSuccess;
    }

private:
    // Checks a write (and counts a scripted failure). A write of a scripted
    // attribute is carried out here (*done); a model attribute's adjuster is
    // handed out.
    static AXErrorCode checkWrite(SimDesktop::Impl& I, const Target& t, const std::string& attribute,
                                  const Value& value, std::function<Value(const Value&)>* adjust, bool* done) {
        // Creates an empty entry if there is none, since the scripted parts below are looked up in
        // it and changed in place.
        auto& extras = I.extras[t.key];
        auto f = extras.writeFailures.find(attribute);
        // A positive count runs down and a negative one fails for good. With remaining = 2, two
        // writes fail (2 to 1, 1 to 0) and the third goes through. This comes before the other
        // checks, so even a write of the wrong type uses up a failure.
        if (f != extras.writeFailures.end() && f->second.remaining != 0) {
            if (f->second.remaining > 0) --f->second.remaining;
            return f->second.code;
        }
        if (!isBase(t.key.kind, attribute)) {
            // A scripted attribute takes what is written.
            auto a = extras.answers.find(attribute);
            if (a == extras.answers.end() || a->second.code == kAXErrorAttributeUnsupported)
                return kAXErrorAttributeUnsupported;
            // Replaces the whole answer, so an attribute scripted with an error such as "no value"
            // reads back as the written value from now on.
            a->second = ScriptedAnswer::ofValue(value);
            *done = true;
            return kAXErrorSuccess;
        }
        if (!isSettableBase(t.key.kind, attribute)) return kAXErrorAttributeUnsupported;
        // The remaining settable attributes are switches: minimized, full screen, main, frontmost
        // and hidden. They take a number, which applyWrite turns into a Boolean.
        bool wantsNumber = attribute != attribute::kPosition && attribute != attribute::kSize;
        if (attribute == attribute::kPosition && !isPoint(value)) return kAXErrorIllegalArgument;
        if (attribute == attribute::kSize && !isSize(value)) return kAXErrorIllegalArgument;
        if (wantsNumber && !value.isNumber()) return kAXErrorIllegalArgument;
        auto adj = extras.adjusters.find(attribute);
        if (adj != extras.adjusters.end() && adj->second) *adjust = adj->second;
        return kAXErrorSuccess;
    }

    // Carries out a checked write of a model attribute: the adjusted value
    // when it is of the right kind, else the one written.
    static AXErrorCode applyWrite(SimDesktop::Impl& I, const Target& t, const std::string& attribute,
                                  const Value& written, const Value& adjusted) {
        // Tested again because the adjuster may return any kind of value. Since the written one
        // has passed checkWrite, falling back to it ensures that axValue() below is present.
        // Without an adjuster both are the same value.
        bool fits = attribute == attribute::kPosition ? isPoint(adjusted)
                    : attribute == attribute::kSize   ? isSize(adjusted)
                                              : adjusted.isNumber();
        const Value& value = fits ? adjusted : written;
        if (t.key.kind == ElementKind::Application) {
            bool on = value.numberAsBool().value_or(false);
            // Writing false to frontmost succeeds without effect, as no other application is named
            // to take over. Hidden acts on both values.
            if (attribute == attribute::kFrontmost && on) I.activateLocked(t.app);
            if (attribute == attribute::kHidden) I.setHiddenLocked(t.app, on);
            return kAXErrorSuccess;
        }
        const auto& w = t.window;
        auto& spec = SimAccess::spec(*w);
        if (attribute == attribute::kPosition) {
            I.setPositionLocked(w, value.axValue()->point);
        } else if (attribute == attribute::kSize) {
            Size s = value.axValue()->size;
            // The minimum is applied before the maximum, so the maximum wins if the two conflict.
            // A width of 150 with a minimum of 200 becomes 200; a width of 1000 with a maximum of
            // 800 becomes 800. The write succeeds either way, and the caller learns the real size
            // only by reading it back.
            if (spec.minSize) {
                s.width = std::max(s.width, spec.minSize->width);
                s.height = std::max(s.height, spec.minSize->height);
            }
            if (spec.maxSize) {
                s.width = std::min(s.width, spec.maxSize->width);
                s.height = std::min(s.height, spec.maxSize->height);
            }
            I.setSizeLocked(w, s);
        } else if (attribute == attribute::kMinimized) {
            I.setMinimizedLocked(w, value.numberAsBool().value_or(false));
        } else if (attribute == attribute::kMain) {
            // Main is set by raising the window; writing false succeeds and changes nothing.
            if (value.numberAsBool().value_or(false)) I.raiseWindowLocked(w);
        } else if (attribute == attribute::kFullScreen) {
            bool on = value.numberAsBool().value_or(false);
            // Without a delay the change is made before the write returns. With one, the write
            // reports success at once and the change waits as a pending event, so success does not
            // yet mean that the window is in its new state.
            if (spec.fullScreenDelay <= 0) {
                I.applyFullScreenLocked(w, on);
            } else {
                // The event must not keep the window alive. If the window has been released by the
                // time it is due, the action does nothing.
                std::weak_ptr<SimWindow> weak = w;
                PendingEvent ev;
                ev.due = Clock::now() + spec.fullScreenDelay;
                ev.action = [&I, weak, on] {
                    if (auto win = weak.lock()) I.applyFullScreenLocked(win, on);
                };
                I.addPendingLocked(std::move(ev));
            }
        }
        return kAXErrorSuccess;
    }
};

}  // namespace

// The class is private to this file, so this is the way to get a backend. Backends hold no state,
// so two of them act on the same simulated desktop.
std::shared_ptr<ax::AXBackend> makeSimAXBackend() { return std::make_shared<SimAXBackend>(); }

}  // namespace platform::sim
