// The end-to-end tests' main: the real clock (the X server works in real
// time), this thread as the main thread, a private data folder (the tests
// never touch the user's own data; it also holds the desktop entries of the
// test applications), the X11 backend when a display is set.
// Before the tests start, the display must be fit for them: where one is
// set, the backend runs on it, the manager that the harness started runs,
// and no client but the manager's own is on it. Else every test fails
// with the reason (without a display they skip). A test that does not end
// in time says what it waits for (the watchdog).

#include <gtest/gtest.h>

#include <cstdlib>

#include "E2E.h"
#include "platform/foundation/Clock.h"

namespace {

class FitDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        if (const std::string why = e2e::displayUnfit(); !why.empty())
            GTEST_FAIL() << "the display is not fit for the tests: " << why;
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::Thread::setMainThread();
    e2e::usePrivateDataHome();
    e2e::installX11();
    ::testing::AddGlobalTestEnvironment(new FitDisplay);
    // Ten seconds before the test runner gives up on the test (CMakeLists.txt).
    e2e::startWatchdog(QY_E2E_TEST_TIMEOUT - 10);
    int status = RUN_ALL_TESTS();
    e2e::removePrivateDataHome();
    return status;
}
