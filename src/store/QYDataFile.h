#pragma once
// The data file of the store on disk: where it lies, reading it back as the
// root dictionary of a keyed archive, moving a file that cannot be read out
// of the way, and writing a new one so that a reader only ever sees the old
// file or the new one.

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace qystore {

// The Application Support folder, or nothing when the system gives no path.
std::optional<std::string> applicationSupportFolder();
// The program's data folder inside the Application Support folder.
std::string dataFolder(const std::string& applicationSupport);

// Whether a root object has the stored shape: a dictionary whose values are
// all lists of dictionaries. One value of another shape refuses the whole root.
bool hasStoredShape(const platform::Value& root);

struct DataFileContents {
    enum class Outcome {
        NoFile,      // nothing at the path
        Unreadable,  // something is there, but it gives no root of the stored shape
        Read,
    };
    Outcome outcome = Outcome::NoFile;
    platform::Value::Dictionary root;  // Read only
    std::string error;                 // Unreadable only
};

// Reads the file at the path and unarchives its root.
DataFileContents readDataFile(const std::string& path);

// Moves the item at the path aside as "<name>.unreadable-<UTC time>" (with a
// counter added when that name is taken). Returns the new path.
std::optional<std::string> moveAside(const std::string& path, std::string* error = nullptr);

// Archives the root and writes it through a temporary file beside the path,
// flushed and renamed over it.
bool writeDataFile(const std::string& path, const platform::Value& root, std::string* error = nullptr);

}  // namespace qystore
