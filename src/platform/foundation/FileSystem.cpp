/*
 * Gives path, file and folder operations over POSIX calls, along with conversion between paths and
 * file URLs. Failures come back as false or an empty optional, and many functions also fill an
 * optional error text. The path helpers work on text alone and underlie the rest: folder creation,
 * private folder setup and atomic writes all trim, split or join with them. An atomic write goes
 * through a temporary file beside its target, and a separate cleanup recognises leftovers by the
 * same name pattern. Private folders are checked for their owner before their permissions are
 * narrowed.
 */
#include "platform/foundation/FileSystem.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/foundation/Clock.h"

namespace platform::fs {

namespace {

// Callers may pass a null error when they want no text. The code is passed in rather than read
// from errno here, so a caller can save it before cleanup calls overwrite it.
void setError(std::string* error, const std::string& what, int err) {
    if (error) *error = what + ": " + std::strerror(err);
}

// An XDG base folder: the variable when it holds an absolute path (relative
// values are ignored, as the XDG rules ask), else the fallback under $HOME.
std::string xdgDirectory(const char* variable, const char* fallback) {
    const char* v = std::getenv(variable);
    // A variable that is set but empty fails this test too, its first character being the NUL.
    if (v && v[0] == '/') return v;
    return joinPath(homeDirectory(), fallback);
}

// The size test keeps the root: "///" becomes "/", "a//" becomes "a", and an empty path stays
// empty.
std::string trimTrailingSlashes(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The permission bits a newly created file gets: 0666 less the umask, read
// from /proc without changing it (umask(2) cannot be read thread-safely).
mode_t newFileMode() {
    // This value stands when the status file cannot be opened or has no Umask line.
    mode_t mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            // Skips the six characters of "Umask:"; strtoul then passes over the white space and
            // reads octal digits, so "0022" gives 022.
            mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
            break;
        }
    }
    // With a umask of 022 this is 0644.
    return 0666 & ~mask;
}

// Loops because write may accept only part of the buffer. On failure errno is left as write set
// it, for the caller's message.
bool writeAll(int fd, const uint8_t* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            // A signal arrived before anything was written, so the same bytes are tried again.
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string homeDirectory() {
    const char* h = std::getenv("HOME");
    if (h && h[0]) return h;
    // getpwuid answers from storage that later calls may reuse; returning a string copies the path
    // out at once.
    if (struct passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string applicationSupportDirectory() { return xdgDirectory("XDG_DATA_HOME", ".local/share"); }

std::string configDirectory() { return xdgDirectory("XDG_CONFIG_HOME", ".config"); }

// Joins with exactly one slash between the parts. An absolute b does not replace a: "/x/" and "/y"
// give "/x/y".
std::string joinPath(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    std::string left = trimTrailingSlashes(a);
    std::size_t start = b.find_first_not_of('/');
    if (start == std::string::npos) return left;
    // Without this case the root would contribute a second slash and give "//name".
    if (left == "/") return "/" + b.substr(start);
    return left + "/" + b.substr(start);
}

std::string lastPathComponent(const std::string& path) {
    std::string p = trimTrailingSlashes(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

// "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives an empty string, which callers must
// read as the current folder.
std::string deletingLastPathComponent(const std::string& path) {
    std::string p = trimTrailingSlashes(path);
    if (p == "/") return p;
    auto slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    if (slash == 0) return "/";
    // Trims again because doubled slashes leave one behind: "/a//b" is cut to "/a/" first.
    return trimTrailingSlashes(p.substr(0, slash));
}

std::string pathExtension(const std::string& path) {
    std::string name = lastPathComponent(path);
    auto dot = name.rfind('.');
    // A leading dot marks a hidden name, not an extension: ".profile" has none, while "a.tar.gz"
    // has "gz".
    if (dot == std::string::npos || dot == 0 || name == "/") return "";
    return name.substr(dot + 1);
}

// Follows symbolic links, so a link whose target is gone counts as absent. When given, isDirectory
// is set on each path out, including failure.
bool fileExists(const std::string& path, bool* isDirectory) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        if (isDirectory) *isDirectory = false;
        return false;
    }
    if (isDirectory) *isDirectory = S_ISDIR(st.st_mode);
    return true;
}

// Uses lstat, so a symbolic link is not regular even if it leads to a regular file. The stale-file
// cleanup relies on this to leave links alone.
bool isRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why `path` must not be taken for the user's own folder: a symbolic link
// in its place that another user owns, or a folder (after links) of another
// user. Nothing otherwise: when nothing is there, or no folder, making it or
// writing into it fails on its own.
static std::optional<std::string> foreignFolder(const std::string& path, uid_t user) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) return std::nullopt;
    // The link's own owner is tested before its target: a foreign link could be pointed elsewhere
    // later, even if it now leads to the user's folder.
    if (S_ISLNK(link.st_mode) && link.st_uid != user)
        return path + " is a symbolic link that belongs to another user (uid " + std::to_string(link.st_uid) + ")";
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    if (st.st_uid != user) return path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
    return std::nullopt;
}

// Describes the file a link leads to, not the link. Device and inode tell which file it is; size
// and modification time help to notice a change made in place. After writeFileAtomically replaces
// a file, the path leads to another inode.
std::optional<FileIdentity> fileIdentity(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<uint64_t>(st.st_size);
    identity.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

bool createDirectory(const std::string& path, std::string* error, Access access) {
    if (path.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    const bool ownerOnly = access == Access::OwnerOnly;
    // Make each missing folder from the top down.
    std::string p = trimTrailingSlashes(path);
    // Starting at 1 passes over a leading slash, so "/a/b" makes "/a" and then "/a/b". The last
    // round finds no slash and takes the whole path.
    for (std::size_t pos = 1;; ++pos) {
        pos = p.find('/', pos);
        std::string part = pos == std::string::npos ? p : p.substr(0, pos);
        // An existing part is accepted here, whatever it is. With owner-only access, missing
        // parents are made private as well, not just the last folder.
        if (::mkdir(part.c_str(), ownerOnly ? 0700 : 0777) != 0 && errno != EEXIST) {
            setError(error, "cannot create folder " + part, errno);
            return false;
        }
        if (pos == std::string::npos) break;
    }
    struct stat st {};
    // EEXIST is also what mkdir reports for a plain file of that name, so the result has to be
    // checked as a folder.
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error) *error = "not a folder: " + p;
        return false;
    }
    if (!ownerOnly) return true;
    if (std::optional<std::string> problem = foreignFolder(p, ::geteuid())) {
        if (error) *error = *problem;
        return false;
    }
    // Narrows a folder that existed before with wider permissions: 0755 & 077 is 055, so it is set
    // to 0700. One just made with 0700 needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(p.c_str(), 0700) != 0) {
        setError(error, "cannot set permissions of " + p, errno);
        return false;
    }
    return true;
}

// Tells two kinds of failure apart: refused becomes true only through the ownership checks made
// here, while a folder that cannot be made or changed leaves it false. The caller stops for the
// first kind and goes on after the second.
bool preparePrivateFolder(const std::string& path, std::string* error, uid_t user, bool* refused) {
    const std::string p = trimTrailingSlashes(path);
    if (refused) *refused = false;
    auto refuse = [&](const std::string& why) {
        if (error) *error = why;
        if (refused) *refused = true;
        return false;
    };
    // What is there already must be the user's own before anything changes.
    if (std::optional<std::string> problem = foreignFolder(p, user)) return refuse(*problem);
    // createDirectory's owner-only mode compares the owner with the effective user. For another
    // user that comparison would be the wrong one, so the usual mode is taken and the checks below
    // do the work.
    if (!createDirectory(p, error, user == ::geteuid() ? Access::OwnerOnly : Access::Usual)) return false;
    // Checked again because the folder may not have existed the first time, or may have been
    // replaced since.
    if (std::optional<std::string> problem = foreignFolder(p, user)) return refuse(*problem);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && (st.st_mode & 077) != 0 && ::chmod(p.c_str(), 0700) != 0) {
        setError(error, "cannot set permissions of " + p, errno);
        return false;
    }
    // Files come after the folder itself, which by now is closed to others. Only direct entries
    // are handled, subfolders are not entered, and a file that has vanished since the listing is
    // passed over. The owner's bits are kept: 0644 becomes 0600 and 0755 becomes 0700.
    for (const std::string& name : listDirectory(p)) {
        const std::string file = joinPath(p, name);
        // Never through a link, and only what is the user's own.
        if (::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == user && (st.st_mode & 077) != 0 &&
            ::chmod(file.c_str(), st.st_mode & 0700) != 0) {
            setError(error, "cannot set permissions of " + file, errno);
            return false;
        }
    }
    return true;
}

