// Scripts run against the real desktop: the login item as an autostart
// entry, files opened through desktop entries, and the windows of real X
// clients (checked with xdotool, xwininfo and the process's own exit).

#include <gtest/gtest.h>
#include <gio/gdesktopappinfo.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "E2E.h"
#include "support/HostileValues.h"
#include "engine/QYApplicationsManager.h"
#include "platform/foundation/Process.h"
#include "platform/script/Script.h"
#include "platform/x11/X11DesktopEntries.h"
#include "scripting/QYAppleScriptManager.h"
#ifdef QY_E2E_WITH_PREFERENCES
#include "preferences/QYPreferencesGeneralViewController.h"
#endif

using namespace platform;

namespace {

namespace fsys = std::filesystem;

// A terminal with a desktop entry of its own, matched by its window class.
constexpr const char* kTermId = "quillary-e2e-term";
constexpr const char* kTermName = "Script Test Terminal";
constexpr const char* kTermClass = "QyScriptTerm";
// A tiny program that writes its arguments to "<itself>.out".
constexpr const char* kOpenerId = "quillary-e2e-opener";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::string freshFolder(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + ".XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "";
}

class X11Script : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* data = std::getenv("XDG_DATA_HOME");
        if (!data || !e2e::x11Backend()) return;
        toolFolder() = freshFolder("quillary-e2e-tools");
        const std::string applications = std::string(data) + "/applications/";
        writeFile(applications + kTermId + ".desktop",
                  std::string("[Desktop Entry]\nType=Application\nName=") + kTermName + "\nExec=xterm -class " +
                      kTermClass + "\nStartupWMClass=" + kTermClass + "\n");
        const std::string opener = toolFolder() + "/opener";
        writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\n");
        chmod(opener.c_str(), 0755);
        writeFile(applications + kOpenerId + ".desktop",
                  "[Desktop Entry]\nType=Application\nName=Script Test Opener\nExec=" + opener +
                      " %f\nMimeType=text/plain;\n");
        // The opener handles plain text by default.
        writeFile(applications + "mimeapps.list",
                  std::string("[Default Applications]\ntext/plain=") + kOpenerId + ".desktop\n");
        // GIO notices new entries through its folder monitor.
        entriesKnown() = e2e::eventually([] {
            GAppInfo* text = g_app_info_get_default_for_type("text/plain", FALSE);
            const char* id = text ? g_app_info_get_id(text) : nullptr;
            const bool opensText = id && std::string(id) == std::string(kOpenerId) + ".desktop";
            if (text) g_object_unref(text);
            // (A process is matched by its class through the entries read since.)
            auto byClass = x11::entries::forProcess(0, "", "", kTermClass);
            return opensText && x11::entries::byId(kTermId).has_value() && x11::entries::byId(kOpenerId).has_value() &&
                   byClass && byClass->id == kTermId;
        });
    }
    static void TearDownTestSuite() {
        if (!toolFolder().empty()) Process::run("/bin/rm", {"-rf", toolFolder()});
    }

    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        ASSERT_TRUE(entriesKnown()) << "GIO did not pick up the test's desktop entries";
        e2e::installX11();
        // A private configuration folder: the user's autostart entries are never touched.
        configHome_ = freshFolder("quillary-e2e-config");
        ASSERT_FALSE(configHome_.empty());
        setenv("XDG_CONFIG_HOME", configHome_.c_str(), 1);
    }
    void TearDown() override {
        if (!configHome_.empty()) Process::run("/bin/rm", {"-rf", configHome_});
    }

    static std::string& toolFolder() {
        static std::string folder;
        return folder;
    }
    static bool& entriesKnown() {
        static bool known = false;
        return known;
    }

    // The script through the installed backend's runner, as the system runs it.
    static std::optional<AppleEventDescriptor> run(const std::string& source, ScriptError* error = nullptr) {
        return AppleScript(source).executeAndReturnError(error);
    }
    static std::string text(const std::string& source) {
        ScriptError error;
        auto result = run(source, &error);
        if (!result) return "<error " + std::to_string(error.number) + ": " + error.message + ">";
        return result->stringValue().value_or("<no text>");
    }
    static std::string tellTerm(const std::string& body) {
        return std::string("tell application id \"") + kTermId + "\"\n" + body + "\nend tell";
    }

    // A terminal of the test entry; waits until the scripts see its window.
    std::unique_ptr<e2e::Client> term(const std::string& title, int x = 40, int y = 40) {
        auto client = std::make_unique<e2e::Client>(std::vector<std::string>{
            "xterm", "-class", kTermClass, "-T", title, "-geometry",
            "80x24+" + std::to_string(x) + "+" + std::to_string(y), "-e", "sleep", "600"});
        windowOf_[client->pid()] = client->waitForWindow();
        EXPECT_NE(windowOf_[client->pid()], 0u) << "no window for " << title;
        const std::string seen = tellTerm("return name of every window");
        EXPECT_TRUE(e2e::eventually([&] { return text(tellTerm("count of windows")) != "0" &&
                                                 readAll(seen).find(title) != std::string::npos; }))
            << "the scripts never saw " << title;
        return client;
    }
    uint32_t windowOf(const e2e::Client& c) { return windowOf_[c.pid()]; }
    static std::string readAll(const std::string& source) {
        auto result = run(source);
        std::string out;
        for (int64_t i = 1; result && i <= result->numberOfItems(); ++i)
            out += result->descriptorAtIndex(i)->stringValue().value_or("") + "\n";
        return out;
    }
    static uint32_t activeWindow() {
        return static_cast<uint32_t>(std::strtoul(e2e::tool("xdotool", {"getactivewindow"}).c_str(), nullptr, 10));
    }
    static void activateWithXdotool(uint32_t window) {
        e2e::tool("xdotool", {"windowactivate", "--sync", std::to_string(window)});
    }

    std::string autostart() const { return configHome_ + "/autostart"; }
    std::vector<std::string> autostartFiles() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (fsys::directory_iterator it(autostart(), ec), end; !ec && it != end; it.increment(ec))
            out.push_back(it->path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string configHome_;
    std::map<pid_t, uint32_t> windowOf_;
};

