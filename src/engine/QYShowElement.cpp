// Showing an element: launch the application or open its documents, wait
// until it has a process and its windows exist, then clear the hidden and
// minimised state of those windows. No window is placed here.

#include <algorithm>
#include <cstdio>

#include "engine/QYApplicationsManager.h"
#include "model/QYText.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FileSystem.h"
#include "platform/workspace/Workspace.h"
#include "scripting/QYAppleScriptManager.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;

using platform::Value;
namespace ax = platform::ax;

namespace {

// Pauses and poll counts multiply into the longest waits: 24 x 0.5 = 12 for a process after a
// launch, 49 x 0.5 = 24.5 for one after opening a document, 25 x 0.1 = 2.5 for a main window and
// 50 x 0.1 = 5 for a document's window.
constexpr double kFirstPause = 0.05;
constexpr double kPidPause = 0.5;
constexpr int kLaunchPidPolls = 24;
constexpr int kDocumentPidPolls = 49;
constexpr double kWindowPause = 0.1;
constexpr int kMainWindowPolls = 25;  // numbered 0 to 24; the last two launch again
constexpr int kDocumentWindowPolls = 50;

// "AXWindows" of the application of a pid; every error counts as no value.
std::optional<Value::Array> windowList(pid_t pid) {
    Value value;
    ax::copyAttributeValue(ax::createApplication(pid), attribute::kWindows, &value);
    if (const Value::Array* list = value.array()) return *list;
    return std::nullopt;
}

}  // namespace

bool QYIsFileManager(const std::string& bundleId) {
    return qytext::lowercase(bundleId) == qytext::lowercase(platform::workspace::wellKnown().fileManager);
}

bool QYIsTerminal(const std::string& bundleId) {
    return qytext::lowercase(bundleId) == qytext::lowercase(platform::workspace::wellKnown().terminal);
}

std::optional<std::string> QYLaunchPathForURLText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (unsigned char c : text) {
        if (c <= 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return std::nullopt;
    }
    const std::string filePrefix = "file://";
    if (text.rfind(filePrefix, 0) == 0) {
        std::size_t slash = text.find('/', filePrefix.size());
        if (slash == std::string::npos) return std::nullopt;
        return platform::fs::percentDecode(text.substr(slash));
    }
    if (text[0] == '/') return platform::fs::percentDecode(text);
    return text;
}

bool QYApplicationsManager::launchApplication(const std::string& path) {
    // No options and an empty configuration: the platform's defaults.
    return platform::workspace::launchApplication(path, platform::LaunchConfiguration{});
}

// Called between pauses by the loops that wait for a pid. The record is refreshed only from a live
// process, so a terminated one does not end those loops with a stale pid.
void QYApplicationsManager::refreshFromWorkspace(const QYApplicationModelRef& application) {
    std::optional<std::string> bundleId = application->bundleId();
    if (!bundleId) return;
    platform::RunningApplicationRef running = runningApplication(*bundleId);
    if (running && !running->isTerminated()) application->refresh(running);
}

void QYApplicationsManager::printWaitDiagnostic(const QYApplicationModelRef& application) {
    std::optional<std::string> bundleId = application ? application->bundleId() : std::nullopt;
    std::string printed = bundleId ? "Optional(\"" + *bundleId + "\")" : "nil";
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(&application));
    printLine(" str value " + printed + " has address: " + address);
}

// Decides whether two handles mean one window: by identity first, which saves the attribute reads,
// then by equal title, size and position. A missing value or an accessibility error on either side
// counts as different, so two unreadable windows do not match each other.
bool QYApplicationsManager::isSameWindow(const ax::AXUIElementRef& first, const ax::AXUIElementRef& second) {
    if (!first || !second) return false;
    if (first == second || platform::elementsEqual(first, second)) return true;
    UIElementRef a = UIElement::create(first);
    UIElementRef b = UIElement::create(second);
    try {
        std::optional<std::string> titleA = a->attributeAsString(attribute::kTitle);
        std::optional<std::string> titleB = b->attributeAsString(attribute::kTitle);
        std::optional<platform::Size> sizeA = a->attributeAsSize(attribute::kSize);
        std::optional<platform::Size> sizeB = b->attributeAsSize(attribute::kSize);
        std::optional<platform::Point> positionA = a->attributeAsPoint(attribute::kPosition);
        std::optional<platform::Point> positionB = b->attributeAsPoint(attribute::kPosition);
        if (!titleA || !titleB || !sizeA || !sizeB || !positionA || !positionB) return false;
        return *positionA == *positionB && *sizeA == *sizeB && *titleA == *titleB;
    } catch (const AXError&) {
        return false;
    }
}

