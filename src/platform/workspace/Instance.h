#pragma once
// One copy of the program per user. The copy that starts first claims the
// program's lock (a per-user lock in its data folder, held for the life of
// the process) and the desktop it runs on. A copy started while another
// holds either finds the holder among the workspace's running applications,
// under the program's own bundle identifier, so that its start-up ends it;
// and a copy whose claim of the lock was refused never writes the data file.

namespace platform {

class InstanceBackend {
public:
    virtual ~InstanceBackend() = default;
    virtual bool claim() = 0;
    virtual bool mayWriteDataFile() = 0;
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
}  // namespace instance

}  // namespace platform
