// The program's interface on a real X server without a compositing manager,
// as a user meets it: another client already holds Alt+Tab, so the program
// says so on standard error when it starts; and the group switcher, shown by
// its key with eighteen groups stored, covers only its box (nothing around
// it is painted over), is sized for every tile and lies inside the screen;
// on a screen of 192 dpi it is the box of 96 dpi, twice as large, in the
// middle of the screen.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "E2E.h"
#include "platform/foundation/Process.h"
#include "platform/ui/UI.h"
#include "store/QYDataManager.h"

using namespace platform;

#if defined(QY_E2E_PROGRAM) && defined(QY_E2E_WITH_PREFERENCES)

namespace {

// Another client holding a key with a modifier on the root window, as a
// window manager holding its own Alt+Tab does.
class KeyHolder {
public:
    KeyHolder(uint32_t keysym, uint16_t modifiers) : c_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c_);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        for (xcb_keycode_t* k = codes; k && *k != XCB_NO_SYMBOL; ++k)
            for (uint16_t extra : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
                xcb_grab_key(c_, 1, root_, uint16_t(modifiers | extra), *k, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        std::free(codes);
        xcb_key_symbols_free(symbols);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));  // the grabs are in place
    }
    ~KeyHolder() { xcb_disconnect(c_); }

private:
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
};

// The root window's pixels (24-bit, ZPixmap) as the X server has them.
std::vector<uint32_t> rootPixels(int* width, int* height) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    *width = screen->width_in_pixels;
    *height = screen->height_in_pixels;
    std::vector<uint32_t> out;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, uint16_t(*width), uint16_t(*height), ~0u),
        nullptr);
    if (image && xcb_get_image_data_length(image) >= *width * *height * 4) {
        const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
        out.assign(data, data + size_t(*width) * size_t(*height));
    }
    std::free(image);
    xcb_disconnect(c);
    return out;
}

// The colours a window shows, read from the window itself: under a
// compositing manager the root's image need not hold what a redirected
// window draws.
std::set<uint32_t> windowColours(xcb_window_t window) {
    std::set<uint32_t> colours;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (g && g->width > 0 && g->height > 0) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, g->width, g->height, ~0u), nullptr);
        if (image && g->depth >= 24 && xcb_get_image_data_length(image) >= int(g->width) * int(g->height) * 4) {
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            for (size_t i = 0; i < size_t(g->width) * size_t(g->height); ++i) colours.insert(data[i] & 0xffffff);
        }
        std::free(image);
    }
    std::free(g);
    xcb_disconnect(c);
    return colours;
}

// The program's viewable windows of a type ("_NET_WM_WINDOW_TYPE_UTILITY").
std::vector<uint32_t> shownWindowsOfType(pid_t pid, const std::string& type) {
    std::vector<uint32_t> windows;
    std::istringstream ids(
        e2e::tool("xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--class", "."}));
    for (std::string id; ids >> id;)
        if (e2e::tool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).find(type) != std::string::npos)
            windows.push_back(uint32_t(std::stoul(id)));
    return windows;
}

// The program's viewable utility windows (its switcher panels are the only ones).
std::vector<uint32_t> shownPanels(pid_t pid) { return shownWindowsOfType(pid, "_NET_WM_WINDOW_TYPE_UTILITY"); }

