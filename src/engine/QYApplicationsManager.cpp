/*
 * Group and application switches, document opening, quitting and window capture meet here around
 * one shared object. A group switch drops the queued work, records the group and queues one
 * operation per element, while an application switch opens documents on the calling thread and
 * shows the element only when that did not suffice. Openings go through scripts or the open tool,
 * and an empty string means success all the way up. One mutex guards the last group, the runner,
 * the tool path and the set of opened documents; it is held for short reads and writes, not while
 * a script or tool runs.
 */
#include "engine/QYApplicationsManager.h"

#include <cstdio>

#include "engine/QYGroupElementShowOperation.h"
#include "platform/ax/AX.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UsageEvents.h"
#include "platform/script/Script.h"
#include "scripting/QYAppleScriptManager.h"
#include "store/QYDataManager.h"
#include "platform/ax/AXNames.h"

namespace attribute = platform::ax::attribute;

namespace ax = platform::ax;

const char* const QYApplicationsManager::finderCloseWindowsScript = "tell application \"Finder\" to close every window";

QYApplicationsManager& QYApplicationsManager::shared() {
    // Created on the heap and not deleted, so no destructor runs at process exit while queue
    // threads may still use the object. The language makes the first call's initialisation happen
    // once even when threads race.
    static QYApplicationsManager* instance = new QYApplicationsManager();
    return *instance;
}

QYApplicationsManager::QYApplicationsManager()
    : operationQueue_(std::make_unique<platform::OperationQueue>("QYApplicationsManager")),
      commandRunner_(std::make_shared<QYProcessCommandRunner>()) {
    // One slot makes the queue serial, which is what keeps the elements of a group in their stored
    // order.
    operationQueue_->setMaxConcurrentOperationCount(1);
}

void QYApplicationsManager::printLine(const std::string& line) {
    static std::mutex outputMutex;
    // Held across all three writes, so another thread's line cannot land between the text and its
    // newline. The flush makes the line appear at once even when standard output is a pipe or a
    // file.
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// ---- Group switch

void QYApplicationsManager::showGroup(const QYGroupModelRef& chosen) {
    // Held here: the caller's reference may name an entry of a list that its
    // owner rebuilds on the notification posted below.
    const QYGroupModelRef group = chosen;
    // A null group leaves a switch already under way untouched, because the return comes before
    // the cancel.
    if (!group) return;
    operationQueue_->cancelAllOperations();
    group->setSelectedDate(platform::Date::now());
    {
        // The inner scope must end before startSwitch(), which takes the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard<std::mutex> lock(mutex_);
        lastGroupShown_ = group;
    }
    startSwitch();
    // The elements are queued before the notice goes out: its observers (the
    // group switcher re-orders and redraws its tiles) take a millisecond of
    // this thread, and the first element's show step need not wait for them.
    for (const QYGroupElementModelRef& element : group->elements()) {
        // Each operation gets a queue of its own, apart from the serial one whose single slot it
        // occupies while it runs.
        auto queue = std::make_shared<platform::OperationQueue>("QYGroupElementShowOperation");
        operationQueue_->addOperation(std::make_shared<QYGroupElementShowOperation>(queue, element));
    }
    platform::NotificationCenter::defaultCenter().post(QYDataManager::Notifications::groupsDataRefreshed);
    platform::usage::logCustomEvent("Group Switched");
}

QYGroupModelRef QYApplicationsManager::lastGroupShown() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastGroupShown_;
}

// ---- Commands and file opening

std::shared_ptr<QYCommandRunner> QYApplicationsManager::commandRunner() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commandRunner_;
}

void QYApplicationsManager::setCommandRunner(std::shared_ptr<QYCommandRunner> runner) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A null runner restores the default one, so commandRunner_ is never empty and runCommand can
    // call through it unchecked.
    commandRunner_ = runner ? std::move(runner) : std::make_shared<QYProcessCommandRunner>();
}

std::string QYApplicationsManager::openToolPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return openToolPath_.empty() ? QYOpenToolPath() : openToolPath_;
}

void QYApplicationsManager::setOpenToolPath(std::string path) {
    std::lock_guard<std::mutex> lock(mutex_);
    openToolPath_ = std::move(path);
}

std::string QYApplicationsManager::runCommand(const std::string& launchPath,
                                              const std::vector<std::string>& arguments) {
    // The lock is released once the pointer is copied. The copy keeps this runner alive if another
    // thread replaces it during the command.
    return commandRunner()->runCommand(launchPath, arguments);
}

std::string QYApplicationsManager::openWithOpenTool(const std::string& bundleId, const std::string& path) {
    // Any text that comes back is a failure report; callers take an empty string as success.
    return runCommand(openToolPath(), {"-b", bundleId, path});
}

void QYApplicationsManager::startSwitch() {
    std::lock_guard<std::mutex> lock(mutex_);
    documentsOpened_.clear();
}

