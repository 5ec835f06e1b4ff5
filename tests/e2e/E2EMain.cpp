// The end-to-end tests' main: the real clock (the X server works in real
// time), this thread as the main thread, the X11 backend when a display is set.

#include <gtest/gtest.h>

#include "E2E.h"
#include "platform/foundation/Clock.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    platform::Thread::setMainThread();
    e2e::installX11();
    return RUN_ALL_TESTS();
}
