/*
 * Gives the simulated desktop a scripting side: script objects for applications, windows, tabs,
 * documents and login items that read and change the simulated model. A world looks up an
 * application by name or bundle identifier, and the application object then hands out window, tab
 * and document objects. These objects hold identifiers rather than copies, so they look up their
 * target again when used and fail once it is gone. What the model doesn't know, such as tabs,
 * folder targets and login items, is kept in one State shared by the world and its objects. State
 * has a plain mutex that can't be taken twice by one thread, so methods that lock it must not be
 * called with it held. Tab changes made by scripts are followed by a title update on the simulated
 * window.
 */
#include "platform/sim/SimScriptable.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/foundation/FileSystem.h"
#include "platform/script/Script.h"
#include "platform/script/interp/Interpreter.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimWindow.h"

namespace platform::sim {

using script::Bounds;
using script::NewObjectProperties;
using script::ScriptFailure;

namespace {

const char* const kServiceName = "System Events";
// Must stay in lower case, because applicationWithId() compares it with an identifier it has
// already lowercased.
const char* const kServiceId = "com.apple.systemevents";

std::string quoted(const std::string& text) { return "\"" + platform::scriptEscaped(text) + "\""; }

// Trailing slashes are dropped first, so "/Apps/Editor.app/" gives "Editor.app" and not an empty
// string. A lone "/" is kept by the loop and gives an empty name.
std::string lastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

SimDesktop& desktop() { return SimDesktop::shared(); }

// Scripts see only windows on layer 0. The order of the application's own list is kept, since
// script window indexes are counted from it.
std::vector<SimWindowRef> layerZeroWindows(const SimApplicationRef& app) {
    std::vector<SimWindowRef> out;
    for (const auto& w : app->windows()) {
        if (w->layer() == 0) out.push_back(w);
    }
    return out;
}

}  // namespace

// Held through a shared_ptr by the world and by the script objects, so it lives as long as the
// last of them.
struct SimScriptableWorld::State {
    struct Tab {
        // Identifies the tab apart from its position, so a tab object stays with its tab when
        // others are added.
        int64_t id = 0;
        SimTab tab;
    };
    struct WindowData {
        std::vector<Tab> tabs;
        // 1-based, as scripts count. It can lie outside the tab list, since setTabs() stores what
        // it is given.
        int64_t active = 1;
        std::optional<std::string> target;
        // Tells "never set" from "set to have no document": when false the window's own document
        // counts, when true an empty document means there is none.
        bool documentSet = false;
        std::optional<SimDocument> document;
    };
    struct LoginItem {
        int64_t id = 0;
        SimLoginItem item;
    };

    // Guards the fields below. Mutable so that const lookups can lock it.
    mutable std::mutex mutex;
    std::map<std::string, ScriptableKind> kinds;
    std::map<CGWindowID, WindowData> windows;
    // Shared by the windows and only ever counted up, so an old tab object can't end up pointing
    // at a newer tab.
    int64_t nextTabId = 1;
    std::vector<LoginItem> loginItems;
    int64_t nextLoginItemId = 1;
    std::optional<std::string> pathToMe;

    // Locks the mutex itself, so it must not be called with it held. An application without an
    // identifier, or with one that isn't registered, counts as a document editor.
    ScriptableKind kindOf(const std::optional<std::string>& bundleId) const {
        std::lock_guard lock(mutex);
        if (!bundleId) return ScriptableKind::DocumentEditor;
        auto it = kinds.find(asciiLowercase(*bundleId));
        return it == kinds.end() ? ScriptableKind::DocumentEditor : it->second;
    }

