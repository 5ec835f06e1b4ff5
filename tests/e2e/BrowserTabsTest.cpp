// Browser tabs with the real browsers: two Chromium windows of three tabs
// and one Firefox window of two, all local pages, are captured into a group
// through the store; the browsers quit; the switch to the group brings the
// same tabs back in the same order, one window each, at the captured frames
// (as the X server reports them).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "E2E.h"
#include "engine/QYApplicationsManager.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Process.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/QYDataManager.h"

using namespace platform;

namespace {

namespace fsys = std::filesystem;

struct Browser {
    std::string id;
    std::vector<std::vector<std::string>> windows;  // URLs per window
    std::vector<Rect> frames;
};

// The standard windows of a browser, by the class its windows carry.
std::vector<x11::WindowSnapshot> windowsOf(const std::string& id) {
    std::vector<x11::WindowSnapshot> out;
    for (const auto& w : x11::clientsFrontToBack(x11::Connection::shared(), x11::kPid | x11::kType | x11::kClass |
                                                                              x11::kTitle | x11::kGeometry)) {
        if (!w.isStandard()) continue;
        std::string cls = w.wmClass;
        std::transform(cls.begin(), cls.end(), cls.begin(), ::tolower);
        if (cls == id) out.push_back(w);
    }
    return out;
}

std::vector<uint32_t> ids(const std::vector<x11::WindowSnapshot>& windows) {
    std::vector<uint32_t> out;
    for (const auto& w : windows) out.push_back(w.id);
    return out;
}

uint32_t newWindowOf(const std::string& id, const std::vector<uint32_t>& before) {
    uint32_t found = 0;
    e2e::eventually(
        [&] {
            for (const auto& w : windowsOf(id))
                if (std::find(before.begin(), before.end(), w.id) == before.end() && w.viewable) found = w.id;
            return found != 0;
        },
        30);
    return found;
}

std::string titleOf(uint32_t window) { return x11::Connection::shared()->snapshot(window, x11::kTitle).title; }

// The window shows the page (made by `page`) in its chosen tab: its title
// begins with the page's.
bool showsPage(uint32_t window, const std::string& url) {
    const auto name = url.substr(url.rfind("/page") + 5);
    return titleOf(window).rfind("Page " + name.substr(0, name.find('.')) + " ", 0) == 0;
}

std::string page(const fsys::path& folder, int n) {
    const fsys::path file = folder / ("page" + std::to_string(n) + ".html");
    std::ofstream(file) << "<html><head><title>Page " << n << "</title></head><body>Page " << n << "</body></html>\n";
    return "file://" + file.string();
}

// The tabs as the captured documents hold them: URL per window frame.
std::map<std::string, std::vector<std::string>> byFrame(const QYApplicationDocumentModelList& documents) {
    std::map<std::string, std::vector<std::string>> out;
    for (const auto& d : documents) {
        auto p = d->realPosition();
        auto s = d->realSize();
        if (!p || !s) continue;
        const std::string key = std::to_string(int(p->x)) + "," + std::to_string(int(p->y)) + "," +
                                std::to_string(int(s->width)) + "," + std::to_string(int(s->height));
        out[key].push_back("file://" + d->documentPath().value_or(""));
    }
    return out;
}

std::map<std::string, std::vector<std::string>> expected(const Browser& b) {
    std::map<std::string, std::vector<std::string>> out;
    for (std::size_t i = 0; i < b.windows.size(); ++i) {
        const Rect& f = b.frames[i];
        out[std::to_string(int(f.origin.x)) + "," + std::to_string(int(f.origin.y)) + "," +
            std::to_string(int(f.size.width)) + "," + std::to_string(int(f.size.height))] = b.windows[i];
    }
    return out;
}

// What a failure shows: the tabs by frame as listed, and the windows.
std::string dump(const std::string& id, const std::optional<QYApplicationDocumentModelList>& tabs) {
    std::string out = "listed:";
    if (!tabs) out += " nothing";
    for (const auto& [frame, urls] : tabs ? byFrame(*tabs) : std::map<std::string, std::vector<std::string>>{}) {
        out += "\n  " + frame + ":";
        for (const auto& u : urls) out += " " + u;
    }
    out += "\nwindows:";
    for (const auto& w : windowsOf(id)) {
        auto f = e2e::frameOf(w.id);
        out += "\n  " + e2e::hexId(w.id) + " \"" + w.title + "\" " +
               (f ? std::to_string(int(f->origin.x)) + "," + std::to_string(int(f->origin.y)) + "," +
                        std::to_string(int(f->size.width)) + "," + std::to_string(int(f->size.height))
                  : std::string("?"));
    }
    return out;
}

QYApplicationModelRef record(const std::string& id) {
    QYDataManager& store = QYDataManager::shared();
    store.refreshRunningApplications(std::nullopt);
    for (const auto& a : store.applications())
        if (a->bundleId() == id && a->runningApplication()) return a;
    return nullptr;
}

TEST(BrowserTabs, AGroupOfTwoBrowsersComesBackWithItsTabsInOrderAtItsFrames) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/chromium") || !e2e::installed("/usr/bin/firefox-esr")) GTEST_SKIP() << "no browsers";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    ASSERT_EQ(workspace::wellKnown().chrome, "chromium");
    ASSERT_EQ(workspace::wellKnown().safari, "firefox-esr");
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());

    char folder[] = "/tmp/quillary-tabs.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    Browser chromium{"chromium", {{page(folder, 1), page(folder, 2), page(folder, 3)},
                                  {page(folder, 4), page(folder, 5), page(folder, 6)}},
                     {Rect(40, 30, 700, 520), Rect(520, 360, 760, 560)}};
    Browser firefox{"firefox-esr", {{page(folder, 7), page(folder, 8)}}, {Rect(860, 60, 700, 600)}};
    // A fresh profile that writes its session every second.
    fsys::create_directories(e2e::browserProfile("firefox-esr"));
    std::ofstream(e2e::browserProfile("firefox-esr") + "/user.js")
        << "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
           "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
           "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
           "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
           "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
           "user_pref(\"browser.sessionstore.interval\", 1000);\n"
           "user_pref(\"browser.tabs.warnOnClose\", false);\n";

    // The user opens the windows and places them.
    std::vector<std::unique_ptr<e2e::Client>> clients;
    for (Browser* b : {&chromium, &firefox}) {
        for (std::size_t i = 0; i < b->windows.size(); ++i) {
            std::vector<std::string> argv = e2e::browserCommand(b->id);
            const auto& urls = b->windows[i];
            argv.push_back("--new-window");
            argv.insert(argv.end(), urls.begin(), b->id == "chromium" ? urls.end() : urls.begin() + 1);
            const auto before = ids(windowsOf(b->id));
            clients.push_back(std::make_unique<e2e::Client>(argv));
            uint32_t window = newWindowOf(b->id, before);
            ASSERT_NE(window, 0u) << b->id << " showed no window";
            // One tab after the other, each once the window shows the one
            // before (Firefox loses a tab opened before its first page is in).
            for (std::size_t k = b->id == "chromium" ? urls.size() : 1; k < urls.size(); ++k) {
                ASSERT_TRUE(e2e::eventually([&] { return showsPage(window, urls[k - 1]); }, 30))
                    << b->id << " does not show " << urls[k - 1] << ": \"" << titleOf(window) << "\"";
                std::vector<std::string> tab = e2e::browserCommand(b->id);
                tab.insert(tab.end(), {"--new-tab", urls[k]});
                const ProcessResult opened = Process::run(tab[0], std::vector<std::string>(tab.begin() + 1, tab.end()));
                ASSERT_EQ(opened.exitStatus, 0) << b->id << " did not take the tab " << urls[k];
            }
            // Where the manager has its own idea of the place, the frame it
            // gave is the one the group captures.
            e2e::placeFrame(window, b->frames[i], true);
            if (auto placed = e2e::frameOf(window)) b->frames[i] = *placed;
        }
    }

    // The tabs are listed once the browsers have written their sessions;
    // the user ticks them all, and the group is made.
    QYApplicationModelRef records[2];
    for (int i = 0; i < 2; ++i) {
        const Browser& b = i == 0 ? chromium : firefox;
        ASSERT_TRUE(e2e::eventually(
            [&] {
                records[i] = record(b.id);
                if (!records[i]) return false;
                auto tabs = records[i]->documents();
                return tabs && byFrame(*tabs) == expected(b);
            },
            60))
            << b.id << ": the tabs are not listed by window\n"
            << dump(b.id, records[i] ? records[i]->documents() : std::nullopt);
        records[i]->setSelectedDocuments(*records[i]->documents());
    }
    QYGroupModelRef group = QYDataManager::shared().createGroup({records[0], records[1]});
    ASSERT_EQ(group->elements().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        auto documents = group->elements()[std::size_t(i)]->documents();
        EXPECT_EQ(byFrame(documents), expected(i == 0 ? chromium : firefox));
        for (const auto& d : documents) EXPECT_TRUE(d->isTab());
    }

    // The browsers quit as the group's quit asks them to.
    QYApplicationsManager::shared().terminateGroup(group);
    ASSERT_TRUE(e2e::eventually([&] { return windowsOf("chromium").empty() && windowsOf("firefox-esr").empty(); }, 30))
        << "the browsers did not quit";
    // Each browser ends by itself (a browser stopped while it shuts down
    // would bring its last session back on its next start).
    for (auto& c : clients) {
        const pid_t pid = c->pid();
        EXPECT_TRUE(e2e::eventually([&] { return !x11::processAlive(pid); }, 30)) << "a browser did not end";
        c->kill();
    }

    QYApplicationsManager::shared().showGroup(group);
    for (const Browser* b : {&chromium, &firefox}) {
        EXPECT_TRUE(e2e::eventually(
            [&] {
                auto windows = windowsOf(b->id);
                if (windows.size() != b->windows.size()) return false;
                std::vector<Rect> frames;
                for (const auto& w : windows) frames.push_back(e2e::frameOf(w.id).value_or(Rect()));
                for (const auto& f : b->frames)
                    if (std::find(frames.begin(), frames.end(), f) == frames.end()) return false;
                return true;
            },
            90))
            << b->id << ": not one window a captured window, at its frame";
    }
    // Each window ends with the last of its tabs chosen, as the restore's
    // script leaves a window whose tabs it made one by one.
    auto showsLastTabs = [&](const Browser& b) {
        auto windows = windowsOf(b.id);
        std::vector<std::string> last;
        for (const auto& urls : b.windows) last.push_back(urls.back());
        for (const auto& w : windows) {
            auto it = std::find_if(last.begin(), last.end(), [&](const std::string& u) { return showsPage(w.id, u); });
            if (it == last.end()) return false;
            last.erase(it);
        }
        return last.empty();
    };
    for (const Browser* b : {&chromium, &firefox})
        EXPECT_TRUE(e2e::eventually([&] { return showsLastTabs(*b); }, 30)) << b->id << ": not the last tabs chosen\n"
                                                                            << dump(b->id, std::nullopt);
    // And the same tabs in them, in order, as the browsers' own sessions say
    // once they have written them since.
    const auto windowsUp = fsys::file_time_type::clock::now();
    auto newest = [](const fsys::path& sessions, const std::string& prefix) {
        fsys::file_time_type best{};
        std::error_code error;
        for (fsys::directory_iterator it(sessions, error), end; !error && it != end; it.increment(error))
            if (it->path().filename().string().rfind(prefix, 0) == 0) best = std::max(best, it->last_write_time(error));
        return best;
    };
    EXPECT_TRUE(e2e::eventually(
        [&] {
            return newest(e2e::browserProfile("chromium") + "/Default/Sessions", "Session_") > windowsUp &&
                   newest(e2e::browserProfile("firefox-esr") + "/sessionstore-backups", "recovery.jsonlz4") > windowsUp;
        },
        30))
        << "the browsers wrote no session since";
    for (int i = 0; i < 2; ++i) {
        const Browser& b = i == 0 ? chromium : firefox;
        EXPECT_TRUE(e2e::eventually(
            [&] {
                auto r = record(b.id);
                auto tabs = r ? r->documents() : std::nullopt;
                return tabs && byFrame(*tabs) == expected(b);
            },
            60))
            << b.id << ": the tabs did not come back";
    }
    // The layout operations end (their waits run on this thread's loop).
    EXPECT_TRUE(e2e::eventually(
        [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90));

    // Switched to again while the browsers run, with their windows moved
    // away and their first tabs chosen: the windows that show the tabs are
    // reused and put back with their last tabs chosen again, and no tab or
    // window is opened twice.
    for (const Browser* b : {&chromium, &firefox}) {
        int shift = 0;
        for (const auto& w : windowsOf(b->id)) {
            shift += 30;
            e2e::tool("xdotool", {"windowactivate", "--sync", std::to_string(w.id), "key",
                                  b->id == "chromium" ? "ctrl+1" : "alt+1"});
            e2e::tool("xdotool", {"windowmove", std::to_string(w.id), std::to_string(100 + shift), "200"});
        }
        EXPECT_TRUE(e2e::eventually([&] { return !showsLastTabs(*b); }, 10)) << b->id << ": the first tabs not chosen";
    }
    const std::size_t before = windowsOf("chromium").size() + windowsOf("firefox-esr").size();
    QYApplicationsManager::shared().showGroup(group);
    for (const Browser* b : {&chromium, &firefox}) {
        EXPECT_TRUE(e2e::eventually(
            [&] {
                auto windows = windowsOf(b->id);
                std::vector<Rect> frames;
                for (const auto& w : windows) frames.push_back(e2e::frameOf(w.id).value_or(Rect()));
                for (const auto& f : b->frames)
                    if (std::find(frames.begin(), frames.end(), f) == frames.end()) return false;
                return true;
            },
            60))
            << b->id << ": the windows are not back at their frames";
    }
    EXPECT_TRUE(e2e::eventually(
        [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90));
    EXPECT_EQ(windowsOf("chromium").size() + windowsOf("firefox-esr").size(), before);
    for (const Browser* b : {&chromium, &firefox})
        EXPECT_TRUE(e2e::eventually([&] { return showsLastTabs(*b); }, 30)) << b->id << ": not the last tabs chosen\n"
                                                                            << dump(b->id, std::nullopt);
    const auto reused = fsys::file_time_type::clock::now();
    EXPECT_TRUE(e2e::eventually(
        [&] {
            return newest(e2e::browserProfile("chromium") + "/Default/Sessions", "Session_") > reused &&
                   newest(e2e::browserProfile("firefox-esr") + "/sessionstore-backups", "recovery.jsonlz4") > reused;
        },
        30));
    for (int i = 0; i < 2; ++i) {
        const Browser& b = i == 0 ? chromium : firefox;
        auto r = record(b.id);
        auto tabs = r ? r->documents() : std::nullopt;
        ASSERT_TRUE(tabs) << b.id;
        EXPECT_EQ(byFrame(*tabs), expected(b)) << b.id << ": the tabs changed";
    }
    QYApplicationsManager::shared().terminateGroup(group);
    e2e::eventually([&] { return windowsOf("chromium").empty() && windowsOf("firefox-esr").empty(); }, 30);
    fsys::remove_all(folder);
}

// The URLs a record lists, by the window they were read from, in order.
std::map<int64_t, std::vector<std::string>> byWindow(const QYApplicationDocumentModelList& documents) {
    std::map<int64_t, std::vector<std::string>> out;
    for (const auto& d : documents) out[d->windowId().value_or(0)].push_back("file://" + d->documentPath().value_or(""));
    return out;
}

std::vector<std::string> chromiumFlags() {
    std::vector<std::string> argv{"/usr/bin/chromium"};
    if (::geteuid() == 0) argv.push_back("--no-sandbox");
    for (const char* flag : {"--no-first-run", "--disable-background-networking", "--disable-component-update",
                             "--disable-sync", "--password-store=basic"})
        argv.push_back(flag);
    return argv;
}

TEST(BrowserTabs, EachWindowPairsWithTheProfileItsOwnProcessUses) {
    // A new user's Firefox, which keeps its profile below ~/.config, with a
    // private window beside an ordinary one; two Chromium profiles, each in a
    // process of its own. Every ordinary window's tabs are listed, the
    // private window is left out, and a restore puts the windows back.
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/chromium") || !e2e::installed("/usr/bin/firefox-esr")) GTEST_SKIP() << "no browsers";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    char home[] = "/tmp/quillary-home.XXXXXX";
    ASSERT_TRUE(mkdtemp(home));
    setenv("HOME", home, 1);
    unsetenv("XDG_CONFIG_HOME");
    e2e::installX11();
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());
    const fsys::path folder = fsys::path(home) / "pages";
    fsys::create_directories(folder);

    std::vector<std::unique_ptr<e2e::Client>> clients;
    // Firefox as the user starts it: no profile named.
    const std::string ff1 = page(folder, 1), ffPrivate = page(folder, 2);
    clients.push_back(std::make_unique<e2e::Client>(std::vector<std::string>{"/usr/bin/firefox-esr", ff1}));
    const uint32_t firefoxWindow = newWindowOf("firefox-esr", {});
    ASSERT_NE(firefoxWindow, 0u) << "Firefox showed no window";
    ASSERT_TRUE(e2e::eventually([&] { return showsPage(firefoxWindow, ff1); }, 30)) << titleOf(firefoxWindow);
    {
        const auto before = ids(windowsOf("firefox-esr"));
        const ProcessResult opened = Process::run("/usr/bin/firefox-esr", {"--private-window", ffPrivate});
        ASSERT_EQ(opened.exitStatus, 0);
        ASSERT_NE(newWindowOf("firefox-esr", before), 0u) << "no private window";
    }
    EXPECT_TRUE(fsys::exists(fsys::path(home) / ".config/mozilla/firefox/profiles.ini"));

    // Two Chromium profiles.
    const std::vector<std::vector<std::string>> chromiumTabs = {{page(folder, 3), page(folder, 4)}, {page(folder, 5)}};
    std::vector<uint32_t> chromiumWindows;
    for (std::size_t i = 0; i < chromiumTabs.size(); ++i) {
        std::vector<std::string> argv = chromiumFlags();
        argv.push_back("--user-data-dir=" + std::string(home) + "/chromium-" + std::to_string(i));
        argv.push_back("--new-window");
        argv.insert(argv.end(), chromiumTabs[i].begin(), chromiumTabs[i].end());
        const auto before = ids(windowsOf("chromium"));
        clients.push_back(std::make_unique<e2e::Client>(argv));
        chromiumWindows.push_back(newWindowOf("chromium", before));
        ASSERT_NE(chromiumWindows.back(), 0u) << "Chromium profile " << i << " showed no window";
    }

    // Listed as each process's own session has them.
    const std::map<int64_t, std::vector<std::string>> chromiumExpected = {{chromiumWindows[0], chromiumTabs[0]},
                                                                          {chromiumWindows[1], chromiumTabs[1]}};
    QYApplicationModelRef firefox, chromium;
    std::optional<QYApplicationDocumentModelList> firefoxTabs, chromiumListed;
    EXPECT_TRUE(e2e::eventually(
        [&] {
            firefox = record("firefox-esr");
            firefoxTabs = firefox ? firefox->documents() : std::nullopt;
            if (!firefoxTabs) return false;
            // A first start may add a notice page of its own to the window.
            auto listed = byWindow(*firefoxTabs);
            const auto& urls = listed[firefoxWindow];
            return listed.size() == 1 && std::find(urls.begin(), urls.end(), ff1) != urls.end() &&
                   std::find(urls.begin(), urls.end(), "file://" + ffPrivate) == urls.end() &&
                   std::find(urls.begin(), urls.end(), ffPrivate) == urls.end();
        },
        60))
        << "Firefox: " << dump("firefox-esr", firefoxTabs);
    EXPECT_TRUE(e2e::eventually(
        [&] {
            chromium = record("chromium");
            chromiumListed = chromium ? chromium->documents() : std::nullopt;
            return chromiumListed && byWindow(*chromiumListed) == chromiumExpected;
        },
        60))
        << "Chromium: " << dump("chromium", chromiumListed);

    // Moved away, then restored: each comes back to its frame.
    if (firefoxTabs && chromiumListed && !HasFailure()) {
        std::map<uint32_t, Rect> frames;
        for (uint32_t w : {firefoxWindow, chromiumWindows[1]}) frames[w] = e2e::frameOf(w).value_or(Rect());
        for (const auto& [w, f] : frames)
            e2e::tool("xdotool", {"windowmove", std::to_string(w), std::to_string(int(f.origin.x) + 150),
                                  std::to_string(int(f.origin.y) + 100)});
        ASSERT_TRUE(e2e::eventually([&] { return e2e::frameOf(firefoxWindow) != frames[firefoxWindow]; }, 10));
        QYAppleScriptManager::restoreBrowserTabs(firefox, *firefoxTabs);
        QYApplicationDocumentModelList second;
        for (const auto& d : *chromiumListed)
            if (d->windowId() == int64_t(chromiumWindows[1])) second.push_back(d);
        QYAppleScriptManager::restoreBrowserTabs(chromium, second);
        for (const auto& [w, f] : frames)
            EXPECT_TRUE(e2e::eventually([&, w = w, f = f] { return e2e::frameOf(w) == f; }, 60))
                << e2e::hexId(w) << " is not back at its frame";
        EXPECT_EQ(windowsOf("firefox-esr").size(), 2u);
        EXPECT_EQ(windowsOf("chromium").size(), 2u);
    }
    for (auto& c : clients) c->kill();
    fsys::remove_all(home);
}

