// The data file's road: the keyed archive unarchived, its root checked for
// the stored shape, groups made from it, and the groups archived again and
// read back, as loading and saving do.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "model/QYGroupModel.h"
#include "platform/foundation/PropertyList.h"
#include "platform/sim/SimDesktop.h"
#include "store/QYDataFile.h"

using platform::Value;

// Loading runs with a desktop installed: application records ask it for icons.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::sim::SimDesktop::shared().install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    std::optional<Value> root = platform::keyed_archive::unarchive(bytes);
    if (!root || !qystore::hasStoredShape(*root)) return 0;
    Value::Array groups;
    if (const Value* stored = root->find("groups")) {
        for (const Value& entry : *stored->array()) {
            if (QYGroupModelRef group = QYGroupModel::fromDictionary(*entry.dictionary())) {
                groups.emplace_back(group->dictionaryRepresentation());
            }
        }
    }
    Value saved(Value::Dictionary{{"groups", Value(std::move(groups))}});
    platform::PlistError error;
    std::optional<std::vector<uint8_t>> archive = platform::keyed_archive::archive(saved, &error);
    if (!archive) {  // what was read must be writable
        std::fprintf(stderr, "the groups read cannot be archived: %s\n", error.message.c_str());
        std::abort();
    }
    std::optional<Value> again = platform::keyed_archive::unarchive(*archive);
    if (!again || !qystore::hasStoredShape(*again)) std::abort();
    return 0;
}
