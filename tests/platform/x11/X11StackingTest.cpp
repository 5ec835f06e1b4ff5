// What the X11 backend works out from the server's notices without a
// display: the root's stacking order kept from structure notices, clients
// ordered by their frames in it, and when a window counts as raised.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Events.h"
#include "support/CaseName.h"

using namespace platform;
using namespace platform::x11;

namespace {

struct StackingCase {
    const char* name;
    std::function<bool(StackingOrder&)> change;  // false: the order says it went astray
    bool followed;
    std::vector<xcb_window_t> expected;  // bottom to top, from 1, 2, 3
};

class Stacking : public ::testing::TestWithParam<StackingCase> {};

TEST_P(Stacking, NoticesChangeTheOrderAsTheServerDoes) {
    StackingOrder order;
    order.reset({1, 2, 3});
    EXPECT_EQ(GetParam().change(order), GetParam().followed);
    EXPECT_EQ(order.bottomToTop(), GetParam().expected);
}

const StackingCase kStackingCases[] = {
    {"ACreatedWindowGoesOnTop", [](StackingOrder& o) { o.added(4); return true; }, true, {1, 2, 3, 4}},
    {"AWindowReparentedToTheRootAgainGoesOnTop", [](StackingOrder& o) { o.added(1); return true; }, true,
     {2, 3, 1}},
    {"AWindowReparentedAwayLeaves", [](StackingOrder& o) { o.removed(2); return true; }, true, {1, 3}},
    {"RaisedAboveTheTopOne", [](StackingOrder& o) { return o.restacked(1, 3); }, true, {2, 3, 1}},
    {"LoweredToTheBottom", [](StackingOrder& o) { return o.restacked(3, 0); }, true, {3, 1, 2}},
    {"PlacedBetweenTwo", [](StackingOrder& o) { return o.restacked(3, 1); }, true, {1, 3, 2}},
    {"ConfiguredWhereItWas", [](StackingOrder& o) { return o.restacked(2, 1); }, true, {1, 2, 3}},
    {"CirculatedToTheTop", [](StackingOrder& o) { o.circulated(1, true); return true; }, true, {2, 3, 1}},
    {"CirculatedToTheBottom", [](StackingOrder& o) { o.circulated(3, false); return true; }, true, {3, 1, 2}},
    {"AboveASiblingItNeverHeardOf", [](StackingOrder& o) { return o.restacked(2, 9); }, false, {1, 2, 3}},
    {"AWindowItNeverHeardOf", [](StackingOrder& o) { return o.restacked(9, 1); }, false, {1, 2, 3}},
    {"AboveItself", [](StackingOrder& o) { return o.restacked(2, 2); }, false, {1, 2, 3}},
};
INSTANTIATE_TEST_SUITE_P(Order, Stacking, ::testing::ValuesIn(kStackingCases), qytest::CaseName());

ClientRecord record(xcb_window_t id, xcb_window_t frame) {
    ClientRecord r;
    r.facts.id = id;
    r.frame = frame;
    return r;
}

std::vector<xcb_window_t> ids(const std::vector<WindowSnapshot>& windows) {
    std::vector<xcb_window_t> out;
    for (const auto& w : windows) out.push_back(w.id);
    return out;
}

TEST(StackedClients, FollowTheirFramesFrontToBack) {
    StackingOrder order;
    order.reset({100, 200, 300, 400});  // 400 frames nothing the manager lists
    // The manager's own list, bottom to top as it believes: 11 and 12 share
    // frame 300; 5's frame is no child of the root (it is between frames).
    const std::vector<ClientRecord> clients{record(11, 300), record(2, 200), record(12, 300), record(1, 100),
                                            record(5, 999)};
    EXPECT_EQ(ids(frontToBack(clients, order)), (std::vector<xcb_window_t>{12, 11, 2, 1, 5}));
    ASSERT_TRUE(order.restacked(100, 400));
    EXPECT_EQ(ids(frontToBack(clients, order)), (std::vector<xcb_window_t>{1, 12, 11, 2, 5}));
}

TEST(StackedClients, ASnapshotPlacesTheClientByItsFrame) {
    ClientRecord r = record(7, 70);
    r.frameX = 100;
    r.frameY = 50;
    r.frameBorder = 1;
    r.offsetX = 4;
    r.offsetY = 22;
    r.facts.border = 2;
    r.facts.clientWidth = 300;
    r.facts.clientHeight = 200;
    r.facts.extLeft = r.facts.extRight = r.facts.extBottom = 4;
    r.facts.extTop = 22;
    const WindowSnapshot s = r.snapshot();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.clientX, 105);
    EXPECT_EQ(s.clientY, 73);
    EXPECT_EQ(s.frame(), Rect(99, 49, 312, 230)) << "client, its border and the extents (EWMH)";
}

