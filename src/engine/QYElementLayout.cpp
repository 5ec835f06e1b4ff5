// Element layout: every window of an element without documents gets the
// element's frame; each document's window (known from before, or found by
// title among the application's windows) gets that document's frame.

#include "Libraries/AXBridge/AXBApplication.h"
#include "engine/QYApplicationsManager.h"
#include "platform/foundation/Clock.h"
#include "scripting/QYAppleScriptManager.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;

namespace ax = platform::ax;

namespace {
constexpr double kReopenPause = 0.5;
constexpr int kDocumentFrameAttempts = 15;
}  // namespace

// Brings up a document by the means that suits its application. Unlike openDocumentOnce(), it
// keeps no record, tries no fallback and drops the result.
void QYApplicationsManager::openDocumentWindow(const std::string& bundleId,
                                               const QYApplicationDocumentModelRef& document) {
    std::optional<std::string> path = document->documentPath();
    if (!path) return;
    if (QYIsTerminal(bundleId)) {
        QYAppleScriptManager::focusDocumentWindow(bundleId, document->name(), *path);
    } else if (QYIsFileManager(bundleId)) {
        openWithOpenTool(bundleId, *path);
    } else {
        QYAppleScriptManager::openDocument(bundleId, *path);
    }
}

// Returns true when the element needs no further work, which includes cases where nothing can be
// arranged, such as an application that is not running. False comes from a failed read of the
// window list or from activateAndApplyFrame().
bool QYApplicationsManager::layoutElement(const QYGroupElementModelRef& element) {
    if (!element) return true;
    // Without window control nothing can be arranged: the element is done,
    // so that the switch goes on to the next one.
    if (!ax::isProcessTrusted()) return true;
    QYApplicationModelRef application = element->application();
    if (!application) return true;
    // Refreshes the record only when it holds no running application, then reads it again, since
    // the application may have started after the record was made.
    if (!application->runningApplication()) refreshFromWorkspace(application);
    platform::RunningApplicationRef running = application->runningApplication();
    if (!running) return true;

    QYApplicationDocumentModelList documents = element->documents();
    if (documents.empty())
        return activateAndApplyFrame(application, element->size(), element->position(), element->isFullscreen());

    const std::optional<std::string> bundleId = application->bundleId();
    QYApplicationDocumentModelList pending;
    for (const QYApplicationDocumentModelRef& document : documents) {
        // Only a document with a window, a position and a size can be placed directly. One lacking
        // any of them waits for the search through the application's windows below.
        if (!document->axWindow() || !document->position() || !document->size()) {
            pending.push_back(document);
            continue;
        }
        if (bundleId) {
            openDocumentWindow(*bundleId, document);
            // Gives the application time to bring the document forward before its main window is
            // read. The pause applies per document, so four of them take at least two seconds.
            platform::sleepFor(kReopenPause);
            if (std::optional<int> pid = application->pid()) {
                // After reopening, the main window is taken as the document's, as the earlier
                // reference may be outdated. If it cannot be read, the earlier one stays in use.
                if (ax::AXUIElementRef main = mainWindow(static_cast<pid_t>(*pid)))
                    document->setAxWindow(UIElement::create(main));
            }
        }
        UIElementRef window = document->axWindow();
        applyFrame(window ? window->element() : nullptr, document->position(), document->size(),
                   document->isFullscreen(), kDocumentFrameAttempts, application->pid());
    }

    AXBApplicationRef axApplication = AXBApplication::create(running);
    if (!axApplication) return true;
    std::optional<platform::Value::Array> windows;
    try {
        windows = axApplication->attributeAsArray(attribute::kWindows);
    } catch (const AXError&) {
        return false;
    }
    if (!windows || windows->empty()) return true;

    for (const platform::Value& entry : *windows) {
        if (!entry.isElement() || !entry.element()) continue;
        const ax::AXUIElementRef window = entry.element();
        QYApplicationDocumentModelRef match;
        // Identity is tried before the title: a document may be pending merely because its frame
        // is incomplete, and its known window is a surer match than a name.
        for (const QYApplicationDocumentModelRef& document : pending) {
            UIElementRef known = document->axWindow();
            if (known && isSameWindow(window, known->element())) {
                match = document;
                break;
            }
        }
        if (!match) {
            std::string title;
            try {
                title = UIElement::create(window)->attributeAsString(attribute::kTitle).value_or("");
            } catch (const AXError&) {
                printLine("\"error\"");
                // A window whose title cannot be read is passed over, so the remaining windows
                // still get their frames.
                continue;
            }
            for (const QYApplicationDocumentModelRef& document : pending) {
                // The comparison is exact, letter case included. It works for captured documents
                // because captureMainWindow() stores the window title as the name.
                if (document->name() == title) {
                    match = document;
                    break;
                }
            }
        }
        // Windows that belong to no pending document are left where they are.
        if (!match) continue;
        match->setAxWindow(UIElement::create(window));
        if (bundleId) {
            openDocumentWindow(*bundleId, match);
            platform::sleepFor(kReopenPause);
        }
        // Uses the window found in the list, not the main window read again as in the first loop,
        // so the frame goes to the one that matched.
        applyFrame(window, match->position(), match->size(), match->isFullscreen(), kDocumentFrameAttempts,
                   application->pid());
    }
    return true;
}
