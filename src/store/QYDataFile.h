#pragma once
// The data file of the store on disk: where it lies, reading it back as the
// root dictionary of a keyed archive, moving a file that cannot be read out
// of the way, and writing a new one so that a reader only ever sees the old
// file or the new one.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace qystore {

// The Application Support folder, or nothing when the system gives no path.
std::optional<std::string> applicationSupportFolder();
// The program's data folder inside the Application Support folder, and the
// data file's name in it.
std::string dataFolder(const std::string& applicationSupport);
extern const char* const dataFileName;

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

// The largest data file read: far beyond what thousands of groups take. A
// larger one is unreadable (and so moved aside) rather than read whole.
inline constexpr std::size_t maxDataFileBytes = 64u << 20;

// Reads the file at the path and unarchives its root.
DataFileContents readDataFile(const std::string& path);

// Removes the temporary files that a save ended half-way left in the data
// folder (its own name pattern only). Only for a copy of the program that
// knows it is the only one: another copy may be saving (a copy whose claim
// of the data folder was refused removes nothing).
void removeStaleTemporaryFiles();

// Archives the root and writes it through a temporary file beside the path,
// flushed and renamed over it.
bool writeDataFile(const std::string& path, const platform::Value& root, std::string* error = nullptr);

}  // namespace qystore
