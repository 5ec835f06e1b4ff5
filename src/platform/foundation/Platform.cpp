// The installed desktop backend. Reads are lock-free; a backend that is
// replaced stays alive until the process ends, so a reference
// handed out by backend() never dangles while another thread reinstalls.

#include "platform/Platform.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex& installMutex() {
    static std::mutex m;
    return m;
}

// Every backend ever installed, kept so that references stay valid.
std::vector<std::unique_ptr<Backend>>& keptBackends() {
    static std::vector<std::unique_ptr<Backend>> kept;
    return kept;
}

std::atomic<const Backend*> installed{nullptr};

}  // namespace

void installBackend(Backend b) {
    std::lock_guard<std::mutex> lock(installMutex());
    auto owned = std::make_unique<Backend>(std::move(b));
    const Backend* raw = owned.get();
    keptBackends().push_back(std::move(owned));
    installed.store(raw, std::memory_order_release);
}

const Backend& backend() {
    const Backend* b = installed.load(std::memory_order_acquire);
    if (!b) {
        std::fputs("Quillary: no desktop backend is installed; install one before calling the platform.\n", stderr);
        std::abort();
    }
    return *b;
}

bool hasBackend() { return installed.load(std::memory_order_acquire) != nullptr; }

}  // namespace platform