bool preparePrivateFolders(std::string* error) {
    const std::pair<std::string, const char*> folders[] = {
        {applicationSupportDirectory(), "data folder"},
        {configDirectory(), "settings folder"},
    };
    for (const auto& [base, what] : folders) {
        if (base.empty()) continue;
        const std::string folder = joinPath(base, kBundleIdentifier);
        std::string why;
        bool refused = false;
        // A folder that cannot be made or narrowed (a read-only home) is no
        // reason not to start: its saves fail then, and say so.
        if (!preparePrivateFolder(folder, &why, ::geteuid(), &refused) && refused) {
            if (error)
                *error = std::string("the ") + what + " " + why + "; Quillary keeps its files only in a folder of your own";
            // The first refusal ends the loop, so a foreign data folder leaves the settings folder
            // untouched.
            return false;
        }
    }
    return true;
}

bool removeFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        setError(error, "cannot remove " + path, errno);
        return false;
    }
    // Since lstat was used, a link is removed itself and its target stays. rmdir takes only an
    // empty folder, so nothing is deleted recursively.
    int rc = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (rc != 0) {
        setError(error, "cannot remove " + path, errno);
        return false;
    }
    return true;
}

// Fails when `to` exists, as the platform's move does.
bool moveItem(const std::string& from, const std::string& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // Other errors go straight to the message below. Among them is EXDEV: a move between file
    // systems fails and is not turned into a copy.
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse atomically: check, then rename.
        struct stat st {};
        // lstat makes a dangling link at the target count as existing, which rename would
        // otherwise replace.
        if (::lstat(to.c_str(), &st) == 0) {
            setError(error, "cannot move " + from + " to " + to, EEXIST);
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) == 0) return true;
    }
    setError(error, "cannot move " + from + " to " + to, errno);
    return false;
}