// A window of the program that lies inside a window of trayer (the tray
// embeds its items), with its rectangle on the screen.
std::optional<Rect> itemInTray(pid_t pid, xcb_window_t* itemWindow = nullptr) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    auto parentOf = [&](xcb_window_t w) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        xcb_window_t parent = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
        std::free(tree);
        return parent;
    };
    std::optional<Rect> found;
    std::istringstream ids(e2e::tool("xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid)}));
    for (std::string id; ids >> id && !found;) {
        const auto window = xcb_window_t(std::stoul(id));
        for (xcb_window_t up = parentOf(window); up != XCB_WINDOW_NONE && up != root; up = parentOf(up)) {
            if (e2e::tool("xprop", {"-id", e2e::hexId(up), "WM_CLASS"}).find("\"trayer\"") == std::string::npos)
                continue;
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
            xcb_translate_coordinates_reply_t* t =
                xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
            if (g && t) {
                found = Rect{double(t->dst_x), double(t->dst_y), double(g->width), double(g->height)};
                if (itemWindow) *itemWindow = window;
            }
            std::free(g);
            std::free(t);
            break;
        }
    }
    xcb_disconnect(c);
    return found;
}

// Stores `count` groups of the xterm in the test's data folder (the
// program's, through `home`).
void storeGroupsOf(const e2e::ProgramHome& home, int count) {
    setenv("XDG_DATA_HOME", home.dataHome.c_str(), 1);
    QYDataManager& store = QYDataManager::shared();
    store.loadData();
    QYApplicationModelRef record;
    ASSERT_TRUE(e2e::eventually([&] {
        store.refreshRunningApplications(std::nullopt);
        for (const auto& a : store.applications())
            if (a->bundleId() == "debian-xterm") record = a;
        return record != nullptr;
    })) << "the store does not list the xterm";
    for (int i = 0; i < count; ++i) store.createGroup({record});
    store.saveData();
}

// The group switcher as its key shows it: the screen before and while it
// shows, and the box (the largest of the program's new panels).
struct ShownSwitcher {
    std::optional<Rect> box;
    std::vector<uint32_t> before, during;
    int width = 0, height = 0;
    // The first-run hint's tooltips: they go in their own time, which may be
    // while the switcher shows, so their place is not compared.
    std::vector<Rect> tooltips;
};

ShownSwitcher showGroupSwitcher(e2e::Program& program) {
    ShownSwitcher out;
    // The running line comes once the program's keys are in place. Where a
    // tray runs, the first-run hint comes a moment later: it is waited for,
    // and its place left out of the comparison.
    if (!program.waitUntilRunning()) return out;
    const std::string tooltip = "_NET_WM_WINDOW_TYPE_TOOLTIP";
    if (platform::ui::isSystemTrayRunning())
        e2e::eventually([&] { return !shownWindowsOfType(program.pid(), tooltip).empty(); }, 10);
    for (uint32_t shown : shownWindowsOfType(program.pid(), tooltip))
        if (auto f = e2e::decoratedArea(shown)) out.tooltips.push_back(*f);
    out.before = rootPixels(&out.width, &out.height);
    // A first-run tooltip that is up already is a utility window too: the
    // switcher is the one that comes with the key.
    const std::vector<uint32_t> already = shownPanels(program.pid());
    auto newPanels = [&] {
        std::vector<uint32_t> fresh;
        for (uint32_t panel : shownPanels(program.pid()))
            if (std::find(already.begin(), already.end(), panel) == already.end()) fresh.push_back(panel);
        return fresh;
    };
    // The switcher stays while Alt is held. It is drawn once the screen
    // inside its box differs from before and stays the same from one look
    // to the next.
    std::vector<uint32_t> last;
    auto boxPixels = [&](const std::vector<uint32_t>& screen) {
        std::vector<uint32_t> inside;
        if (!out.box || screen.size() != size_t(out.width) * size_t(out.height)) return inside;
        for (int y = std::max(0, int(out.box->minY())); y < std::min(out.height, int(out.box->maxY())); ++y)
            for (int x = std::max(0, int(out.box->minX())); x < std::min(out.width, int(out.box->maxX())); ++x)
                inside.push_back(screen[size_t(y) * size_t(out.width) + size_t(x)] & 0xffffff);
        return inside;
    };
    // A first-run tooltip that comes late goes with the key press; on a
    // loaded machine the program may take its keys only after the first
    // press: a user presses again.
    bool shown = false;
    for (int attempt = 0; attempt < 3 && !shown; ++attempt) {
        if (attempt > 0) e2e::tool("xdotool", {"keyup", "alt"});
        out.box.reset();
        last.clear();
        e2e::tool("xdotool", {"keydown", "alt"});
        e2e::tool("xdotool", {"key", "Tab"});
        shown = e2e::eventually(
            [&] {
                for (uint32_t panel : newPanels())
                    if (auto f = e2e::frameOf(panel))
                        if (!out.box || f->size.width * f->size.height > out.box->size.width * out.box->size.height)
                            out.box = f;
                if (!out.box) return false;
                out.during = rootPixels(&out.width, &out.height);
                std::vector<uint32_t> now = boxPixels(out.during);
                const bool drawn = !now.empty() && now != boxPixels(out.before) && now == last;
                last = std::move(now);
                return drawn;
            },
            10);
    }
    e2e::tool("xdotool", {"key", "Escape"});
    e2e::tool("xdotool", {"keyup", "alt"});
    if (!shown) out.box.reset();
    return out;
}

bool inside(const Rect& r, int x, int y) {
    return x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y && y < r.origin.y + r.size.height;
}

// The share of the pixels that `counted` takes that differ between the
// picture before the switcher and the one while it shows.
double changedShare(const ShownSwitcher& s, const std::function<bool(int, int)>& counted) {
    size_t changed = 0, all = 0;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (!counted(x, y)) continue;
            if (std::any_of(s.tooltips.begin(), s.tooltips.end(), [&](const Rect& t) { return inside(t, x, y); }))
                continue;
            ++all;
            const size_t i = size_t(y) * size_t(s.width) + size_t(x);
            if ((s.before[i] & 0xffffff) != (s.during[i] & 0xffffff)) ++changed;
        }
    return all ? double(changed) / double(all) : 0.0;
}

