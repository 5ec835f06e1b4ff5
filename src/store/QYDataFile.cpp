#include "store/QYDataFile.h"

#include <ctime>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/PropertyList.h"

namespace qystore {

using platform::Value;

std::optional<std::string> applicationSupportFolder() {
    std::string folder = platform::fs::applicationSupportDirectory();
    if (folder.empty()) return std::nullopt;
    return folder;
}

std::string dataFolder(const std::string& applicationSupport) {
    return platform::fs::joinPath(applicationSupport, platform::kBundleIdentifier);
}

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
    contents.outcome = DataFileContents::Outcome::Unreadable;
    std::string error;
    std::optional<std::vector<uint8_t>> bytes = platform::fs::readFile(path, &error);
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
    contents.root = std::move(*root->dictionary());
    return contents;
}

namespace {
std::string utcStamp() {
    std::time_t seconds = static_cast<std::time_t>(platform::Clock::wallNow());
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}
}  // namespace

std::optional<std::string> moveAside(const std::string& path, std::string* error) {
    const std::string base = path + ".unreadable-" + utcStamp();
    std::string lastError;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (platform::fs::fileExists(target)) continue;
        if (platform::fs::moveItem(path, target, &lastError)) return target;
        if (!platform::fs::fileExists(target)) break;  // not a race for the name: it cannot be moved
    }
    if (error) *error = lastError.empty() ? "no free name beside " + path : lastError;
    return std::nullopt;
}

bool writeDataFile(const std::string& path, const Value& root, std::string* error) {
    platform::PlistError archiveError;
    std::optional<std::vector<uint8_t>> bytes = platform::keyed_archive::archive(root, &archiveError);
    if (!bytes) {
        if (error) *error = "cannot archive the groups: " + archiveError.message;
        return false;
    }
    return platform::fs::writeFileAtomically(path, *bytes, error);
}

}  // namespace qystore
