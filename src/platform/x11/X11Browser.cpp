/*
 * Holds what the browser drivers have in common: telling from a desktop entry which driver fits,
 * reading command lines, running the browser's program and finding the window that results.
 * Opening a window or a tab follows one pattern: note the state first (the standard windows, or
 * the window's title), run the command, then wait for a difference until a deadline. That order
 * matters, because a state noted after the command could already contain the change. Nothing is
 * kept between calls; the connection's window records are read afresh each time.
 */
#include "platform/x11/X11Browser.h"

#include <fcntl.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/script/Script.h"
#include "platform/x11/X11Desktop.h"

namespace platform::x11 {

std::shared_ptr<Browser> makeChromiumBrowser(Connection* c, const DesktopEntry& entry);
std::shared_ptr<Browser> makeFirefoxBrowser(Connection* c, const DesktopEntry& entry);

namespace {

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

// Looks for the words anywhere in the entry's id or its program's base name, ignoring case, so
// "/usr/bin/google-chrome-stable" counts as Chromium through "chrome". Chromium is tried first and
// wins if both kinds match.
BrowserKind browserKind(const DesktopEntry& entry) {
    const std::string id = asciiLowercase(entry.id);
    const std::string program = asciiLowercase(baseName(entry.program));
    auto either = [&](const char* word) {
        return id.find(word) != std::string::npos || program.find(word) != std::string::npos;
    };
    if (either("chromium") || either("chrome")) return BrowserKind::Chromium;
    if (either("firefox")) return BrowserKind::Firefox;
    return BrowserKind::None;
}

std::shared_ptr<Browser> browserFor(Connection* c, const DesktopEntry& entry) {
    switch (browserKind(entry)) {
        case BrowserKind::Chromium: return makeChromiumBrowser(c, entry);
        case BrowserKind::Firefox: return makeFirefoxBrowser(c, entry);
        case BrowserKind::None: break;
    }
    // Null tells the caller that the entry is not a browser with a driver here.
    return nullptr;
}

namespace browser {

// Splits the entry's command by shell quoting rules: "app --zoom=50%% %U" gives "app" and
// "--zoom=50%". The list is empty when there is no command or its quoting is broken.
std::vector<std::string> execArguments(const DesktopEntry& entry) {
    std::vector<std::string> out;
    if (entry.exec.empty()) return out;
    gchar** argv = nullptr;
    gint argc = 0;
    if (!g_shell_parse_argv(entry.exec.c_str(), &argc, &argv, nullptr)) return out;
    for (gint i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        // A field code stands alone ("%U"); "%%" is a percent sign.
        if (arg.size() == 2 && arg[0] == '%' && arg[1] != '%') continue;
        // Searching on from at + 1 keeps a percent sign just produced from pairing with the next
        // one: "%%%%" becomes "%%", not "%".
        for (std::size_t at = arg.find("%%"); at != std::string::npos; at = arg.find("%%", at + 1)) arg.erase(at, 1);
        out.push_back(arg);
    }
    g_strfreev(argv);
    return out;
}

// The kernel separates the arguments with NUL bytes. A process that is gone, or whose file cannot
// be read, gives an empty list.
std::vector<std::string> processArguments(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string all;
    // A command line is at most a few hundred kilobytes (ARG_MAX).
    char buffer[4096];
    while (in && all.size() < (1u << 21)) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and fails the stream, but gcount() still tells how
        // many bytes arrived, so they are appended before the loop tests the stream again.
        all.append(buffer, std::size_t(in.gcount()));
    }
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == '\0') {
            out.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    }
    // Text after the last NUL still counts as an argument.
    if (start < all.size()) out.push_back(all.substr(start));
    return out;
}

// Accepts "--name value", "--name=value" and the same with one dash; the first match wins. With
// name "P", the arguments "firefox -P work" give "work". The search starts at 1 because args[0] is
// the program, and a bare flag at the very end has no value to return.
std::optional<std::string> optionValue(const std::vector<std::string>& args, const std::string& name) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        for (const std::string dashes : {"--", "-"}) {
            const std::string flag = dashes + name;
            if (args[i] == flag && i + 1 < args.size()) return args[i + 1];
            if (startsWith(args[i], flag + "=")) return args[i].substr(flag.size() + 1);
        }
    }
    return std::nullopt;
}