// How GIO, which the session's autostart reads, sees an autostart entry;
// `launch`: GIO also starts it.
struct SeenByGio {
    bool loaded = false;
    std::string name;
    bool hidden = false;
    bool launched = false;
};
SeenByGio seenByGio(const std::string& file, bool launch = false) {
    SeenByGio out;
    GKeyFile* keys = g_key_file_new();
    if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr)) {
        if (GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(keys)) {
            out.loaded = true;
            out.name = g_app_info_get_name(G_APP_INFO(info));
            out.hidden = g_desktop_app_info_get_is_hidden(info) ||
                         (g_key_file_has_key(keys, "Desktop Entry", "X-GNOME-Autostart-enabled", nullptr) &&
                          !g_key_file_get_boolean(keys, "Desktop Entry", "X-GNOME-Autostart-enabled", nullptr));
            if (launch) out.launched = g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr);
            g_object_unref(info);
        }
    }
    g_key_file_free(keys);
    return out;
}

[[maybe_unused]] std::string ownExecutable() { return fsys::read_symlink("/proc/self/exe").string(); }

#ifdef QY_E2E_WITH_PREFERENCES
TEST_F(X11Script, LoginItemScriptsWriteFindAndRemoveTheAutostartEntry) {
    using Pane = QYPreferencesGeneralViewController;
    // Another program's entry stays as it is throughout.
    fsys::create_directories(autostart());
    const std::string other = "[Desktop Entry]\nType=Application\nName=Other Tool\nExec=/usr/bin/other-tool\n";
    writeFile(autostart() + "/other-tool.desktop", other);

    EXPECT_EQ(text(Pane::loginItemQueryScript()), "null");
    EXPECT_FALSE(Pane::isLoginItem());

    ScriptError error;
    ASSERT_TRUE(run(Pane::addLoginItemScript(), &error)) << error.message;
    const std::string entry = autostart() + "/app.quillary.Quillary.desktop";
    SeenByGio seen = seenByGio(entry);
    ASSERT_TRUE(seen.loaded) << readFile(entry);
    EXPECT_EQ(seen.name, "Quillary");
    EXPECT_FALSE(seen.hidden);
    EXPECT_EQ(text("tell application \"System Events\" to return path of login item \"Quillary\""), ownExecutable());

    // Adding again keeps exactly one entry.
    ASSERT_TRUE(run(Pane::addLoginItemScript(), &error)) << error.message;
    EXPECT_EQ(autostartFiles(), (std::vector<std::string>{"app.quillary.Quillary.desktop", "other-tool.desktop"}));

    EXPECT_EQ(text(Pane::loginItemQueryScript()), "login item \"Quillary\" of application \"System Events\"");
    EXPECT_TRUE(Pane::isLoginItem());

    ASSERT_TRUE(run(Pane::deleteLoginItemScript(), &error)) << error.message;
    EXPECT_EQ(autostartFiles(), std::vector<std::string>{"other-tool.desktop"});
    EXPECT_EQ(readFile(autostart() + "/other-tool.desktop"), other);
    EXPECT_FALSE(Pane::isLoginItem());
    // With no item left the delete script fails at run time.
    EXPECT_FALSE(run(Pane::deleteLoginItemScript(), &error));
    EXPECT_EQ(error.stage, ScriptError::Stage::Run);
}
#endif

