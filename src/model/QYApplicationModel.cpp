/*
 * Combines what is stored about an application with what its running instance and the desktop
 * report. A record starts from explicit values or a dictionary, refresh() overlays a running
 * instance, and dictionaryRepresentation() writes back the stored texts only. Slow work such as
 * file tests, icon look-ups and the tab script runs outside the record's lock, which is taken
 * briefly to copy fields out or put results in. During a load, a thread-local pointer lets
 * dictionary reads share icon and file answers.
 */
#include "model/QYApplicationModel.h"

#include <utility>

#include "model/QYRecordFields.h"
#include "model/QYText.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Text.h"
#include "scripting/QYAppleScriptManager.h"

using platform::ImageRef;
using platform::RunningApplicationRef;
using platform::Value;

namespace {

std::optional<std::string> bundlePathOf(const RunningApplicationRef& app) {
    if (!app) return std::nullopt;
    std::optional<std::string> url = app->bundleURL();
    if (!url) return std::nullopt;
    return platform::fs::pathFromFileURL(*url);
}

// A path as the document list compares it: file URL texts lose every
// "file://".
std::optional<std::string> comparablePath(std::optional<std::string> path) {
    if (path && qytext::hasPrefix(*path, "file://")) return qytext::removingOccurrences(*path, "file://");
    return path;
}

// The workspace's icon of the bundle of an identifier; none without a bundle.
ImageRef bundleIcon(const std::string& bundleId) {
    std::optional<std::string> path = platform::workspace::pathForApplication(bundleId);
    return path ? platform::workspace::iconForFile(*path) : nullptr;
}

// The innermost lookups in force on this thread, not owned. While it is null, each record read
// from a dictionary asks the desktop and the file system itself.
thread_local QYApplicationModel::SharedBundleLookups* sharedLookups = nullptr;

}  // namespace

// Remembering the previous pointer lets scopes nest. They must end in reverse order, on the thread
// that began them, or the pointer is restored wrongly.
QYApplicationModel::SharedBundleLookups::SharedBundleLookups() : previous_(sharedLookups) { sharedLookups = this; }

QYApplicationModel::SharedBundleLookups::~SharedBundleLookups() { sharedLookups = previous_; }

// Keeps only the address, so the lookups must outlive every Join made from them.
QYApplicationModel::SharedBundleLookups::Join::Join(SharedBundleLookups& lookups) : previous_(sharedLookups) {
    sharedLookups = &lookups;
}

QYApplicationModel::SharedBundleLookups::Join::~Join() { sharedLookups = previous_; }

ImageRef QYApplicationModel::SharedBundleLookups::iconFor(const std::string& bundleId) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = icons_.find(bundleId);
    // The lock stays held during the look-up, so threads asking for the same identifier cause one
    // look-up between them. A null icon is stored too, and a bundle without one is not asked about
    // again.
    if (it == icons_.end()) it = icons_.emplace(bundleId, bundleIcon(bundleId)).first;
    return it->second;
}

bool QYApplicationModel::SharedBundleLookups::executableExists(const std::string& executablePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = executables_.find(executablePath);
    // A negative answer is kept as well, so a file that appears later goes unseen through these
    // lookups. The qualified call reaches the outer class's static test; the bare name would call
    // this method again and block on its own lock.
    if (it == executables_.end())
        it = executables_.emplace(executablePath, QYApplicationModel::executableExists(executablePath)).first;
    return it->second;
}

QYApplicationModel::QYApplicationModel() = default;

// The last two initialisers read members, not parameters, because runningApplication has been
// moved from by then. This relies on the header declaring runningApplication_ before bundlePath_,
// and executablePath_ before applicationExists_, since members are initialised in declaration
// order.
QYApplicationModel::QYApplicationModel(const std::string& name, const std::string& executablePath, ImageRef icon,
                                       std::optional<int> pid, RunningApplicationRef runningApplication,
                                       std::optional<std::string> bundleId)
    : name_(platform::cleanText(qytext::removingPercentEncoding(name).value_or(name))),
      executablePath_(executablePath),
      icon_(std::move(icon)),
      pid_(pid),
      runningApplication_(std::move(runningApplication)),
      bundleId_(std::move(bundleId)),
      bundlePath_(bundlePathOf(runningApplication_)),
      applicationExists_(executableExists(executablePath_)) {}