    // The name the active tab gives its window, if the window has tabs.
    std::optional<std::string> activeTabNameLocked(CGWindowID id) const {
        auto it = windows.find(id);
        if (it == windows.end() || it->second.tabs.empty()) return std::nullopt;
        // Keeps a stored index inside the list: with 3 tabs, 0 is read as 1 and 5 as 3. The empty
        // list was ruled out above, as clamp needs an upper bound of at least 1.
        int64_t k = std::clamp<int64_t>(it->second.active, 1, int64_t(it->second.tabs.size()));
        return it->second.tabs[std::size_t(k - 1)].tab.name;
    }
};

namespace {

using State = SimScriptableWorld::State;
using StateRef = std::shared_ptr<State>;

// ---- objects

class WindowObject;

// Keeps its window object alive and finds the tab by id on each access, so it shows later changes
// to the tab.
class TabObject final : public script::ScriptableTab {
public:
    TabObject(StateRef state, std::shared_ptr<const WindowObject> window, int64_t id)
        : state_(std::move(state)), window_(std::move(window)), id_(id) {}
    std::string specifier() const override;
    std::string url() const override { return tab().url; }
    std::string name() const override { return tab().name; }
    void setURL(const std::string& url) override;

private:
    SimTab tab() const;
    StateRef state_;
    std::shared_ptr<const WindowObject> window_;
    int64_t id_;
};

// Stands for whatever document the window has at the moment of the call; it stores neither name
// nor path.
class DocumentObject final : public script::ScriptableDocument {
public:
    DocumentObject(StateRef state, std::shared_ptr<const WindowObject> window)
        : state_(std::move(state)), window_(std::move(window)) {}
    std::string specifier() const override;
    std::string name() const override;
    std::optional<std::string> file() const override;

private:
    // The document set on the window through the world: nothing when none was
    // set (the window's own document counts then); fails to get `what` when
    // the window was set to have none.
    std::optional<SimDocument> assignedDocument(const std::string& what) const;

    StateRef state_;
    std::shared_ptr<const WindowObject> window_;
};

// Knows its window by process and window id and checks through sim() that it is still open before
// acting. The kind decides which properties exist, and asking for one that the kind lacks is a
// script failure.
class WindowObject final : public script::ScriptableWindow, public std::enable_shared_from_this<WindowObject> {
public:
    WindowObject(StateRef state, pid_t pid, CGWindowID id, std::string appName, ScriptableKind kind)
        : state_(std::move(state)), pid_(pid), id_(id), appName_(std::move(appName)), kind_(kind) {}

    // Built from stored values only, without touching the window or the mutex. It therefore still
    // works in error messages about closed windows and while the mutex is held.
    std::string specifier() const override {
        return "window id " + std::to_string(id_) + " of application " + quoted(appName_);
    }
    // The id is known anyway; the lookup is there so that asking a closed window for its id fails
    // like any other property.
    int64_t id() const override {
        (void)sim();
        return id_;
    }
    std::string name() const override { return sim()->title(); }
    // 1-based position among the layer 0 windows. A window that isn't on layer 0 is not found and
    // gets the count plus one.
    int64_t index() const override {
        auto w = sim();
        auto all = layerZeroWindows(w->application());
        auto it = std::find(all.begin(), all.end(), w);
        return int64_t(it - all.begin()) + 1;
    }
    void setIndex(int64_t index) override {
        auto w = sim();
        std::vector<SimWindowRef> others;
        for (const auto& o : layerZeroWindows(w->application())) {
            if (o != w) others.push_back(o);
        }
        // Out-of-range positions are pulled in: with 3 other windows, 0 becomes 1 and 10 becomes
        // 4.
        int64_t k = std::clamp<int64_t>(index, 1, int64_t(others.size()) + 1);
        // Raise it, then the ones that stay in front of it, the nearest last.
        w->raise();
        // With others A, B, C and k = 3, the window is raised first, then B, then A. If each raise
        // puts a window in front, the order ends as A, B, window, C. For k = 1 the loop doesn't
        // run.
        for (int64_t j = k - 2; j >= 0; --j) others[std::size_t(j)]->raise();
    }
    // Scripts use edges, not a size. The right and bottom edges are rounded from the exact sum, so
    // x 10.4 with width 20.4 gives left 10 and right 31, not 30.
    Bounds bounds() const override {
        Rect f = sim()->frame();
        return Bounds{std::llround(f.origin.x), std::llround(f.origin.y), std::llround(f.origin.x + f.size.width),
                      std::llround(f.origin.y + f.size.height)};
    }
    void setBounds(const Bounds& b) override {
        auto w = sim();
        // Edges in the wrong order would give a negative size, so they are refused before the
        // window is touched. Equal edges, meaning zero width or height, are accepted.
        if (b.right < b.left || b.bottom < b.top) {
            throw ScriptFailure(script::errCantSet, "Can't set bounds of " + specifier() + ".");
        }
        w->setFrame(Rect{double(b.left), double(b.top), double(b.right - b.left), double(b.bottom - b.top)});
    }
    void close() override { sim()->close(); }