TEST(BrowserTabs, TwoMaximisedWindowsComeBackAsTwoWindows) {
    // Both windows have the one frame of the work area: the tabs go back by
    // the window they were read from, two to each window.
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/chromium")) GTEST_SKIP() << "no Chromium";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());
    char folder[] = "/tmp/quillary-tabs.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::vector<std::vector<std::string>> tabs = {{page(folder, 1), page(folder, 2)},
                                                        {page(folder, 3), page(folder, 4)}};
    std::vector<std::unique_ptr<e2e::Client>> clients;
    for (const auto& urls : tabs) {
        std::vector<std::string> argv = e2e::browserCommand("chromium");
        argv.push_back("--new-window");
        argv.insert(argv.end(), urls.begin(), urls.end());
        const auto before = ids(windowsOf("chromium"));
        clients.push_back(std::make_unique<e2e::Client>(argv));
        const uint32_t window = newWindowOf("chromium", before);
        ASSERT_NE(window, 0u);
        // One frame for both: maximised where the manager maximises, else
        // placed. A window opened beside a maximised one may start maximised
        // itself; it is made plain first, as a manager may keep the state of
        // a maximised window it lets another client resize (one that keeps
        // it maximised has it as it is wanted).
        auto maximised = [&] {
            auto s = x11::Connection::shared()->snapshot(window, x11::kState);
            return s.maximizedHorz && s.maximizedVert;
        };
        e2e::tool("wmctrl", {"-i", "-r", std::to_string(window), "-b", "remove,maximized_vert,maximized_horz"});
        const Rect placed(60, 40, 800, 600);
        if (e2e::eventually([&] { return !maximised(); }, 5)) e2e::placeFrame(window, placed, true);
        e2e::tool("wmctrl", {"-i", "-r", std::to_string(window), "-b", "add,maximized_vert,maximized_horz"});
        if (!e2e::eventually([&] { return maximised() && e2e::frameOf(window) != placed; }, 5))
            e2e::leaveOut("maximising", "the manager does not maximise; both windows have one placed frame");
    }
    {
        auto windows = windowsOf("chromium");
        ASSERT_EQ(windows.size(), 2u);
        // The manager settles both maximised frames in its own time.
        ASSERT_TRUE(e2e::eventually([&] { return e2e::frameOf(windows[0].id) == e2e::frameOf(windows[1].id); }, 10))
            << "the two windows have two frames";
    }
    auto grouped = [&](const QYApplicationDocumentModelList& documents) {
        std::vector<std::vector<std::string>> out;
        for (const auto& [window, urls] : byWindow(documents)) out.push_back(urls);
        std::sort(out.begin(), out.end());
        return out;
    };
    QYApplicationModelRef chromium;
    ASSERT_TRUE(e2e::eventually(
        [&] {
            chromium = record("chromium");
            auto listed = chromium ? chromium->documents() : std::nullopt;
            return listed && grouped(*listed) == tabs;
        },
        60))
        << dump("chromium", chromium ? chromium->documents() : std::nullopt);
    chromium->setSelectedDocuments(*chromium->documents());
    QYGroupModelRef group = QYDataManager::shared().createGroup({chromium});
    ASSERT_EQ(group->elements().size(), 1u);
    // As the data file stores them and reads them back: the windows stay apart.
    QYApplicationDocumentModelList stored;
    for (const auto& d : group->elements().front()->documents())
        stored.push_back(std::make_shared<QYApplicationDocumentModel>(d->dictionaryRepresentation()));
    EXPECT_EQ(grouped(stored), tabs);

    QYApplicationsManager::shared().terminateGroup(group);
    ASSERT_TRUE(e2e::eventually([&] { return windowsOf("chromium").empty(); }, 30)) << "Chromium did not quit";
    for (auto& c : clients) {
        const pid_t pid = c->pid();
        EXPECT_TRUE(e2e::eventually([&] { return !x11::processAlive(pid); }, 30)) << "Chromium did not end";
        c->kill();
    }
    QYAppleScriptManager::restoreBrowserTabs(group->elements().front()->application(), stored);
    EXPECT_TRUE(e2e::eventually(
        [&] {
            auto r = record("chromium");
            auto listed = r ? r->documents() : std::nullopt;
            return windowsOf("chromium").size() == 2 && listed && grouped(*listed) == tabs;
        },
        90))
        << dump("chromium", record("chromium") ? record("chromium")->documents() : std::nullopt);
    for (const auto& w : windowsOf("chromium"))
        e2e::tool("wmctrl", {"-i", "-c", std::to_string(w.id)});
    e2e::eventually([&] { return windowsOf("chromium").empty(); }, 30);
    fsys::remove_all(folder);
}

