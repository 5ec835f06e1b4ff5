#pragma once
// One copy of the program per user on X11. The lock is the file
// "instance.lock" in the program's data folder, held with flock for the
// life of the process and holding the holder's pid; the desktop is the X
// selection "_QUILLARY_S<screen>" of the display, owned by a window of this
// process that carries its _NET_WM_PID. A copy on another display with the
// same data folder meets the lock, one on the same display the selection;
// either way the holder's pid is what the workspace lists as the other copy.
// Before the lock the claim prepares the data and settings folders (made
// and narrowed to the owner, refused when they are not the user's own), and
// the lock must be a regular file: otherwise the start is refused.

#include <xcb/xcb.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/workspace/Instance.h"

namespace platform::x11 {

class X11InstanceBackend final : public InstanceBackend {
public:
    explicit X11InstanceBackend(std::string displayName);
    ~X11InstanceBackend() override;

    bool claim() override;
    bool mayWriteDataFile() override;
    std::optional<std::string> startRefusal() override;

    // The process ids of the other copies that the claim met (none before it).
    std::vector<pid_t> otherCopies() const;
    bool isOtherCopy(pid_t pid) const;
    // Called once the claim has met other copies (the workspace lists them).
    void setCopiesFound(std::function<void()> handler);

    // The lock file of a data folder, and the selection of a screen.
    static std::string lockPath(const std::string& dataFolder);
    static std::string selectionName(int screen);

private:
    // The lock: true when held, false when another process holds it (its pid
    // in *holder, 0 when the file names none); nothing when it cannot be
    // tried at all (the reason is said on standard error).
    // A lock that must not be used (no regular file) is refused: false, and
    // *refusal says why.
    std::optional<bool> takeLock(pid_t* holder, std::string* refusal);
    // The selection, likewise.
    std::optional<bool> takeSelection(pid_t* owner);

    const std::string displayName_;
    mutable std::mutex mutex_;
    std::optional<bool> claimed_;
    bool lockRefused_ = false;
    std::optional<std::string> startRefusal_;
    std::vector<pid_t> others_;
    std::function<void()> copiesFound_;
    int lockFd_ = -1;
    xcb_connection_t* selectionConnection_ = nullptr;
};

}  // namespace platform::x11
