#pragma once
// The process's memory as the system sees it.

namespace platform::memory {

// Hands the memory the process has freed back to the system. After a large
// structure that lived only briefly (the object tree of a data file) the
// allocator keeps the freed pages, which then stay resident.
void releaseFreedMemory();

// Sets the allocator up for a program that now and then frees a structure
// of hundreds of thousands of small blocks at once (a data file's object
// tree): freed blocks are merged with their neighbours as they are freed,
// not kept aside in bulk to be merged all together at the next large
// request. Called once, first thing in main.
void mergeFreedBlocksAtOnce();

}  // namespace platform::memory
