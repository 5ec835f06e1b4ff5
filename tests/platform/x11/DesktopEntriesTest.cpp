// Which desktop entry is an application's own when several run one program:
// the entries as Debian 12 installs them (their relevant lines), programs
// found as that system lays them out (links through /etc/alternatives and
// the browser's folder), looked up by the file a group stores and by a
// running process with its window's WM_CLASS.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "platform/x11/X11DesktopEntries.h"

using namespace platform::x11;

namespace {

struct Fixture {
    const char* id;
    const char* text;
};

const Fixture kInstalled[] = {
    {"org.xfce.mousepad", R"([Desktop Entry]
Name=Mousepad
Exec=mousepad %U
Type=Application
Categories=Utility;TextEditor;GTK;
MimeType=text/plain;
Actions=preferences;

[Desktop Action preferences]
Name=Mousepad Preferences
Exec=mousepad --preferences
)"},
    {"org.xfce.mousepad-settings", R"([Desktop Entry]
Name=Text Editor Settings
Exec=mousepad --preferences
Type=Application
Categories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;X-XFCE-PersonalSettings;
NotShowIn=GNOME;
)"},
    {"thunar", R"([Desktop Entry]
Name=Thunar File Manager
Exec=thunar %U
Type=Application
Categories=System;Core;GTK;FileTools;FileManager;
MimeType=inode/directory;
)"},
    {"thunar-bulk-rename", R"([Desktop Entry]
Name=Bulk Rename
Exec=thunar --bulk-rename %F
Type=Application
Categories=Utility;Core;GTK;Filesystem;
)"},
    {"thunar-settings", R"([Desktop Entry]
Name=File Manager Settings
Exec=thunar-settings
Type=Application
Categories=XFCE;GTK;Settings;DesktopSettings;X-XFCE-SettingsDialog;X-XFCE-PersonalSettings;
)"},
    {"debian-xterm", R"([Desktop Entry]
Name=XTerm
Exec=xterm
Type=Application
Categories=System;TerminalEmulator;
StartupWMClass=XTerm
)"},
    {"debian-uxterm", R"([Desktop Entry]
Name=UXTerm
Exec=uxterm
Type=Application
Categories=System;TerminalEmulator;
StartupWMClass=UXTerm
)"},
    {"firefox-esr", R"([Desktop Entry]
Name=Firefox ESR
Exec=/usr/lib/firefox-esr/firefox-esr %u
Type=Application
Categories=Network;WebBrowser;
MimeType=text/html;text/xml;application/xhtml+xml;application/xml;x-scheme-handler/http;x-scheme-handler/https;
StartupWMClass=firefox-esr
)"},
    {"vim", R"([Desktop Entry]
Name=Vim
TryExec=vim
Exec=vim %F
Terminal=true
Type=Application
Categories=Utility;TextEditor;
MimeType=text/plain;text/x-makefile;text/x-c++src;
)"},
    // As the GTK build of the editor installs it beside the terminal one.
    {"gvim", R"([Desktop Entry]
Name=GVim
TryExec=gvim
Exec=gvim -f %F
Terminal=false
Type=Application
Categories=Utility;TextEditor;
MimeType=text/plain;text/x-makefile;text/x-c++src;
)"},
    {"atril", R"([Desktop Entry]
Name=Atril Document Viewer
TryExec=atril
Exec=atril %U
Type=Application
Categories=GTK;Office;Viewer;
MimeType=application/pdf;application/postscript;image/*;
)"},
};

// The programs as the system lays them out: name -> {path found, real path}.
const std::map<std::string, entries::FoundProgram> kPrograms = {
    {"mousepad", {"/usr/bin/mousepad", "/usr/bin/mousepad"}},
    {"thunar", {"/usr/bin/thunar", "/usr/bin/thunar"}},
    {"thunar-settings", {"/usr/bin/thunar-settings", "/usr/bin/thunar-settings"}},
    {"xterm", {"/usr/bin/xterm", "/usr/bin/xterm"}},
    {"uxterm", {"/usr/bin/uxterm", "/usr/bin/uxterm"}},
    {"/usr/lib/firefox-esr/firefox-esr", {"/usr/lib/firefox-esr/firefox-esr", "/usr/lib/firefox-esr/firefox-esr"}},
    {"vim", {"/usr/bin/vim", "/usr/bin/vim.gtk3"}},
    {"gvim", {"/usr/bin/gvim", "/usr/bin/vim.gtk3"}},
    {"atril", {"/usr/bin/atril", "/usr/bin/atril"}},
};

std::vector<EntryFacts> installed() {
    auto find = [](const std::string& program) {
        auto it = kPrograms.find(program);
        return it == kPrograms.end() ? entries::FoundProgram{} : it->second;
    };
    std::vector<EntryFacts> out;
    for (const Fixture& f : kInstalled) {
        auto facts = entries::factsFromText(f.id, f.text, find);
        EXPECT_TRUE(facts) << f.id;
        if (facts) out.push_back(*facts);
    }
    return out;
}

struct Case {
    const char* name;
    const char* program;  // the file asked for ("" for a running process)
    const char* target;   // the real path of what runs
    const char* wmInstance;
    const char* wmClass;
    const char* expected;  // "" for none
};

TEST(DesktopEntries, TheApplicationsOwnEntryAmongThoseThatRunItsProgram) {
    const std::vector<EntryFacts> all = installed();
    const Case cases[] = {
        {"the editor, not its settings dialog", "/usr/bin/mousepad", "/usr/bin/mousepad", "", "",
         "org.xfce.mousepad"},
        {"the file manager, not its bulk renamer", "/usr/bin/thunar", "/usr/bin/thunar", "", "", "thunar"},
        {"a settings program of its own keeps its entry", "/usr/bin/thunar-settings", "/usr/bin/thunar-settings", "",
         "", "thunar-settings"},
        {"the terminal", "/usr/bin/xterm", "/usr/bin/xterm", "", "", "debian-xterm"},
        {"the browser by the link in PATH", "/usr/bin/firefox-esr", "/usr/lib/firefox-esr/firefox-esr", "", "",
         "firefox-esr"},
        // The diverted name is a wrapper script that no entry runs: it is run itself.
        {"the browser's diverted name", "/usr/bin/firefox", "/usr/bin/firefox", "", "", ""},
        {"the editor named as asked, of two that run one program", "/usr/bin/vim", "/usr/bin/vim.gtk3", "", "",
         "vim"},
        {"the other one named as asked", "/usr/bin/gvim", "/usr/bin/vim.gtk3", "", "", "gvim"},
        {"a program by TryExec", "/usr/bin/atril", "/usr/bin/atril", "", "", "atril"},
        {"a program no entry runs", "/usr/bin/xclock", "/usr/bin/xclock", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryFacts* found = entries::entryRunning(all, c.program, c.target, c.wmInstance, c.wmClass);
        EXPECT_EQ(found ? found->entry.id : std::string(), c.expected);
    }
}

TEST(DesktopEntries, ARunningProcessIsKnownByItsWindowThenByItsProgram) {
    const std::vector<EntryFacts> all = installed();
    const Case cases[] = {
        {"the editor's window", "", "/usr/bin/mousepad", "mousepad", "Mousepad", "org.xfce.mousepad"},
        {"the editor without a window", "", "/usr/bin/mousepad", "", "", "org.xfce.mousepad"},
        {"the file manager's window", "", "/usr/bin/thunar", "thunar", "Thunar", "thunar"},
        {"the terminal by StartupWMClass", "", "/usr/bin/xterm", "xterm", "XTerm", "debian-xterm"},
        // The wrapper runs the same program with a class of its own; the
        // instance name matches the other entry without regard to case.
        {"the wrapped terminal by its class", "", "/usr/bin/xterm", "xterm", "UXTerm", "debian-uxterm"},
        {"the browser by StartupWMClass", "", "/usr/lib/firefox-esr/firefox-esr", "Navigator", "firefox-esr",
         "firefox-esr"},
        {"the editor's GTK build by its id against WM_CLASS", "", "/usr/bin/vim.gtk3", "gvim", "Gvim", "gvim"},
        {"the viewer by its id", "", "/usr/bin/atril", "atril", "Atril", "atril"},
        {"an unknown program", "", "/usr/bin/xclock", "xclock", "XClock", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EntryFacts* found = entries::entryForWindow(all, c.target, c.wmInstance, c.wmClass);
        EXPECT_EQ(found ? found->entry.id : std::string(), c.expected);
    }
}

TEST(DesktopEntries, FactsReadFromTheEntry) {
    const std::vector<EntryFacts> all = installed();
    auto of = [&](const std::string& id) {
        for (const auto& f : all)
            if (f.entry.id == id) return f;
        ADD_FAILURE() << id;
        return EntryFacts{};
    };
    struct FactsCase {
        const char* id;
        bool takesFiles, terminal, settings;
        std::vector<std::string> options;
    } cases[] = {
        {"org.xfce.mousepad", true, false, false, {}},
        {"org.xfce.mousepad-settings", false, false, true, {"--preferences"}},
        {"thunar-bulk-rename", true, false, false, {"--bulk-rename"}},
        {"debian-xterm", false, true, false, {}},
        {"firefox-esr", true, false, false, {}},
        {"gvim", true, false, false, {"-f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EntryFacts f = of(c.id);
        EXPECT_EQ(f.takesFiles, c.takesFiles);
        EXPECT_EQ(f.terminal, c.terminal);
        EXPECT_EQ(f.settings, c.settings);
        EXPECT_EQ(f.options, c.options);
    }
    EXPECT_EQ(of("vim").tryExecTarget, "/usr/bin/vim.gtk3");
    EXPECT_EQ(of("atril").entry.mimeTypes, (std::vector<std::string>{"application/pdf", "application/postscript", "image/*"}));
    EXPECT_FALSE(entries::factsFromText("x", "[Desktop Entry]\nType=Link\nURL=http://a\n", {}));
    EXPECT_FALSE(entries::factsFromText("x", "not a key file \x01", {}));
}

// Each document in a window of its own: the entry's "new-window" action
// where it takes files, else the program's own option, else as it is.
TEST(DesktopEntries, ADocumentOpensInAWindowOfItsOwnWhereTheApplicationOffersOne) {
    struct WindowCase {
        const char* name;
        const char* exec;
        const char* action;
        const char* expected;
    } cases[] = {
        {"the editor's own option", "mousepad %U", "", "mousepad --opening-mode=window %U"},
        {"by its path", "/usr/bin/mousepad %U", "", "/usr/bin/mousepad --opening-mode=window %U"},
        {"a quoted path", "\"/opt/my apps/mousepad\" %F", "", "\"/opt/my apps/mousepad\" --opening-mode=window %F"},
        {"the option given already", "mousepad --opening-mode=window %U", "", ""},
        {"a new-window action that takes files", "firefox-esr %u", "firefox-esr --new-window %u",
         "firefox-esr --new-window %u"},
        {"a new-window action without files", "mousepad %U", "mousepad --new-window", "mousepad --opening-mode=window %U"},
        {"an application that offers neither", "atril %U", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entries::newWindowExec(c.exec, c.action), c.expected);
    }
}

// A document goes only to an entry that takes it as a document: a terminal
// would run it, an entry without file field codes would get it appended to
// its command, and an entry gets only files of the types it declares.
TEST(DesktopEntries, ADocumentGoesOnlyToAnEntryThatTakesItsType) {
    const std::vector<EntryFacts> all = installed();
    auto of = [&](const std::string& id) {
        for (const auto& f : all)
            if (f.entry.id == id) return f;
        ADD_FAILURE() << id;
        return EntryFacts{};
    };
    namespace fsys = std::filesystem;
    const fsys::path folder = fsys::path(std::getenv("HOME")) / ("entries-" + std::to_string(::getpid()));
    fsys::create_directories(folder / "Shelf");
    const std::string text = (folder / "notes.txt").string(), pdf = (folder / "paper.pdf").string(),
                      script = (folder / "run.sh").string(), fifo = (folder / "pipe.txt").string(),
                      shelf = (folder / "Shelf").string(), picture = (folder / "photo.png").string();
    std::ofstream(text) << "notes\n";
    std::ofstream(pdf) << "%PDF-1.4\n";
    std::ofstream(script) << "#!/bin/sh\necho hi\n";
    std::ofstream(picture) << "\x89PNG\r\n\x1a\n";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct OpenCase {
        const char* name;
        const char* id;
        std::string path;
        const char* refusal;  // part of the reason; "" when it opens
    } cases[] = {
        {"a text to the editor", "org.xfce.mousepad", text, ""},
        {"a file URL to the editor", "org.xfce.mousepad", "file://" + text, ""},
        {"a PDF to the editor", "org.xfce.mousepad", pdf, "does not declare the type application/pdf"},
        {"a PDF to the viewer", "atril", pdf, ""},
        {"a picture to the viewer's image/*", "atril", picture, ""},
        {"a folder to the file manager", "thunar", shelf, ""},
        {"a folder to the editor", "org.xfce.mousepad", shelf, "does not declare the type inode/directory"},
        {"a FIFO named as a text", "org.xfce.mousepad", fifo, "is not a regular file"},
        {"a file that is not there", "org.xfce.mousepad", (folder / "gone.txt").string(), "there is no file"},
        {"a relative path", "org.xfce.mousepad", "notes.txt", "there is no file"},
        {"a script to the terminal", "debian-xterm", script, "is a terminal emulator"},
        {"a URL to the terminal", "debian-xterm", "https://example.org/", "is a terminal emulator"},
        {"a file to an entry without file field codes", "thunar-settings", shelf, "takes no files or URLs"},
        {"a web page to the browser", "firefox-esr", "https://example.org/", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string why = entries::refusalToOpen(of(c.id), c.path);
        if (*c.refusal == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        }
    }
    fsys::remove_all(folder);
}

}  // namespace
