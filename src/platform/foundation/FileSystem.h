#pragma once
// Files and folders on Linux, in the platform's terms.

#include <sys/types.h>

#include <cstdint>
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

// Who may read what the program writes: the usual permissions (0666 and
// 0777 less the umask), or the owner alone (0600 files, 0700 folders,
// whatever the umask) for files that hold the user's private data.
enum class Access { Usual, OwnerOnly };

bool fileExists(const std::string& path, bool* isDirectory = nullptr);
bool isRegularFile(const std::string& path);  // not following a final link
// What tells one state of a file from another without reading it: device,
// inode, size and modification time. Nothing when there is nothing to stat.
struct FileIdentity {
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedSeconds = 0, modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
std::optional<FileIdentity> fileIdentity(const std::string& path);
// Makes the folder and its parents; true when it exists afterwards. With
// OwnerOnly the folders it makes are 0700 and the folder itself, when it
// already exists, is narrowed to 0700 as well; a folder that belongs to
// another user, or a symbolic link in its place that another user owns, is
// refused then (false, *error says which).
bool createDirectory(const std::string& path, std::string* error = nullptr, Access access = Access::Usual);
// A private folder of the program as it starts: made when missing (0700),
// narrowed to 0700, and each regular file in it narrowed to 0600. Refused
// (false, *refused set, *error says why) when it, or a symbolic link in its
// place, belongs to anyone but `user`; then nothing is changed. False
// without *refused when it cannot be made or narrowed (no folder, a
// read-only parent).
bool preparePrivateFolder(const std::string& path, std::string* error, uid_t user, bool* refused = nullptr);
// The program's two private folders, its data folder
// (applicationSupportDirectory()/app.quillary.Quillary) and its settings
// folder (configDirectory()/app.quillary.Quillary), prepared as above for
// the user the program runs as. False only for a refusal (a folder that
// cannot be made is left to the saves that need it); *error says which
// folder was refused, and
// why ("the data folder /home/u/.local/share/app.quillary.Quillary is a
// symbolic link that belongs to another user (uid 1001); ...").
bool preparePrivateFolders(std::string* error);
bool removeFile(const std::string& path, std::string* error = nullptr);
bool moveItem(const std::string& from, const std::string& to, std::string* error = nullptr);
// Reads a regular file whole; one larger than maxBytes is refused (*error
// says so) without being read.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string* error = nullptr,
                                             std::size_t maxBytes = SIZE_MAX);
// "64 MiB", "512 KiB", "100 bytes": a size limit as the refusals state it.
std::string sizeText(std::size_t bytes);
// Writes a temporary file in the same folder (".<name>.tmp-XXXXXX"), flushes
// it to disk and renames it over `path`: a reader sees the old file or the
// new one, never a part. With Access::Usual the file keeps the permissions
// of the one it replaces; with OwnerOnly it is 0600 in any case.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error = nullptr,
                         Access access = Access::Usual);
// Removes the temporary files that writeFileAtomically(folder/name) leaves
// when the process ends in the middle of it: regular files named exactly
// ".<name>.tmp-" and six letters or digits. Nothing else is touched. Call
// it only while no other process can be saving that file. The number removed.
int removeStaleTemporaryFiles(const std::string& folder, const std::string& name);
// Moves an unreadable file aside as "<path>.unreadable-<UTC time>" (with
// "-<n>" added when that name is taken); the new path, or nothing with
// *error set.
std::optional<std::string> moveAside(const std::string& path, std::string* error = nullptr);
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