TEST(Interface, AHeldHotKeyIsSaidAndTheSwitcherPaintsOnlyItsBox) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());

    // Eighteen groups of one xterm.
    e2e::Client xterm(e2e::xtermArgs("interface member"));
    const uint32_t xtermWindow = xterm.waitForWindow();
    ASSERT_NE(xtermWindow, 0u) << "xterm showed no window";
    storeGroupsOf(home, 18);
    if (HasFatalFailure()) return;

    // Another client holds Alt+Tab: the program says so, once, and runs on.
    {
        KeyHolder holder(XK_Tab, XCB_MOD_MASK_1);
        e2e::Program program(home.environment(), {}, true);
        ASSERT_GT(program.pid(), 0);
        EXPECT_TRUE(e2e::eventually(
            [&] { return program.output().find("hot key Alt+Tab does not work") != std::string::npos; }, 30))
            << "nothing said of the held key:\n" << program.output();
        const std::string said = program.output();
        EXPECT_NE(said.find("Preferences \u2192 General"), std::string::npos) << said;
        EXPECT_FALSE(program.exited()) << "the program ended";
    }

    // With Alt+Tab free, the group switcher comes up on it; no compositing
    // manager runs here, so its window must be the box alone.
    e2e::Program program(home.environment(), {}, true);
    ASSERT_GT(program.pid(), 0);
    const ShownSwitcher shown = showGroupSwitcher(program);
    ASSERT_TRUE(shown.box) << "the group switcher did not show:\n" << program.output();
    const Rect box = *shown.box;
    EXPECT_EQ(program.output().find("does not work"), std::string::npos) << "a free key reported as held";
    if (std::string compositor = e2e::compositingManager(); !compositor.empty()) {
        e2e::leaveOut("the box alone", compositor + " composites: the switcher covers the screen, translucent");
        return;
    }

    // Inside the screen, three rows of 7 tiles for 19 tiles on 1600 px.
    EXPECT_GE(box.origin.x, 0);
    EXPECT_GE(box.origin.y, 0);
    EXPECT_LE(box.origin.x + box.size.width, shown.width);
    EXPECT_LE(box.origin.y + box.size.height, shown.height);
    EXPECT_EQ(box.size.height, 3 * 210 + 60) << "the box has a row per seven tiles";
    EXPECT_LT(box.size.width, shown.width);

    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) {
        e2e::leaveOut("the screen outside the box", why + ": the xterm fills it");
        return;
    }
    // Nothing outside the box changed. The xterm is left out: its window
    // manager draws its frame anew when the panel takes the focus from it;
    // and so are the manager's own panels outside the work area (a task bar
    // naming the focused window).
    ASSERT_EQ(shown.before.size(), shown.during.size());
    const Rect other = e2e::decoratedArea(xtermWindow).value_or(Rect{0, 0, 0, 0});
    const Rect work = e2e::workArea().value_or(Rect{0, 0, double(shown.width), double(shown.height)});
    EXPECT_LT(changedShare(shown, [&](int x, int y) { return !inside(box, x, y) && !inside(other, x, y) && inside(work, x, y); }),
              0.001)
        << "pixels outside the box changed while the switcher showed";
}

