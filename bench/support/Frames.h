#pragma once
// Windows of other programs seen and changed from outside, through a
// connection of the benchmark's own: a process's managed windows, their
// frames by EWMH (client geometry, border and _NET_FRAME_EXTENTS), moves
// and minimising as another client would ask for them, and a watch that
// notes when every window of a list shows where it should.

#include <sys/types.h>
#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

namespace qybench {

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Frame&) const = default;
};

class Windows {
public:
    Windows();
    ~Windows();
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;
    bool connected() const;

    // The managed windows of a process (its X client's pid), in the window
    // manager's list order.
    std::vector<xcb_window_t> clientsOf(pid_t pid);
    // Waits (bounded) until the process has a viewable managed window with
    // its frame extents set; 0 when none came.
    xcb_window_t waitForClient(pid_t pid, double timeout);
    // The outer frame, or nothing when the window is gone.
    std::optional<Frame> frame(xcb_window_t window);
    bool viewable(xcb_window_t window);
    // Whether WM_STATE or _NET_WM_STATE_HIDDEN says it is minimised.
    bool minimised(xcb_window_t window);

    // What another client (wmctrl, xdotool) asks the window manager for.
    void move(xcb_window_t window, int x, int y);
    void minimise(xcb_window_t window);
    // _NET_ACTIVE_WINDOW from a pager-like tool (which also un-minimises).
    void activate(xcb_window_t window);
    // The window that _NET_ACTIVE_WINDOW names (0 for none).
    xcb_window_t activeWindow();
    // A key pressed or released as the keyboard would (XTest), by its keysym.
    bool key(uint32_t keysym, bool press);
    void flush();

    // For notices of one's own (select them on the root, wait for them here).
    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

private:
    friend class FrameWatch;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    xcb_atom_t clientList_ = 0, extents_ = 0, moveResize_ = 0, changeState_ = 0, active_ = 0, wmState_ = 0,
               netState_ = 0, hidden_ = 0;
};

// Notes when each window of a list shows as it should: viewable and not
// minimised at its frame, or (for a frame of none) minimised (WM_STATE
// Iconic or _NET_WM_STATE_HIDDEN: some managers keep minimised windows
// mapped). Runs on a thread of its own
// with its own connection, led by the server's change notices.
class FrameWatch {
public:
    struct Target {
        xcb_window_t window = 0;
        std::optional<Frame> frame;  // none: minimised (not viewable)
    };
    explicit FrameWatch(std::vector<Target> targets);
    ~FrameWatch();
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    // Waits (bounded) until every window shows as it should; the moment
    // (now()) it did, or nothing.
    std::optional<double> waitUntilPlaced(double timeout);
    // The first window that did not show as it should at the last look,
    // and how it showed; empty when all did.
    std::string unplaced();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace qybench
