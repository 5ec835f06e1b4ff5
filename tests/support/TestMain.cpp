// The shared main of the unit tests: a private home for files, the virtual
// clock, this thread as the main thread, and the simulated desktop.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/sim/SimDesktop.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    char pattern[] = "/tmp/quillary-test-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home) {
        std::string h = home;
        setenv("HOME", h.c_str(), 1);
        setenv("XDG_DATA_HOME", (h + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (h + "/config").c_str(), 1);
    }

    platform::Clock::installVirtual();
    platform::Thread::setMainThread();
    int rc;
    {
        platform::ClockThreadScope registered;
        platform::sim::SimDesktop::shared().reset();
        platform::sim::SimDesktop::shared().install();
        rc = RUN_ALL_TESTS();
    }
    if (home) {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }
    return rc;
}
