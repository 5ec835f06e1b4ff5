#pragma once
// The process's memory as the system sees it.

namespace platform::memory {

// Hands the memory the process has freed back to the system. After a large
// structure that lived only briefly (the object tree of a data file) the
// allocator keeps the freed pages, which then stay resident.
void releaseFreedMemory();

}  // namespace platform::memory