// Uses a larger unit only when it divides evenly, so no amount is rounded: 2048 is "2 KiB", 1536
// stays "1536 bytes" and 1048576 is "1 MiB".
std::string sizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// An empty file gives an empty vector, while nothing at all means failure. The limit is inclusive:
// a file of exactly maxBytes is read.
std::optional<std::vector<uint8_t>> readFile(const std::string& path, std::string* error, std::size_t maxBytes) {
    // Opened without blocking, so that a pipe put in a file's place cannot
    // stall the reader; only a regular file is read.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        setError(error, "cannot open " + path, errno);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int err = errno;
        // st starts zeroed, so a mode of 0 means fstat itself failed and its errno applies.
        // Otherwise the file was opened but is of the wrong kind, and a fitting code is chosen.
        setError(error, "cannot read " + path, st.st_mode == 0 ? err : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        return std::nullopt;
    }
    auto tooLarge = [&] {
        if (error) *error = path + " is larger than the " + sizeText(maxBytes) + " such a file may have";
        ::close(fd);
        return std::nullopt;
    };
    // Tested before the reserve below, so an oversized file costs no memory.
    if (st.st_size > 0 && static_cast<uint64_t>(st.st_size) > maxBytes) return tooLarge();
    std::vector<uint8_t> bytes;
    if (st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    uint8_t buf[65536];
    // Reads to the end of the file instead of trusting st_size, which is 0 for files such as those
    // under /proc that still have content.
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            setError(error, "cannot read " + path, errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // A file that grows while it is read is held to the same bound.
        if (bytes.size() + static_cast<std::size_t>(n) > maxBytes) return tooLarge();
        bytes.insert(bytes.end(), buf, buf + n);
    }
    ::close(fd);
    return bytes;
}

// Readers of the path see either the old content or the complete new one. The order carries this:
// set permissions, write, flush and close the temporary file, and only then rename it over the
// target. If path is a symbolic link, the rename replaces the link, not the file behind it.
bool writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error,
                         Access access) {
    if (path.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    // The temporary file goes in the target's own folder because rename cannot cross file systems.
    std::string folder = deletingLastPathComponent(path);
    if (folder.empty()) folder = ".";
    std::string name = lastPathComponent(path);
    std::string tmp = joinPath(folder, "." + name + ".tmp-XXXXXX");
    // mkostemp writes the chosen letters over the X's, so it needs a writable buffer ending in
    // NUL; the real name is copied back afterwards.
    std::vector<char> templ(tmp.begin(), tmp.end());
    templ.push_back('\0');
    int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, "cannot create a temporary file in " + folder, errno);
        return false;
    }
    tmp.assign(templ.data());
    auto fail = [&](const std::string& what) {
        // Saved first, because close and unlink may overwrite errno.
        int err = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        setError(error, what, err);
        return false;
    };
    // Private data is the owner's alone; otherwise keep the permissions of
    // the file being replaced, and a new file gets the usual ones (mkostemp
    // makes it private).
    struct stat old {};
    mode_t mode = access == Access::OwnerOnly                ? mode_t(0600)
                  : ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777)
                                                    : newFileMode();
    // fchmod ignores the umask, which is why newFileMode has already taken it off. Doing this
    // before the write means the content never sits under the wrong mode.
    if (::fchmod(fd, mode) != 0) return fail("cannot set permissions of " + tmp);
    if (!writeAll(fd, bytes.data(), bytes.size())) return fail("cannot write " + tmp);
    // Without the flush, a crash after the rename could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(fd) != 0) return fail("cannot flush " + tmp);
    int rc = ::close(fd);
    // The descriptor is gone even if close reported an error; -1 keeps fail from closing the
    // number a second time.
    fd = -1;
    if (rc != 0) return fail("cannot close " + tmp);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail("cannot replace " + path);
    // Make the rename itself durable.
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The new content is already in place here, so trouble with syncing the folder does not turn
    // the result into a failure.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