    // Null means the window has no document, while a kind without documents fails. A document
    // browser's window always yields one. For an editor, a document assigned through the world
    // wins over the window's own, even when the assignment was "none".
    script::ScriptableDocumentRef document() const override {
        auto w = sim();
        if (kind_ == ScriptableKind::DocumentBrowser) return std::make_shared<DocumentObject>(state_, self());
        if (kind_ != ScriptableKind::DocumentEditor) cannotGet("document");
        {
            std::lock_guard lock(state_->mutex);
            auto it = state_->windows.find(id_);
            if (it != state_->windows.end() && it->second.documentSet) {
                if (!it->second.document) return nullptr;
                return std::make_shared<DocumentObject>(state_, self());
            }
        }
        if (!w->document()) return nullptr;
        return std::make_shared<DocumentObject>(state_, self());
    }
    // Only a file manager window whose folder was set has a target. Other kinds, and windows
    // without a folder, end in the failure below, which has to throw because nothing is returned
    // after it.
    std::string target() const override {
        (void)sim();
        if (kind_ == ScriptableKind::FileManager) {
            std::lock_guard lock(state_->mutex);
            auto it = state_->windows.find(id_);
            if (it != state_->windows.end() && it->second.target) return *it->second.target;
        }
        cannotGet("target");
    }

    // The kind is checked before the window, so a wrong kind is reported even if the window has
    // closed. A browser window with no recorded data has an empty list.
    std::vector<script::ScriptableTabRef> tabs() const override {
        requireBrowser("every tab");
        (void)sim();
        std::vector<script::ScriptableTabRef> out;
        std::lock_guard lock(state_->mutex);
        auto it = state_->windows.find(id_);
        if (it == state_->windows.end()) return out;
        for (const auto& t : it->second.tabs) out.push_back(std::make_shared<TabObject>(state_, self(), t.id));
        return out;
    }
    // Without a URL the tab gets "about:blank", and without a name it is named after its URL.
    script::ScriptableTabRef makeTab(const NewObjectProperties& p) override {
        requireBrowser("make");
        (void)sim();
        int64_t id = 0;
        {
            std::lock_guard lock(state_->mutex);
            auto& data = state_->windows[id_];
            id = state_->nextTabId++;
            std::string url = p.url.value_or("about:blank");
            data.tabs.push_back(State::Tab{id, SimTab{url, p.name.value_or(url)}});
            data.active = int64_t(data.tabs.size());  // a new tab is the chosen one
        }
        // Has to come after the block: syncTitle() locks the same mutex, and locking it twice on
        // one thread would hang.
        syncTitle();
        return std::make_shared<TabObject>(state_, self(), id);
    }
    // 0 stands for a window without tabs, which can't clash with a real index since those start at
    // 1.
    int64_t activeTabIndex() const override {
        if (kind_ != ScriptableKind::TabBrowser) cannotGet("active tab index");
        (void)sim();
        std::lock_guard lock(state_->mutex);
        auto it = state_->windows.find(id_);
        return it == state_->windows.end() || it->second.tabs.empty() ? 0 : it->second.active;
    }
    void setActiveTabIndex(int64_t index) override {
        if (kind_ != ScriptableKind::TabBrowser) cannotGet("active tab index");
        (void)sim();
        {
            std::lock_guard lock(state_->mutex);
            auto& data = state_->windows[id_];
            // Unlike setIndex(), a bad index is refused rather than pulled into range. With no
            // tabs, no index is accepted. The check comes before the assignment, so a failure
            // leaves the active tab as it was.
            if (index < 1 || index > int64_t(data.tabs.size())) {
                throw ScriptFailure(script::errCantSet, "Can't set active tab index of " + specifier() + " to " +
                                                            std::to_string(index) + ".");
            }
            data.active = index;
        }
        syncTitle();
    }
    // The document browser's counterpart to the active tab index. Having no tabs is a failure
    // here, because there is no object to return.
    script::ScriptableTabRef currentTab() const override {
        if (kind_ != ScriptableKind::DocumentBrowser) cannotGet("current tab");
        (void)sim();
        std::lock_guard lock(state_->mutex);
        auto it = state_->windows.find(id_);
        if (it == state_->windows.end() || it->second.tabs.empty()) cannotGet("current tab");
        int64_t k = std::clamp<int64_t>(it->second.active, 1, int64_t(it->second.tabs.size()));
        return std::make_shared<TabObject>(state_, self(), it->second.tabs[std::size_t(k - 1)].id);
    }
    void setCurrentTab(const script::ScriptableTabRef& tab) override {
        if (kind_ != ScriptableKind::DocumentBrowser) cannotGet("current tab");
        (void)sim();
        // The tab arrives through its interface, which gives no id, so it is recognised by its
        // specifier. That text includes the window id and application name, so a tab of another
        // window doesn't match. A null tab becomes an empty string, which matches nothing.
        std::string wanted = tab ? tab->specifier() : "";
        bool found = false;
        {
            std::lock_guard lock(state_->mutex);
            auto& data = state_->windows[id_];
            for (std::size_t i = 0; i < data.tabs.size(); ++i) {
                std::string spec = "tab id " + std::to_string(data.tabs[i].id) + " of " + specifier();
                if (spec == wanted) {
                    data.active = int64_t(i) + 1;
                    found = true;
                }
            }
        }
        if (!found) throw ScriptFailure(script::errCantSet, "Can't set current tab of " + specifier() + ".");
        syncTitle();
    }

