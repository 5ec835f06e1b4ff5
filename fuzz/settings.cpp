// The settings file's road: the bytes as defaults.plist, loaded as the
// program loads it at start (an unreadable file is moved aside), then one
// value set and saved. Run with -close_fd_mask=2: every refused file says so
// on standard error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/UserDefaults.h"

namespace {
std::string folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quillary-fuzz-settings-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = platform::fs;
    for (const std::string& name : fs::listDirectory(folder)) fs::removeFile(fs::joinPath(folder, name));
    const std::string path = fs::joinPath(folder, "defaults.plist");
    if (!fs::writeFileAtomically(path, std::vector<uint8_t>(data, data + size))) std::abort();
    platform::UserDefaults defaults(path);
    defaults.registerDefaults({{"firstLaunchSetupCompletedKey", false}});
    (void)defaults.boolForKey("firstLaunchSetupCompletedKey");
    (void)defaults.dataForKey("switcherDefaultKey");
    defaults.setBool("firstLaunchSetupCompletedKey", true);
    if (!platform::UserDefaults(path).boolForKey("firstLaunchSetupCompletedKey")) std::abort();
    return 0;
}
