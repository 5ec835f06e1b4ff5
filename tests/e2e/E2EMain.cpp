// The end-to-end tests' main: the real clock (the X server works in real
// time), this thread as the main thread, a private data folder (the tests
// never touch the user's own data; it also holds the desktop entries of the
// test applications), the X11 backend when a display is set.

#include <gtest/gtest.h>

#include <cstdlib>

#include "E2E.h"
#include "platform/foundation/Clock.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::Thread::setMainThread();
    e2e::usePrivateDataHome();
    e2e::installX11();
    int status = RUN_ALL_TESTS();
    e2e::removePrivateDataHome();
    return status;
}