QYApplicationModel::QYApplicationModel(const Value::Dictionary& dictionary) {
    // Gives a pointer into the dictionary, or null when the key is missing or holds another kind
    // of value.
    auto text = [&](const char* key) -> const std::string* {
        const Value* v = qyrecord::entry(dictionary, key);
        return v ? v->string() : nullptr;
    };
    if (const std::string* v = text("name")) name_ = *v;
    if (const std::string* v = text("executablePath")) {
        executablePath_ = *v;
        // Without this key applicationExists_ stays false, and isMissing() reports the record as
        // missing.
        applicationExists_ = sharedLookups ? sharedLookups->executableExists(*v) : executableExists(*v);
    }
    if (const std::string* v = text("bundleId")) {
        bundleId_ = *v;
        icon_ = sharedLookups ? sharedLookups->iconFor(*v) : bundleIcon(*v);
    }
    if (const std::string* v = text("bundlePath")) bundlePath_ = *v;
}

bool QYApplicationModel::executableExists(const std::string& executablePath) {
    std::string path = qytext::removingOccurrences(executablePath, "file://");
    return platform::fs::fileExists(qytext::removingPercentEncoding(path).value_or(""));
}

void QYApplicationModel::refresh(const RunningApplicationRef& application) {
    if (!application) return;
    std::optional<std::string> url = application->executableURL();
    bool exists = url ? executableExists(*url) : false;
    // The application's icon only when the record has none, and once per
    // running application: fetching it may ask the desktop, every registry
    // refresh comes here, and an application without an icon stays so.
    bool ask = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An expired weak reference locks to null, which differs from the non-null application, so
        // a new instance is asked even after the earlier one is gone.
        ask = !icon_ && iconAskedOf_.lock() != application;
    }
    ImageRef icon = ask ? application->icon() : nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    pid_ = application->processIdentifier();
    runningApplication_ = application;
    // Tested a second time because setIcon() may have stored an icon while the lock was released;
    // that one is kept.
    if (!icon_) icon_ = icon;
    if (ask) iconAskedOf_ = application;
    // The path and its existence flag change together. An application that reports no executable
    // leaves both as they were.
    if (url) {
        executablePath_ = *url;
        applicationExists_ = exists;
    }
}

QY_LOCKED_FIELD(QYApplicationModel, std::string, name, setName, name_)
QY_LOCKED_FIELD(QYApplicationModel, ImageRef, icon, setIcon, icon_)
bool QYApplicationModel::isMissing() const { return !applicationExists(); }
bool QYApplicationModel::hasDocumentTypes() const {
    return !supportedExtensions().empty();
}
bool QYApplicationModel::isRemovable() const { return false; }
std::optional<std::string> QYApplicationModel::path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (executablePath_.empty()) return std::nullopt;
    return executablePath_;
}
QY_LOCKED_GETTER(QYApplicationModel, std::string, executablePath, executablePath_)
QY_LOCKED_FIELD(QYApplicationModel, std::optional<int>, pid, setPid, pid_)
QY_LOCKED_FIELD(QYApplicationModel, RunningApplicationRef, runningApplication, setRunningApplication, runningApplication_)
QY_LOCKED_FIELD(QYApplicationModel, std::optional<std::string>, bundleId, setBundleId, bundleId_)
QY_LOCKED_GETTER(QYApplicationModel, bool, applicationExists, applicationExists_)

std::optional<std::string> QYApplicationModel::bundlePath() const {
    // The reference is copied so that the application is asked after the lock is released. The
    // answer is not stored, so the dictionary form does not gain a bundle path from it.
    RunningApplicationRef app;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (bundlePath_) return bundlePath_;
        app = runningApplication_;
    }
    return bundlePathOf(app);
}
QY_LOCKED_FIELD(QYApplicationModel, std::optional<std::string>, storedBundlePath, setStoredBundlePath, bundlePath_)

