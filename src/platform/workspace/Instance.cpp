// The single-copy calls, forwarded to the installed backend.

#include "platform/workspace/Instance.h"

#include "platform/Platform.h"

namespace platform::instance {

bool claim() {
    const auto& b = platform::backend().instance;
    return b ? b->claim() : true;
}

bool mayWriteDataFile() {
    if (!platform::hasBackend()) return true;
    const auto& b = platform::backend().instance;
    return b ? b->mayWriteDataFile() : true;
}

}  // namespace platform::instance