// At 3840 x 2160 with Xft.dpi 192 Qt scales by 2: the box is the one of a
// 1920 x 1080 screen at 96 dpi (three rows of 9 tiles for 19, 1880 x 690),
// twice as large in the screen's pixels, in the middle of the screen and
// painted there. The suite runs on a screen of that size of its own.
TEST(InterfaceHiDPI, TheSwitcherBoxLiesInTheMiddleOfTheScreenAt192Dpi) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());
    const std::string resources = home.root + "/Xresources";
    if (FILE* f = std::fopen(resources.c_str(), "w")) {
        std::fputs("Xft.dpi: 192\n", f);
        std::fclose(f);
    }
    e2e::tool("xrdb", {"-merge", resources});
    ASSERT_NE(e2e::tool("xrdb", {"-query"}).find("192"), std::string::npos) << "Xft.dpi is not set";

    e2e::Client xterm(e2e::xtermArgs("hidpi member"));
    const uint32_t xtermWindow = xterm.waitForWindow();
    ASSERT_NE(xtermWindow, 0u) << "xterm showed no window";
    storeGroupsOf(home, 18);
    if (HasFatalFailure()) return;

    e2e::Program program(home.environment(), {}, true);
    ASSERT_GT(program.pid(), 0);
    const ShownSwitcher shown = showGroupSwitcher(program);
    ASSERT_TRUE(shown.box) << "the group switcher did not show:\n" << program.output();
    ASSERT_EQ(shown.width, 3840) << "the suite needs a screen of 3840 x 2160";
    ASSERT_EQ(shown.height, 2160);
    const std::string compositor = e2e::compositingManager();
    // Composited, the window covers the screen and the box is only drawn:
    // its place is checked in pixels below.
    const Rect expected{(3840 - 3760) / 2.0, (2160 - 1380) / 2.0, 3760, 1380};
    // i3 places a floating window of this size a little lower than asked.
    const std::string wm = e2e::windowManager();
    const bool placedByManager = wm == "i3" || wm == "i3-tiling";
    if (compositor.empty()) {
        const Rect box = *shown.box;
        EXPECT_NEAR(box.size.width, expected.size.width, 2);
        EXPECT_NEAR(box.size.height, expected.size.height, 2);
        EXPECT_TRUE(box.origin.x >= 0 && box.origin.y >= 0 && box.origin.x + box.size.width <= 3840 &&
                    box.origin.y + box.size.height <= 2160)
            << "off the screen";
        if (!placedByManager) {
            EXPECT_NEAR(box.origin.x, expected.origin.x, 2) << "not in the middle";
            EXPECT_NEAR(box.origin.y, expected.origin.y, 2) << "not in the middle";
        }
    }
    if (placedByManager) {
        e2e::leaveOut("the exact middle and the screen around it", wm + " places the floating window itself");
    }
    // The box is painted where it lies, inside its rounded corners.
    const Rect core{expected.origin.x + 48, expected.origin.y + 48, expected.size.width - 96, expected.size.height - 96};
    EXPECT_GT(changedShare(shown, [&](int x, int y) { return inside(core, x, y); }), 0.5)
        << "the box is not drawn in the middle of the screen";
    if (!compositor.empty() || placedByManager) return;
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) {
        e2e::leaveOut("the screen outside the box", why + ": the xterm fills it");
        return;
    }
    const Rect other = e2e::decoratedArea(xtermWindow).value_or(Rect{0, 0, 0, 0});
    const Rect work = e2e::workArea().value_or(Rect{0, 0, 3840, 2160});
    EXPECT_LT(changedShare(shown, [&](int x, int y) { return !inside(expected, x, y) && !inside(other, x, y) && inside(work, x, y); }),
              0.001)
        << "pixels outside the box changed while the switcher showed";
}

