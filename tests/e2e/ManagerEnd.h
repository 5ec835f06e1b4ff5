#pragma once
// Ending the window manager of the test's display, as a crash would: the
// manager's process is the one the X server names for its check window
// (X-Resource), killed at once, and none is started again.

#include <sys/types.h>

namespace e2e {

// The process of the manager's check window; 0 when no manager runs or the
// server cannot say.
pid_t windowManagerPid();
// Kills the manager and waits (bounded) until this process has lost window
// control; false when there was no manager to end or control stayed.
bool endWindowManager();

}  // namespace e2e
