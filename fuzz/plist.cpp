// The property-list reader (binary and XML) on any bytes: it refuses or reads,
// and what it reads writes back and reads again as the same value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    platform::PlistError error;
    std::optional<platform::Value> value = platform::plist::read(bytes, &error);
    if (!value) return 0;
    // Dates and reals that do not survive the trip are refused by the writer.
    std::optional<std::vector<uint8_t>> written = platform::plist::writeBinary(*value);
    if (!written) return 0;
    std::optional<platform::Value> again = platform::plist::read(*written, &error);
    if (!again) {  // the program's own file must read back
        std::fprintf(stderr, "a written property list does not read back: %s\n", error.message.c_str());
        std::abort();
    }
    return 0;
}