namespace {

// Matches what mkostemp puts in place of the six X's, so that a file named, say,
// ".notes.tmp-backup1" is not taken for a leftover.
bool isTemporarySuffix(const std::string& s) {
    if (s.size() != 6) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::string utcStamp() {
    // Taken from Clock, so on the virtual clock the stamp is repeatable: with the default epoch it
    // starts at 20260101T000000Z.
    std::time_t seconds = static_cast<std::time_t>(Clock::wallNow());
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

}  // namespace

int removeStaleTemporaryFiles(const std::string& folder, const std::string& name) {
    // Must stay in step with the name built in writeFileAtomically. No age is checked, so call
    // this only while no write to that name is under way: removing its temporary file would make
    // the final rename fail.
    const std::string prefix = "." + name + ".tmp-";
    int removed = 0;
    for (const std::string& entry : listDirectory(folder)) {
        // An entry shorter than the prefix already fails the comparison, so substr is never asked
        // to start past the end.
        if (entry.compare(0, prefix.size(), prefix) != 0 || !isTemporarySuffix(entry.substr(prefix.size()))) continue;
        const std::string file = joinPath(folder, entry);
        if (isRegularFile(file) && ::unlink(file.c_str()) == 0) ++removed;
    }
    return removed;
}

// Renames the file within its folder and returns the new path. The first try has only the time
// stamp; later ones add "-1", "-2" and so on up to "-999" when the name is taken.
std::optional<std::string> moveAside(const std::string& path, std::string* error) {
    const std::string base = path + ".unreadable-" + utcStamp();
    std::string lastError;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string target = attempt == 0 ? base : base + "-" + std::to_string(attempt);
        if (fileExists(target)) continue;
        if (moveItem(path, target, &lastError)) return target;
        if (!fileExists(target)) break;  // not a race for the name: it cannot be moved
    }
    // lastError stays empty if no move was even tried because each name was in use.
    if (error) *error = lastError.empty() ? "no free name beside " + path : lastError;
    return std::nullopt;
}

std::optional<std::string> realPath(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::nullopt;
    std::string s = r;
    // Given a null buffer, realpath allocates the result with malloc, so it is released with free
    // once copied.
    std::free(r);
    return s;
}

// A folder that cannot be opened gives the same empty list as an empty one. The names are
// collected in full before returning, so callers may delete entries while walking them, and sorted
// because readdir promises no order.
std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    DIR* d = ::opendir(path.c_str());
    if (!d) return names;
    while (struct dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps unreserved characters, the sub-delimiters and ":@/" that a URL path
// may hold as they are; everything else (space, "%", "?", "#", bytes beyond
// ASCII) becomes %XX.
std::string percentEncodePath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    // The unsigned type matters for bytes of 0x80 and above: a signed one could make c >> 4 a
    // negative index. Byte 0xC3 becomes "%C3".
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
        // strchr also finds the string's own terminator, so NUL has to be excluded by hand; it is
        // written as %00.
        if (keep && c != '\0') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Decodes in a single pass, so "%2541" gives "%41" and not "A". A plus sign stays a plus sign.
std::optional<std::string> percentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must be present: "%41" passes and gives 4 * 16 + 1 = 65, "A", while "%4" is
        // rejected.
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

std::string fileURL(const std::string& path) { return "file://" + percentEncodePath(path); }

// file:///path or file://localhost/path; a query or fragment ends the path.
// Gives nothing for other schemes or hosts, bad escapes, an encoded NUL or a
// path that is not absolute.
std::optional<std::string> pathFromFileURL(const std::string& url) {
    static const std::string scheme = "file://";
    if (url.size() < scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return std::nullopt;
    }
    std::string rest = url.substr(scheme.size());
    auto slash = rest.find('/');
    if (slash == std::string::npos) return std::nullopt;
    std::string host = rest.substr(0, slash);
    if (!host.empty() && host != "localhost") return std::nullopt;
    std::string encoded = rest.substr(slash);
    // Cut before decoding, so that an escaped "%3F" or "%23" remains part of the file name.
    auto end = encoded.find_first_of("?#");
    if (end != std::string::npos) encoded.resize(end);
    auto path = percentDecode(encoded);
    // A NUL would end the path early in the system calls, which take C strings, and so name a
    // different file.
    if (!path || path->empty() || (*path)[0] != '/' || path->find('\0') != std::string::npos) return std::nullopt;
    return trimTrailingSlashes(*path);
}

}  // namespace platform::fs
