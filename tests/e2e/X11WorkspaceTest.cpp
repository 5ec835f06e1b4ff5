// The X11 workspace with real programs: what the program launches writes to
// /dev/null, the desktop entries are read again once GIO says they changed,
// the program's lock names its holder only by a plain pid, and an
// application whose only window was minimised is listed again by the store
// once the window is back.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "E2E.h"
#include "platform/foundation/FileSystem.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11DesktopEntries.h"
#include "platform/x11/X11Instance.h"
#include "store/QYDataManager.h"

using namespace platform;

namespace {

std::string linkOf(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
}

class X11Workspace : public ::testing::Test {
protected:
    void SetUp() override {
        if (!e2e::x11Backend()) GTEST_SKIP() << "no X11 display";
        e2e::installX11();
    }
};

TEST_F(X11Workspace, LaunchedApplicationsWriteToDevNull) {
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"through its desktop entry", "/usr/share/applications/debian-xterm.desktop"},
        {"a program without an entry", "/usr/bin/xcalc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningApplicationRef app;
        LaunchError error;
        ASSERT_TRUE(workspace::launchApplication(c.path, {}, &app, &error)) << error.message;
        ASSERT_TRUE(app);
        const std::string fds = "/proc/" + std::to_string(app->processIdentifier()) + "/fd/";
        EXPECT_EQ(linkOf(fds + "1"), "/dev/null");
        EXPECT_EQ(linkOf(fds + "2"), "/dev/null");
        EXPECT_EQ(linkOf(fds + "0"), "/dev/null");
        EXPECT_TRUE(app->terminate() || app->isTerminated());
        EXPECT_TRUE(e2e::eventually([&] { return app->isTerminated(); }, 20));
    }
}

TEST_F(X11Workspace, DesktopEntriesAreReadAgainOnceGIOSaysTheyChanged) {
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(data);
    const std::string entry = std::string(data) + "/applications/quillary-e2e-logo.desktop";
    ASSERT_FALSE(x11::entries::byProgram("/usr/bin/xlogo")) << "no entry runs xlogo yet";
    auto idOf = [] {
        auto e = x11::entries::byProgram("/usr/bin/xlogo");
        return e ? e->id : std::string();
    };

    if (FILE* f = std::fopen(entry.c_str(), "w")) {
        std::fputs("[Desktop Entry]\nType=Application\nName=Test Logo\nExec=xlogo\n", f);
        std::fclose(f);
    }
    EXPECT_TRUE(e2e::eventually([&] { return idOf() == "quillary-e2e-logo"; })) << "the new entry is not seen";

    std::remove(entry.c_str());
    EXPECT_TRUE(e2e::eventually([&] { return idOf().empty(); })) << "the removed entry is still seen";
}

// The lock file belongs to whoever holds it and is read as hostile: only a
// pid written as plain decimal names the holder. A claim met by a held lock
// is refused whatever the file says, and then the data file is not written.
TEST_F(X11Workspace, TheLockNamesItsHolderAndNothingElse) {
    const std::string folder = fs::joinPath(fs::applicationSupportDirectory(), kBundleIdentifier);
    ASSERT_TRUE(fs::createDirectory(folder));
    const std::string path = x11::X11InstanceBackend::lockPath(folder);
    const std::string display = x11::Connection::shared()->displayName();
    int held = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    e2e::Client holder({"sleep", "30"});

    struct Case {
        const char* name;
        std::string text;
        std::vector<pid_t> copies;
    } cases[] = {
        {"its pid", std::to_string(holder.pid()) + "\n", {holder.pid()}},
        {"words", "not a pid\n", {}},
        {"beyond the range of a pid", "99999999999\n", {}},
        {"a sign", "-" + std::to_string(holder.pid()) + "\n", {}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::ftruncate(held, 0), 0);
        ASSERT_EQ(::pwrite(held, c.text.data(), c.text.size(), 0), ssize_t(c.text.size()));
        x11::X11InstanceBackend later(display);
        EXPECT_FALSE(later.claim());
        EXPECT_FALSE(later.mayWriteDataFile());
        EXPECT_EQ(later.otherCopies(), c.copies);
    }

    // Once it is let go, the next claim holds the lock and writes its own pid.
    ::close(held);
    x11::X11InstanceBackend next(display);
    EXPECT_TRUE(next.claim());
    EXPECT_TRUE(next.mayWriteDataFile());
    EXPECT_TRUE(next.otherCopies().empty());
    auto text = fs::readFile(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::string(text->begin(), text->end()), std::to_string(::getpid()) + "\n");
}

// Minimised, then restored as a task bar does it: listed again with the next
// report (a second after the change), without another scan; also a program
// that takes no input, and so is never activated.
TEST_F(X11Workspace, AMinimisedApplicationIsListedAgainOnceRestored) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
    } cases[] = {
        {"an xterm", e2e::xtermArgs("comes back")},
        {"a clock, which takes no input", e2e::xclockArgs(600, 300)},
    };
    QYDataManager& store = QYDataManager::shared();
    store.loadData();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        e2e::Client client(c.argv);
        const uint32_t window = client.waitForWindow();
        ASSERT_NE(window, 0u);
        auto listed = [&] {
            for (const auto& a : store.applications())
                if (a->runningApplication() && a->runningApplication()->processIdentifier() == client.pid())
                    return true;
            return false;
        };
        ASSERT_TRUE(e2e::eventually([&] {
            store.refreshRunningApplications(std::nullopt);
            return listed();
        })) << "the store does not list it";

        if (auto why = e2e::cannot(e2e::takesInput(window) ? e2e::Ability::Minimise
                                                            : e2e::Ability::MinimiseWithoutInput);
            !why.empty()) {
            e2e::leaveOut(std::string("minimising ") + c.name, why);
            continue;
        }
        // Its only window down: the record leaves the list once the report comes.
        e2e::tool("xdotool", {"windowminimize", std::to_string(window)});
        ASSERT_TRUE(e2e::eventually([&] { return !listed(); }, 10)) << "still listed while minimised";

        // Back as ICCCM has it (mapped), and activated.
        e2e::tool("xdotool", {"windowmap", std::to_string(window)});
        e2e::tool("xdotool", {"windowactivate", std::to_string(window)});
        EXPECT_TRUE(e2e::eventually(listed, 10)) << "not listed again";
    }
}

}  // namespace
