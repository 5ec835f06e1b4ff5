#pragma once
// The script bridge: runs script source through the platform's runner and
// composes the scripts that list and reopen browser tabs, open documents
// through the file manager, bring a document's window to the front and name
// the window at a point. Class-level operations only; no state.
//
// Every script runs synchronously on the calling thread, except the tab
// restore, which queues its scripts on a serial queue of its own, so that
// the main queue keeps answering while a browser is at work. A script
// that cannot be compiled or run gives no result, which the operations read
// as an empty one (no tabs, false, the empty text).
//
// Texts placed between the quotes of a string literal have each backslash
// doubled and then each double quote preceded by a backslash; every other
// character (line breaks, non-ASCII) passes unchanged.

#include <cstdint>
#include <utility>
#include <optional>
#include <string>
#include <vector>

#include "model/QYApplicationDocumentModel.h"
#include "model/QYApplicationModel.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/geometry/Geometry.h"
#include "platform/script/Script.h"
#include "platform/workspace/Workspace.h"

class QYAppleScriptManager {
public:
    QYAppleScriptManager() = delete;

    // Compiles and runs the source on the calling thread: the result
    // descriptor, or nothing when it cannot be compiled or run.
    static std::optional<platform::AppleEventDescriptor> runScript(const std::string& source);

    // ---- Browser tab lists

    // The tabs of a running Safari or Chrome as tab documents (name, URL,
    // window id and the window's frame); nothing for any other application,
    // when the script fails, or when there are no tabs.
    static std::optional<QYApplicationDocumentModelList> tabsOfBrowser(const platform::RunningApplicationRef& app);
    static std::optional<QYApplicationDocumentModelList> fetchBrowserTabs(const platform::RunningApplicationRef& app);
    static std::optional<QYApplicationDocumentModelList> parseTabsList(const platform::AppleEventDescriptor& result);
    static std::string tabListScript(const std::string& bundleIdentifier);
    // The files and folders the application's windows show, front to back,
    // each with its window's frame and id (a browser's tabs are not among
    // them); none when there are none or the script fails.
    static std::optional<QYApplicationDocumentModelList> openDocumentsOf(const platform::RunningApplicationRef& app);
    static std::optional<QYApplicationDocumentModelList> parseOpenDocuments(const platform::AppleEventDescriptor& result);
    static std::string openDocumentsScript(const std::string& bundleIdentifier);

    // ---- Browser tab restore

    // The frame of one document as restoring applies it.
    struct Frame {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };
    // Documents grouped by the text key of their frame and the window they
    // were read from (where known): the groups in the order their first
    // document arrived, each list in arrival order.
    using FrameGroups = std::vector<std::pair<std::string, QYApplicationDocumentModelList>>;

    // Groups the documents by frame and window and queues one work item on the tab
    // restore queue that reopens each group in one browser window; returns
    // at once. Nothing is queued for an application without bundle
    // identifier.
    static void restoreBrowserTabs(const QYApplicationModelRef& application,
                                   const QYApplicationDocumentModelList& documents);
    // The URL a tab document is reopened at: its path, or for a local file
    // (a tab's file URL is kept as the file's path) the file's URL.
    static std::string tabURL(const std::string& documentPath);
    // The serial queue of the tab restore: work items run one after the
    // other in the order queued, never on the main thread.
    static platform::OperationQueue& tabRestoreQueue();
    // The body of the work item.
    static void reopenTabGroups(const FrameGroups& groups, const std::string& bundleIdentifier);
    static std::string findWindowScript(const std::string& bundleIdentifier, const std::vector<std::string>& urls,
                                        const std::vector<std::string>& usedWindowIds);
    static std::string openTabsScript(const std::string& bundleIdentifier, const std::vector<std::string>& urls,
                                      const std::string& windowId, const Frame& frame);
    // Opens a file path or file URL in a new tab of the front Chrome window.
    static void openInChrome(const std::string& pathOrURL);
    static std::string openInChromeScript(const std::string& pathOrURL);

    // The frame a document restores to (its position and size for the best
    // screen); nothing when either is missing or not finite.
    static std::optional<Frame> restoreFrame(const QYSimpleWindowModel& document);
    // x, y, w and h in number text, joined by commas.
    static std::string frameKey(const Frame& frame);
    // A double in the general form with at most 15 significant digits,
    // followed by ".0" when it shows neither a point nor an exponent.
    static std::string numberText(double value);

    // ---- Document and window scripts

    // Opens the item at a path through the file manager, with the
    // application of the bundle identifier unless that is the file manager.
    static bool openDocument(const std::string& bundleId, const std::string& path);
    static std::string openDocumentScript(const std::string& bundleId, const std::string& path);
    // Brings the application's window that shows the document to the front.
    static bool focusDocumentWindow(const std::string& bundleId, const std::string& title, const std::string& path);
    static std::string focusDocumentWindowScript(const std::string& bundleId, const std::string& title,
                                                 const std::string& path);
    // The name of the application's window whose top-left corner is at
    // (x, y), accessibility coordinates; "" when none.
    static std::string windowTitleAtPosition(const std::string& bundleId, int64_t x, int64_t y);
    static std::string windowTitleAtPositionScript(const std::string& bundleId, int64_t x, int64_t y);

    // ---- Helpers

    // Backslashes doubled, then double quotes preceded by a backslash.
    static std::string escape(const std::string& text);
    // {"a", "b"}; {} when empty.
    static std::string stringList(const std::vector<std::string>& texts);
    // An optional sign and decimal digits only, fitting 64 bits.
    static std::optional<int64_t> integerText(const std::string& text);
};
