#pragma once
// What the other parts of the foundation need to know about the clock's threads.

#include <thread>

namespace platform::clock_internal {

// The thread marked as the main thread (a default id while none is).
std::thread::id mainThreadId();

}  // namespace platform::clock_internal