TEST(BrowserTabs, AnInternalPageIsLeftOutWithNothingElseOpened) {
    // Chromium opens none of its chrome:// pages from its command line (one
    // named there opens a New Tab window): such a tab stays where it is
    // shown and is left out where it would have to be opened.
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/chromium")) GTEST_SKIP() << "no Chromium";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());
    char folder[] = "/tmp/quillary-tabs.XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    const std::string first = page(folder, 1);
    std::vector<std::string> argv = e2e::browserCommand("chromium");
    argv.insert(argv.end(), {"--new-window", first});
    auto client = std::make_unique<e2e::Client>(argv);
    const uint32_t window = newWindowOf("chromium", {});
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(e2e::eventually([&] { return showsPage(window, first); }, 30)) << titleOf(window);
    // The user opens the internal page in a new tab.
    e2e::tool("xdotool", {"windowactivate", "--sync", std::to_string(window), "key", "ctrl+t"});
    ASSERT_TRUE(e2e::eventually([&] { return titleOf(window).rfind("New Tab", 0) == 0; }, 10)) << titleOf(window);
    e2e::tool("xdotool", {"key", "ctrl+l"});
    e2e::tool("xdotool", {"type", "--delay", "30", "chrome://version"});
    e2e::tool("xdotool", {"key", "Return"});
    ASSERT_TRUE(e2e::eventually([&] { return titleOf(window).rfind("About Version", 0) == 0; }, 10)) << titleOf(window);
    const std::vector<std::string> both = {first, "file://chrome://version/"};
    QYApplicationModelRef chromium;
    std::optional<QYApplicationDocumentModelList> listed;
    auto lists = [&](const std::vector<std::string>& urls) {
        return e2e::eventually(
            [&] {
                chromium = record("chromium");
                listed = chromium ? chromium->documents() : std::nullopt;
                if (!listed) return false;
                std::vector<std::string> now;
                for (const auto& [w, u] : byWindow(*listed)) now.insert(now.end(), u.begin(), u.end());
                return now == urls;
            },
            60);
    };
    ASSERT_TRUE(lists(both)) << dump("chromium", listed);
    const QYApplicationDocumentModelList group = *listed;
    const Rect frame = e2e::frameOf(window).value_or(Rect());

    // Running, moved away: put back, and no window opened.
    e2e::tool("xdotool", {"windowmove", std::to_string(window), std::to_string(int(frame.origin.x) + 120),
                          std::to_string(int(frame.origin.y) + 80)});
    ASSERT_TRUE(e2e::eventually([&] { return e2e::frameOf(window) != frame; }, 10));
    QYAppleScriptManager::restoreBrowserTabs(chromium, group);
    EXPECT_TRUE(e2e::eventually([&] { return e2e::frameOf(window) == frame; }, 60)) << "not back at its frame";
    EXPECT_TRUE(e2e::eventually([] { return QYAppleScriptManager::tabRestoreQueue().operationCount() == 0; }, 60));
    EXPECT_EQ(windowsOf("chromium").size(), 1u) << dump("chromium", listed);
    EXPECT_TRUE(lists(both)) << dump("chromium", listed);

    // Not running: the page it can open comes back alone, in one window.
    e2e::tool("wmctrl", {"-i", "-c", std::to_string(window)});
    const pid_t pid = client->pid();
    ASSERT_TRUE(e2e::eventually([&] { return windowsOf("chromium").empty() && !x11::processAlive(pid); }, 30));
    client->kill();
    QYAppleScriptManager::restoreBrowserTabs(chromium, group);
    EXPECT_TRUE(e2e::eventually([] { return windowsOf("chromium").size() == 1; }, 60)) << "no window came";
    EXPECT_TRUE(lists({first})) << dump("chromium", listed);
    EXPECT_TRUE(e2e::eventually([] { return QYAppleScriptManager::tabRestoreQueue().operationCount() == 0; }, 60));
    EXPECT_EQ(windowsOf("chromium").size(), 1u) << dump("chromium", listed);
    // And switched to again: the page that is not shown opens nothing.
    QYAppleScriptManager::restoreBrowserTabs(chromium, group);
    EXPECT_TRUE(e2e::eventually([] { return QYAppleScriptManager::tabRestoreQueue().operationCount() == 0; }, 60));
    EXPECT_FALSE(e2e::eventually([] { return windowsOf("chromium").size() != 1; }, 3)) << dump("chromium", listed);
    EXPECT_TRUE(lists({first})) << dump("chromium", listed);
    for (const auto& w : windowsOf("chromium")) e2e::tool("wmctrl", {"-i", "-c", std::to_string(w.id)});
    e2e::eventually([&] { return windowsOf("chromium").empty(); }, 30);
    fsys::remove_all(folder);
}

}  // namespace
