#include "platform/foundation/Memory.h"

#include <cstdlib>  // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform::memory {

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void mergeFreedBlocksAtOnce() {
#if defined(__GLIBC__)
    mallopt(M_MXFAST, 0);  // no fast bins; the per-thread caches still serve small blocks
#endif
}

}  // namespace platform::memory
