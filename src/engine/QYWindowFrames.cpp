// Window frames and activation: full screen, frame writes with retries, the
// main window, and the whole-application frame of an element without
// documents.

#include <string>

#include "engine/QYApplicationsManager.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/windows/Windows.h"
#include "platform/workspace/Workspace.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;

using platform::Point;
using platform::Size;
using platform::Value;
namespace ax = platform::ax;

namespace {

constexpr double kFramePause = 0.1;
constexpr double kEnterFullScreenPause = 0.5;
constexpr double kLeaveFullScreenPause = 1.0;

bool readFullScreen(const Value& value) { return value.numberAsBool().value_or(false); }

// A window's "AXSize" and then its "AXPosition", as they read now (either
// may have no value); none when either read raises an accessibility error.
struct CurrentFrame {
    std::optional<Size> size;
    std::optional<Point> position;
};
std::optional<CurrentFrame> readCurrentFrame(UIElement& window) {
    try {
        CurrentFrame frame;
        frame.size = window.attributeAsSize(attribute::kSize);
        frame.position = window.attributeAsPoint(attribute::kPosition);
        return frame;
    } catch (const AXError&) {
        return std::nullopt;
    }
}

// Writes the frame until a write succeeds; every failed write is followed by
// a pause, and the counter runs from 1 while it stays below `attempts`. A
// write the desktop refused (it did not carry the request out, which it
// waited for) ends the loop at once: asking again would wait again for
// nothing. False when it ended so.
bool frameLoop(const ax::AXUIElementRef& window, const std::optional<Point>& position,
               const std::optional<Size>& size, int attempts) {
    if (!position || !size) return true;
    int counter = 1;
    do {
        switch (QYApplicationsManager::writeWindowFrame(window, *position, *size)) {
            case QYApplicationsManager::FrameWrite::Done: return true;
            case QYApplicationsManager::FrameWrite::Refused: return false;
            case QYApplicationsManager::FrameWrite::Failed: break;
        }
        platform::sleepFor(kFramePause);
        ++counter;
    } while (counter < attempts);
    return true;
}

// The fallback when the window's state cannot be read: wanted state, frame,
// wanted state again.
bool fallbackSequence(UIElement& wrapped, const ax::AXUIElementRef& window, const std::optional<Point>& position,
                      const std::optional<Size>& size, bool isFullscreen, int attempts) {
    if (QYApplicationsManager::setFullScreen(wrapped, isFullscreen)) platform::sleepFor(kLeaveFullScreenPause);
    const bool framed = frameLoop(window, position, size, attempts);
    QYApplicationsManager::setFullScreen(wrapped, isFullscreen);
    return framed;
}

}  // namespace

bool QYApplicationsManager::setFullScreen(UIElement& window, bool fullScreen) {
    std::optional<Value> current;
    try {
        current = window.attributeAsNumber(Attribute::FullScreen);
    } catch (const AXError& error) {
        printLine("\"" + AXError::name(error.code()) + "\"");
        return false;
    }
    if (!current) return false;
    if (readFullScreen(*current) == fullScreen) return false;
    try {
        window.setAttribute(Attribute::FullScreen, AttributeValue(fullScreen));
    } catch (const AXError& error) {
        printLine("\"" + AXError::name(error.code()) + "\"");
        return false;
    }
    return true;
}

QYApplicationsManager::FrameWrite QYApplicationsManager::writeWindowFrame(const ax::AXUIElementRef& window,
                                                                        const Point& position, const Size& size) {
    UIElementRef wrapped = UIElement::create(window);
    std::optional<CurrentFrame> current = readCurrentFrame(*wrapped);
    if (!current) return FrameWrite::Failed;
    auto writePosition = [&] {
        if (!current->position || current->position->x != position.x || current->position->y != position.y)
            wrapped->setAttribute(attribute::kPosition, AttributeValue(position));
    };
    auto writeSize = [&] {
        if (!current->size || current->size->width != size.width || current->size->height != size.height)
            wrapped->setAttribute(attribute::kSize, AttributeValue(size));
    };
    // A window that shrinks takes its size first: moved first at its larger
    // size, it may not fit there, and a manager that keeps windows on the
    // screen puts it elsewhere.
    const bool shrinks =
        current->size && size.width <= current->size->width && size.height <= current->size->height;
    try {
        if (shrinks) {
            writeSize();
            writePosition();
        } else {
            writePosition();
            writeSize();
        }
    } catch (const AXError& error) {
        return error.code() == ax::kAXErrorCannotComplete ? FrameWrite::Refused : FrameWrite::Failed;
    }
    return FrameWrite::Done;
}

ax::AXUIElementRef QYApplicationsManager::mainWindowElement(pid_t pid) {
    Value value;
    ax::copyAttributeValue(ax::createApplication(pid), attribute::kMainWindow, &value);
    return value.isElement() ? value.element() : nullptr;
}

ax::AXUIElementRef QYApplicationsManager::mainWindow(pid_t pid) {
    ax::AXUIElementRef element = mainWindowElement(pid);
    if (!element) return nullptr;
    UIElementRef wrapped = UIElement::create(element);
    std::optional<CurrentFrame> current = readCurrentFrame(*wrapped);
    if (!current || !current->size || !current->position) return nullptr;
    return element;
}

