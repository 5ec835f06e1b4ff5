// Groups of real applications captured through the store, scattered and
// minimised by another client (xdotool, as a user would), then switched to
// through the engine: every window comes back to its captured frame and is
// on screen, as the X server itself reports by EWMH (xwininfo, xprop).
// Under a manager that places windows itself, the moves are left out: the
// switch still shows and activates the group's windows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "E2E.h"
#include "engine/QYApplicationsManager.h"
#include "platform/x11/X11AX.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "store/QYDataManager.h"

using namespace platform;

namespace {

struct Member {
    std::string bundleId;
    std::unique_ptr<e2e::Client> client;
    uint32_t window = 0;
    QYApplicationModelRef record;
    Rect captured;
};

// The members' records once the store lists them all (their windows on screen).
bool listAll(std::vector<Member>& members) {
    QYDataManager& store = QYDataManager::shared();
    return e2e::eventually([&] {
        store.refreshRunningApplications(std::nullopt);
        for (auto& m : members) {
            m.record = nullptr;
            for (const auto& a : store.applications())
                if (a->bundleId() == m.bundleId && a->runningApplication() &&
                    a->runningApplication()->processIdentifier() == m.client->pid())
                    m.record = a;
            if (!m.record) return false;
        }
        return true;
    });
}

// A group of the members is captured through the store; each window is then
// moved elsewhere and minimised by another client, the engine switches to
// the group, and every window comes back to its own captured frame.
QYGroupModelRef captureScatterAndSwitch(std::vector<Member>& members, const std::vector<Point>& away) {
    QYDataManager& store = QYDataManager::shared();
    std::vector<QYApplicationModelRef> records;
    for (const auto& m : members) records.push_back(m.record);
    QYGroupModelRef group = store.createGroup(records);
    auto elements = group->elements();
    EXPECT_EQ(elements.size(), members.size());
    if (elements.size() != members.size()) return group;
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        EXPECT_EQ(elements[i]->application(), m.record);
        auto position = elements[i]->realPosition();
        auto size = elements[i]->realSize();
        EXPECT_TRUE(position && size) << m.bundleId << ": no frame captured";
        if (!position || !size) return group;
        m.captured = Rect(*position, *size);
        EXPECT_EQ(e2e::frameOf(m.window), std::optional<Rect>(m.captured))
            << m.bundleId << ": the capture is not what the server shows";
    }

    // Elsewhere and minimised, by another client. A manager that places
    // windows itself keeps them where they are: the switch must still reach
    // and activate the applications, from another window that is active.
    const std::string place = e2e::cannot(e2e::Ability::Place);
    std::unique_ptr<e2e::Client> other;
    if (!place.empty()) {
        e2e::leaveOut("moving the windows away, and their return to the captured frames", place);
        other = std::make_unique<e2e::Client>(e2e::xtermArgs("not a member"));
        const uint32_t otherWindow = other->waitForWindow();
        EXPECT_NE(otherWindow, 0u) << "the other xterm showed no window";
        EXPECT_TRUE(otherWindow && e2e::activate(otherWindow)) << "the other xterm did not become active";
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        Member& m = members[i];
        if (!place.empty()) continue;
        e2e::tool("xdotool", {"windowmove", std::to_string(m.window), std::to_string(int(away[i].x)),
                              std::to_string(int(away[i].y))});
        EXPECT_TRUE(e2e::eventually([&] {
            auto f = e2e::frameOf(m.window);
            return f && f->origin != m.captured.origin;
        })) << m.bundleId << " did not move";
        const e2e::Ability minimise =
            e2e::takesInput(m.window) ? e2e::Ability::Minimise : e2e::Ability::MinimiseWithoutInput;
        if (auto why = e2e::cannot(minimise); !why.empty()) {
            e2e::leaveOut("minimising " + m.bundleId, why);
            continue;
        }
        e2e::tool("xdotool", {"windowminimize", std::to_string(m.window)});
        EXPECT_TRUE(e2e::eventually([&] { return !e2e::onScreen(m.window); })) << m.bundleId << " was not minimised";
    }

