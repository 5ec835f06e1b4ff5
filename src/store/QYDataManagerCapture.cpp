// Capture of live windows into group elements: an application without
// chosen documents gets the frame of its main window; one with chosen
// documents gets no frame of its own, and each document gets the frame of
// the window that shows it (its own window element, else the window whose
// title is the document's name). An accessibility error ends the capture of
// the application it occurs in; the element is still returned.

#include <algorithm>
#include <cmath>
#include <limits>

#include "Libraries/AXBridge/AXBApplication.h"
#include "Libraries/AXBridge/AXError.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/QYDataManager.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;

using platform::Point;
using platform::Size;

namespace {

const char* const kSize = attribute::kSize;
const char* const kPosition = attribute::kPosition;
const char* const kTitle = attribute::kTitle;
const char* const kFullScreen = attribute::kFullScreen;
const char* const kWindows = attribute::kWindows;

// The frame given to a document whose window's frame cannot be read.
const Point kDefaultPosition{0, 0};
const Size kDefaultSize{600, 400};

struct Frame {
    std::optional<Size> size;
    std::optional<Point> position;
    bool usable() const { return size && position; }
};

// "AXSize" and, when it yields a size, "AXPosition"; a failing read throws.
Frame readFrame(UIElement& window) {
    Frame frame;
    frame.size = window.attributeAsSize(kSize);
    if (frame.size) frame.position = window.attributeAsPoint(kPosition);
    return frame;
}

// Records "AXFullScreen" when it yields a number; a failing read throws.
void recordFullScreen(UIElement& window, QYSimpleWindowModel& record) {
    std::optional<platform::Value> value = window.attributeAsNumber(kFullScreen);
    if (!value) return;
    if (std::optional<bool> on = value->numberAsBool()) record.setIsFullscreen(*on);
}

int64_t truncated(double coordinate) {
    if (std::isnan(coordinate)) return 0;
    double t = std::trunc(coordinate);
    if (t <= static_cast<double>(std::numeric_limits<int64_t>::min())) return std::numeric_limits<int64_t>::min();
    if (t >= static_cast<double>(std::numeric_limits<int64_t>::max())) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(t);
}

// The window's title; for a window without one whose frame can be read, the
// title the application gives by script for the window at that point. With
// frameAlways the frame is read (and a failing read throws) also for a
// window that has a title.
std::string windowTitle(UIElement& window, const std::optional<std::string>& bundleId, bool frameAlways) {
    std::string title = window.attributeAsString(kTitle).value_or("");
    if (!title.empty() && !frameAlways) return title;
    Frame frame = readFrame(window);
    if (!title.empty()) return title;
    if (frame.usable() && bundleId) {
        title = QYAppleScriptManager::windowTitleAtPosition(*bundleId, truncated(frame.position->x),
                                                            truncated(frame.position->y));
    }
    return title;
}

using DocumentList = QYApplicationDocumentModelList;

// Gives the first document of `unmatched` named like the window the window's
// frame (or the default frame) and its full-screen state, and takes it out of
// the list. False when no document has that name.
bool matchWindow(UIElement& window, const std::string& title, DocumentList& unmatched) {
    auto it = std::find_if(unmatched.begin(), unmatched.end(),
                           [&](const QYApplicationDocumentModelRef& d) { return d->name() == title; });
    if (it == unmatched.end()) return false;
    QYApplicationDocumentModelRef document = *it;
    Frame frame = readFrame(window);
    if (frame.usable()) {
        document->setFrame(*frame.position, *frame.size);
    } else {
        document->setFrame(kDefaultPosition, kDefaultSize);
    }
    recordFullScreen(window, *document);
    unmatched.erase(std::find(unmatched.begin(), unmatched.end(), document));
    return true;
}

}  // namespace

std::vector<QYGroupElementModelRef> QYDataManager::captureElements(
    const std::vector<QYApplicationModelRef>& applications) {
    std::vector<QYGroupElementModelRef> result;
    result.reserve(applications.size());
    for (const QYApplicationModelRef& application : applications) {
        auto element = std::make_shared<QYGroupElementModel>();
        element->setApplication(application);
        element->setDocuments(application->selectedDocuments());
        try {
            captureElement(application, element);
        } catch (const AXError&) {
            // Ends this application's capture; the element keeps what it has.
        }
        result.push_back(element);
        application->setSelectedDocuments({});
        application->setUserDocuments({});
    }
    return result;
}

void QYDataManager::captureElement(const QYApplicationModelRef& application, const QYGroupElementModelRef& element) {
    platform::RunningApplicationRef running = application->runningApplication();
    const std::optional<std::string> bundleId = application->bundleId();
    if (!running && bundleId) {
        running = ::runningApplication(*bundleId);
        application->setRunningApplication(running);
    }
    if (!running) return;
    AXBApplicationRef app = AXBApplication::create(running);
    const DocumentList selected = application->selectedDocuments();

    if (selected.empty()) {
        // Main-window capture.
        if (!app) return;
        UIElementRef main = app->mainWindow();
        if (!main) return;
        Frame frame = readFrame(*main);
        if (!frame.usable()) return;
        element->setFrame(*frame.position, *frame.size);
        // The frame belongs to this window (and its process): another window
        // of the same program is not given it.
        element->setAxWindow(main);
        pid_t owner = 0;
        if (platform::ax::getPid(main->element(), &owner) == platform::ax::kAXErrorSuccess && owner > 0)
            element->setCapturedPid(static_cast<int>(owner));
        try {
            recordFullScreen(*main, *element);
        } catch (const AXError&) {
        }
        return;
    }

    // Documents with a window element of their own take its frame; the others
    // wait in `unmatched` for a window of their name.
    DocumentList unmatched;
    for (const QYApplicationDocumentModelRef& document : element->documents()) {
        UIElementRef window = document->axWindow();
        if (!window) {
            unmatched.push_back(document);
            continue;
        }
        try {
            std::optional<Size> size = window->attributeAsSize(kSize);
            std::optional<Point> position = window->attributeAsPoint(kPosition);
            if (!size || !position || size->width == 0) {
                unmatched.push_back(document);
                continue;
            }
            document->setFrame(*position, *size);
        } catch (const AXError&) {
            unmatched.push_back(document);
            continue;
        }
        try {
            recordFullScreen(*window, *document);
        } catch (const AXError&) {
            unmatched.push_back(document);
        }
    }

    if (!app) return;
    std::optional<platform::Value::Array> windows = app->attributeAsArray(kWindows);
    if (windows && !windows->empty()) {
        // Window-list match; tab frames come from the browser's tab list.
        if (selected.front()->isTab()) return;
        for (const platform::Value& entry : *windows) {
            platform::ElementRef bare = entry.element();
            if (!bare) continue;
            UIElementRef window = UIElement::create(bare);
            std::string title = windowTitle(*window, bundleId, true);
            matchWindow(*window, title, unmatched);
        }
        return;
    }

    // Main-window match.
    UIElementRef main = app->mainWindow();
    if (!main) return;
    std::string title = windowTitle(*main, bundleId, false);
    matchWindow(*main, title, unmatched);
}
