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
    // away: the windows that show the tabs are reused and put back, and no
    // tab or window is opened twice.
    for (const Browser* b : {&chromium, &firefox}) {
        int shift = 0;
        for (const auto& w : windowsOf(b->id)) {
            shift += 30;
            e2e::tool("xdotool", {"windowmove", std::to_string(w.id), std::to_string(100 + shift), "200"});
        }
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

}  // namespace