    QYApplicationsManager::shared().showGroup(group);
    if (!place.empty()) {
        for (auto& m : members)
            EXPECT_TRUE(e2e::eventually([&] { return e2e::onScreen(m.window); }, 60))
                << m.bundleId << " is not on screen:\n" << e2e::report(m.window);
        EXPECT_TRUE(e2e::eventually(
            [&] {
                const uint32_t active = e2e::activeWindow();
                return std::any_of(members.begin(), members.end(), [&](const Member& m) { return m.window == active; });
            },
            60))
            << "no window of the group is active";
        EXPECT_TRUE(e2e::eventually(
            [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90))
            << "the switch does not end";
        return group;
    }
    for (auto& m : members) {
        // Bounded by the engine's own waits for windows (tens of seconds at most).
        EXPECT_TRUE(e2e::eventually(
            [&] {
                auto f = e2e::frameOf(m.window);
                return f && f->origin == m.captured.origin && std::fabs(f->size.width - m.captured.size.width) < 1 &&
                       std::fabs(f->size.height - m.captured.size.height) < 1 && e2e::onScreen(m.window);
            },
            60))
            << m.bundleId << " is not back at its captured frame on screen:\n"
            << e2e::report(m.window);
    }
    EXPECT_TRUE(e2e::eventually(
            [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90))
            << "the switch does not end";
    return group;
}

std::vector<Member> start(std::vector<std::pair<std::string, std::vector<std::string>>> programs) {
    std::vector<Member> members;
    for (auto& [bundleId, argv] : programs) {
        Member m;
        m.bundleId = bundleId;
        m.client = std::make_unique<e2e::Client>(argv);
        m.window = m.client->waitForWindow();
        EXPECT_NE(m.window, 0u) << bundleId << " showed no window";
        members.push_back(std::move(m));
    }
    return members;
}

TEST(GroupSwitch, EveryWindowComesBackToItsCapturedFrame) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    std::vector<Member> members =
        start({{"debian-xterm", e2e::xtermArgs("group member")}, {e2e::kClockEntryId, e2e::xclockArgs(900, 500)}});
    ASSERT_TRUE(listAll(members)) << "the store does not list both applications";
    captureScatterAndSwitch(members, {{500, 300}, {60, 420}});
}

// The number a tool prints; nothing when it printed none (the manager has
// no such property).
std::optional<long> number(const std::string& printed) {
    try {
        return std::stol(printed);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A window that the user left on another virtual desktop comes to the one
// the user is on when the group is switched to, and shows there.
TEST(GroupSwitch, AWindowOnAnotherDesktopComesToTheCurrentOne) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    auto desktops = [] { return number(e2e::tool("xdotool", {"get_num_desktops"})).value_or(0); };
    // A manager that starts with one desktop is asked for a second, as a pager may.
    if (desktops() < 2) {
        e2e::tool("xdotool", {"set_num_desktops", "2"});
        e2e::eventually([&] { return desktops() >= 2; }, 3);
    }
    if (desktops() < 2)
        GTEST_SKIP() << "the window manager publishes fewer than two desktops and makes no second on request";
    std::vector<Member> members = start({{"debian-xterm", e2e::xtermArgs("elsewhere")}});
    ASSERT_TRUE(listAll(members)) << "the store does not list the terminal";
    QYGroupModelRef group = QYDataManager::shared().createGroup({members[0].record});
    const std::string id = std::to_string(members[0].window);
    auto desktopOfWindow = [&] { return number(e2e::tool("xdotool", {"get_desktop_for_window", id})); };
    const std::optional<long> current = number(e2e::tool("xdotool", {"get_desktop"}));
    ASSERT_TRUE(current) << "no current desktop";
    const long other = *current == 0 ? 1 : 0;
    e2e::tool("xdotool", {"set_desktop_for_window", id, std::to_string(other)});
    ASSERT_TRUE(e2e::eventually([&] { return desktopOfWindow() == other; }))
        << "the window did not go to desktop " << other << " (it is on " << desktopOfWindow().value_or(-1)
        << "):\n" << e2e::report(members[0].window);

    QYApplicationsManager::shared().showGroup(group);
    EXPECT_TRUE(e2e::eventually([&] { return desktopOfWindow() == current && e2e::onScreen(members[0].window); },
                                30))
        << "the window is not on desktop " << *current << " and on screen:\n" << e2e::report(members[0].window);
    EXPECT_EQ(number(e2e::tool("xdotool", {"get_desktop"})), current) << "the user was taken to another desktop";
    QYApplicationsManager::shared().operationQueue().waitUntilAllOperationsAreFinished();
}

// Two terminals are two processes of one program, one record: the frame is
// the captured window's, and the switch gives it back to that window (also
// when the record has come to name the other process meanwhile), and leaves
// the other terminal where the user put it.
TEST(GroupSwitch, TwoTerminalsTheCapturedOneGetsItsFrameBack) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    std::vector<Member> terminals = start({{"debian-xterm", e2e::xtermArgs("terminal one", 0, "60x15+60+60")},
                                           {"debian-xterm", e2e::xtermArgs("terminal two", 0, "60x15+700+400")}});
    // Moved as another client would.
    auto moveTo = [](uint32_t window, Point to) {
        e2e::tool("xdotool", {"windowmove", std::to_string(window), std::to_string(int(to.x)), std::to_string(int(to.y))});
    };
    QYDataManager& store = QYDataManager::shared();
    QYApplicationModelRef record;
    ASSERT_TRUE(e2e::eventually([&] {
        store.refreshRunningApplications(std::nullopt);
        for (const auto& a : store.applications())
            if (a->bundleId() == std::string("debian-xterm") && a->runningApplication()) record = a;
        return record != nullptr;
    })) << "the store lists no terminal";
    QYGroupModelRef group = store.createGroup({record});
    ASSERT_EQ(group->elements().size(), 1u);
    QYGroupElementModelRef element = group->elements().front();
    ASSERT_TRUE(element->axWindow()) << "the capture names no window";
    auto* capturedElement = dynamic_cast<const x11::X11Element*>(element->axWindow()->element().get());
    ASSERT_TRUE(capturedElement);
    const auto captured = std::find_if(terminals.begin(), terminals.end(),
                                       [&](const Member& m) { return m.window == capturedElement->window(); });
    ASSERT_NE(captured, terminals.end()) << "the captured window is neither terminal's";
    Member& other = captured == terminals.begin() ? terminals[1] : terminals[0];
    const Rect capturedFrame(*element->realPosition(), *element->realSize());
    EXPECT_EQ(e2e::frameOf(captured->window), std::optional<Rect>(capturedFrame));

    // The captured terminal is moved and minimised, the other one moved, by
    // another client; the record names the other process, as the registry
    // may leave it.
    moveTo(captured->window, Point{900, 100});
    moveTo(other.window, Point{300, 500});
    EXPECT_TRUE(e2e::eventually([&] {
        auto c = e2e::frameOf(captured->window);
        auto o = e2e::frameOf(other.window);
        return c && o && c->origin != capturedFrame.origin && o->origin != capturedFrame.origin;
    })) << "the terminals did not move";
    const std::optional<Rect> otherPlaced = e2e::frameOf(other.window);
    if (auto why = e2e::cannot(e2e::Ability::Minimise); !why.empty()) {
        e2e::leaveOut("minimising the captured terminal", why);
    } else {
        e2e::tool("xdotool", {"windowminimize", std::to_string(captured->window)});
        EXPECT_TRUE(e2e::eventually([&] { return !e2e::onScreen(captured->window); })) << "it was not minimised";
    }
    if (auto running = workspace::runningApplication(other.client->pid())) record->refresh(running);

    QYApplicationsManager::shared().showGroup(group);
    EXPECT_TRUE(e2e::eventually(
        [&] { return e2e::frameOf(captured->window) == capturedFrame && e2e::onScreen(captured->window); }, 30))
        << "the captured terminal is not back at its frame on screen:\n" << e2e::report(captured->window);
    QYApplicationsManager::shared().operationQueue().waitUntilAllOperationsAreFinished();
    EXPECT_EQ(e2e::frameOf(captured->window), std::optional<Rect>(capturedFrame));
    EXPECT_EQ(e2e::frameOf(other.window), otherPlaced) << "the other terminal was moved";
}

// Programs that no desktop entry describes are applications of their own:
// each is a record of its own in the store (the rows of the create-group
// window), comes back to its own frame, and quits with the group.
TEST(GroupSwitch, ProgramsWithoutAnEntryAreEachAnApplicationOfItsOwn) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    const std::string calc = *workspace::programIdentifier("/usr/bin/xcalc");
    const std::string eyes = *workspace::programIdentifier("/usr/bin/xeyes");
    std::vector<Member> members = start({{calc, {"xcalc", "-geometry", "+40+40"}},
                                         {eyes, {"xeyes", "-geometry", "180x120+700+80"}}});
    ASSERT_TRUE(listAll(members)) << "the store does not list both programs";
    // The rows of the two programs started here (a desktop holds others too).
    std::vector<std::string> rows;
    for (const auto& a : QYDataManager::shared().applications())
        for (const auto& m : members)
            if (a->runningApplication() && a->runningApplication()->processIdentifier() == m.client->pid())
                rows.push_back(*a->bundleId());
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{calc, eyes})) << "two records, one per program";
    EXPECT_NE(members[0].record->name(), members[1].record->name());

    QYGroupModelRef group = captureScatterAndSwitch(members, {{600, 500}, {50, 600}});

    // Quitting the group quits each of them.
    QYApplicationsManager::shared().terminateGroup(group);
    for (auto& m : members)
        EXPECT_TRUE(e2e::eventually([&] { return !x11::processAlive(m.client->pid()); }, 20))
            << m.bundleId << " runs on";
}

