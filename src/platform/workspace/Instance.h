#pragma once
// One copy of the program per user. The copy that starts first claims the
// program's lock (a per-user lock in its data folder, held for the life of
// the process) and the desktop it runs on. A copy started while another
// holds either finds the holder among the workspace's running applications,
// under the program's own bundle identifier, so that its start-up ends it
// (as it ends a copy whose claim was refused, whoever the lock names); and
// a copy whose claim of the lock was refused never writes the data file.

#include <optional>
#include <string>

namespace platform {

class InstanceBackend {
public:
    virtual ~InstanceBackend() = default;
    virtual bool claim() = 0;
    virtual bool mayWriteDataFile() = 0;
    // After the claim: why this copy must not start at all, when its data
    // folder, settings folder or lock cannot be used safely.
    virtual std::optional<std::string> startRefusal() { return std::nullopt; }
};

namespace instance {
// Claims the lock and the desktop for this copy. Made once per process:
// later calls answer as the first did. True when this copy holds both, that
// is when no other copy runs; the copies that hold them are then listed by
// the workspace. Without a backend for it: true.
bool claim();
// False once this copy's claim of the lock was refused. A process that
// never claimed (a tool, a test) may write.
bool mayWriteDataFile();
// Why the claim found that this copy must not start at all (a line to say,
// and the start fails): its data or settings folder belongs to another user
// (or is a link another user owns), or its lock is no regular file. Such a
// claim is refused, and the data file is never written. Nothing otherwise.
std::optional<std::string> startRefusal();
}  // namespace instance

}  // namespace platform