void QYApplicationsManager::revealWindow(const ax::AXUIElementRef& window) {
    if (!window) return;
    for (const char* attribute : {attribute::kHidden, attribute::kMinimized}) {
        Value value;
        // Writes only when the attribute reads as true, so a window that is already visible, or
        // does not offer the attribute, gets no write.
        if (ax::copyAttributeValue(window, attribute, &value) == ax::kAXErrorSuccess && value.boolean() == true)
            ax::setAttributeValue(window, attribute, Value(false));
    }
}

// Makes one attempt to find the window that opening a document produced, and stores it in the
// document on success. Only the front window is considered, so a new window that is not in front
// is not taken in this attempt; the caller pauses and tries again.
bool QYApplicationsManager::pollDocumentWindow(const QYApplicationModelRef& application,
                                               const QYApplicationDocumentModelList& documents,
                                               const QYApplicationDocumentModelRef& document, int waitedFor) {
    std::optional<int> pid = application->pid();
    if (!pid) return false;
    std::optional<Value::Array> windows = windowList(static_cast<pid_t>(*pid));
    // waitedFor is the number of documents already waited for, each of which is expected to have a
    // window. With waitedFor 1, a single window is not enough; from two on, the front one is
    // examined.
    if (!windows || windows->empty() || static_cast<int>(windows->size()) <= waitedFor) return false;
    const Value& front = windows->front();
    if (!front.isElement() || !front.element()) return false;
    ax::AXUIElementRef frontmost = front.element();
    for (const QYApplicationDocumentModelRef& other : documents) {
        UIElementRef known = other->axWindow();
        // A window that already belongs to one of the documents is not handed out a second time.
        if (known && isSameWindow(frontmost, known->element())) return false;
    }
    try {
        // A front window without a close button is not taken as a document window.
        if (!UIElement::create(frontmost)->attributeAsOptionalElement(attribute::kCloseButton)) return false;
    } catch (const AXError&) {
        return false;
    }
    document->setAxWindow(UIElement::create(frontmost));
    return true;
}