// Started where no system tray runs, the program says so on standard error
// and shows no hint pointing at nothing; once a tray (trayer) starts, its
// item is embedded there and drawn, and the first-run hint comes.
TEST(Interface, WithoutATrayTheStartIsSaidAndTheItemShowsInATrayThatComesLater) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    ASSERT_TRUE(e2e::installed("/usr/bin/trayer")) << "trayer is not installed";
    e2e::installX11();
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());
    const bool ownTray = platform::ui::isSystemTrayRunning();
    e2e::Program program(home.environment(), {}, true);
    ASSERT_GT(program.pid(), 0);
    ASSERT_TRUE(program.waitUntilRunning()) << program.output();
    if (ownTray) {
        // The manager's own tray is there from the start: nothing to say.
        e2e::eventually([] { return false; }, 1.5);
        EXPECT_EQ(program.output().find("no system tray"), std::string::npos) << program.output();
        e2e::leaveOut("the start without a tray", e2e::windowManager() + " runs a system tray of its own");
        return;
    }
    EXPECT_TRUE(e2e::eventually(
        [&] { return program.output().find("no system tray runs on this desktop") != std::string::npos; }, 10))
        << program.output();
    // The hint's moment passes without a hint.
    e2e::eventually([] { return false; }, 2);
    EXPECT_TRUE(shownWindowsOfType(program.pid(), "_NET_WM_WINDOW_TYPE_TOOLTIP").empty()) << "a hint pointing at nothing";
    EXPECT_FALSE(itemInTray(program.pid()));

    e2e::Client tray({"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24"});
    std::optional<Rect> item;
    xcb_window_t itemWindow = XCB_WINDOW_NONE;
    ASSERT_TRUE(e2e::eventually([&] { return (item = itemInTray(program.pid(), &itemWindow)).has_value(); }, 15))
        << "the item did not come into the tray:\n" << program.output();
    EXPECT_TRUE(platform::ui::isSystemTrayRunning());
    EXPECT_NE(program.output().find("a system tray runs now"), std::string::npos) << program.output();
    EXPECT_TRUE(e2e::eventually(
        [&] { return !shownWindowsOfType(program.pid(), "_NET_WM_WINDOW_TYPE_TOOLTIP").empty(); }, 10))
        << "no hint once the item shows";
    // The icon is drawn in the item: more than one colour there.
    int width = 0, height = 0;
    bool drawn = e2e::eventually([&] {
        const std::vector<uint32_t> pixels = rootPixels(&width, &height);
        std::set<uint32_t> colours;
        for (int y = int(item->origin.y); y < int(item->origin.y + item->size.height) && y < height; ++y)
            for (int x = int(item->origin.x); x < int(item->origin.x + item->size.width) && x < width; ++x)
                if (x >= 0 && y >= 0) colours.insert(pixels[size_t(y) * size_t(width) + size_t(x)] & 0xffffff);
        return colours.size() >= 2 || windowColours(itemWindow).size() >= 2;
    }, 30);
    EXPECT_TRUE(drawn) << "the item in the tray is blank";
}

struct CommandLineCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    const char* says;  // a regular expression for what it prints (both streams)
    bool onStandardOutput;
};

// The row's name, which the test's name holds too (its bytes would differ
// from run to run).
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class InterfaceCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Help and version answer at once, without a display; anything else is
// refused with the usage and status 2, and the program does not start.
TEST_P(InterfaceCommandLine, IsAnsweredWithoutADisplay) {
    const CommandLineCase& c = GetParam();
    ASSERT_FALSE(e2e::Program::path().empty());
    std::vector<std::string> args{"-c", "exec \"$0\" \"$@\" 2>&1", e2e::Program::path()};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    platform::ProcessResult both = platform::Process::run("/bin/sh", args, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 20);
    ASSERT_TRUE(both.started) << both.error;
    EXPECT_EQ(both.exitStatus, c.status) << both.standardOutput;
    EXPECT_TRUE(std::regex_search(both.standardOutput, std::regex(c.says))) << both.standardOutput;
    EXPECT_EQ(both.standardOutput.find("no X11 display"), std::string::npos) << "the program started";
    // Asked for, the answer is on standard output; refused, nothing is.
    std::vector<std::string> alone(c.arguments);
    platform::ProcessResult out =
        platform::Process::run(e2e::Program::path(), alone, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, 20);
    EXPECT_EQ(!out.standardOutput.empty(), c.onStandardOutput) << out.standardOutput;
}