    // The simulated window; a window that has closed is no object any more.
    SimWindowRef sim() const {
        auto app = desktop().application(pid_);
        if (app && !app->isTerminated()) {
            for (const auto& w : app->windows()) {
                if (w->id() == id_ && w->isOpen()) return w;
            }
        }
        throw ScriptFailure(script::errNoSuchObject, "Can't get " + specifier() + ".");
    }
    // Makes the window title follow the active tab. The name is copied out under the lock and
    // applied after it is released. A window without tabs keeps its title.
    void syncTitle() const {
        std::optional<std::string> title;
        {
            std::lock_guard lock(state_->mutex);
            title = state_->activeTabNameLocked(id_);
        }
        if (title) sim()->setTitle(*title);
    }
    CGWindowID windowId() const { return id_; }
    ScriptableKind kind() const { return kind_; }

private:
    // Tabs and documents receive a shared reference to this object, which works only if the object
    // was itself made with a shared_ptr.
    std::shared_ptr<const WindowObject> self() const { return shared_from_this(); }
    void requireBrowser(const std::string& what) const {
        if (kind_ != ScriptableKind::TabBrowser && kind_ != ScriptableKind::DocumentBrowser) {
            // "make" is a command, so a wrong kind doesn't understand it; other uses name a
            // property, which can't be got.
            if (what == "make") notUnderstood(what);
            cannotGet(what);
        }
    }
    StateRef state_;
    pid_t pid_;
    CGWindowID id_;
    std::string appName_;
    ScriptableKind kind_;
};

std::string TabObject::specifier() const { return "tab id " + std::to_string(id_) + " of " + window_->specifier(); }

// Fails when the window has closed or the tab is no longer in its list. Locks the mutex, so
// callers must not hold it.
SimTab TabObject::tab() const {
    (void)window_->sim();
    std::lock_guard lock(state_->mutex);
    auto it = state_->windows.find(window_->windowId());
    if (it != state_->windows.end()) {
        for (const auto& t : it->second.tabs) {
            if (t.id == id_) return t.tab;
        }
    }
    throw ScriptFailure(script::errNoSuchObject, "Can't get " + specifier() + ".");
}

// Calling tab() first makes a vanished window or tab fail before operator[] could create an entry
// for it.
void TabObject::setURL(const std::string& url) {
    (void)tab();
    {
        std::lock_guard lock(state_->mutex);
        for (auto& t : state_->windows[window_->windowId()].tabs) {
            // The name is replaced along with the URL, so the old page's name doesn't linger and
            // the window title becomes the URL if this tab is active.
            if (t.id == id_) t.tab = SimTab{url, url};
        }
    }
    window_->syncTitle();
}

std::string DocumentObject::specifier() const { return "document of " + window_->specifier(); }

std::optional<SimDocument> DocumentObject::assignedDocument(const std::string& what) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->windows.find(window_->windowId());
    if (it == state_->windows.end() || !it->second.documentSet) return std::nullopt;
    if (!it->second.document) cannotGet(what);
    return it->second.document;
}

std::string DocumentObject::name() const {
    auto w = window_->sim();
    if (window_->kind() == ScriptableKind::DocumentBrowser) {
        std::lock_guard lock(state_->mutex);
        return state_->activeTabNameLocked(window_->windowId()).value_or(w->title());
    }
    if (auto assigned = assignedDocument("name")) return assigned->name;
    auto url = w->document();
    if (!url) cannotGet("name");
    return lastComponent(fs::pathFromFileURL(*url).value_or(*url));
}

// Looks in the same order as name(), but a browser document has no file and answers with nothing
// instead of failing.
std::optional<std::string> DocumentObject::file() const {
    auto w = window_->sim();
    if (window_->kind() == ScriptableKind::DocumentBrowser) return std::nullopt;
    if (auto assigned = assignedDocument("file")) return assigned->file;
    auto url = w->document();
    if (!url) cannotGet("file");
    return fs::pathFromFileURL(*url);
}

// Names an application that needn't be running yet. Reading its name leaves it alone, while asking
// for windows or activating it starts it through ensure().
class ApplicationObject final : public script::ScriptableApplication {
public:
    ApplicationObject(StateRef state, std::string name, std::optional<std::string> bundleId)
        : state_(std::move(state)), name_(std::move(name)), bundleId_(std::move(bundleId)),
          kind_(state_->kindOf(bundleId_)) {}