// Takes one of three paths: browser tabs go to the script manager, an empty list launches the
// application, and other documents are opened one after another, each waiting for its window. The
// waits block the calling thread. The list's entries are used without a null check, so they must
// not be null.
void QYApplicationsManager::showElement(const QYApplicationModelRef& application,
                                        const QYApplicationDocumentModelList& documents, bool skipBrowserTabs) {
    if (!application) return;
    // Without window control (no window manager, or it went away mid-switch)
    // the application is still launched and its documents still opened:
    // only the waits for windows and the reveal, which need it, are left out.
    const bool windowControl = ax::isProcessTrustedWithOptions({{ax::kAXTrustedCheckOptionPrompt, Value(true)}});

    // The first document decides for the whole list; tabs and ordinary documents are not told
    // apart further on.
    if (!documents.empty() && documents.front()->isTab()) {
        if (skipBrowserTabs) return;
        QYAppleScriptManager::restoreBrowserTabs(application, documents);
        return;
    }

    if (documents.empty()) {
        // Launch path.
        std::optional<std::string> path = QYLaunchPathForURLText(application->executablePath());
        // With no usable path, or after a failed launch, an application that already has a process
        // still gets its windows revealed.
        if (!path) {
            if (windowControl) revealElementWindows(application, nullptr);
            return;
        }
        if (!launchApplication(*path)) {
            printLine("\"error\"");
            if (windowControl) revealElementWindows(application, nullptr);
            return;
        }
        if (!windowControl) return;
        platform::sleepFor(kFirstPause);
        // Skipped when the record already has a pid. It is read again after each pause because it
        // may have been set in the meantime.
        for (int polls = 0; !application->pid() && polls < kLaunchPidPolls; ++polls) {
            platform::sleepFor(kPidPause);
            if (!application->pid()) refreshFromWorkspace(application);
        }
        if (!application->pid()) return;
        for (int poll = 0; poll < kMainWindowPolls; ++poll) {
            std::optional<int> pid = application->pid();
            if (pid && mainWindowElement(static_cast<pid_t>(*pid))) break;
            // Polls 23 and 24 come after at least 23 pauses without a main window, so the
            // application is asked to open once more. A failure ends the polling, but the reveal
            // below still runs.
            if (poll >= kMainWindowPolls - 2 && !launchApplication(*path)) {
                printLine("\"error\"");
                break;
            }
            platform::sleepFor(kWindowPause);
        }
        revealElementWindows(application, nullptr);
        return;
    }

    // Document path.
    int waitedFor = 0;
    for (const QYApplicationDocumentModelRef& document : documents) {
        std::optional<std::string> bundleId = application->bundleId();
        std::optional<std::string> path = document->documentPath();
        // Without an identifier or a path nothing can open the document; it
        // still takes part in the reveal step by its name.
        if (!bundleId || !path) continue;

        // Stays empty unless the open tool reports a failure, so a document opened through a
        // script counts as opened.
        std::string failure;
        if (QYIsFileManager(*bundleId)) {
            failure = openWithOpenTool(*bundleId, *path);
        } else if (QYIsTerminal(*bundleId)) {
            // A terminal is first asked to focus a window that fits the document; the open tool is
            // used only when that does not succeed.
            if (!QYAppleScriptManager::focusDocumentWindow(*bundleId, document->name(), *path))
                failure = openWithOpenTool(*bundleId, *path);
        } else if (!QYAppleScriptManager::openDocument(*bundleId, *path)) {
            failure = openWithOpenTool(*bundleId, *path);
        }
        // A document that failed to open will bring no window, so it is neither waited for nor
        // counted in waitedFor.
        if (!failure.empty() || !windowControl) continue;

        if (UIElementRef known = document->axWindow()) {
            try {
                // A stored window that still answers with size and position exists, so there is
                // nothing to wait for. An error or a missing value means it may be gone, and the
                // search below looks for a new one.
                if (known->attributeAsSize(attribute::kSize) && known->attributeAsPoint(attribute::kPosition)) continue;
            } catch (const AXError&) {
            }
        }

        platform::sleepFor(kFirstPause);
        for (int polls = 0; !application->pid() && polls < kDocumentPidPolls; ++polls) {
            platform::sleepFor(kPidPause);
            if (!application->pid()) refreshFromWorkspace(application);
            printWaitDiagnostic(application);
        }
        // Without a process the whole call ends: later documents are not opened and nothing is
        // revealed.
        if (!application->pid()) return;

        bool found = false;
        for (int poll = 0; poll < kDocumentWindowPolls; ++poll) {
            if (pollDocumentWindow(application, documents, document, waitedFor)) {
                found = true;
                break;
            }
            platform::sleepFor(kWindowPause);
        }
        if (!found) {
            std::optional<int> pid = application->pid();
            // When no new window turned up, for example because the document opened in an existing
            // one, the main window is taken instead. The reads test whether it answers: an
            // accessibility error leaves the document's stored window as it was.
            if (ax::AXUIElementRef main = pid ? mainWindowElement(static_cast<pid_t>(*pid)) : nullptr) {
                UIElementRef wrapped = UIElement::create(main);
                try {
                    (void)wrapped->attributeAsString(attribute::kTitle);
                    if (wrapped->attributeAsSize(attribute::kSize))
                        (void)wrapped->attributeAsPoint(attribute::kPosition);
                    document->setAxWindow(wrapped);
                } catch (const AXError&) {
                }
            }
        }
        // Counted even when no window was found. Of two documents that both reach the wait, the
        // first needs at least one window in the list and the second at least two.
        ++waitedFor;
    }
    if (windowControl) revealElementWindows(application, &documents);
}

// A null list means the element has no documents, and every listed window is revealed. Otherwise
// documents with a stored window are revealed through it, and the rest are matched by title, so
// other windows of the application stay hidden or minimised.
void QYApplicationsManager::revealElementWindows(const QYApplicationModelRef& application,
                                                 const QYApplicationDocumentModelList* documents) {
    std::optional<int> pid = application->pid();
    if (!pid) return;
    QYApplicationDocumentModelList withoutWindow;
    if (documents) {
        for (const QYApplicationDocumentModelRef& document : *documents) {
            if (UIElementRef known = document->axWindow())
                revealWindow(known->element());
            else
                withoutWindow.push_back(document);
        }
    }
    std::optional<Value::Array> windows = windowList(static_cast<pid_t>(*pid));
    if (!windows || windows->empty()) return;
    for (const Value& entry : *windows) {
        if (!entry.isElement() || !entry.element()) continue;
        if (!documents) {
            revealWindow(entry.element());
            continue;
        }
        std::string title;
        try {
            title = UIElement::create(entry.element())->attributeAsString(attribute::kTitle).value_or("");
        } catch (const AXError&) {
            printLine("\"error\"");
            // An unreadable title skips only this window; the remaining ones are still checked.
            continue;
        }
        // The title has to equal the document's name exactly: "notes.txt - Edited" does not match
        // "notes.txt". Windows that share a matching title are all revealed.
        bool matches = std::any_of(withoutWindow.begin(), withoutWindow.end(),
                                   [&](const QYApplicationDocumentModelRef& d) { return d->name() == title; });
        if (matches) revealWindow(entry.element());
    }
}