namespace {

// With reap set, the child stays the caller's to collect with waitpid; without it GLib detaches
// the child, so no zombie is left and its exit status cannot be had. *pid is written only on
// success.
bool spawnQuiet(const std::vector<std::string>& argv, bool reap, pid_t* pid, std::string* error) {
    if (argv.empty()) {
        if (error) *error = "no program to run";
        return false;
    }
    // The spawn call wants mutable char pointers, so they point into this copy, which has to
    // outlive the call.
    std::vector<std::string> copy = argv;
    std::vector<char*> raw;
    for (auto& a : copy) raw.push_back(a.data());
    raw.push_back(nullptr);
    GPid child = 0;
    GError* gerror = nullptr;
    auto flags = GSpawnFlags(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL |
                             G_SPAWN_STDIN_FROM_DEV_NULL | (reap ? G_SPAWN_DO_NOT_REAP_CHILD : 0));
    if (!g_spawn_async(nullptr, raw.data(), nullptr, flags, nullptr, nullptr, &child, &gerror)) {
        if (error) *error = gerror ? gerror->message : "cannot run " + argv.front();
        if (gerror) g_error_free(gerror);
        return false;
    }
    *pid = child;
    return true;
}

}  // namespace

// Polls every 20 ms instead of blocking, so that the timeout can be kept. Only a normal exit with
// status 0 counts as success; death by a signal is a failure.
bool runToEnd(const std::vector<std::string>& argv, double timeout, std::string* error) {
    pid_t pid = 0;
    if (!spawnQuiet(argv, true, &pid, error)) return false;
    const Seconds deadline = Clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0) {
            if (error) *error = std::strerror(errno);
            return false;
        }
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, &status, 0);
            if (error) *error = argv.front() + " did not finish";
            return false;
        }
        sleepFor(0.02);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        if (error) *error = argv.front() + " failed";
        return false;
    }
    return true;
}

bool start(const std::vector<std::string>& argv, pid_t* pid, std::string* error) {
    return spawnQuiet(argv, false, pid, error);
}

std::vector<xcb_window_t> standardWindows(Connection* c) {
    std::vector<xcb_window_t> out;
    for (const auto& w : clientsFrontToBack(c, kType))
        if (w.isStandard()) out.push_back(w.id);
    return out;
}

// Returns the frontmost standard window that is not in before and satisfies wanted, or 0 at the
// deadline. With active set it must also have the focus. The windows are looked at once even when
// timeout is 0.
xcb_window_t waitForNewWindow(Connection* c, const std::function<bool(const WindowSnapshot&)>& wanted,
                              const std::vector<xcb_window_t>& before, bool active, double timeout) {
    const Seconds deadline = Clock::now() + timeout;
    for (;;) {
        const xcb_window_t focused = active ? c->activeWindow() : 0;
        for (const auto& w : clientsFrontToBack(c, kPid | kType | kTitle | kClass)) {
            if (!w.isStandard() || std::find(before.begin(), before.end(), w.id) != before.end()) continue;
            if (active && w.id != focused) continue;
            if (wanted(w)) return w.id;
        }
        if (Clock::now() >= deadline) return 0;
        uint64_t seen = c->changeSerial();
        c->waitForChange(seen, std::min(deadline, Clock::now() + 0.1));
    }
}

// A leading dash would make the program that receives the URL take it for an option.
bool isSafeURL(const std::string& url) { return !url.empty() && url[0] != '-'; }

std::vector<BrowserWindow> cleaned(std::vector<BrowserWindow> windows) {
    for (BrowserWindow& w : windows) {
        for (BrowserTab& tab : w.tabs) {
            tab.url = cleanText(tab.url);
            tab.title = cleanText(tab.title);
        }
    }
    return windows;
}

// Repeats read every 0.25 s while it returns nothing. An empty list of windows is a result too and
// ends the waiting.
std::optional<std::vector<BrowserWindow>> readUntilItFits(
    const std::function<std::optional<std::vector<BrowserWindow>>()>& read) {
    const Seconds deadline = Clock::now() + kSessionWait;
    for (;;) {
        if (auto windows = read()) return cleaned(std::move(*windows));
        if (Clock::now() >= deadline) return std::nullopt;
        sleepFor(0.25);
    }
}

