/*
 * Turns the store's root value into a keyed archive on disk and back. Reading passes through a
 * size limit, the unarchiver and a shape check; a failure in one of them gives an Unreadable
 * outcome with its reason, which QYDataManager::loadData reports. Writing archives in memory
 * first, so a root that cannot be archived leaves the existing file untouched.
 */
#include "store/QYDataFile.h"

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"
#include "platform/workspace/Instance.h"

namespace qystore {

using platform::Value;

std::optional<std::string> applicationSupportFolder() {
    std::string folder = platform::fs::applicationSupportDirectory();
    if (folder.empty()) return std::nullopt;
    return folder;
}

const char* const dataFileName = "data.plist";

std::string dataFolder(const std::string& applicationSupport) {
    return platform::fs::joinPath(applicationSupport, platform::kBundleIdentifier);
}

// QYDataManager::loadData dereferences the group list and its entries without checking them again,
// so it relies on this test. An empty dictionary or empty list passes; a "groups" list holding one
// dictionary and one number refuses the root.
bool hasStoredShape(const Value& root) {
    const Value::Dictionary* dictionary = root.dictionary();
    if (!dictionary) return false;
    for (const auto& [key, value] : *dictionary) {
        const Value::Array* list = value.array();
        if (!list) return false;
        for (const Value& entry : *list) {
            if (!entry.isDictionary()) return false;
        }
    }
    return true;
}

DataFileContents readDataFile(const std::string& path) {
    DataFileContents contents;
    if (!platform::fs::fileExists(path)) return contents;
    // From here each early return means that something is at the path but gave no usable root;
    // only the end of the function changes this to Read.
    contents.outcome = DataFileContents::Outcome::Unreadable;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = platform::fs::readFile(path, &error, maxDataFileBytes);
    if (!bytes) {
        contents.error = error;
        return contents;
    }
    platform::PlistError archiveError;
    std::optional<Value> root = platform::keyed_archive::unarchive(*bytes, &archiveError);
    if (!root) {
        contents.error = archiveError.message.empty() ? "not a keyed archive" : archiveError.message;
        return contents;
    }
    if (!hasStoredShape(*root)) {
        contents.error = "the root object is not a dictionary of lists of dictionaries";
        return contents;
    }
    contents.outcome = DataFileContents::Outcome::Read;
    // The shape check has already proved that the root is a dictionary, so the pointer is not
    // null.
    contents.root = std::move(*root->dictionary());
    return contents;
}

void removeStaleTemporaryFiles() {
    // A copy that does not hold the data folder leaves it to the one that does.
    if (!platform::instance::mayWriteDataFile()) return;
    if (std::optional<std::string> support = applicationSupportFolder()) {
        platform::fs::removeStaleTemporaryFiles(dataFolder(*support), dataFileName);
    }
}

bool writeDataFile(const std::string& path, const Value& root, std::string* error) {
    platform::PlistError archiveError;
    std::optional<std::vector<uint8_t>> bytes = platform::keyed_archive::archive(root, &archiveError);
    if (!bytes) {
        if (error) *error = "cannot archive the groups: " + archiveError.message;
        return false;
    }
    return platform::fs::writeFileAtomically(path, *bytes, error, platform::fs::Access::OwnerOnly);
}

}  // namespace qystore
