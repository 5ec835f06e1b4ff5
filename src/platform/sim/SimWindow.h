#pragma once
// A window of a simulated application. Geometry is in accessibility
// coordinates (top-left origin, y downwards). Every change, whoever makes it
// (the test or a platform call), goes to the model at once and fires the
// accessibility notification it would fire on a desktop.
//
// Safe from any thread (the desktop's lock guards every field).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/geometry/Geometry.h"
#include "platform/windows/Windows.h"

namespace platform::sim {

class SimApplication;
struct ScriptedAnswer;

struct WindowSpec {
    std::string title;
    Rect frame{100, 100, 800, 600};
    bool minimized = false;
    bool fullScreen = false;
    bool closeButton = true;
    std::optional<std::string> document;  // file:// URL text of "AXDocument"
    int layer = 0;                        // window-list layer; only layer 0 is in "AXWindows"
    bool onScreen = true;                 // on screen when also not minimised and its application not hidden
    // Writes of "AXSize" are clamped to these bounds.
    std::optional<Size> minSize;
    std::optional<Size> maxSize;
    // A write of "AXFullScreen" succeeds at once and takes effect this long
    // after it; entering full screen gives the window the frame of its
    // screen (accessibility coordinates), leaving it gives back the frame it
    // had before.
    Seconds fullScreenDelay = 0;
    // The virtual desktop it is on (kAllDesktops: every one). Activating or
    // restoring a window leaves it where it is, as window managers may.
    uint32_t desktop = 0;
};

class SimWindow : public std::enable_shared_from_this<SimWindow> {
public:
    CGWindowID id() const { return id_; }
    pid_t pid() const { return pid_; }
    std::shared_ptr<SimApplication> application() const;

    std::string title() const;
    void setTitle(std::string title);  // fires "AXTitleChanged"
    Point position() const;
    Size size() const;
    Rect frame() const;
    void setPosition(Point p);  // fires "AXWindowMoved"
    void setSize(Size s);       // fires "AXWindowResized"
    void setFrame(const Rect& r);
    bool isMinimized() const;
    void setMinimized(bool minimized);  // fires "AXWindowMiniaturized" / "AXWindowDeminiaturized"
    bool isFullScreen() const;
    void setFullScreen(bool fullScreen);  // the flag only, at once; fires nothing
    bool hasCloseButton() const;
    void setHasCloseButton(bool has);
    std::optional<std::string> document() const;
    void setDocument(std::optional<std::string> url);
    int layer() const;
    void setLayer(int layer);

    // Still open (not closed, its application still running).
    bool isOpen() const;
    // Closes the window (as its close button does): fires "AXUIElementDestroyed".
    void close();
    // Brings the window to the front of its application (it becomes main).
    void raise();
    bool isMain() const;

    // The window's accessibility element and that of its close button.
    ElementRef element() const;
    ElementRef closeButton() const;

    // Scripted answers of this window's element (see SimDesktop::setAnswer).
    void setAnswer(const std::string& attribute, const ScriptedAnswer& answer);
    void clearAnswer(const std::string& attribute);
    // The next `times` writes of the attribute fail with the code (-1: all).
    void failWrites(const std::string& attribute, int times, ax::AXErrorCode code = ax::kAXErrorCannotComplete);
    // Writes of the attribute that succeed store what the adjuster makes of
    // the value written (a size clamped, a position moved).
    void setWriteAdjuster(const std::string& attribute, std::function<Value(const Value&)> adjust);
    uint32_t desktop() const;
    void setDesktop(uint32_t desktop);
    bool isOnScreen() const;  // as the window list reports it
    void setOnScreen(bool onScreen);

    SimWindow(CGWindowID id, pid_t pid, std::weak_ptr<SimApplication> app, WindowSpec spec);

private:
    friend class SimApplication;
    friend struct SimAccess;
    const CGWindowID id_;
    const pid_t pid_;
    std::weak_ptr<SimApplication> app_;
    WindowSpec spec_;
    bool closed_ = false;
    std::optional<Rect> beforeFullScreen_;  // the frame to give back on leaving full screen
};

}  // namespace platform::sim
