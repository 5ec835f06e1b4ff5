// The end-to-end tests' main: the real clock (the X server works in real
// time), this thread as the main thread, a private data folder (the tests
// never touch the user's own data; it also holds the desktop entries of the
// test applications), the X11 backend when a display is set.
// The display must be fit for the tests: where one is set, the backend runs
// on it, the manager that the harness started runs, and no client but the
// manager's own is on it before they start; else the run fails with the
// reason (without a display the tests skip). A manager that cannot run on a
// server without some extension has the tests on it skip, saying so; one
// that ends while they run fails them (unless they skipped, saying why).
// A test that does not end in time says what it waits for (the watchdog).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "E2E.h"
#include "platform/foundation/Clock.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::Thread::setMainThread();
    e2e::usePrivateDataHome();
    e2e::installX11();
    const bool listing = GTEST_FLAG_GET(list_tests);
    if (!listing) {
        // Said before gtest runs anything: a failure of its set-up would list
        // every test as skipped, and a skip there as passed.
        std::string line;
        int status = 0;
        if (auto ended = e2e::managerEnded(); ended && e2e::reducedServer()) {
            line = "[  SKIPPED ] the window manager cannot run on this server: " + *ended;
        } else if (const std::string why = e2e::displayUnfit(); !why.empty()) {
            line = "[  FAILED  ] the display is not fit for the tests: " + why;
            status = 1;
        }
        if (!line.empty()) {
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
            e2e::removePrivateDataHome();
            return status;
        }
    }
    // Ten seconds before the test runner gives up on the test (CMakeLists.txt).
    e2e::startWatchdog(QY_E2E_TEST_TIMEOUT - 10);
    int status = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    if (!listing && run.skipped_test_count() < run.test_to_run_count())
        if (const std::string why = e2e::displayUnfitAfterTest(); !why.empty()) {
            std::printf("[  FAILED  ] %s\n", why.c_str());
            std::fflush(stdout);
            status = 1;
        }
    e2e::removePrivateDataHome();
    return status;
}
