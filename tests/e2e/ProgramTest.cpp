// The whole program on a real X server, along its main road: a group of an
// xterm is stored beforehand, the xterm is moved, resized and minimised by
// another client, Quillary is started, the group switcher is pressed (Alt
// held, Tab) and released as a user would with xdotool, and the xterm comes
// back to its stored frame on screen. SIGTERM then ends the program through
// its normal shutdown, which leaves a data file that still loads.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <regex>
#include <sstream>

#include "E2E.h"
#include "platform/x11/X11Connection.h"
#include "store/QYDataManager.h"

using namespace platform;

#ifdef QY_E2E_PROGRAM

namespace {


// The program's viewable utility windows (its switcher panels are the only ones).
std::vector<std::string> visiblePanels(pid_t pid) {
    std::vector<std::string> panels;
    std::istringstream ids(e2e::tool("xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--class", "."}));
    for (std::string id; ids >> id;)
        if (e2e::tool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).find("_NET_WM_WINDOW_TYPE_UTILITY") !=
            std::string::npos)
            panels.push_back(id);
    return panels;
}

// Whether another client holds the keyboard: a grab of this probe's own is
// refused (and when it is not, it is let go at once).
bool keyboardHeldByAnother() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool refused = false;
    if (!xcb_connection_has_error(c)) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        refused = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
        std::free(reply);
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
    xcb_disconnect(c);
    return refused;
}

// The resize increment the client asks for (one character cell of an xterm).
Size resizeIncrement(uint32_t client) {
    std::smatch m;
    std::string hints = e2e::tool("xprop", {"-id", e2e::hexId(client), "WM_NORMAL_HINTS"});
    if (std::regex_search(hints, m, std::regex("resize increment: ([0-9]+) by ([0-9]+)")))
        return Size{std::stod(m[1]), std::stod(m[2])};
    return Size{1, 1};
}

bool sameFrame(const Rect& a, const Rect& b, const Size& step) {
    return a.origin == b.origin && std::fabs(a.size.width - b.size.width) < step.width &&
           std::fabs(a.size.height - b.size.height) < step.height;
}

std::string describe(const std::optional<Rect>& r) {
    if (!r) return "(none)";
    std::ostringstream s;
    s << r->size.width << "x" << r->size.height << "+" << r->origin.x << "+" << r->origin.y;
    return s.str();
}

