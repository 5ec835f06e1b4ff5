// The single-copy calls, forwarded to the installed backend.

#include "platform/workspace/Instance.h"

#include "platform/Platform.h"

namespace platform::instance {

bool claim() {
    // The platform backend must be installed by now, while its instance member may be null, which
    // counts as a claim granted.
    const auto& b = platform::backend().instance;
    return b ? b->claim() : true;
}

bool mayWriteDataFile() {
    // Tested before backend() is reached, so a process that installed none gets its answer here.
    if (!platform::hasBackend()) return true;
    const auto& b = platform::backend().instance;
    return b ? b->mayWriteDataFile() : true;
}

std::optional<std::string> startRefusal() {
    if (!platform::hasBackend()) return std::nullopt;
    const auto& b = platform::backend().instance;
    return b ? b->startRefusal() : std::nullopt;
}

}  // namespace platform::instance
