// A group of two real applications captured through the store, scattered and
// minimised by another client (xdotool, as a user would), then switched to
// through the engine: every window comes back to its captured frame and is
// on screen, as the X server itself reports by EWMH (xwininfo, xprop).

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "E2E.h"
#include "engine/QYApplicationsManager.h"
#include "store/QYDataManager.h"

using namespace platform;

namespace {

struct Member {
    std::string bundleId;
    e2e::Ability minimise;  // what minimising its window takes
    std::unique_ptr<e2e::Client> client;
    uint32_t window = 0;
    QYApplicationModelRef record;
    Rect captured;
};

TEST(GroupSwitch, EveryWindowComesBackToItsCapturedFrame) {
    if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
    if (auto why = e2e::cannot(e2e::Ability::Place); !why.empty()) GTEST_SKIP() << why;
    e2e::installX11();
    // xclock takes no input.
    Member members[] = {{"debian-xterm", e2e::Ability::Minimise,
                         std::make_unique<e2e::Client>(e2e::xtermArgs("group member")), 0, {}, {}},
                        {e2e::kClockEntryId, e2e::Ability::MinimiseWithoutInput,
                         std::make_unique<e2e::Client>(e2e::xclockArgs(900, 500)), 0, {}, {}}};
    for (auto& m : members) {
        m.window = m.client->waitForWindow();
        ASSERT_NE(m.window, 0u) << m.bundleId << " showed no window";
    }

    // The store lists both once their windows are on screen.
    QYDataManager& store = QYDataManager::shared();
    ASSERT_TRUE(e2e::eventually([&] {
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
    })) << "the store does not list both applications";

    QYGroupModelRef group = store.createGroup({members[0].record, members[1].record});
    auto elements = group->elements();
    ASSERT_EQ(elements.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        Member& m = members[i];
        ASSERT_EQ(elements[i]->application(), m.record);
        auto position = elements[i]->realPosition();
        auto size = elements[i]->realSize();
        ASSERT_TRUE(position && size) << m.bundleId << ": no frame captured";
        m.captured = Rect(*position, *size);
        EXPECT_EQ(e2e::frameOf(m.window), std::optional<Rect>(m.captured))
            << m.bundleId << ": the capture is not what the server shows";
    }

    // Elsewhere and minimised, by another client.
    const Point away[] = {{500, 300}, {60, 420}};
    for (std::size_t i = 0; i < 2; ++i) {
        Member& m = members[i];
        e2e::tool("xdotool", {"windowmove", std::to_string(m.window), std::to_string(int(away[i].x)),
                              std::to_string(int(away[i].y))});
        ASSERT_TRUE(e2e::eventually([&] {
            auto f = e2e::frameOf(m.window);
            return f && f->origin != m.captured.origin;
        })) << m.bundleId << " did not move";
        if (auto why = e2e::cannot(m.minimise); !why.empty()) {
            e2e::leaveOut("minimising " + m.bundleId, why);
            continue;
        }
        e2e::tool("xdotool", {"windowminimize", std::to_string(m.window)});
        ASSERT_TRUE(e2e::eventually([&] { return !e2e::onScreen(m.window); })) << m.bundleId << " was not minimised";
    }

    QYApplicationsManager::shared().showGroup(group);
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
    QYApplicationsManager::shared().operationQueue().waitUntilAllOperationsAreFinished();
}

}  // namespace