    std::string specifier() const override { return "application " + quoted(name_); }
    std::string name() const override { return name_; }
    std::optional<std::string> bundleIdentifier() const override { return bundleId_; }

    // Starts the application if needed. The objects are new on each call, but they refer to
    // windows by id, so two objects for one window act alike.
    std::vector<script::ScriptableWindowRef> windows() const override {
        auto app = ensure();
        std::vector<script::ScriptableWindowRef> out;
        for (const auto& w : layerZeroWindows(app)) out.push_back(window(app, w));
        return out;
    }
    // The kind is checked before windows() is called, so asking the wrong kind of application
    // doesn't start it. Windows without a document are left out, so positions here needn't match
    // window positions.
    std::vector<script::ScriptableDocumentRef> documents() const override {
        if (kind_ != ScriptableKind::DocumentEditor && kind_ != ScriptableKind::DocumentBrowser) {
            cannotGet("every document");
        }
        std::vector<script::ScriptableDocumentRef> out;
        for (const auto& w : windows()) {
            if (auto d = w->document()) out.push_back(d);
        }
        return out;
    }
    void activate() override { ensure()->activate(0); }
    // Uses running() rather than ensure(), so quitting an application that isn't running does
    // nothing instead of starting it first.
    void quit() override {
        if (auto app = running()) app->terminate();
    }
    void open(const std::vector<std::string>& paths, const std::optional<std::string>& usingBundleId) override {
        if (kind_ != ScriptableKind::FileManager) notUnderstood("open");
        // The paths are checked in a pass of their own, ahead of starting the application and
        // opening files, so a bad one is noticed before anything has been opened.
        for (const auto& path : paths) requireAbsolutePath(path);
        (void)ensure();
        // Files are opened one by one; if one fails, those before it stay open.
        for (const auto& path : paths) {
            if (!desktop().openDocument(path, usingBundleId)) {
                throw ScriptFailure(script::errNoSuchObject,
                                    "Can't get application file id " + quoted(usingBundleId.value_or("")) + ".");
            }
        }
    }
    // Opens a browser window with one tab. A blank page is titled "New Tab"; any other is titled
    // with its URL until something renames it.
    script::ScriptableWindowRef makeWindow(const NewObjectProperties& p) override {
        if (kind_ != ScriptableKind::TabBrowser) notUnderstood("make");
        auto app = ensure();
        std::string url = p.url.value_or("about:blank");
        return browserWindow(app, url, url == "about:blank" ? "New Tab" : url);
    }
    // In this kind of browser a new document means a new window, so the window is made first and
    // its document returned.
    script::ScriptableDocumentRef makeDocument(const NewObjectProperties& p) override {
        if (kind_ != ScriptableKind::DocumentBrowser) notUnderstood("make");
        auto app = ensure();
        std::string url = p.url.value_or("about:blank");
        auto w = browserWindow(app, url, url);
        return w->document();
    }

private:
    std::shared_ptr<WindowObject> window(const SimApplicationRef& app, const SimWindowRef& w) const {
        return std::make_shared<WindowObject>(state_, app->processIdentifier(), w->id(), name_, kind_);
    }
    std::shared_ptr<WindowObject> browserWindow(const SimApplicationRef& app, const std::string& url,
                                                const std::string& title) {
        WindowSpec spec;
        spec.title = title;
        // The window is added before the mutex is taken, because the tab data is filed under the
        // id it gets here. Window and tab receive the same title, so no title update is needed.
        auto w = app->addWindow(spec);
        {
            std::lock_guard lock(state_->mutex);
            auto& data = state_->windows[w->id()];
            data.tabs = {State::Tab{state_->nextTabId++, SimTab{url, title}}};
            data.active = 1;
        }
        return window(app, w);
    }
    // With a bundle identifier only that is compared, ignoring ASCII case, so the name doesn't
    // matter. Without one the name must match exactly.
    bool matches(const ApplicationSpec& spec) const {
        if (bundleId_)
            return spec.bundleIdentifier && asciiLowercase(*spec.bundleIdentifier) == asciiLowercase(*bundleId_);
        return spec.name == name_;
    }
    SimApplicationRef running() const {
        for (const auto& app : desktop().applications()) {
            if (!app->isTerminated() && matches(app->spec())) return app;
        }
        return nullptr;
    }
    // The running application; an installed one is started first.
    SimApplicationRef ensure() const {
        if (auto app = running()) return app;
        for (const auto& spec : desktop().installedApplications()) {
            if (matches(spec)) return desktop().launch(spec);
        }
        throw ScriptFailure(script::errAppNotRunning, "Application isn't running.");
    }