TEST_F(X11Script, LoginItemsOfAnyPathReadBackAsTheyWereMade) {
    struct Case {
        std::string path;
        bool hidden;
        std::string name;
    } cases[] = {
        {toolFolder() + "/My Tools/run me", false, "run me"},
        {toolFolder() + "/odd$`\\\"x.sh", true, "odd$`\\\"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A program that says it ran (GIO reads only entries whose program exists).
        fsys::create_directories(fsys::path(c.path).parent_path());
        writeFile(c.path, "#!/bin/sh\necho ran > \"$0.out\"\n");
        chmod(c.path.c_str(), 0755);
        const std::string path = scriptEscaped(c.path);
        const std::string item = "login item \"" + scriptEscaped(c.name) + "\"";
        ScriptError error;
        ASSERT_TRUE(run("tell application \"System Events\" to make login item at end with properties {path:\"" + path +
                            "\", hidden:" + (c.hidden ? "true" : "false") + "}",
                        &error))
            << error.message;
        EXPECT_EQ(text("tell application \"System Events\" to return path of " + item), c.path);
        EXPECT_EQ(text("tell application \"System Events\" to return hidden of " + item), c.hidden ? "true" : "false");
        auto files = autostartFiles();
        ASSERT_EQ(files.size(), 1u);
        SeenByGio seen = seenByGio(autostart() + "/" + files[0], true);
        ASSERT_TRUE(seen.loaded) << readFile(autostart() + "/" + files[0]);
        EXPECT_EQ(seen.name, c.name);
        EXPECT_EQ(seen.hidden, c.hidden);
        EXPECT_TRUE(seen.launched);
        EXPECT_TRUE(e2e::eventually([&] { return readFile(c.path + ".out") == "ran\n"; }))
            << "the entry does not start its program: " << readFile(autostart() + "/" + files[0]);
        ASSERT_TRUE(run("tell application \"System Events\" to delete " + item, &error)) << error.message;
        EXPECT_TRUE(autostartFiles().empty());
    }
}

TEST_F(X11Script, OpeningAFileWithADesktopEntryStartsThatApplication) {
    const std::string document = toolFolder() + "/a \"quoted\" document.txt";
    writeFile(document, "hello\n");
    const std::string marker = toolFolder() + "/opener.out";
    std::remove(marker.c_str());

    EXPECT_TRUE(QYAppleScriptManager::openDocument(kOpenerId, document));
    EXPECT_TRUE(e2e::eventually([&] { return readFile(marker) == document + "\n"; })) << readFile(marker);

    // Without an application the file goes to its default handler.
    std::remove(marker.c_str());
    ScriptError error;
    ASSERT_TRUE(run("tell application \"Finder\" to open POSIX file \"" + scriptEscaped(document) + "\"", &error))
        << error.message;
    EXPECT_TRUE(e2e::eventually([&] { return readFile(marker) == document + "\n"; })) << readFile(marker);

    // An entry that does not exist: the script's `try` turns the error into false.
    EXPECT_FALSE(QYAppleScriptManager::openDocument("quillary-e2e-no-such-entry", document));

    // A terminal takes no documents: a program handed to it would run. Nor
    // does an entry get a file of a type it does not declare.
    const std::string ran = toolFolder() + "/ran";
    const std::string program = toolFolder() + "/run-me.txt";
    writeFile(program, "#!/bin/sh\ntouch '" + ran + "'\n");
    chmod(program.c_str(), 0755);
    const std::string picture = toolFolder() + "/picture.png";
    writeFile(picture, "\x89PNG\r\n\x1a\n");
    struct Refused {
        const char* id;
        std::string path;
    } refused[] = {{kTermId, program}, {"debian-xterm", program}, {kOpenerId, picture}};
    std::remove(marker.c_str());
    for (const auto& r : refused) EXPECT_FALSE(QYAppleScriptManager::openDocument(r.id, r.path)) << r.id << " " << r.path;
    // What was asked before it had its time: the opener starts and writes.
    EXPECT_TRUE(QYAppleScriptManager::openDocument(kOpenerId, document));
    EXPECT_TRUE(e2e::eventually([&] { return readFile(marker) == document + "\n"; })) << readFile(marker);
    EXPECT_FALSE(fsys::exists(ran)) << "a terminal ran the document";
}

TEST_F(X11Script, WindowsAreTheApplicationsXWindowsFrontToBack) {
    auto back = term("script back", 60, 60);
    auto front = term("script front", 500, 300);
    activateWithXdotool(windowOf(*back));
    activateWithXdotool(windowOf(*front));
    ASSERT_EQ(activeWindow(), windowOf(*front));

    EXPECT_EQ(readAll(tellTerm("return name of every window")), "script front\nscript back\n");
    EXPECT_EQ(text(tellTerm("return id of window 2")), std::to_string(windowOf(*back)));

    // Bounds are the frame's outer rectangle, the one the X server shows.
    auto bounds = run(tellTerm("return bounds of window 1"));
    auto frame = e2e::frameOf(windowOf(*front));
    ASSERT_TRUE(bounds && frame);
    ASSERT_EQ(bounds->numberOfItems(), 4);
    std::vector<int> got, want{int(frame->origin.x), int(frame->origin.y), int(frame->origin.x + frame->size.width),
                               int(frame->origin.y + frame->size.height)};
    for (int64_t i = 1; i <= 4; ++i) got.push_back(bounds->descriptorAtIndex(i)->int32Value());
    EXPECT_EQ(got, want);

    ScriptError error;
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) {
        // The manager keeps the window where it is: the script hears so.
        EXPECT_FALSE(run(tellTerm("set bounds of window 2 to {100, 120, 700, 520}"), &error)) << why;
        EXPECT_NE(error.message.find("Can't set bounds"), std::string::npos) << error.message;
    } else {
        ASSERT_TRUE(run(tellTerm("set bounds of window 2 to {100, 120, 700, 520}"), &error)) << error.message;
        // The terminal keeps its size to whole character cells: the place is
        // exact, the size as near as the cells allow, and bounds read it back.
        auto moved = e2e::frameOf(windowOf(*back));
        ASSERT_TRUE(moved);
        EXPECT_EQ(moved->origin, (Point{100, 120}));
        EXPECT_NEAR(moved->size.width, 600, 20);
        EXPECT_NEAR(moved->size.height, 400, 20);
        auto reread = run(tellTerm("return bounds of window 2"));
        ASSERT_TRUE(reread && reread->numberOfItems() == 4);
        EXPECT_EQ(reread->descriptorAtIndex(3)->int32Value(), int(moved->origin.x + moved->size.width));
        EXPECT_EQ(reread->descriptorAtIndex(4)->int32Value(), int(moved->origin.y + moved->size.height));
    }

    // Index 1 is the front: setting it raises that window (tiled windows
    // lie side by side: none is in front of another).
    ASSERT_TRUE(run(tellTerm("set index of window 2 to 1"), &error)) << error.message;
    EXPECT_EQ(activeWindow(), windowOf(*back));
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty())
        e2e::leaveOut("the front window after a raise", why);
    else
        EXPECT_EQ(text(tellTerm("return name of window 1")), "script back");
}

