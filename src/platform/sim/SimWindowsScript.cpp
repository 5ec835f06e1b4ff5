// The simulated window list, screens, window images and script runner.

#include <algorithm>

#include "platform/sim/SimInternal.h"

namespace platform::sim {

namespace {

class SimWindowsBackend final : public WindowsBackend {
public:
    std::optional<Value::Array> copyWindowInfo(WindowListOption option, CGWindowID relativeTo) override {
        Guard g;
        auto& I = g.impl();
        if (I.windowListOverride) return *I.windowListOverride;
        Value::Array list;
        // Front to back: applications in their stacking order, each one's
        // windows in its own order.
        for (pid_t pid : I.zOrder) {
            auto app = I.runningApp(pid);
            if (!app) continue;
            for (const auto& w : SimAccess::windows(*app)) {
                const auto& s = SimAccess::spec(*w);
                bool onScreen = s.onScreen && !s.minimized && !SimAccess::hidden(*app);
                if (option == WindowListOption::OnScreenOnly && !onScreen) continue;
                Value::Dictionary entry;
                entry[kCGWindowLayer] = Value(int64_t(s.layer));
                entry[kCGWindowIsOnscreen] = Value(onScreen);
                entry[kCGWindowOwnerPID] = Value(int64_t(pid));
                entry[kCGWindowNumber] = Value(int64_t(w->id()));
                entry[kCGWindowOwnerName] = Value(SimAccess::spec(*app).name);
                entry[kCGWindowName] = Value(s.title);
                entry[kCGWindowBounds] = rectDictionary(s.frame);
                list.emplace_back(std::move(entry));
            }
        }
        return list;
    }

    std::vector<Screen> screens() override {
        Guard g;
        return g.impl().screens;
    }

    std::optional<Screen> mainScreen() override {
        Guard g;
        const auto& I = g.impl();
        if (I.mainScreen < 0 || I.mainScreen >= int(I.screens.size())) return std::nullopt;
        return I.screens[std::size_t(I.mainScreen)];
    }

    ImageRef createImage(const std::vector<CGWindowID>& windows) override {
        Guard g;
        auto& I = g.impl();
        I.imageRequests.push_back(windows);
        if (windows.empty()) return nullptr;
        return I.windowImage;
    }
};

class SimScriptBackend final : public ScriptBackend {
public:
    ScriptResult run(const std::string& source) override {
        SimDesktop::ScriptHost host;
        {
            Guard g;
            auto& I = g.impl();
            I.scripts.push_back(source);
            I.journalLocked(JournalEntry{0, "runScript", 0, "", source, "", ax::kAXErrorSuccess});
            host = I.scriptHost;
        }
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
