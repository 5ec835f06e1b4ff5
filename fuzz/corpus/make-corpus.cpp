// Writes the fuzz targets' seed corpora with the program's own writers: the
// property-list and keyed-archive writers, the settings store and the
// script composers.   fuzz/corpus/make-corpus <corpus folder>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/QYApplicationsManager.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimDesktop.h"
#include "scripting/QYAppleScriptManager.h"
#include "platform/x11/SessionFixtures.h"
#include "support/HostileFiles.h"

using platform::Value;
namespace fs = platform::fs;

namespace {

// Set once in main() from the command line, before the first put(). Both put() and the settings
// block build their paths from it, so nothing may be written before that assignment.
std::string root;

// The target names a subfolder of root, one per fuzz target, so seeds of different formats do not
// mix. The stream is a temporary: it is flushed and closed at the end of its statement. Opening it
// truncates, so a second run replaces a seed of the same name.
void put(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string folder = fs::joinPath(root, target);
    fs::createDirectory(folder);
    std::ofstream(fs::joinPath(folder, name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Copies by iterator rather than as a C string, so NUL bytes inside a std::string reach the file.
// The SNSS and session seeds below depend on that.
void put(const std::string& target, const std::string& name, const std::string& text) {
    put(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

// Width and height stay at 800 by 600 and are written as doubles, so all four numbers are stored
// as reals, not integers.
Value frame(double x, double y) {
    return Value(Value::Dictionary{{"X", Value(x)}, {"Y", Value(y)}, {"Width", Value(800.0)}, {"Height", Value(600.0)}});
}

// One group as the data file stores it.
Value group(const std::string& name, const std::string& bundleId, const std::string& document) {
    Value::Dictionary application{{"name", Value(name + " App")},
                                  {"executablePath", Value("file:///usr/bin/" + name)},
                                  {"bundleId", Value(bundleId)}};
    // The document's name comes from its path: the notes file below is stored under the name notes
    // "1".txt, quotes included. The cast selects Value's integer kind for tabOrderNumber.
    Value::Dictionary doc{{"name", Value(fs::lastPathComponent(document))}, {"documentPath", Value(document)},
                          {"isTab", Value(false)}, {"tabOrderNumber", Value(int64_t(0))},
                          {"realPosition", frame(10, 30)}};
    Value::Dictionary element{{"application", Value(application)},
                              {"documents", Value(Value::Array{Value(doc)})},
                              {"realPosition", frame(0, 23)},
                              {"isFullscreen", Value(false)}};
    // The nesting is group, elements, application and documents. The datafile target returns early
    // when hasStoredShape() refuses the root, so a seed must keep this shape to reach
    // QYGroupModel::fromDictionary() and the second archiving.
    return Value(Value::Dictionary{{"name", Value(name)},
                                   {"isFavorite", Value(true)},
                                   {"isHidden", Value(false)},
                                   {"elements", Value(Value::Array{Value(element)})}});
}

}  // namespace

int main(int argc, char** argv) {
    // Exactly one argument is required; otherwise the program exits with 2 before it creates
    // anything.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    root = argv[1];
    // The composers ask the platform for the well-known browsers.
    platform::sim::SimDesktop::shared().install();

    // One entry per kind of value: non-ASCII text, a negative integer, a real, a boolean, raw
    // bytes from 0 to 255 and an array inside an array. A fuzzer that mutates this seed starts
    // with each of these encodings already present.
    const Value kinds(Value::Dictionary{
        {"text", Value("caf\xc3\xa9 \xe2\x80\x9dquoted\xe2\x80\x9d")}, {"number", Value(int64_t(-23))},
        {"real", Value(2.5)}, {"flag", Value(true)}, {"data", Value(platform::Data{{0, 1, 2, 255}})},
        {"list", Value(Value::Array{Value("a"), Value(Value::Array{Value(int64_t(1))})})}});
    // The same value goes out in both formats, because the plist target's reader takes either. The
    // writers' results are dereferenced as they come, so whatever is added to kinds must be
    // something both can write.
    put("plist", "kinds.bplist", *platform::plist::writeBinary(kinds));
    put("plist", "kinds.xml", *platform::plist::writeXML(kinds));
    put("plist", "nul-key-utf16.bplist", qytest::plistWithNulKey(true));
    put("plist", "nul-key-ascii.bplist", qytest::plistWithNulKey(false));

    // The two groups differ in what a document is: a local path containing quotes, and a URL with
    // a query. The datafile target rebuilds its output from "groups" alone, so "applications" is
    // present in the input but not in what it saves again.
    const Value twoGroups(Value::Dictionary{
        {"applications", Value(Value::Array{})},
        {"groups", Value(Value::Array{group("Work", "org.gnome.gedit", "/home/me/notes \"1\".txt"),
                                      group("Web", "chromium", "https://example.org/a?b=c")})}});
    put("datafile", "two-groups.plist", *platform::keyed_archive::archive(twoGroups));
    // With an empty array the target's loop makes no groups, and an empty list is archived and
    // read back.
    put("datafile", "no-groups.plist",
        *platform::keyed_archive::archive(Value(Value::Dictionary{{"groups", Value(Value::Array{})}})));
    put("datafile", "nul-key.plist", qytest::plistWithNulKey(true));

    {
        // This seed bypasses put(), since UserDefaults writes the file itself; its folder
        // therefore has to be created here, before the object is made.
        const std::string path = fs::joinPath(root, "settings/defaults.plist");
        fs::createDirectory(fs::deletingLastPathComponent(path));
        platform::UserDefaults defaults(path);
        // The settings target asks for this key as a boolean and for the next one as data, so the
        // seed gives both lookups a stored value of the right kind.
        defaults.setBool("firstLaunchSetupCompletedKey", true);
        defaults.set("switcherDefaultKey", Value(platform::Data{{0x62, 0x70, 0x6c, 0x69, 0x73, 0x74}}));
        defaults.set("AppleInterfaceStyle", Value("Dark"));
    }
    put("settings", "nul-key.plist", qytest::plistWithNulKey(true));

    // The same four numbers that Window::bounds() answers in fuzz/script.cpp. Both open-tabs seeds
    // use them.
    const QYAppleScriptManager::Frame bounds{0, 23, 800, 600};
    put("script", "tab-list", QYAppleScriptManager::tabListScript("com.google.chrome"));
    // The second address holds a double quote, which would end a script string literal early if it
    // were inserted as it is, so the seed contains the composer's quoting.
    put("script", "find-window",
        QYAppleScriptManager::findWindowScript("com.google.chrome", {"https://a.example/", "x\"y"}, {"12"}));
    put("script", "open-tabs",
        QYAppleScriptManager::openTabsScript("com.google.chrome", {"https://a.example/", "https://b.example/"}, "0",
                                             bounds));
    put("script", "open-tabs-safari",
        QYAppleScriptManager::openTabsScript("com.apple.safari", {"https://a.example/"}, "7", bounds));
    put("script", "chrome-opener", QYAppleScriptManager::openInChromeScript("/tmp/page one.html"));
    // The C++ literal stands for a path with one backslash, a character that also begins an escape
    // in script strings.
    put("script", "open-document", QYAppleScriptManager::openDocumentScript("org.gnome.gedit", "/tmp/a\\b.txt"));
    put("script", "focus-window",
        QYAppleScriptManager::focusDocumentWindowScript("debian-xterm", "He said \xe2\x80\x9dhi\xe2\x80\x9d", "/tmp"));
    put("script", "window-title", QYAppleScriptManager::windowTitleAtPositionScript("org.gnome.gedit", 10, 30));
    put("script", "quit", QYApplicationsManager::quitScript("org.gnome.gedit"));
    // Written by hand rather than composed. It brings making and deleting a login item into the
    // script corpus.
    put("script", "login-item",
        "tell application \"System Events\"\nmake login item at end with properties {path:\"/usr/bin/q\", "
        "hidden:false}\ndelete login item \"q\"\nend tell");

    // Other programs' files that the X11 desktop reads.
    fixtures::Snss snss;
    snss.window(10, 10, 10, 1050, 980, {{11, "file:///p1.html"}, {12, "https://x.example/"}}, 1);
    snss.window(20, 0, 0, 1600, 1000, {{21, "about:blank"}});
    // These calls refer to tabs declared by the first window() call, so they come after it. Tab 11
    // gets a second page at index 1, which becomes its selected entry, and tab 12 is closed;
    // window 20 is left as declared.
    snss.navigation(11, 1, "file:///later.html", u"Later \u00e9").selectedEntry(11, 1).tabClosed(12);
    put("snss", "two-windows", snss.bytes());
    // "selected" counts from 1, so 2 picks the last of the two tabs, the highest value the mozlz4
    // target's check accepts. The second tab has no "index", which covers a missing field.
    const std::string firefoxSession =
        R"({"windows":[{"tabs":[{"entries":[{"url":"file:///p7.html","title":"Page 7"}],"index":1},)"
        R"({"entries":[{"url":"https://x.example/","title":"X"}]}],"selected":2,"screenX":318,"screenY":0,)"
        R"("width":1282,"height":925,"sizemode":"normal","zIndex":1}],"selectedWindow":1})";
    put("mozlz4", "one-window.jsonlz4", fixtures::mozLz4(firefoxSession));
    put("mozlz4", "one-window.json", firefoxSession);
    // The session-to-data-file road: a first byte that chooses the reader
    // (even Chromium, odd Firefox), then the file; tabs with a NUL or bytes
    // that are not UTF-8 among plain ones.
    fixtures::Snss hostileSnss;
    // The explicit length keeps the tail: 18 characters of address, a NUL and 0xff make 20, where
    // a plain literal would stop at 18. The other tab's %00 is ordinary ASCII until something
    // decodes it.
    hostileSnss.window(10, 10, 10, 1050, 980, {{11, std::string("https://a.example/\0\xff", 20)}, {12, "file:///p%00.html"}});
    hostileSnss.navigation(12, 1, "https://b.example/", std::u16string(u"Page\0evil", 9)).selectedEntry(12, 1);
    // The zero byte is built by count because a "\0" literal would be added as an empty string,
    // and the file would lose its selector.
    put("sessioncapture", "chromium", std::string(1, '\0') + snss.bytes());
    put("sessioncapture", "chromium-hostile", std::string(1, '\0') + hostileSnss.bytes());
    put("sessioncapture", "firefox", "\x01" + fixtures::mozLz4(firefoxSession));
    put("sessioncapture", "firefox-hostile",
        "\x01" + fixtures::mozLz4(R"({"windows":[{"tabs":[{"entries":[{"url":"https://a.example/\u0000",)"
                                   R"("title":"Page\u0000evil"}],"index":1}],"selected":1}]})"));
    // Text properties: a first byte that chooses the types (bits 0-1
    // _NET_WM_NAME's, 2-3 WM_NAME's: UTF-8, Latin-1, COMPOUND_TEXT, none;
    // bits 4 and 5 whether each is there), then the bytes. What xterm writes
    // for a title beyond Latin-1, with designations, a UTF-8 segment, an
    // extended segment and a direction sequence.
    put("textproperty", "xterm-compound-text",
        std::string("\x28") + "\x1b-L\xb6 caf\x1b-A\xe9 \x1b%G\xe2\x9c\x93\x1b%@");
    // 0x3a makes both properties present, both COMPOUND_TEXT. The extended segment's length bytes
    // 0x80 0x88 mean 0 * 128 + 8, which covers "utf-8", the 0x02 separator and two bytes of text;
    // changing that text means changing the length. The literal is split after \x9b because the
    // digit 1 would otherwise join the hex escape.
    put("textproperty", "segments",
        std::string("\x3a") + "\x1b$)B\xb0\xa1\x1b%/1\x80\x88utf-8\x02\xd0\x96\x9b" "1]x\x9b]\x1b-F\xe1");
    // 0x34 gives the same bytes twice, as UTF-8 and as Latin-1. The lone 0xe9 is a letter in
    // Latin-1 but malformed in UTF-8, while the three-byte sequence after it is well formed.
    put("textproperty", "string-and-utf8", std::string("\x34") + "Caf\xe9 \xe2\x9c\x93 Page");
    put("xbel", "recently-used.xbel",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
        "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
        "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
        "<bookmark href=\"file:///tmp/paper.pdf\" added=\"2026-12-31T14:23:36Z\" "
        "modified=\"2026-12-31T14:23:36Z\" visited=\"2026-12-31T14:23:36Z\"><info><metadata "
        "owner=\"http://freedesktop.org\"><mime:mime-type type=\"application/pdf\"/><bookmark:applications>"
        "<bookmark:application name=\"Atril Document Viewer\" exec=\"&apos;atril %u&apos;\" "
        "modified=\"2026-12-31T14:23:36Z\" count=\"1\"/></bookmark:applications></metadata></info>"
        "</bookmark>\n</xbel>\n");
    return 0;
}