WindowSnapshot window(xcb_window_t id, Rect frame) {
    WindowSnapshot w;
    w.id = id;
    w.valid = true;
    w.viewable = true;
    w.clientX = static_cast<int>(frame.origin.x);
    w.clientY = static_cast<int>(frame.origin.y);
    w.clientWidth = static_cast<int>(frame.size.width);
    w.clientHeight = static_cast<int>(frame.size.height);
    return w;
}

struct RaisedCase {
    const char* name;
    std::function<void(WindowSnapshot& other, WindowSnapshot& target)> setUp;
    bool raised;
    bool targetInFront = false;
};

class Raised : public ::testing::TestWithParam<RaisedCase> {};

// The other window overlaps the target and stacks above it unless a case says otherwise.
TEST_P(Raised, WhenNothingCoversIt) {
    WindowSnapshot other = window(1, Rect(50, 50, 200, 200)), target = window(2, Rect(100, 100, 200, 200));
    GetParam().setUp(other, target);
    const auto list = GetParam().targetInFront ? std::vector<WindowSnapshot>{target, other}
                                               : std::vector<WindowSnapshot>{other, target};
    EXPECT_EQ(raisedAndMapped(list, 2), GetParam().raised);
}

const RaisedCase kRaisedCases[] = {
    {"CoveredByAWindow", [](WindowSnapshot&, WindowSnapshot&) {}, false},
    {"CoveredByADialog", [](WindowSnapshot& o, WindowSnapshot&) { o.type = WindowType::Dialog; }, false},
    {"InFront", [](WindowSnapshot&, WindowSnapshot&) {}, true, true},
    {"BesideTheOther", [](WindowSnapshot& o, WindowSnapshot&) { o.clientX = 400; }, true},
    {"TouchingEdgesOnly", [](WindowSnapshot& o, WindowSnapshot&) { o.clientX = -100; }, true},
    {"UnderAWindowKeptAbove", [](WindowSnapshot& o, WindowSnapshot&) { o.above = true; }, true},
    {"UnderADock", [](WindowSnapshot& o, WindowSnapshot&) { o.type = WindowType::Dock; }, true},
    {"UnderAMinimisedWindow", [](WindowSnapshot& o, WindowSnapshot&) { o.minimized = true; }, true},
    {"UnderAnUnmappedWindow", [](WindowSnapshot& o, WindowSnapshot&) { o.viewable = false; }, true},
    {"MinimisedItself", [](WindowSnapshot& o, WindowSnapshot& t) { o.clientX = 400, t.minimized = true; }, false},
    {"NotMappedItself", [](WindowSnapshot& o, WindowSnapshot& t) { o.clientX = 400, t.viewable = false; }, false},
    {"NotListed", [](WindowSnapshot& o, WindowSnapshot& t) { o.clientX = 400, t.id = 4; }, false},
};
INSTANTIATE_TEST_SUITE_P(Activation, Raised, ::testing::ValuesIn(kRaisedCases), qytest::CaseName());

}  // namespace