    StateRef state_;
    std::string name_;
    std::optional<std::string> bundleId_;
    ScriptableKind kind_;
};

// Finds its item by id, so two items with the same name stay distinct. The name given at creation
// is kept for the specifier, which must still work after the item is removed.
class LoginItemObject final : public script::ScriptableLoginItem {
public:
    LoginItemObject(StateRef state, int64_t id, std::string name)
        : state_(std::move(state)), id_(id), name_(std::move(name)) {}
    std::string specifier() const override {
        return "login item " + quoted(name_) + " of application " + quoted(kServiceName);
    }
    std::string name() const override { return item().name; }
    std::string path() const override { return item().path; }
    bool hidden() const override { return item().hidden; }
    void remove() override {
        std::lock_guard lock(state_->mutex);
        auto& items = state_->loginItems;
        auto it = std::find_if(items.begin(), items.end(), [&](const State::LoginItem& i) { return i.id == id_; });
        if (it == items.end()) throw ScriptFailure(script::errNoSuchObject, "Can't get " + specifier() + ".");
        items.erase(it);
    }

private:
    SimLoginItem item() const {
        std::lock_guard lock(state_->mutex);
        for (const auto& i : state_->loginItems) {
            if (i.id == id_) return i.item;
        }
        throw ScriptFailure(script::errNoSuchObject, "Can't get " + specifier() + ".");
    }
    StateRef state_;
    int64_t id_;
    std::string name_;
};

// Stands in for the system's scripting service as far as login items go. It is built directly from
// the shared state and needs no simulated application to be running.
class LoginItemsService final : public script::ScriptableApplication {
public:
    explicit LoginItemsService(StateRef state) : state_(std::move(state)) {}
    std::string specifier() const override { return "application " + quoted(kServiceName); }
    std::string name() const override { return kServiceName; }
    std::optional<std::string> bundleIdentifier() const override { return std::string(kServiceId); }
    std::vector<script::ScriptableLoginItemRef> loginItems() const override {
        std::vector<script::ScriptableLoginItemRef> out;
        std::lock_guard lock(state_->mutex);
        for (const auto& i : state_->loginItems) {
            out.push_back(std::make_shared<LoginItemObject>(state_, i.id, i.item.name));
        }
        return out;
    }
    script::ScriptableLoginItemRef makeLoginItem(const NewObjectProperties& p) override {
        // The path is the one property that can't be defaulted: the name is derived from it, and
        // hidden falls back to false.
        if (!p.path) throw ScriptFailure(script::errHandlerFailed, "A login item needs a path.");
        // Built before the lock is taken, so the desktop queries in nameForPath() don't run with
        // the mutex held.
        SimLoginItem item{p.name.value_or(nameForPath(*p.path)), *p.path, p.hidden.value_or(false)};
        std::lock_guard lock(state_->mutex);
        int64_t id = state_->nextLoginItemId++;
        state_->loginItems.push_back(State::LoginItem{id, item});
        return std::make_shared<LoginItemObject>(state_, id, item.name);
    }

private:
    // An application's item is named like the application; any other file
    // by its name without extension.
    static std::string nameForPath(const std::string& path) {
        std::vector<ApplicationSpec> specs = desktop().installedApplications();
        if (auto self = desktop().currentApplication()) specs.push_back(self->spec());
        for (const auto& app : desktop().applications()) specs.push_back(app->spec());
        // The first match wins, with installed applications searched before the current one and
        // the running ones. Either the executable or the bundle path may match, and the comparison
        // is exact.
        for (const auto& spec : specs) {
            if (spec.executablePath == path || spec.bundlePath == path) return spec.name;
        }
        std::string name = lastComponent(path);
        auto dot = name.rfind('.');
        // Only the last extension goes: "backup.tar.gz" becomes "backup.tar". A leading dot
        // doesn't count as one, so ".profile" keeps its full name.
        return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    }
    StateRef state_;
};

}  // namespace

