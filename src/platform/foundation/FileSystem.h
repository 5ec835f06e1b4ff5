#pragma once
// Files and folders on Linux, in the platform's terms.

#include <optional>
#include <string>
#include <vector>

namespace platform {

constexpr const char* kBundleIdentifier = "app.quillary.Quillary";

namespace fs {
// $HOME
std::string homeDirectory();
// The Application Support folder: $XDG_DATA_HOME, default ~/.local/share.
std::string applicationSupportDirectory();
// $XDG_CONFIG_HOME, default ~/.config.
std::string configDirectory();
std::string joinPath(const std::string& a, const std::string& b);
std::string lastPathComponent(const std::string& path);
std::string deletingLastPathComponent(const std::string& path);
std::string pathExtension(const std::string& path);

bool fileExists(const std::string& path, bool* isDirectory = nullptr);
bool isRegularFile(const std::string& path);  // not following a final link
// Makes the folder and its parents; true when it exists afterwards.
bool createDirectory(const std::string& path, std::string* error = nullptr);
bool removeFile(const std::string& path, std::string* error = nullptr);
bool moveItem(const std::string& from, const std::string& to, std::string* error = nullptr);
std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string* error = nullptr);
// Writes a temporary file in the same folder, flushes it to disk and renames
// it over `path`: a reader sees the old file or the new one, never a part.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr);
// Canonical absolute path (symlinks resolved), if the path exists.
std::optional<std::string> realPath(const std::string& path);
std::vector<std::string> listDirectory(const std::string& path);

// file:// URLs: percent-encoding of a path and back.
std::string fileURL(const std::string& path);
std::optional<std::string> pathFromFileURL(const std::string& url);
std::string percentEncodePath(const std::string& path);
std::optional<std::string> percentDecode(const std::string& text);
}  // namespace fs

}  // namespace platform