std::optional<QYApplicationDocumentModelList> QYApplicationModel::documents() {
    QYApplicationDocumentModelList user = userDocuments();
    // Tabs are matched against the untouched user list, not the growing result: two tabs with the
    // same path both stay, unless a user document has that path too.
    QYApplicationDocumentModelList result = user;
    if (RunningApplicationRef app = runningApplication()) {
        if (auto tabs = QYAppleScriptManager::tabsOfBrowser(app)) {
            for (const QYApplicationDocumentModelRef& tab : *tabs) {
                std::optional<std::string> tabPath = comparablePath(tab->documentPath());
                bool known = false;
                for (const QYApplicationDocumentModelRef& document : user) {
                    // Two absent paths are equal here, so a tab without a path is dropped when
                    // some user document has none.
                    if (comparablePath(document->documentPath()) == tabPath) {
                        known = true;
                        break;
                    }
                }
                if (!known) result.push_back(tab);
            }
        }
    }
    // Taken only after the script has finished. When calls overlap, the last to get here decides
    // what cachedDocuments() returns.
    std::lock_guard<std::mutex> lock(mutex_);
    if (result.empty()) {
        cachedDocuments_.reset();
        return std::nullopt;
    }
    cachedDocuments_ = result;
    return result;
}

QY_LOCKED_GETTER(QYApplicationModel, std::optional<QYApplicationDocumentModelList>, cachedDocuments, cachedDocuments_)

QY_LOCKED_FIELD(QYApplicationModel, QYApplicationDocumentModelList, userDocuments, setUserDocuments, userDocuments_)
void QYApplicationModel::appendUserDocument(QYApplicationDocumentModelRef document) {
    std::lock_guard<std::mutex> lock(mutex_);
    userDocuments_.push_back(std::move(document));
}
QY_LOCKED_FIELD(QYApplicationModel, QYApplicationDocumentModelList, selectedDocuments, setSelectedDocuments, selectedDocuments_)
void QYApplicationModel::appendSelectedDocument(QYApplicationDocumentModelRef document) {
    std::lock_guard<std::mutex> lock(mutex_);
    selectedDocuments_.push_back(std::move(document));
}

std::vector<std::string> QYApplicationModel::supportedExtensions() const {
    {
        // This block must end before bundlePath() is called, which locks the same non-recursive
        // mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        if (supportedExtensions_) return *supportedExtensions_;
    }
    std::optional<std::string> bundle = bundlePath();
    // Nothing is cached here, so a record that gains a bundle path later, for example through
    // refresh(), is read then.
    if (!bundle) return {};
    // The desktop entry's MimeType with the extensions of those types. No
    // file at the bundle path declares nothing, and that stays; an entry
    // that is there but cannot be read is read again next time.
    std::optional<platform::DocumentTypes> types = platform::workspace::documentTypes(*bundle);
    if (!types && platform::fs::fileExists(*bundle)) return {};
    if (!types) types.emplace();
    std::vector<std::string> result = types->extensions;
    result.insert(result.end(), types->contentTypes.begin(), types->contentTypes.end());
    std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have stored its list during the read. The first one stored wins, and both
    // callers return it.
    if (!supportedExtensions_) supportedExtensions_ = result;
    return *supportedExtensions_;
}

Value::Dictionary QYApplicationModel::dictionaryRepresentation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    Value::Dictionary d;
    d["name"] = name_;
    d["executablePath"] = executablePath_;
    if (bundleId_) d["bundleId"] = *bundleId_;
    if (bundlePath_) d["bundlePath"] = *bundlePath_;
    return d;
}

bool QYApplicationModel::isSameApplication(const QYApplicationModel& other) const {
    if (&other == this) return true;
    // Each bundleId() call locks and releases its own record, so the two locks are never held
    // together and opposite comparisons on two threads cannot deadlock.
    return bundleId() == other.bundleId();
}

RunningApplicationRef runningApplication(const std::string& bundleIdentifier) {
    for (const RunningApplicationRef& app : platform::workspace::runningApplications()) {
        if (!app) continue;
        std::optional<std::string> id = app->bundleIdentifier();
        if (id && *id == bundleIdentifier) return app;
    }
    return nullptr;
}