SimScriptableWorld::SimScriptableWorld() : state_(std::make_shared<State>()) {
    // Keys are in lower case because kindOf() lowercases what it looks up. No lock is needed, as
    // nothing else shares the state yet.
    state_->kinds = {{"com.apple.finder", ScriptableKind::FileManager},
                     {"com.google.chrome", ScriptableKind::TabBrowser},
                     {"com.apple.safari", ScriptableKind::DocumentBrowser},
                     {"com.googlecode.iterm2", ScriptableKind::Terminal}};
}

SimScriptableWorld::~SimScriptableWorld() = default;

std::shared_ptr<SimScriptableWorld> SimScriptableWorld::install() {
    auto world = std::make_shared<SimScriptableWorld>();
    auto interpreter = world->interpreter();
    // The host captures the interpreter and not the world, so scripts keep running even if the
    // caller drops the returned world.
    desktop().setScriptHost([interpreter](const std::string& source) { return interpreter->run(source); });
    return world;
}

// Created on first use and then reused. The check and the creation happen under one lock, so two
// threads can't each make one.
std::shared_ptr<script::Interpreter> SimScriptableWorld::interpreter() {
    std::lock_guard lock(state_->mutex);
    if (!interpreter_) {
        // The interpreter holds the world through a handle that shares its
        // state, so the world may go while a host still runs scripts.
        struct Handle final : script::ScriptableSystem {
            std::shared_ptr<SimScriptableWorld> world;
            script::ScriptableApplicationRef applicationNamed(const std::string& n) override {
                return world->applicationNamed(n);
            }
            script::ScriptableApplicationRef applicationWithId(const std::string& id) override {
                return world->applicationWithId(id);
            }
            std::string pathToMe() override { return world->pathToMe(); }
        };
        auto handle = std::make_shared<Handle>();
        // A second world object that gives up its own fresh state for this one's. Handing over
        // this world itself would make a cycle of world, interpreter and handle that is never
        // freed; the copy has no interpreter of its own, so there is none.
        auto copy = std::shared_ptr<SimScriptableWorld>(new SimScriptableWorld());
        copy->state_ = state_;
        handle->world = copy;
        interpreter_ = std::make_shared<script::Interpreter>(handle);
    }
    return interpreter_;
}

// Affects application objects made afterwards; those already handed out keep the kind read when
// they were built.
void SimScriptableWorld::setKind(const std::string& bundleId, ScriptableKind kind) {
    std::lock_guard lock(state_->mutex);
    state_->kinds[asciiLowercase(bundleId)] = kind;
}

ScriptableKind SimScriptableWorld::kind(const std::optional<std::string>& bundleId) const {
    return state_->kindOf(bundleId);
}

// Replaces the whole list under fresh ids, so tab objects from before stop resolving. The active
// index is stored unchecked, and the window title isn't touched. The window must not be null.
void SimScriptableWorld::setTabs(const SimWindowRef& window, std::vector<SimTab> tabs, int64_t activeTab) {
    std::lock_guard lock(state_->mutex);
    auto& data = state_->windows[window->id()];
    data.tabs.clear();
    for (auto& t : tabs) data.tabs.push_back(State::Tab{state_->nextTabId++, std::move(t)});
    data.active = activeTab;
}

std::vector<SimTab> SimScriptableWorld::tabs(const SimWindowRef& window) const {
    std::lock_guard lock(state_->mutex);
    std::vector<SimTab> out;
    auto it = state_->windows.find(window->id());
    if (it != state_->windows.end()) {
        for (const auto& t : it->second.tabs) out.push_back(t.tab);
    }
    return out;
}

