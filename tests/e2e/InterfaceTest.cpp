// The program's interface on a real X server without a compositing manager,
// as a user meets it: another client already holds Alt+Tab, so the program
// says so on standard error when it starts; and the group switcher, shown by
// its key with eighteen groups stored, covers only its box (nothing around
// it is painted over), is sized for every tile and lies inside the screen.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "E2E.h"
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

// The program's viewable windows of a type: utility windows (its switcher
// panels are the only ones), or tooltips.
std::vector<uint32_t> shownWindows(pid_t pid, const std::string& type = "_NET_WM_WINDOW_TYPE_UTILITY") {
    std::vector<uint32_t> panels;
    std::istringstream ids(
        e2e::tool("xdotool", {"search", "--all", "--onlyvisible", "--pid", std::to_string(pid), "--class", "."}));
    for (std::string id; ids >> id;)
        if (e2e::tool("xprop", {"-id", id, "_NET_WM_WINDOW_TYPE"}).find(type) != std::string::npos)
            panels.push_back(uint32_t(std::stoul(id)));
    return panels;
}
std::vector<uint32_t> shownPanels(pid_t pid) { return shownWindows(pid); }

TEST(Interface, AHeldHotKeyIsSaidAndTheSwitcherPaintsOnlyItsBox) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    e2e::installX11();
    e2e::ProgramHome home;
    ASSERT_TRUE(home.made());
    setenv("XDG_DATA_HOME", home.dataHome.c_str(), 1);

    // Eighteen groups of one xterm.
    e2e::Client xterm(e2e::xtermArgs("interface member"));
    const uint32_t xtermWindow = xterm.waitForWindow();
    ASSERT_NE(xtermWindow, 0u) << "xterm showed no window";
    QYDataManager& store = QYDataManager::shared();
    store.loadData();
    QYApplicationModelRef record;
    ASSERT_TRUE(e2e::eventually([&] {
        store.refreshRunningApplications(std::nullopt);
        for (const auto& a : store.applications())
            if (a->bundleId() == "debian-xterm") record = a;
        return record != nullptr;
    })) << "the store does not list the xterm";
    for (int i = 0; i < 18; ++i) store.createGroup({record});
    store.saveData();

    // Another client holds Alt+Tab: the program says so, once, and runs on.
    {
        KeyHolder holder(XK_Tab, XCB_MOD_MASK_1);
        e2e::Program program(home.environment(), {}, true);
        ASSERT_GT(program.pid(), 0);
        EXPECT_TRUE(e2e::eventually([&] { return program.output().find("Alt+Tab") != std::string::npos; }, 30))
            << "nothing said of the held key:\n" << program.output();
        const std::string said = program.output();
        EXPECT_NE(said.find("Preferences \u2192 General"), std::string::npos) << said;
        EXPECT_FALSE(program.exited()) << "the program ended";
    }

    // With Alt+Tab free, the group switcher comes up on it; no compositing
    // manager runs here, so its window must be the box alone.
    e2e::Program program(home.environment(), {}, true);
    ASSERT_GT(program.pid(), 0);
    int width = 0, height = 0;
    // The running line comes once its keys are in place; the start-up
    // tooltip comes a moment later, and the user clicks into the xterm,
    // which closes it (else it may go while the switcher shows).
    ASSERT_TRUE(program.waitUntilRunning()) << "quillary did not say it runs:\n" << program.output();
    const std::string tooltip = "_NET_WM_WINDOW_TYPE_TOOLTIP";
    ASSERT_TRUE(e2e::eventually([&] { return !shownWindows(program.pid(), tooltip).empty(); }, 30))
        << "the start-up tooltip did not show";
    const auto xtermFrame = e2e::frameOf(xtermWindow);
    ASSERT_TRUE(xtermFrame);
    e2e::tool("xdotool", {"mousemove", std::to_string(int(xtermFrame->midX())), std::to_string(int(xtermFrame->midY())),
                          "click", "1"});
    ASSERT_TRUE(e2e::eventually([&] { return shownWindows(program.pid(), tooltip).empty(); }, 30))
        << "the start-up tooltip stays after a click elsewhere";
    ASSERT_TRUE(e2e::eventually([&] { return e2e::activeWindow() == xtermWindow; }, 30))
        << "the xterm does not have the focus";
    const std::vector<uint32_t> already = shownPanels(program.pid());
    std::vector<uint32_t> before = rootPixels(&width, &height);
    auto newPanels = [&] {
        std::vector<uint32_t> fresh;
        for (uint32_t panel : shownPanels(program.pid()))
            if (std::find(already.begin(), already.end(), panel) == already.end()) fresh.push_back(panel);
        return fresh;
    };
    // The switcher stays while Alt is held. It is drawn once the screen
    // inside its box differs from before and stays the same from one look
    // to the next.
    std::optional<Rect> box;
    std::vector<uint32_t> during, last;
    auto boxPixels = [&](const std::vector<uint32_t>& screen) {
        std::vector<uint32_t> inside;
        if (!box || screen.size() != size_t(width) * size_t(height)) return inside;
        for (int y = std::max(0, int(box->minY())); y < std::min(height, int(box->maxY())); ++y)
            for (int x = std::max(0, int(box->minX())); x < std::min(width, int(box->maxX())); ++x)
                inside.push_back(screen[size_t(y) * width + x] & 0xffffff);
        return inside;
    };
    e2e::tool("xdotool", {"keydown", "alt"});
    e2e::tool("xdotool", {"key", "Tab"});
    const bool shown = e2e::eventually(
        [&] {
            for (uint32_t panel : newPanels())
                if (auto f = e2e::frameOf(panel))
                    if (!box || f->size.width * f->size.height > box->size.width * box->size.height) box = f;
            if (!box) return false;
            during = rootPixels(&width, &height);
            std::vector<uint32_t> now = boxPixels(during);
            const bool drawn = !now.empty() && now != boxPixels(before) && now == last;
            last = std::move(now);
            return drawn;
        },
        30);
    e2e::tool("xdotool", {"key", "Escape"});
    e2e::tool("xdotool", {"keyup", "alt"});
    ASSERT_TRUE(shown) << (box ? "the group switcher's box was not drawn, or did not hold still:\n"
                               : "the group switcher did not show:\n")
                       << program.output();
    EXPECT_EQ(program.output().find("Alt+Tab"), std::string::npos) << "a free key reported as held";
    if (std::string compositor = e2e::compositingManager(); !compositor.empty()) {
        e2e::leaveOut("the box alone", compositor + " composites: the switcher covers the screen, translucent");
        return;
    }

    // Inside the screen, three rows of 7 tiles for 19 tiles on 1600 px.
    EXPECT_GE(box->origin.x, 0);
    EXPECT_GE(box->origin.y, 0);
    EXPECT_LE(box->origin.x + box->size.width, width);
    EXPECT_LE(box->origin.y + box->size.height, height);
    EXPECT_EQ(box->size.height, 3 * 210 + 60) << "the box has a row per seven tiles";
    EXPECT_LT(box->size.width, width);

    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) {
        e2e::leaveOut("the screen outside the box", why + ": the xterm fills it");
        return;
    }
    // Nothing outside the box changed. The xterm is left out: its window
    // manager draws its frame anew when the panel takes the focus from it;
    // and so are the manager's own panels outside the work area (a task bar
    // naming the focused window).
    ASSERT_EQ(before.size(), during.size());
    const Rect other = e2e::decoratedArea(xtermWindow).value_or(Rect{0, 0, 0, 0});
    const Rect work = e2e::workArea().value_or(Rect{0, 0, double(width), double(height)});
    auto inside = [](const Rect& r, int x, int y) {
        return x >= r.origin.x && x < r.origin.x + r.size.width && y >= r.origin.y && y < r.origin.y + r.size.height;
    };
    size_t changed = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (inside(*box, x, y) || inside(other, x, y) || !inside(work, x, y)) continue;
            ++outside;
            if ((before[size_t(y) * width + x] & 0xffffff) != (during[size_t(y) * width + x] & 0xffffff)) ++changed;
        }
    EXPECT_LT(double(changed) / double(outside), 0.001)
        << changed << " of " << outside << " pixels outside the box changed while the switcher showed";
}

}  // namespace

#endif