xcb_window_t openNewWindow(Connection* c, const DesktopEntry& entry, pid_t pid, const std::vector<std::string>& argv,
                           bool active, std::string* error) {
    const std::vector<xcb_window_t> before = standardWindows(c);
    pid_t started = 0;
    // Handed to a running browser, the command ends at once; one that hangs
    // (Firefox without a session bus) is bounded.
    const bool ok = pid > 0 ? runToEnd(argv, 15.0, error) : start(argv, &started, error);
    if (!ok) return 0;
    const std::string wmClass = asciiLowercase(entry.startupWMClass.empty() ? entry.id : entry.startupWMClass);
    xcb_window_t window = waitForNewWindow(
        c,
        [&](const WindowSnapshot& w) {
            // A running browser opens the window under its known pid. A fresh start may hand over
            // to another process, so the window class serves as well: "firefox" also matches an
            // instance named "firefox-esr".
            if (pid > 0) return w.pid == pid;
            return w.pid == started || asciiLowercase(w.wmClass) == wmClass ||
                   asciiLowercase(w.wmInstance).rfind(wmClass, 0) == 0;
        },
        before, active, pid > 0 ? 10.0 : 30.0);
    if (!window && error) *error = "no new window of " + entry.name + " came";
    return window;
}

// The window is activated first because the command line names no window. The title wait is only a
// courtesy: if the new page has the same title, it runs out after 3 s and the result is still
// true.
bool openInWindow(Connection* c, xcb_window_t window, const std::vector<std::string>& argv, std::string* error) {
    if (c->activeWindow() != window && activateWindow(c, window) != WriteResult::Done) {
        if (error) *error = "the window is gone";
        return false;
    }
    const std::string title = c->snapshot(window, kTitle).title;
    if (!runToEnd(argv, 15.0, error)) return false;
    // The new tab is chosen at once: the window's title follows it.
    waitForWindow(c, window, kTitle, [&](const WindowSnapshot& s) { return s.title != title; }, 3.0);
    return true;
}

// Picks a tab, counted from 1, by sending key presses to the focused window, which is why the
// window must be active first. True means the keys were sent, not that the title changed.
bool chooseTab(Connection* c, xcb_window_t window, int64_t index) {
    if (index < 1) return false;
    xcb_connection_t* x = c->xcb();
    if (!hasExtension(x, Extension::Test)) return false;
    if (c->activeWindow() != window && activateWindow(c, window) != WriteResult::Done) return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x);
    if (!symbols) return false;
    auto code = [&](xcb_keysym_t sym) {
        Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, sym));
        return codes ? codes.get()[0] : xcb_keycode_t(0);
    };
    const xcb_keycode_t control = code(0xffe3);  // Control_L
    const xcb_keycode_t tab = code(0xff09);
    // Digits reach only the first eight tabs; beyond that, Control stays down and Tab steps on.
    // Index 10 sends 8, then Tab twice.
    const xcb_keycode_t digit = code(xcb_keysym_t('0' + std::min<int64_t>(index, 8)));
    xcb_key_symbols_free(symbols);
    if (!control || !digit || (index > 8 && !tab)) return false;
    auto press = [&](xcb_keycode_t k, bool down) {
        xcb_test_fake_input(x, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, k, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    const std::string title = c->snapshot(window, kTitle).title;
    press(control, true);
    press(digit, true);
    press(digit, false);
    for (int64_t i = 8; i < index; ++i) {
        press(tab, true);
        press(tab, false);
    }
    press(control, false);
    // The requests sit in xcb's buffer until flushed; without this the wait below could watch for
    // a change not yet asked for.
    xcb_flush(x);
    waitForWindow(c, window, kTitle, [&](const WindowSnapshot& s) { return s.title != title; }, 1.0);
    return true;
}

// Resolves a relative folder against the process's own working directory, not ours: "profile" in a
// process running in "/home/u" gives "/home/u/profile". If that directory cannot be read, the
// folder comes back unchanged.
std::string absoluteFor(pid_t pid, const std::string& folder) {
    if (folder.empty() || folder[0] == '/') return folder;
    std::error_code error;
    auto cwd = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error);
    return error ? folder : (cwd / folder).string();
}

}  // namespace browser
}  // namespace platform::x11