// Programs of several desktop entries (an editor and its settings dialog, a
// file manager and its bulk renamer) in a group without documents, not
// running when it is switched to: each is started from its own entry and
// its main window (a normal window titled by the application, not the
// settings or renaming dialog) comes back at the captured frame.
TEST(GroupSwitch, ApplicationsStartedFromNothingShowTheirMainWindowAtItsFrame) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (!e2e::installed("/usr/bin/mousepad") || !e2e::installed("/usr/bin/thunar")) GTEST_SKIP() << "no mousepad or thunar";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    e2e::SessionBus bus;
    ASSERT_TRUE(bus.ok());
    struct Started {
        const char* bundleId;
        const char* suffix;  // how the main window's title ends
        Rect frame;
    } programs[] = {
        {"org.xfce.mousepad", " - Mousepad", Rect(60, 50, 640, 420)},
        {"thunar", " - Thunar", Rect(760, 300, 620, 440)},
    };
    std::vector<Member> members = start({{programs[0].bundleId, {"mousepad"}}, {programs[1].bundleId, {"thunar"}}});
    ASSERT_TRUE(listAll(members)) << "the store does not list both applications";
    std::vector<QYApplicationModelRef> records;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // The window as the program settles it first (a size or a maximised
        // state it keeps from an earlier run), then where the test wants it.
        std::optional<Rect> last;
        e2e::eventually(
            [&, stable = 0]() mutable {
                auto now = e2e::frameOf(members[i].window);
                stable = now && now == last ? stable + 1 : 0;
                last = now;
                return stable >= 20;
            },
            10);
        e2e::tool("wmctrl", {"-i", "-r", e2e::hexId(members[i].window), "-b", "remove,maximized_vert,maximized_horz"});
        e2e::placeFrame(members[i].window, programs[i].frame);
        if (auto placed = e2e::frameOf(members[i].window)) programs[i].frame = *placed;
        records.push_back(members[i].record);
    }
    QYGroupModelRef group = QYDataManager::shared().createGroup(records);
    ASSERT_EQ(group->elements().size(), 2u);
    for (std::size_t i = 0; i < members.size(); ++i) {
        auto element = group->elements()[i];
        ASSERT_TRUE(element->realPosition() && element->realSize());
        EXPECT_EQ(Rect(*element->realPosition(), *element->realSize()), programs[i].frame) << programs[i].bundleId;
        EXPECT_EQ(element->application()->executablePath(),
                  "file:///usr/bin/" + std::string(i == 0 ? "mousepad" : "thunar"));
    }
    // Neither runs any more.
    for (auto& m : members) {
        m.client->kill();
        EXPECT_TRUE(e2e::eventually([&] { return !e2e::frameOf(m.window); }, 20)) << m.bundleId << " did not end";
    }
    QYDataManager::shared().refreshRunningApplications(std::nullopt);

    QYApplicationsManager::shared().showGroup(group);
    x11::Connection* c = x11::Connection::shared();
    for (const auto& p : programs) {
        std::string seen;
        EXPECT_TRUE(e2e::eventually(
            [&] {
                seen.clear();
                for (const auto& w : x11::clientsFrontToBack(c, x11::kPid | x11::kType | x11::kTitle)) {
                    if (!w.isStandard()) continue;
                    auto frame = e2e::frameOf(w.id);
                    seen += "  \"" + w.title + "\" at " +
                            (frame ? std::to_string(int(frame->origin.x)) + "," + std::to_string(int(frame->origin.y)) +
                                         " " + std::to_string(int(frame->size.width)) + "x" +
                                         std::to_string(int(frame->size.height))
                                   : std::string("nowhere")) +
                            (e2e::onScreen(w.id) ? "" : ", not on screen") + "\n";
                    const std::string title = w.title, suffix = p.suffix;
                    const bool main = title.size() > suffix.size() &&
                                      title.compare(title.size() - suffix.size(), suffix.size(), suffix) == 0 &&
                                      e2e::tool("xprop", {"-id", e2e::hexId(w.id), "_NET_WM_WINDOW_TYPE"})
                                              .find("_NET_WM_WINDOW_TYPE_NORMAL") != std::string::npos;
                    if (main && e2e::frameOf(w.id) == std::optional<Rect>(p.frame) && e2e::onScreen(w.id))
                        return true;
                }
                return false;
            },
            60))
            << p.bundleId << ": no main window at " << int(p.frame.origin.x) << "," << int(p.frame.origin.y) << " "
            << int(p.frame.size.width) << "x" << int(p.frame.size.height) << "; the windows:\n"
            << seen;
    }
    EXPECT_TRUE(e2e::eventually(
        [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, 90));
    for (const auto& w : x11::clientsFrontToBack(c, x11::kPid | x11::kType | x11::kTitle)) {
        EXPECT_EQ(w.title.find("Preferences"), std::string::npos) << "a settings window opened";
        EXPECT_EQ(w.title.find("Bulk Rename"), std::string::npos) << "the renaming window opened";
        if (w.pid > 0) ::kill(w.pid, SIGTERM);
    }
}

}  // namespace