// Gives 0 for a window the world has no data for; otherwise the stored index, which is 1 if only a
// target or document was set.
int64_t SimScriptableWorld::activeTab(const SimWindowRef& window) const {
    std::lock_guard lock(state_->mutex);
    auto it = state_->windows.find(window->id());
    return it == state_->windows.end() ? 0 : it->second.active;
}

// Recorded for any window, but scripts can read it only when the application's kind is file
// manager.
void SimScriptableWorld::setTarget(const SimWindowRef& window, const std::string& folder) {
    std::lock_guard lock(state_->mutex);
    state_->windows[window->id()].target = folder;
}

// Passing no document is a statement of its own: the window then has none for scripts, even if the
// simulated window has a document URL. There is no way here back to the unset state.
void SimScriptableWorld::setDocument(const SimWindowRef& window, std::optional<SimDocument> document) {
    std::lock_guard lock(state_->mutex);
    auto& data = state_->windows[window->id()];
    data.documentSet = true;
    data.document = std::move(document);
}

// Items get fresh ids, so login item objects handed out earlier fail from then on, even if an
// equal item is in the new list.
void SimScriptableWorld::setLoginItems(std::vector<SimLoginItem> items) {
    std::lock_guard lock(state_->mutex);
    state_->loginItems.clear();
    for (auto& i : items) state_->loginItems.push_back(State::LoginItem{state_->nextLoginItemId++, std::move(i)});
}

std::vector<SimLoginItem> SimScriptableWorld::loginItems() const {
    std::lock_guard lock(state_->mutex);
    std::vector<SimLoginItem> out;
    for (const auto& i : state_->loginItems) out.push_back(i.item);
    return out;
}

void SimScriptableWorld::setPathToMe(const std::string& path) {
    std::lock_guard lock(state_->mutex);
    state_->pathToMe = path;
}

// A path set by the test wins, then the current application's bundle, then its executable. The
// lock covers only the first step and is released before the desktop is asked. With none of the
// three, the script fails.
std::string SimScriptableWorld::pathToMe() {
    {
        std::lock_guard lock(state_->mutex);
        if (state_->pathToMe) return *state_->pathToMe;
    }
    auto self = desktop().currentApplication();
    ApplicationSpec spec = self ? self->spec() : ApplicationSpec{};
    if (spec.bundlePath) return *spec.bundlePath;
    if (spec.executablePath) return *spec.executablePath;
    throw ScriptFailure(script::errFileNotFound, "The program's own file can't be found.");
}

// The service name is matched without regard to case, application names exactly. Running
// applications are tried before installed ones, and terminated ones are skipped. Looking up an
// installed application doesn't start it, and null means the name is unknown.
script::ScriptableApplicationRef SimScriptableWorld::applicationNamed(const std::string& name) {
    if (asciiLowercase(name) == asciiLowercase(kServiceName)) return std::make_shared<LoginItemsService>(state_);
    for (const auto& app : desktop().applications()) {
        ApplicationSpec spec = app->spec();
        if (!app->isTerminated() && spec.name == name) {
            return std::make_shared<ApplicationObject>(state_, spec.name, spec.bundleIdentifier);
        }
    }
    for (const auto& spec : desktop().installedApplications()) {
        if (spec.name == name) return std::make_shared<ApplicationObject>(state_, spec.name, spec.bundleIdentifier);
    }
    return nullptr;
}

// Follows the same order as the lookup by name, but ignores ASCII case throughout. Applications
// without an identifier can't be found this way.
script::ScriptableApplicationRef SimScriptableWorld::applicationWithId(const std::string& bundleId) {
    const std::string id = asciiLowercase(bundleId);
    if (id == kServiceId) return std::make_shared<LoginItemsService>(state_);
    for (const auto& app : desktop().applications()) {
        ApplicationSpec spec = app->spec();
        if (!app->isTerminated() && spec.bundleIdentifier && asciiLowercase(*spec.bundleIdentifier) == id) {
            return std::make_shared<ApplicationObject>(state_, spec.name, spec.bundleIdentifier);
        }
    }
    for (const auto& spec : desktop().installedApplications()) {
        if (spec.bundleIdentifier && asciiLowercase(*spec.bundleIdentifier) == id) {
            return std::make_shared<ApplicationObject>(state_, spec.name, spec.bundleIdentifier);
        }
    }
    return nullptr;
}

}  // namespace platform::sim
