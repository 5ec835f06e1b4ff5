#pragma once
// The switching engine: one shared object that brings a stored group back
// (launch or reach each element's application, open its documents, wait for
// its windows, clear their hidden and minimised state, restore every window
// frame and activate it), switches to one application of the group shown
// last, quits a group's applications, captures a document's main window and
// opens files with the document-open tool.
//
// A group switch runs on the serial `operationQueue`: one
// QYGroupElementShowOperation per element, each finishing only when its
// element has been laid out (or its wait is over), so elements follow one
// another in element order. The window, frame and layout steps below are
// synchronous and sleep their calling thread for their pauses. Without
// window control (no window manager, or one that went away mid-switch) each
// element's application is still launched and its documents opened; its
// windows are neither waited for nor arranged.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Libraries/AXBridge/UIElement.h"
#include "engine/QYCommandRunner.h"
#include "model/QYApplicationDocumentModel.h"
#include "model/QYApplicationModel.h"
#include "model/QYGroupElementModel.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/geometry/Geometry.h"

class QYWorkspaceObserver;

class QYApplicationsManager {
public:
    // The one instance of the process, made on first use.
    static QYApplicationsManager& shared();

    // ---- Group switch (main thread)
    // Cancels what is still queued, stamps the group's selection date,
    // remembers the group, posts "QYDataManager:GroupsDataRefreshed" and
    // queues one element-show operation per element.
    void showGroup(const QYGroupModelRef& group);
    QYGroupModelRef lastGroupShown() const;
    // The switch queue (one operation at a time); file openings of the
    // document chooser are queued here too.
    platform::OperationQueue& operationQueue() { return *operationQueue_; }

    // ---- Showing an element (calling thread)
    void showElement(const QYApplicationModelRef& application, const QYApplicationDocumentModelList& documents,
                     bool skipBrowserTabs);
    static bool isSameWindow(const platform::ax::AXUIElementRef& first, const platform::ax::AXUIElementRef& second);
    static void revealWindow(const platform::ax::AXUIElementRef& window);
    static void printWaitDiagnostic(const QYApplicationModelRef& application);

    // ---- Window frames and activation (calling thread)
    // Changes "AXFullScreen" to the wanted state; true only when it wrote.
    static bool setFullScreen(UIElement& window, bool fullScreen);
    // Writes the position, then the size, each only when it differs.
    static bool writeWindowFrame(const platform::ax::AXUIElementRef& window, const platform::Point& position,
                                 const platform::Size& size);
    // "AXMainWindow" of the application of a pid; nullptr when it has no
    // element there or the read fails.
    static platform::ax::AXUIElementRef mainWindowElement(pid_t pid);
    // The application's main window when its size and position read.
    static platform::ax::AXUIElementRef mainWindow(pid_t pid);
    static void applyFrame(const platform::ax::AXUIElementRef& window, std::optional<platform::Point> position,
                           std::optional<platform::Size> size, bool isFullscreen, int attempts,
                           std::optional<int> pid);
    static bool activateAndApplyFrame(const QYApplicationModelRef& application, std::optional<platform::Size> size,
                                      std::optional<platform::Point> position, bool isFullscreen);

    // ---- Element layout (calling thread)
    bool layoutElement(const QYGroupElementModelRef& element);
    void openDocumentWindow(const std::string& bundleId, const QYApplicationDocumentModelRef& document);

    // ---- Application switch and group quit (main thread)
    void showApplication(const QYGroupElementModelRef& element);
    void terminateGroup(const QYGroupModelRef& group);
    static const char* const finderCloseWindowsScript;
    // The three-line quit script addressing the application by its id.
    static std::string quitScript(const std::string& bundleId);

    // ---- Main-window capture (calling thread)
    QYApplicationDocumentModelRef captureMainWindow(const QYApplicationDocumentModelRef& document,
                                                    const QYApplicationModelRef& application);

    // ---- Commands and file opening (calling thread)
    std::string runCommand(const std::string& launchPath, const std::vector<std::string>& arguments);
    std::string openWithOpenTool(const std::string& bundleId, const std::string& path);
    using OpenFileCompletion =
        std::function<void(QYApplicationDocumentModelRef document, std::optional<std::string> error)>;
    void openFile(const std::string& path, const QYApplicationModelRef& application,
                  const OpenFileCompletion& completion);
    // The runner that starts the open tool (the real one unless replaced).
    std::shared_ptr<QYCommandRunner> commandRunner() const;
    void setCommandRunner(std::shared_ptr<QYCommandRunner> runner);
    // The open tool's launch path.
    std::string openToolPath() const;
    void setOpenToolPath(std::string path);

    // One line on standard output, whole even when threads write at once.
    static void printLine(const std::string& line);

    QYApplicationsManager(const QYApplicationsManager&) = delete;
    QYApplicationsManager& operator=(const QYApplicationsManager&) = delete;

private:
    QYApplicationsManager();

    // Launches the application at the URL text of an executable; false when
    // the platform reports a failure.
    static bool launchApplication(const std::string& path);
    // Refreshes the record from the first running application with its
    // bundle identifier, when one runs.
    static void refreshFromWorkspace(const QYApplicationModelRef& application);
    void revealElementWindows(const QYApplicationModelRef& application, const QYApplicationDocumentModelList* documents);
    bool pollDocumentWindow(const QYApplicationModelRef& application, const QYApplicationDocumentModelList& documents,
                            const QYApplicationDocumentModelRef& document, int waitedFor);

    // Declared for workspace observers; nothing fills it.
    std::vector<std::shared_ptr<QYWorkspaceObserver>> observers;
    std::unique_ptr<platform::OperationQueue> operationQueue_;

    mutable std::mutex mutex_;
    QYGroupModelRef lastGroupShown_;
    std::shared_ptr<QYCommandRunner> commandRunner_;
    std::string openToolPath_;
};

// Whether a bundle identifier names the file manager or the terminal that
// get their own rules (compared after lower-casing).
bool QYIsFileManager(const std::string& bundleId);
bool QYIsTerminal(const std::string& bundleId);
// The launch path for an executable's URL text: a file URL's decoded path,
// a bare absolute path, or another URL as it is; none when the text does not
// parse as a URL.
std::optional<std::string> QYLaunchPathForURLText(const std::string& text);