// Opens a document at most once per switch and returns an empty string or the reason for failure.
// Later requests for the same pair only focus its window.
std::string QYApplicationsManager::openDocumentOnce(const std::string& bundleId,
                                                    const QYApplicationDocumentModelRef& document) {
    std::optional<std::string> path = document ? document->documentPath() : std::nullopt;
    if (!path) return "The document has no path.";
    // The newline keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // share one key.
    const std::string key = bundleId + "\n" + *path;
    bool opened = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        opened = documentsOpened_.count(key) != 0;
    }
    if (opened) {
        QYAppleScriptManager::focusDocumentWindow(bundleId, document->name(), *path);
        return "";
    }
    std::string failure;
    // The file manager goes straight to the open tool. A terminal is first asked to focus a
    // matching window, other applications to open the path by script, and for both the tool is the
    // fallback.
    if (QYIsFileManager(bundleId)) {
        failure = openWithOpenTool(bundleId, *path);
    } else if (QYIsTerminal(bundleId)) {
        if (!QYAppleScriptManager::focusDocumentWindow(bundleId, document->name(), *path))
            failure = openWithOpenTool(bundleId, *path);
    } else if (!QYAppleScriptManager::openDocument(bundleId, *path)) {
        failure = openWithOpenTool(bundleId, *path);
    }
    // Only a success is remembered, so a failed document gets a full attempt again at the next
    // call.
    if (failure.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        documentsOpened_.insert(key);
    }
    return failure;
}

// Runs on the calling thread and reports before returning: a document without an error, or an
// error without a document. The completion may be empty.
void QYApplicationsManager::openFile(const std::string& path, const QYApplicationModelRef& application,
                                     const OpenFileCompletion& completion) {
    std::optional<std::string> bundleId = application ? application->bundleId() : std::nullopt;
    if (!bundleId) {
        if (completion) completion(nullptr, std::string("The application has no bundle identifier."));
        return;
    }
    std::string output = openWithOpenTool(*bundleId, path);
    if (!output.empty()) {
        if (completion) completion(nullptr, output);
        return;
    }
    platform::sleepFor(0.1);
    QYApplicationDocumentModelRef document = QYApplicationDocumentModel::withPath(path);
    if (completion) completion(document, std::nullopt);
}

// ---- Application switch and group quit

void QYApplicationsManager::showApplication(const QYGroupElementModelRef& chosen) {
    // Held here, like the group of a switch: the caller's list may change meanwhile.
    const QYGroupElementModelRef element = chosen;
    if (!element) return;
    QYApplicationModelRef application = element->application();
    if (!application) return;
    QYApplicationDocumentModelList documents = element->documents();
    bool needsShow = documents.empty();
    // Forgets what earlier switches opened, so each document below is really opened again and not
    // merely focused.
    startSwitch();
    for (const QYApplicationDocumentModelRef& document : documents) {
        std::optional<std::string> bundleId = application->bundleId();
        std::optional<std::string> path = document->documentPath();
        // The order matters: the tests on the left guard the dereferences, and openDocumentOnce()
        // runs only when they pass. One failure does not end the loop; with three documents of
        // which the second fails, the third is still opened and the element is shown afterwards.
        if (!bundleId || !path || QYIsFileManager(*bundleId) || !openDocumentOnce(*bundleId, document).empty())
            needsShow = true;
    }
    if (needsShow) {
        followCapturedWindow(element);
        showElement(application, element->documents(), false);
        revealCapturedWindow(element);
    }
    element->setSelectedDate(platform::Date::now());
    platform::usage::logCustomEvent("Application Switched");
}

std::string QYApplicationsManager::quitScript(const std::string& bundleId) {
    // The id sits inside a quoted script literal, so a quote or backslash in it has to be escaped
    // to keep the script well formed.
    return "tell application id \"" + platform::scriptEscaped(bundleId) + "\"\nquit\nend tell";
}

void QYApplicationsManager::terminateGroup(const QYGroupModelRef& group) {
    if (!group) return;
    for (const QYGroupElementModelRef& element : group->elements()) {
        QYApplicationModelRef application = element ? element->application() : nullptr;
        std::optional<std::string> bundleId = application ? application->bundleId() : std::nullopt;
        if (!bundleId) continue;
        // The file manager is not quit; only its windows are closed.
        std::string source = QYIsFileManager(*bundleId) ? std::string(finderCloseWindowsScript) : quitScript(*bundleId);
        // The error is collected but not acted on, so an application that refuses to quit does not
        // keep the remaining ones from being asked.
        platform::ScriptError error;
        (void)platform::AppleScript(source).executeAndReturnError(&error);
    }
}

// ---- Main-window capture

QYApplicationDocumentModelRef QYApplicationsManager::captureMainWindow(const QYApplicationDocumentModelRef& document,
                                                                       const QYApplicationModelRef& application) {
    if (!document || !application) return document;
    std::optional<int> pid = application->pid();
    if (!pid) return document;
    ax::AXUIElementRef element = mainWindowElement(static_cast<pid_t>(*pid));
    if (!element) {
        // Drops a window remembered from before. layoutElement() then treats the document as
        // pending and looks for its window by title.
        document->setAxWindow(nullptr);
        return document;
    }
    UIElementRef window = UIElement::create(element);
    try {
        // The frame is stored only when size and position both read, so a half-updated frame
        // cannot arise.
        if (std::optional<platform::Size> size = window->attributeAsSize(attribute::kSize)) {
            if (std::optional<platform::Point> position = window->attributeAsPoint(attribute::kPosition))
                document->setFrame(*position, *size);
        }
        std::optional<std::string> title = window->attributeAsString(attribute::kTitle);
        // An empty title keeps the old name, since layoutElement() compares names with window
        // titles.
        if (title && !title->empty()) document->setName(*title);
        document->setAxWindow(window);
    } catch (const AXError& error) {
        printLine(error.description());
        // A frame or name read before the failure stays; only the window reference is cleared.
        document->setAxWindow(nullptr);
    }
    return document;
}
