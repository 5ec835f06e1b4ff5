// The script lexer, parser and evaluator on any source text, run against a
// small fixed set of applications (windows with tabs, documents, login
// items) that keep no state between runs. A smaller step budget than the
// program's keeps every run short; the limit is reached all the same.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/script/interp/Interpreter.h"

namespace {

using namespace platform::script;

// Setters in these classes discard their argument, so a script that assigns a property and reads
// it again gets the original value. That is what keeps one input from affecting the next.
class Tab final : public ScriptableTab {
public:
    Tab(std::string url, std::string name) : url_(std::move(url)), name_(std::move(name)) {}
    std::string specifier() const override { return "tab \"" + name_ + "\""; }
    std::string url() const override { return url_; }
    void setURL(const std::string&) override {}
    std::string name() const override { return name_; }

private:
    std::string url_, name_;
};

class Document final : public ScriptableDocument {
public:
    std::string specifier() const override { return "document \"notes\""; }
    std::string name() const override { return "notes"; }
    std::optional<std::string> file() const override { return "/tmp/notes.txt"; }
};

// The id doubles as the index, so windows 1, 2 and 3 are also first, second and third in order,
// and a script finds the same window either way.
class Window final : public ScriptableWindow {
public:
    Window(int64_t id, std::string name) : id_(id), name_(std::move(name)) {}
    std::string specifier() const override { return "window id " + std::to_string(id_); }
    int64_t id() const override { return id_; }
    std::string name() const override { return name_; }
    int64_t index() const override { return id_; }
    void setIndex(int64_t) override {}
    Bounds bounds() const override { return Bounds{0, 23, 800, 600}; }
    void setBounds(const Bounds&) override {}
    ScriptableDocumentRef document() const override { return std::make_shared<Document>(); }
    std::string target() const override { return "/tmp"; }
    // Tabs are made anew on each call, so two calls give equal contents but different objects. The
    // second tab's empty name covers untitled tabs.
    std::vector<ScriptableTabRef> tabs() const override {
        return {std::make_shared<Tab>("https://a.example/", "A"), std::make_shared<Tab>("file:///tmp/b", "")};
    }
    // The new tab is returned but not added: tabs() still answers two afterwards. A missing URL
    // becomes an empty string.
    ScriptableTabRef makeTab(const NewObjectProperties& p) override {
        return std::make_shared<Tab>(p.url.value_or(""), "new");
    }
    // Counted from 1, so this is the tab that currentTab() takes from the front of tabs(); the two
    // must agree.
    int64_t activeTabIndex() const override { return 1; }
    void setActiveTabIndex(int64_t) override {}
    ScriptableTabRef currentTab() const override { return tabs().front(); }
    void setCurrentTab(const ScriptableTabRef&) override {}
    // The window stays in windows() after closing, so a script that loops until no window is left
    // ends through the step budget.
    void close() override {}

private:
    int64_t id_;
    std::string name_;
};

// remove() does nothing and the name is fixed, so the login-item seed's request to delete "q"
// meets a list that still holds just "Item".
class LoginItem final : public ScriptableLoginItem {
public:
    std::string specifier() const override { return "login item \"Item\""; }
    std::string name() const override { return "Item"; }
    std::string path() const override { return "/usr/bin/item"; }
    bool hidden() const override { return false; }
    void remove() override {}
};

class Application final : public ScriptableApplication {
public:
    explicit Application(std::string name) : name_(std::move(name)) {}
    std::string specifier() const override { return "application \"" + name_ + "\""; }
    std::string name() const override { return name_; }
    // Built from the name, even for an application looked up by id: asking for org.gnome.gedit
    // gives one whose identifier is org.example.org.gnome.gedit.
    std::optional<std::string> bundleIdentifier() const override { return "org.example." + name_; }
    std::vector<ScriptableWindowRef> windows() const override {
        return {std::make_shared<Window>(1, "Front"), std::make_shared<Window>(2, ""),
                std::make_shared<Window>(3, "Back")};
    }
    std::vector<ScriptableDocumentRef> documents() const override { return {std::make_shared<Document>()}; }
    std::vector<ScriptableLoginItemRef> loginItems() const override { return {std::make_shared<LoginItem>()}; }
    void activate() override {}
    void quit() override {}
    void open(const std::vector<std::string>&, const std::optional<std::string>&) override {}
    // Id 4 is one past those in windows(), so a made window cannot be confused with a listed one;
    // it is not listed later either.
    ScriptableWindowRef makeWindow(const NewObjectProperties&) override { return std::make_shared<Window>(4, ""); }
    ScriptableDocumentRef makeDocument(const NewObjectProperties&) override { return std::make_shared<Document>(); }
    ScriptableLoginItemRef makeLoginItem(const NewObjectProperties&) override { return std::make_shared<LoginItem>(); }

private:
    std::string name_;
};

class System final : public ScriptableSystem {
public:
    ScriptableApplicationRef applicationNamed(const std::string& name) override {
        // Names of up to 63 bytes find an application and longer ones get null, so scripts can
        // reach both the found and the not-found case. Lookup by id follows the same rule.
        return name.size() < 64 ? std::make_shared<Application>(name) : nullptr;
    }
    ScriptableApplicationRef applicationWithId(const std::string& id) override {
        return id.size() < 64 ? std::make_shared<Application>(id) : nullptr;
    }
    std::string pathToMe() override { return "/usr/bin/quillary"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input and reused for the rest, which works because System and the objects
    // it hands out store no changes.
    static Interpreter interpreter(std::make_shared<System>(), 200'000);
    platform::ScriptResult result = interpreter.run(std::string(reinterpret_cast<const char*>(data), size));
    // Errors are an ordinary outcome for arbitrary text, so a failed script ends the run without a
    // report.
    if (!result.ok()) return 0;
    // The trap stops the process, which the fuzzer records as a crash for this input. The
    // description is then built just to run that code over whatever kind of result the script
    // produced.
    if (!result.descriptor) __builtin_trap();  // a success always has a result
    (void)result.descriptor->description();
    return 0;
}
