#pragma once
// Scriptable applications: the object model that the script interpreter
// drives. A backend (the simulated desktop, the X11 desktop) implements it.
//
// Objects are shared handles. Every call may come from any thread at any
// time; a backend guards its own state. A call that an application cannot
// answer throws ScriptFailure with the error number that a script then sees
// (and that a `try` block catches). The defaults below throw for everything
// an application does not have, so a backend overrides only what it can do.
//
// Window bounds are integers {left, top, right, bottom} in the top-left
// coordinates of the accessibility layer: left/top are the window's
// "AXPosition", right - left and bottom - top its "AXSize". Windows are
// listed front to back; index 1 is the frontmost window of its application.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::script {

// Error numbers of the scripting world.
enum ScriptErrorNumber : int {
    errNoSuchObject = -1728,       // "Can't get …"
    errCoercion = -1700,           // "Can't make … into type …"
    errNotUnderstood = -1708,      // "… doesn't understand the … message."
    errCantSet = -10006,           // "Can't set … to …"
    errHandlerFailed = -10000,     // the application refused the command
    errUndefinedVariable = -2753,  // "The variable … is not defined."
    errSyntax = -2741,             // compile error
    errFileNotFound = -43,
    errAppNotRunning = -600,       // "Application isn't running."
};

class ScriptFailure : public std::runtime_error {
public:
    ScriptFailure(int number, const std::string& message) : std::runtime_error(message), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
};

struct Bounds {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;
    int64_t bottom = 0;
    bool operator==(const Bounds&) const = default;
};

// The properties a `make new … with properties {…}` may give.
struct NewObjectProperties {
    std::optional<std::string> url;
    std::optional<std::string> name;
    std::optional<std::string> path;  // a POSIX path
    std::optional<bool> hidden;
};

class ScriptableObject;
class ScriptableApplication;
class ScriptableWindow;
class ScriptableTab;
class ScriptableDocument;
class ScriptableLoginItem;
using ScriptableObjectRef = std::shared_ptr<ScriptableObject>;
using ScriptableApplicationRef = std::shared_ptr<ScriptableApplication>;
using ScriptableWindowRef = std::shared_ptr<ScriptableWindow>;
using ScriptableTabRef = std::shared_ptr<ScriptableTab>;
using ScriptableDocumentRef = std::shared_ptr<ScriptableDocument>;
using ScriptableLoginItemRef = std::shared_ptr<ScriptableLoginItem>;

class ScriptableObject {
public:
    virtual ~ScriptableObject() = default;
    // The object's reference as a script shows it, e.g.
    // `window id 3 of application "Safari"`. Two handles with the same text
    // are the same object.
    virtual std::string specifier() const = 0;
    // `delete`; `close`.
    virtual void remove();
    virtual void close();
    // Called once a `tell` block addressed to this object has ended, after
    // its last command (also when one of them failed): work that the block's
    // commands only asked for is done now. Never throws; the default does
    // nothing.
    virtual void tellEnded() noexcept {}

protected:
    [[noreturn]] void cannotGet(const std::string& what) const;
    [[noreturn]] void notUnderstood(const std::string& command) const;
};

class ScriptableTab : public ScriptableObject {
public:
    virtual std::string url() const;
    virtual void setURL(const std::string& url);
    virtual std::string name() const;
};

class ScriptableDocument : public ScriptableObject {
public:
    virtual std::string name() const;
    // The document's file as a POSIX path; nothing for a document that has
    // none (missing value).
    virtual std::optional<std::string> file() const;
};

class ScriptableWindow : public ScriptableObject {
public:
    virtual int64_t id() const = 0;
    virtual std::string name() const = 0;
    virtual int64_t index() const = 0;
    // Moves the window to that place among its application's windows
    // (1: to the front).
    virtual void setIndex(int64_t index) = 0;
    virtual Bounds bounds() const = 0;
    virtual void setBounds(const Bounds& bounds) = 0;
    // The window's document; nullptr is missing value.
    virtual ScriptableDocumentRef document() const;
    // The folder a file-manager window shows, as a POSIX path.
    virtual std::string target() const;
    // Browser windows: tabs (1 first), making one at the end, the chosen tab.
    virtual std::vector<ScriptableTabRef> tabs() const;
    virtual ScriptableTabRef makeTab(const NewObjectProperties& properties);
    virtual int64_t activeTabIndex() const;
    virtual void setActiveTabIndex(int64_t index);
    virtual ScriptableTabRef currentTab() const;
    virtual void setCurrentTab(const ScriptableTabRef& tab);
};

class ScriptableLoginItem : public ScriptableObject {
public:
    virtual std::string name() const = 0;
    virtual std::string path() const = 0;
    virtual bool hidden() const = 0;
};

class ScriptableApplication : public ScriptableObject {
public:
    virtual std::string name() const = 0;
    virtual std::optional<std::string> bundleIdentifier() const = 0;
    virtual std::vector<ScriptableWindowRef> windows() const;
    virtual std::vector<ScriptableDocumentRef> documents() const;
    virtual std::vector<ScriptableLoginItemRef> loginItems() const;
    virtual void activate();
    virtual void quit();
    // `open` of the file manager: opens the items with the application of a
    // bundle identifier, or each with its default application.
    virtual void open(const std::vector<std::string>& paths, const std::optional<std::string>& usingBundleId);
    virtual ScriptableWindowRef makeWindow(const NewObjectProperties& properties);
    virtual ScriptableDocumentRef makeDocument(const NewObjectProperties& properties);
    virtual ScriptableLoginItemRef makeLoginItem(const NewObjectProperties& properties);

protected:
    // `open` takes POSIX files, that is absolute paths: anything else (a text
    // that a program would take for an option, a path cut short at a NUL)
    // is refused (errFileNotFound) before it reaches an application.
    static void requireAbsolutePath(const std::string& path);
};

// The applications a script can address, and what `path to me` names.
class ScriptableSystem {
public:
    virtual ~ScriptableSystem() = default;
    // nullptr when there is no such application. Bundle identifiers match
    // without regard to case.
    virtual ScriptableApplicationRef applicationNamed(const std::string& name) = 0;
    virtual ScriptableApplicationRef applicationWithId(const std::string& bundleId) = 0;
    // The POSIX path of the program that runs the script.
    virtual std::string pathToMe() = 0;
};

}  // namespace platform::script
