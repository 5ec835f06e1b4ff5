// Window frames and activation: full screen, frame writes with retries, the
// main window, and the whole-application frame of an element without
// documents.

#include <string>

#include "engine/QYApplicationsManager.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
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
// a pause, and the counter runs from 1 while it stays below `attempts`.
void frameLoop(const ax::AXUIElementRef& window, const std::optional<Point>& position,
               const std::optional<Size>& size, int attempts) {
    if (!position || !size) return;
    int counter = 1;
    do {
        if (QYApplicationsManager::writeWindowFrame(window, *position, *size)) return;
        platform::sleepFor(kFramePause);
        ++counter;
    } while (counter < attempts);
}

// The fallback when the window's state cannot be read: wanted state, frame,
// wanted state again.
void fallbackSequence(UIElement& wrapped, const ax::AXUIElementRef& window, const std::optional<Point>& position,
                      const std::optional<Size>& size, bool isFullscreen, int attempts) {
    if (QYApplicationsManager::setFullScreen(wrapped, isFullscreen)) platform::sleepFor(kLeaveFullScreenPause);
    frameLoop(window, position, size, attempts);
    QYApplicationsManager::setFullScreen(wrapped, isFullscreen);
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

bool QYApplicationsManager::writeWindowFrame(const ax::AXUIElementRef& window, const Point& position,
                                             const Size& size) {
    UIElementRef wrapped = UIElement::create(window);
    std::optional<CurrentFrame> current = readCurrentFrame(*wrapped);
    if (!current) return false;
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
    } catch (const AXError&) {
        return false;
    }
    return true;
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

void QYApplicationsManager::applyFrame(const ax::AXUIElementRef& window, std::optional<Point> position,
                                       std::optional<Size> size, bool isFullscreen, int attempts,
                                       std::optional<int> pid) {
    if (!window) return;
    UIElementRef w = UIElement::create(window);
    std::optional<Value> fullScreenValue;
    try {
        (void)w->attributeAsString(attribute::kTitle);
        fullScreenValue = w->attributeAsNumber(Attribute::FullScreen);
    } catch (const AXError&) {
        fallbackSequence(*w, window, position, size, isFullscreen, attempts);
        return;
    }
    if (!fullScreenValue) return;

    if (!readFullScreen(*fullScreenValue)) {
        frameLoop(window, position, size, attempts);
        if (setFullScreen(*w, isFullscreen)) platform::sleepFor(kEnterFullScreenPause);
        return;
    }

    if (!isFullscreen) {
        if (setFullScreen(*w, false)) platform::sleepFor(kLeaveFullScreenPause);
        ax::AXUIElementRef target = window;
        if (pid) {
            if (ax::AXUIElementRef main = mainWindow(static_cast<pid_t>(*pid))) target = main;
        }
        frameLoop(target, position, size, attempts);
        return;
    }

    // Full screen now and wanted: leave the window alone when it already has
    // the stored frame.
    std::optional<CurrentFrame> current = readCurrentFrame(*w);
    if (!current) {
        fallbackSequence(*w, window, position, size, isFullscreen, attempts);
        return;
    }
    if (!current->size || !current->position) return;
    if (size && position && *size == *current->size && *position == *current->position) return;
    if (setFullScreen(*w, false)) platform::sleepFor(kLeaveFullScreenPause);
    frameLoop(window, position, size, attempts);
    setFullScreen(*w, true);
}

bool QYApplicationsManager::activateAndApplyFrame(const QYApplicationModelRef& application,
                                                  std::optional<Size> size, std::optional<Point> position,
                                                  bool isFullscreen) {
    if (!application) return false;
    std::optional<int> pid = application->pid();
    platform::RunningApplicationRef running = application->runningApplication();
    if (!pid || !running) return false;

    ax::AXUIElementRef appElement = ax::createApplication(static_cast<pid_t>(*pid));
    Value windows;
    ax::copyAttributeValue(appElement, attribute::kWindows, &windows);
    std::vector<ax::AXUIElementRef> list;
    if (const Value::Array* entries = windows.array()) {
        for (const Value& entry : *entries) {
            if (!entry.isElement() || !entry.element()) {
                list.clear();
                break;
            }
            list.push_back(entry.element());
        }
    }
    if (!list.empty()) {
        for (const ax::AXUIElementRef& window : list) {
            running->activate(platform::ActivateIgnoringOtherApps);
            applyFrame(window, position, size, isFullscreen, 1, std::nullopt);
        }
    } else {
        Value main;
        ax::copyAttributeValue(appElement, attribute::kMainWindow, &main);
        if (main.isElement() && main.element()) {
            running->activate(platform::ActivateIgnoringOtherApps);
            applyFrame(main.element(), position, size, isFullscreen, 1, std::nullopt);
        }
    }

    Value frontmost;
    ax::copyAttributeValue(appElement, attribute::kFrontmost, &frontmost);
    if (frontmost.isBoolean() && frontmost.boolean() == false)
        ax::setAttributeValue(appElement, attribute::kFrontmost, Value(true));
    return true;
}
