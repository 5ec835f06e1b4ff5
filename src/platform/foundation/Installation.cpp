/*
 * Decides whether a program is installed by checking that the program and its desktop entry point
 * at each other. of() makes the path canonical, wants its folder to be called bin, looks for the
 * entry beside it under share/applications, and has desktopEntryValue read the TryExec that must
 * lead back to the same file. A step that fails gives nothing, without a reason. No result is
 * cached, so a later call sees the disk as it is then.
 */
#include "platform/foundation/Installation.h"

#include <sys/stat.h>

#include "platform/foundation/FileSystem.h"

namespace platform::installation {

namespace {

// A desktop entry is a few hundred bytes; anything far larger is not ours.
constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// An unknown pair keeps its backslash, and so does a backslash that ends the text: "a\sb\q"
// becomes "a b\q".
std::string unescaped(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default: out += '\\', out += value[i]; break;
        }
    }
    return out;
}

}  // namespace

// The first match wins and the key is compared exactly, so "Name[de]" is not "Name". From "TryExec
// = /opt/my\sapp" comes "/opt/my app"; blanks around the equals sign are dropped before escapes
// are resolved, so an escaped leading space survives.
std::optional<std::string> desktopEntryValue(const std::string& text, const std::string& key) {
    bool inGroup = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        if (name != key) continue;
        std::size_t valueStart = line.find_first_not_of(" \t", eq + 1);
        return unescaped(valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    return std::nullopt;
}

std::optional<Installation> of(const std::string& executable) {
    std::optional<std::string> program = fs::realPath(executable);
    if (!program) return std::nullopt;
    const std::string bin = fs::deletingLastPathComponent(*program);
    if (fs::lastPathComponent(bin) != "bin") return std::nullopt;
    const std::string prefix = fs::deletingLastPathComponent(bin);
    const std::string entry = fs::joinPath(prefix, "share/applications/" + std::string(kBundleIdentifier) + ".desktop");
    struct stat st {};
    if (::stat(entry.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) > kMaxEntryBytes)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> bytes = fs::readFile(entry);
    if (!bytes) return std::nullopt;
    std::optional<std::string> tryExec = desktopEntryValue(std::string(bytes->begin(), bytes->end()), "TryExec");
    // A relative path would depend on the current folder, so it does not count.
    if (!tryExec || tryExec->empty() || (*tryExec)[0] != '/') return std::nullopt;
    std::optional<std::string> named = fs::realPath(*tryExec);
    // Both sides are canonical here, so a TryExec that reaches the program through a symbolic link
    // still matches.
    if (!named || *named != *program) return std::nullopt;
    return Installation{*program, entry};
}

std::string currentExecutable() { return fs::realPath("/proc/self/exe").value_or(""); }

std::optional<Installation> current() {
    const std::string self = currentExecutable();
    if (self.empty()) return std::nullopt;
    return of(self);
}

}  // namespace platform::installation