TEST(Program, AltTabSwitchesToTheStoredGroupAndSigtermEndsCleanly) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    // A manager that places windows itself keeps the xterm where it is: the
    // move is left out, and the switch must still activate it from another
    // window.
    const std::string place = e2e::cannot(e2e::Ability::Place);
    e2e::installX11();

    // A private home for the program: the data folder the store below writes to.
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());
    const std::string dataHome = home.dataHome;
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    e2e::Client xterm(e2e::xtermArgs("program member"));
    uint32_t window = xterm.waitForWindow();
    ASSERT_NE(window, 0u) << "xterm showed no window";

    QYDataManager& store = QYDataManager::shared();
    store.loadData();
    QYApplicationModelRef record;
    ASSERT_TRUE(e2e::eventually([&] {
        store.refreshRunningApplications(std::nullopt);
        for (const auto& a : store.applications())
            if (a->bundleId() == "debian-xterm" && a->runningApplication() &&
                a->runningApplication()->processIdentifier() == xterm.pid())
                record = a;
        return record != nullptr;
    })) << "the store does not list the xterm";
    QYGroupModelRef group = store.createGroup({record});
    ASSERT_EQ(group->elements().size(), 1u);
    auto position = group->elements()[0]->realPosition();
    auto size = group->elements()[0]->realSize();
    ASSERT_TRUE(position && size) << "no frame captured";
    const Rect captured(*position, *size);
    const std::string groupName = group->name();
    store.saveData();
    ASSERT_TRUE(store.dataFilePath());
    const std::string dataFile = *store.dataFilePath();
    ASSERT_EQ(dataFile.rfind(dataHome, 0), 0u) << dataFile;
    struct stat before {};
    ASSERT_EQ(stat(dataFile.c_str(), &before), 0) << "no data file was written";

    // Elsewhere, another size, minimised.
    const Size step = resizeIncrement(window);
    std::unique_ptr<e2e::Client> other;
    if (!place.empty()) {
        e2e::leaveOut("moving and resizing the xterm, and its return to its frame", place);
        other = std::make_unique<e2e::Client>(e2e::xtermArgs("not in the group"));
        const uint32_t otherWindow = other->waitForWindow();
        ASSERT_NE(otherWindow, 0u) << "the other xterm showed no window";
        ASSERT_TRUE(e2e::activate(otherWindow)) << "the other xterm did not become active";
    } else {
        e2e::tool("xdotool", {"windowmove", std::to_string(window), "700", "450"});
        e2e::tool("xdotool", {"windowsize", std::to_string(window), "360", "200"});
        ASSERT_TRUE(e2e::eventually([&] {
            auto f = e2e::frameOf(window);
            return f && f->origin != captured.origin && std::fabs(f->size.width - captured.size.width) >= step.width;
        })) << "the xterm did not move: " << describe(e2e::frameOf(window));
    }
    if (auto why = e2e::cannot(e2e::Ability::Minimise); !why.empty()) {
        e2e::leaveOut("minimising the xterm", why);
    } else {
        e2e::tool("xdotool", {"windowminimize", std::to_string(window)});
        ASSERT_TRUE(e2e::eventually([&] { return e2e::minimised(window); })) << "the xterm was not minimised";
    }

    e2e::Program program(home.environment());
    ASSERT_GT(program.pid(), 0) << "quillary did not start";
    ASSERT_TRUE(program.waitUntilRunning()) << "quillary did not say it runs:\n" << program.output();
    EXPECT_TRUE(visiblePanels(program.pid()).empty()) << "a panel shows before any key";

    // Alt held, Tab: the group switcher shows.
    e2e::tool("xdotool", {"keydown", "alt"});
    e2e::tool("xdotool", {"key", "Tab"});
    bool shown = e2e::eventually([&] { return !visiblePanels(program.pid()).empty(); }, 10);
    // While it shows, the program holds the keyboard, so that the release of
    // Alt comes to it wherever the focus is.
    bool held = shown && e2e::eventually(keyboardHeldByAnother, 5);
    // Alt released: the selected group is switched to.
    e2e::tool("xdotool", {"keyup", "alt"});
    ASSERT_TRUE(shown) << "the group switcher did not show";
    EXPECT_TRUE(held) << "the program does not hold the keyboard while its switcher shows";
    EXPECT_TRUE(e2e::eventually([&] { return visiblePanels(program.pid()).empty(); }, 10))
        << "the group switcher stays after Alt was released";
    EXPECT_TRUE(e2e::eventually(
        [&] {
            if (!place.empty()) return e2e::onScreen(window) && e2e::activeWindow() == window;
            auto f = e2e::frameOf(window);
            return f && sameFrame(*f, captured, step) && e2e::onScreen(window);
        },
        60))
        << "the xterm is not back " << (place.empty() ? "at " + describe(captured) : std::string("active"))
        << " on screen: "
        << describe(e2e::frameOf(window)) << (e2e::minimised(window) ? ", minimised" : "") << "\nquillary's output:\n"
        << program.output();

    // SIGTERM: the normal shutdown, status 0.
    program.signal(SIGTERM);
    ASSERT_TRUE(e2e::eventually([&] { return program.exited().has_value(); }, 20)) << "quillary did not end";
    EXPECT_EQ(program.exited(), std::optional<int>(0));

    // The program wrote the data file anew at shutdown (the file is replaced
    // whole), and it still holds the group.
    struct stat after {};
    ASSERT_EQ(stat(dataFile.c_str(), &after), 0) << "the data file is gone";
    EXPECT_NE(after.st_ino, before.st_ino) << "the program did not save at shutdown";
    store.loadData();
    auto groups = store.groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0]->name(), groupName);
    ASSERT_EQ(groups[0]->elements().size(), 1u);
    auto element = groups[0]->elements()[0];
    ASSERT_TRUE(element->application());
    EXPECT_EQ(element->application()->bundleId(), std::optional<std::string>("debian-xterm"));
    EXPECT_EQ(element->realPosition(), std::optional<Point>(captured.origin));
    EXPECT_EQ(element->realSize(), std::optional<Size>(captured.size));
}

}  // namespace

#endif