TEST_F(X11Script, ActivateBringsTheTerminalToTheFront) {
    auto t = term("activated");
    // Another application's window in front (an xterm of its own class).
    e2e::Client other(e2e::xtermArgs("other application"));
    uint32_t otherWindow = other.waitForWindow();
    ASSERT_NE(otherWindow, 0u);
    const std::string byId = tellTerm("activate");
    const std::string byName = std::string("tell application \"") + kTermName + "\" to activate";
    for (const std::string& script : {byId, byName}) {
        SCOPED_TRACE(script);
        activateWithXdotool(otherWindow);
        ASSERT_EQ(activeWindow(), otherWindow);
        ScriptError error;
        ASSERT_TRUE(run(script, &error)) << error.message;
        EXPECT_EQ(activeWindow(), windowOf(*t));
    }
}

TEST_F(X11Script, QuitClosesTheWindowsPolitely) {
    auto t = term("quitting");
    ScriptError error;
    ASSERT_TRUE(run(QYApplicationsManager::quitScript(kTermId), &error)) << error.message;
    // The process ends on its own. A terminal asked to close exits with 0;
    // a signal would end it (or make it exit with the signal's number), and
    // a client killed at the server exits with an error.
    siginfo_t info{};
    EXPECT_TRUE(e2e::eventually([&] {
        info = siginfo_t{};
        return waitid(P_PID, id_t(t->pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == t->pid();
    }));
    EXPECT_EQ(info.si_code, CLD_EXITED);
    EXPECT_EQ(info.si_status, 0);
    EXPECT_EQ(text(tellTerm("count of windows")), "0");
}

TEST_F(X11Script, WhatTheDesktopCannotAnswerIsARunError) {
    auto t = term("plain");
    const char* scripts[] = {
        "return URL of tab 1 of window 1",
        "return file of document of window 1",
        "return target of window 1",
        "return name of window 5",
    };
    for (const char* body : scripts) {
        SCOPED_TRACE(body);
        ScriptError error;
        EXPECT_FALSE(run(tellTerm(body), &error));
        EXPECT_EQ(error.stage, ScriptError::Stage::Run);
    }
    // A `try` catches them, as the system's focus script relies on.
    EXPECT_EQ(text(tellTerm("try\nreturn URL of tab 1 of window 1\non error\nreturn \"caught\"\nend try")), "caught");
    EXPECT_FALSE(QYAppleScriptManager::focusDocumentWindow(kTermId, "no such title", "/no/such/file"));
    EXPECT_TRUE(QYAppleScriptManager::focusDocumentWindow(kTermId, "plain", "/no/such/file"));
}

// Values from outside the program in the open and focus scripts on the real
// desktop: the opener gets exactly that path, the terminal of that title
// comes to the front, and the autostart folder stays as it was whatever the
// value holds. A value that cannot be a file name or an xterm title (a NUL,
// a megabyte, line breaks, signs beyond ASCII) is still sent, and finds
// nothing.
class X11HostileScript : public X11Script, public ::testing::WithParamInterface<qytest::HostileValue> {};

TEST_P(X11HostileScript, OpenAndFocusLeaveTheAutostartFolderAlone) {
    const std::string& value = GetParam().value;
    fsys::create_directories(autostart());
    writeFile(autostart() + "/other-tool.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=true\n");
    const std::vector<std::string> before = autostartFiles();
    const std::string otherEntry = readFile(autostart() + "/other-tool.desktop");

    const bool fileName = value.find('\0') == std::string::npos && value.size() < 200;
    const std::string document = toolFolder() + "/hostile/" + value + ".txt";
    const std::string marker = toolFolder() + "/opener.out";
    std::remove(marker.c_str());
    if (fileName) {
        std::error_code ec;
        fsys::create_directories(fsys::path(document).parent_path(), ec);
        writeFile(document, "hostile\n");
        ASSERT_TRUE(fsys::exists(document));
        EXPECT_TRUE(QYAppleScriptManager::openDocument(kOpenerId, document));
        EXPECT_TRUE(e2e::eventually([&] { return readFile(marker) == document + "\n"; })) << readFile(marker);
    } else {
        EXPECT_FALSE(QYAppleScriptManager::openDocument(kOpenerId, document));
    }

    // xterm sets a title beyond printable ASCII in its own encoding, not as
    // the bytes given: such a value is sent to a terminal of another title.
    const bool title = fileName && std::all_of(value.begin(), value.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
    auto t = term(title ? value : "plain");
    e2e::Client other(e2e::xtermArgs("other application"));
    const uint32_t otherWindow = other.waitForWindow();
    ASSERT_NE(otherWindow, 0u);
    activateWithXdotool(otherWindow);
    EXPECT_EQ(QYAppleScriptManager::focusDocumentWindow(kTermId, value, "/nowhere/" + value), title);
    if (title) {
        EXPECT_TRUE(e2e::eventually([&] { return activeWindow() == windowOf(*t); }));
    }

    EXPECT_EQ(autostartFiles(), before);
    EXPECT_EQ(readFile(autostart() + "/other-tool.desktop"), otherEntry);
}

INSTANTIATE_TEST_SUITE_P(Scripts, X11HostileScript, ::testing::ValuesIn(qytest::hostileValues()),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