INSTANTIATE_TEST_SUITE_P(
    Options, InterfaceCommandLine,
    ::testing::Values(CommandLineCase{"Help", {"--help"}, 0, "^Usage: quillary .*\n(.*\n)*  -v, --version", true},
                      CommandLineCase{"ShortHelp", {"-h"}, 0, "^Usage: quillary ", true},
                      CommandLineCase{"Version", {"--version"}, 0, "^Quillary [0-9]+\\.[0-9]+\\.[0-9]+\n$", true},
                      CommandLineCase{"ShortVersion", {"-v"}, 0, "^Quillary [0-9]+\\.[0-9]+\\.[0-9]+\n$", true},
                      CommandLineCase{"Unknown", {"--frobnicate"}, 2, "unknown option '--frobnicate'\nUsage: quillary ", false},
                      CommandLineCase{"Stray", {"groups.plist"}, 2, "unknown option 'groups.plist'\nUsage: ", false},
                      CommandLineCase{"UnknownAfterHelp", {"--help", "-x"}, 2, "unknown option '-x'\nUsage: ", false},
                      CommandLineCase{"TwoAnswers", {"--help", "--version"}, 2, "one option at a time\nUsage: ", false}),
    [](const ::testing::TestParamInfo<CommandLineCase>& row) { return std::string(row.param.name); });

// An application without an icon of its own (xclock: its entry names none,
// its window has none) shows the desktop's generic application icon, as
// does its entry and its program file.
TEST(Interface, AnApplicationWithoutAnIconShowsTheGenericOne) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    ASSERT_TRUE(e2e::installed("/usr/bin/xclock"));
    e2e::Client clock(e2e::xclockArgs(100, 100));
    ASSERT_NE(clock.waitForWindow(), 0u) << "xclock showed no window";
    RunningApplicationRef app;
    ASSERT_TRUE(e2e::eventually([&] { return (app = workspace::runningApplication(clock.pid())) != nullptr; }));
    ImageRef icon = app->icon();
    ASSERT_TRUE(icon) << "a blank gap where the icon goes";
    EXPECT_NE(icon->source.find("application-x-executable"), std::string::npos) << icon->source;
    EXPECT_TRUE(std::any_of(icon->pixels.begin(), icon->pixels.end(), [](uint32_t p) { return (p >> 24) != 0; }));
    for (const std::string& file : {std::string("/usr/bin/xclock"), app->bundleURL().value_or("/usr/bin/xclock")}) {
        ImageRef of = workspace::iconForFile(file);
        ASSERT_TRUE(of) << file;
        EXPECT_EQ(of->source, icon->source) << file;
    }
    // A folder is no program.
    ImageRef folder = workspace::iconForFile("/tmp");
    EXPECT_TRUE(!folder || folder->source.find("application-x-executable") == std::string::npos);
}

// A key that another client holds (as a window manager holds Super+Tab)
// is still seen by the desktop's key monitor, with its modifiers: so the
// recorder can say that the key is taken.
TEST(Interface, AKeyAnotherClientHoldsIsSeenByTheKeyMonitor) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    KeyHolder holder(XK_Tab, XCB_MOD_MASK_4);
    std::vector<KeyEvent> seen;
    const int token = platform::ui::addGlobalKeyDownMonitor([&](const KeyEvent& e) { seen.push_back(e); });
    ASSERT_NE(token, 0) << "the server reports no key presses";
    e2e::tool("xdotool", {"key", "super+Tab"});
    const bool heard = e2e::eventually(
        [&] {
            return std::any_of(seen.begin(), seen.end(), [](const KeyEvent& e) {
                return e.keyCode == keys::tab && e.modifierFlags == keys::commandMask;
            });
        },
        10);
    platform::ui::removeGlobalKeyDownMonitor(token);
    EXPECT_TRUE(heard) << "Super+Tab held by another client went unseen (" << seen.size() << " keys seen)";
    // Removed, the monitor hears nothing more.
    seen.clear();
    e2e::tool("xdotool", {"key", "super+Tab"});
    e2e::eventually([] { return false; }, 0.5);
    EXPECT_TRUE(seen.empty());
}

}  // namespace

#endif
