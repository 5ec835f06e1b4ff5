// The simulated window list, screens, window images and script runner.

#include <algorithm>
#include <unordered_map>

#include "platform/sim/SimInternal.h"

namespace platform::sim {

namespace {

// Answers window questions out of the one simulated desktop, holding a Guard for the whole of each
// method. Whether a window is on screen is worked out at each listing from its description, its
// application and the current desktop, so a window that bringToCurrentDesktop moves shows up in
// the next list with no further step. The queries for screens and images also leave a count or a
// record behind in the shared state.
class SimWindowsBackend final : public WindowsBackend {
public:
    std::optional<Value::Array> copyWindowInfo(WindowListOption option, CGWindowID relativeTo) override {
        Guard g;
        auto& I = g.impl();
        // An override replaces the whole answer: neither the option nor the stacking order is
        // looked at, and an override holding an empty array still counts as set.
        if (I.windowListOverride) return *I.windowListOverride;
        Value::Array list;
        // The running application of each pid (the first one, as
        // runningApp() finds it), looked up once per application.
        std::unordered_map<pid_t, SimApplicationRef> byPID;
        byPID.reserve(I.running.size());
        // emplace leaves an entry that is already there alone, which is what keeps the first
        // application of a pid; assigning by key would keep the last.
        for (const auto& a : I.running) byPID.emplace(a->processIdentifier(), a);
        // Front to back: applications in their stacking order, each one's
        // windows in its own order.
        for (pid_t pid : I.zOrder) {
            auto found = byPID.find(pid);
            // The stacking order may name a pid that no running application has; it adds nothing
            // to the list.
            if (found == byPID.end() || !found->second) continue;
            const auto& app = found->second;
            const auto& windows = SimAccess::windows(*app);
            for (const auto& w : windows) {
                const auto& s = SimAccess::spec(*w);
                // All the conditions must hold. With desktop 1 current, a shown window on desktop
                // 2 gives false, while one on kAllDesktops passes the desktop test wherever the
                // user is.
                bool onScreen = s.onScreen && !s.minimized && !SimAccess::hidden(*app) &&
                                (s.desktop == kAllDesktops || s.desktop == I.currentDesktop);
                // With another option the off-screen windows stay in the list, marked by a false
                // kCGWindowIsOnscreen.
                if (option == WindowListOption::OnScreenOnly && !onScreen) continue;
                // Appended in key order, each at the end.
                Value::Dictionary entry;
                entry.emplace_hint(entry.end(), kCGWindowBounds, rectDictionary(s.frame));
                entry.emplace_hint(entry.end(), kCGWindowIsOnscreen, Value(onScreen));
                entry.emplace_hint(entry.end(), kCGWindowLayer, Value(int64_t(s.layer)));
                entry.emplace_hint(entry.end(), kCGWindowName, Value(s.title));
                entry.emplace_hint(entry.end(), kCGWindowNumber, Value(int64_t(w->id())));
                entry.emplace_hint(entry.end(), kCGWindowOwnerName, Value(SimAccess::spec(*app).name));
                entry.emplace_hint(entry.end(), kCGWindowOwnerPID, Value(int64_t(pid)));
                list.emplace_back(std::move(entry));
            }
        }
        return list;
    }

    std::vector<Screen> screens() override {
        Guard g;
        ++g.impl().screenListQueries;
        return g.impl().screens;
    }

    std::optional<Screen> mainScreen() override {
        Guard g;
        auto& I = g.impl();
        ++I.mainScreenQueries;
        // The index is checked while still signed, since a negative one cast to size_t would
        // become huge. With two screens, -1 and 2 both mean that there is no main screen.
        if (I.mainScreen < 0 || I.mainScreen >= int(I.screens.size())) return std::nullopt;
        return I.screens[std::size_t(I.mainScreen)];
    }

    DesktopMove bringToCurrentDesktop(const ElementRef& element) override {
        Guard g;
        auto& I = g.impl();
        std::optional<ElementKey> key = keyOf(element);
        if (!key || key->kind != ElementKind::Window) return DesktopMove::Gone;
        SimWindowRef window = I.windowOf(*key);
        if (!window) return DesktopMove::Gone;
        WindowSpec& spec = SimAccess::spec(*window);
        // Worked out before the desktop is changed, because the journal entry below tells where
        // the window was.
        const bool there = spec.desktop == kAllDesktops || spec.desktop == I.currentDesktop;
        I.journalLocked(JournalEntry{0, "bringToCurrentDesktop", key->pid, spec.title,
                                     there ? "there" : std::to_string(spec.desktop), "", ax::kAXErrorSuccess});
        // A window on kAllDesktops keeps that value; giving it the current desktop would tie it to
        // a single one.
        spec.desktop = there ? spec.desktop : I.currentDesktop;
        return DesktopMove::Done;
    }

    ImageRef createImage(const std::vector<CGWindowID>& windows) override {
        Guard g;
        auto& I = g.impl();
        // Recorded before the check for an empty list, so a request without windows leaves a
        // record too.
        I.imageRequests.push_back(windows);
        if (windows.empty()) return nullptr;
        return I.windowImage;
    }
};

class SimScriptBackend final : public ScriptBackend {
public:
    ScriptResult run(const std::string& source) override {
        // The host is copied under the lock and called after the Guard has ended, so the desktop
        // is not held locked by this method for as long as a script runs.
        SimDesktop::ScriptHost host;
        {
            Guard g;
            auto& I = g.impl();
            I.scripts.push_back(source);
            I.journalLocked(JournalEntry{0, "runScript", 0, "", source, "", ax::kAXErrorSuccess});
            host = I.scriptHost;
        }
        // The script is already recorded and journaled here, so one that no host answers still
        // leaves its trace.
        if (!host) {
            ScriptResult r;
            r.error = ScriptError{ScriptError::Stage::Run, -1708, "No script host answers scripts on this desktop."};
            return r;
        }
        return host(source);
    }
};

}  // namespace

std::shared_ptr<WindowsBackend> makeSimWindowsBackend() { return std::make_shared<SimWindowsBackend>(); }
std::shared_ptr<ScriptBackend> makeSimScriptBackend() { return std::make_shared<SimScriptBackend>(); }

}  // namespace platform::sim
