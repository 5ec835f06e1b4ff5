#pragma once
// Scriptable applications of the simulated desktop, for the script
// interpreter: what the running simulated applications answer to scripts.
//
// An application is addressed by its name or bundle identifier; a running
// one answers at once, an installed one is launched first (except for
// `quit`). Its windows are its simulated windows of layer 0, front to back:
// name = title, id = window number, bounds = {x, y, x + w, y + h} of the
// window's frame, exactly its "AXPosition" and "AXSize". What an application
// can do besides depends on its kind:
//   - FileManager: `open` (through the desktop's openDocument), window `target`;
//   - TabBrowser: tabs, `active tab index`, `make new window` (one new tab),
//     `make new tab`;
//   - DocumentBrowser: tabs, `current tab`, `make new document with
//     properties {URL:…}` (a new window showing it), `make new tab`, the
//     window's document;
//   - Terminal: windows only;
//   - DocumentEditor (every other application): windows with documents, from
//     the window's "AXDocument" unless a test set one.
// The login-items service "System Events" holds the login items.
//
// Tests configure tabs, folders, documents and login items here. Safe from
// any thread; no call holds this world's lock while it calls the desktop.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/script/Scriptable.h"
#include "platform/sim/SimDesktop.h"

namespace platform::script {
class Interpreter;
}

namespace platform::sim {

enum class ScriptableKind { DocumentEditor, FileManager, TabBrowser, DocumentBrowser, Terminal };

struct SimTab {
    std::string url;
    std::string name;
    bool operator==(const SimTab&) const = default;
};

struct SimDocument {
    std::string name;
    std::optional<std::string> file;  // POSIX path; none: missing value
};

struct SimLoginItem {
    std::string name;
    std::string path;
    bool hidden = false;
    bool operator==(const SimLoginItem&) const = default;
};

class SimScriptableWorld final : public script::ScriptableSystem {
public:
    // Kinds by bundle identifier (compared in lower case): "com.apple.finder"
    // the file manager, "com.google.chrome" a tab browser, "com.apple.safari"
    // a document browser, "com.googlecode.iterm2" a terminal.
    SimScriptableWorld();
    ~SimScriptableWorld() override;

    // A fresh world and an interpreter over it, installed as the desktop's
    // script host.
    static std::shared_ptr<SimScriptableWorld> install();
    std::shared_ptr<script::Interpreter> interpreter();

    void setKind(const std::string& bundleId, ScriptableKind kind);
    ScriptableKind kind(const std::optional<std::string>& bundleId) const;

    // Browser windows: their tabs and the chosen one (1-based).
    void setTabs(const SimWindowRef& window, std::vector<SimTab> tabs, int64_t activeTab = 1);
    std::vector<SimTab> tabs(const SimWindowRef& window) const;
    int64_t activeTab(const SimWindowRef& window) const;
    // The folder a file-manager window shows.
    void setTarget(const SimWindowRef& window, const std::string& folder);
    // A document application window's document (overrides "AXDocument");
    // nothing: the window has none.
    void setDocument(const SimWindowRef& window, std::optional<SimDocument> document);

    void setLoginItems(std::vector<SimLoginItem> items);
    std::vector<SimLoginItem> loginItems() const;
    // What `path to me` names (by default the program's own executable).
    void setPathToMe(const std::string& path);

    // ScriptableSystem
    script::ScriptableApplicationRef applicationNamed(const std::string& name) override;
    script::ScriptableApplicationRef applicationWithId(const std::string& bundleId) override;
    std::string pathToMe() override;

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<script::Interpreter> interpreter_;
};

}  // namespace platform::sim