bool QYApplicationsManager::applyFrame(const ax::AXUIElementRef& window, std::optional<Point> position,
                                       std::optional<Size> size, bool isFullscreen, int attempts,
                                       std::optional<int> pid) {
    if (!window) return true;
    UIElementRef w = UIElement::create(window);
    std::optional<Value> fullScreenValue;
    try {
        (void)w->attributeAsString(attribute::kTitle);
        fullScreenValue = w->attributeAsNumber(Attribute::FullScreen);
    } catch (const AXError&) {
        return fallbackSequence(*w, window, position, size, isFullscreen, attempts);
    }
    if (!fullScreenValue) return true;

    if (!readFullScreen(*fullScreenValue)) {
        const bool framed = frameLoop(window, position, size, attempts);
        if (setFullScreen(*w, isFullscreen)) platform::sleepFor(kEnterFullScreenPause);
        return framed;
    }

    if (!isFullscreen) {
        if (setFullScreen(*w, false)) platform::sleepFor(kLeaveFullScreenPause);
        ax::AXUIElementRef target = window;
        if (pid) {
            if (ax::AXUIElementRef main = mainWindow(static_cast<pid_t>(*pid))) target = main;
        }
        return frameLoop(target, position, size, attempts);
    }

    // Full screen now and wanted: leave the window alone when it already has
    // the stored frame.
    std::optional<CurrentFrame> current = readCurrentFrame(*w);
    if (!current) {
        return fallbackSequence(*w, window, position, size, isFullscreen, attempts);
    }
    if (!current->size || !current->position) return true;
    if (size && position && *size == *current->size && *position == *current->position) return true;
    if (setFullScreen(*w, false)) platform::sleepFor(kLeaveFullScreenPause);
    const bool framed = frameLoop(window, position, size, attempts);
    setFullScreen(*w, true);
    return framed;
}

namespace {

// The running process of a pid when it is an instance of the record's
// program (a pid may have been given to another program since).
platform::RunningApplicationRef instanceOf(const QYApplicationModelRef& application, pid_t pid) {
    if (pid <= 0) return nullptr;
    platform::RunningApplicationRef running = platform::workspace::runningApplication(pid);
    if (!running || running->isTerminated()) return nullptr;
    std::optional<std::string> bundleId = application->bundleId();
    if (bundleId && running->bundleIdentifier() != bundleId) return nullptr;
    return running;
}

// The process that shows the window while the window exists (a closed
// window's element may still name its process).
std::optional<pid_t> ownerWhileOpen(const UIElementRef& window) {
    if (!window || !window->element()) return std::nullopt;
    pid_t owner = 0;
    if (ax::getPid(window->element(), &owner) != ax::kAXErrorSuccess || owner <= 0) return std::nullopt;
    Value role;
    if (ax::copyAttributeValue(window->element(), attribute::kRole, &role) != ax::kAXErrorSuccess) return std::nullopt;
    return owner;
}

}  // namespace

void QYApplicationsManager::followCapturedWindow(const QYGroupElementModelRef& element) {
    if (!element || !element->documents().empty()) return;
    QYApplicationModelRef application = element->application();
    if (!application) return;
    platform::RunningApplicationRef running;
    if (std::optional<pid_t> owner = ownerWhileOpen(element->axWindow())) running = instanceOf(application, *owner);
    if (!running)
        if (std::optional<int> pid = element->capturedPid()) running = instanceOf(application, static_cast<pid_t>(*pid));
    if (running && running != application->runningApplication()) application->refresh(running);
}

void QYApplicationsManager::revealCapturedWindow(const QYGroupElementModelRef& element) {
    if (!element || !element->documents().empty()) return;
    UIElementRef captured = element->axWindow();
    if (ownerWhileOpen(captured)) revealWindow(captured->element());
}

bool QYApplicationsManager::activateAndApplyFrame(const QYApplicationModelRef& application,
                                                  std::optional<Size> size, std::optional<Point> position,
                                                  bool isFullscreen, const UIElementRef& captured,
                                                  std::optional<int> capturedPid) {
    if (!application) return false;
    // The frame belongs to the window it was read from while that window
    // exists, else to the main window of the process that showed it, else to
    // the main window of the record's process: another window of the same
    // program never gets it.
    platform::RunningApplicationRef running;
    pid_t pid = 0;
    ax::AXUIElementRef target;
    if (std::optional<pid_t> owner = ownerWhileOpen(captured)) {
        if ((running = instanceOf(application, *owner))) {
            pid = *owner;
            target = captured->element();
        }
    }
    if (!running && capturedPid && (running = instanceOf(application, static_cast<pid_t>(*capturedPid))))
        pid = static_cast<pid_t>(*capturedPid);
    if (!running) {
        std::optional<int> recordPid = application->pid();
        running = application->runningApplication();
        if (!recordPid || !running) return false;
        pid = static_cast<pid_t>(*recordPid);
    }

    ax::AXUIElementRef appElement = ax::createApplication(pid);
    if (!target) {
        Value main;
        ax::copyAttributeValue(appElement, attribute::kMainWindow, &main);
        if (main.isElement() && main.element()) target = main.element();
    }
    if (!target) {
        // No main window (every window minimised, say): the front one.
        Value windows;
        ax::copyAttributeValue(appElement, attribute::kWindows, &windows);
        if (const Value::Array* entries = windows.array())
            if (!entries->empty() && entries->front().isElement()) target = entries->front().element();
    }
    bool activated = true;
    if (target) {
        platform::windows::bringToCurrentDesktop(target);
        activated = running->activate(platform::ActivateIgnoringOtherApps);
        applyFrame(target, position, size, isFullscreen, 1, std::nullopt);
    }

    // An activation the desktop refused a moment ago is not asked (and
    // waited for) once more.
    if (activated) {
        Value frontmost;
        ax::copyAttributeValue(appElement, attribute::kFrontmost, &frontmost);
        if (frontmost.isBoolean() && frontmost.boolean() == false)
            ax::setAttributeValue(appElement, attribute::kFrontmost, Value(true));
    }
    return true;
}
