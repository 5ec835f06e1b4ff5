// The running-application registry of the data store: one live record per
// running user application that shows an on-screen window in the normal
// layer, one window observer per running user application met (kept while
// the application runs, also while it shows no window), the group
// elements pointed at the live records, and "QYDataManager:dataRefreshed"
// whenever the list may have changed.
//
// Everything here runs on the main thread, except the window observers'
// handler, which only hands the report to the main operation queue.

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include <QCollator>
#include <QLocale>
#include <QString>

#include "observers/QYApplicationWindowsObserver.h"
#include "observers/QYWorkspaceObserver.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/windows/Windows.h"
#include "store/QYDataManager.h"

using platform::RunningApplicationRef;
using platform::Value;

namespace {

// The window observers' handler: only reads the observer's application and
// queues the windows update on the main operation queue.
void queueWindowsUpdate(const std::weak_ptr<QYDataManager*>& life, QYApplicationWindowsObserver& observer) {
    RunningApplicationRef application = observer.runningApplication();
    if (!application) return;
    platform::OperationQueue::main().addOperation([life, application] {
        if (auto self = life.lock()) (*self)->updateApplicationWindows(application);
    });
}

std::optional<pid_t> ownerPID(const Value& entry, bool onScreenOnly) {
    // The keys made once: a scan reads them from thousands of entries.
    static const std::string layerKey = platform::kCGWindowLayer, onScreenKey = platform::kCGWindowIsOnscreen,
                             ownerKey = platform::kCGWindowOwnerPID;
    const Value::Dictionary* dictionary = entry.dictionary();
    if (!dictionary) return std::nullopt;
    auto layer = dictionary->find(layerKey);
    if (layer == dictionary->end() || layer->second.integer() != int64_t{0}) return std::nullopt;
    if (onScreenOnly) {
        auto onScreen = dictionary->find(onScreenKey);
        if (onScreen == dictionary->end() || onScreen->second.boolean() != true) return std::nullopt;
    }
    auto owner = dictionary->find(ownerKey);
    if (owner == dictionary->end()) return std::nullopt;
    std::optional<int64_t> pid = owner->second.integer();
    if (!pid || *pid < INT32_MIN || *pid > INT32_MAX) return std::nullopt;
    return static_cast<pid_t>(*pid);
}

// A windows observer of the registry also reports when the application's
// windows come back on screen (shown again after it was hidden, a window
// restored). The application may leave the list while none of its windows is
// on screen, and it comes back with them, also when it takes no input and so
// is never activated. A refused registration leaves the four usual triggers.
void reportWindowsShownAgain(QYApplicationWindowsObserver& observer) {
    std::shared_ptr<AXBObserver> accessibility = observer.observer();
    AXBApplicationRef application = observer.application();
    if (!accessibility || !application) return;
    for (AXNotification notification : {AXNotification::ApplicationShown, AXNotification::WindowDeminiaturized}) {
        try {
            accessibility->addNotification(notification, *application);
        } catch (const AXError&) {
        }
    }
}

template <typename Read>
std::unordered_set<pid_t> ownerSet(const Value::Array& list, Read read) {
    std::unordered_set<pid_t> owners;
    owners.reserve(list.size());
    for (const Value& entry : list) {
        if (std::optional<pid_t> pid = read(entry)) owners.insert(*pid);
    }
    return owners;
}

// While a scan of the running applications runs (on the main thread), what
// it looks up for each application is gathered once: the records by bundle
// identifier, the applications already observed, and the group elements by
// the bundle identifier of the record they hold. Nothing else changes the
// records, observers or groups meanwhile; the scan keeps the lists current
// as it adds to them.
struct ScanIndex {
    const QYDataManager* owner = nullptr;
    bool recordsIndexed = false;  // false when two records share an identifier
    std::unordered_map<std::string, QYApplicationModelRef> records;
    QYApplicationModelRef recordWithoutId;
    std::unordered_set<const platform::RunningApplication*> observed;
    std::unordered_map<std::string, std::vector<QYGroupElementModelRef>> elements;
    std::vector<QYGroupElementModelRef> elementsWithoutId;
};
thread_local ScanIndex* activeScan = nullptr;

// The user's collation; the C locale has none of its own, so it collates as English.
QCollator makeCollator() {
    QLocale locale = QLocale::system();
    if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return QCollator(locale);
}

}  // namespace

void QYDataManager::startWorkspaceObserver() {
    observer_ = QYWorkspaceObserver::create();
    std::weak_ptr<QYDataManager*> life = life_;
    observer_->setObservationHandler(
        [life](const std::shared_ptr<QYWorkspaceObserver>&, const std::optional<QYWorkspaceObserver::ApplicationList>& apps) {
            if (auto self = life.lock()) (*self)->handleWorkspaceChange(apps);
        });
}

void QYDataManager::stopAllObservers() {
    std::vector<std::shared_ptr<QYApplicationWindowsObserver>> observers;
    {
        std::lock_guard lock(mutex_);
        observers.swap(applicationObservers_);
    }
    for (const auto& observer : observers) observer->stopObserving();
}

QYApplicationModelRef QYDataManager::applicationRecord(const std::optional<std::string>& bundleId) const {
    if (activeScan && activeScan->owner == this && activeScan->recordsIndexed) {
        if (!bundleId) return activeScan->recordWithoutId;
        auto it = activeScan->records.find(*bundleId);
        return it == activeScan->records.end() ? nullptr : it->second;
    }
    std::lock_guard lock(mutex_);
    for (const QYApplicationModelRef& record : applications_) {
        if (record->bundleId() == bundleId) return record;
    }
    return nullptr;
}

bool QYDataManager::isUserApplication(const RunningApplicationRef& application) const {
    std::optional<std::string> bundleId = application->bundleIdentifier();
    if (std::optional<std::string> url = application->executableURL()) {
        std::optional<std::string> path = platform::fs::pathFromFileURL(*url);
        if (path && !path->empty() && path->front() == '/') {
            // The components are "/" and then the names below it; the second
            // component is the first folder below the root.
            std::size_t start = path->find_first_not_of('/');
            if (start != std::string::npos) {
                std::size_t end = path->find('/', start);
                std::string first = path->substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (first == "System" && bundleId != platform::workspace::wellKnown().fileManager) return false;
            }
        }
    }
    if (bundleId) {
        RunningApplicationRef own = platform::workspace::currentApplication();
        std::optional<std::string> ownId = own ? own->bundleIdentifier() : std::nullopt;
        if (ownId && *ownId == *bundleId) return false;
    }
    return true;
}

std::optional<pid_t> QYDataManager::onscreenWindowOwnerPID(const Value& entry) { return ownerPID(entry, true); }

std::optional<pid_t> QYDataManager::windowOwnerPID(const Value& entry) { return ownerPID(entry, false); }

void QYDataManager::refreshRunningApplications(const std::optional<std::vector<RunningApplicationRef>>& given) {
    std::vector<RunningApplicationRef> candidates = given ? *given : platform::workspace::runningApplications();
    std::vector<RunningApplicationRef> users;
    for (const RunningApplicationRef& application : candidates) {
        if (application && isUserApplication(application)) users.push_back(application);
    }
    std::optional<Value::Array> list =
        platform::windows::copyWindowInfo(platform::WindowListOption::All, platform::kCGNullWindowID);
    if (!list) return;
    std::unordered_set<pid_t> owners = ownerSet(*list, onscreenWindowOwnerPID);

    ScanIndex index;
    index.owner = this;
    index.recordsIndexed = true;
    {
        std::lock_guard lock(mutex_);
        for (const QYApplicationModelRef& record : applications_) {
            std::optional<std::string> id = record->bundleId();
            bool added = id ? index.records.emplace(*id, record).second : !index.recordWithoutId;
            if (!id && added) index.recordWithoutId = record;
            if (!added) index.recordsIndexed = false;
        }
        for (const auto& observer : applicationObservers_) index.observed.insert(observer->runningApplication().get());
    }
    for (const QYGroupModelRef& group : groups()) {
        for (const QYGroupElementModelRef& element : group->elements()) {
            QYApplicationModelRef held = element->application();
            std::optional<std::string> heldId = held ? held->bundleId() : std::nullopt;
            if (heldId) {
                index.elements[*heldId].push_back(element);
            } else {
                index.elementsWithoutId.push_back(element);
            }
        }
    }
    struct Active {
        ScanIndex* previous;
        explicit Active(ScanIndex* now) : previous(activeScan) { activeScan = now; }
        ~Active() { activeScan = previous; }
    } active(&index);

    for (const RunningApplicationRef& application : users) {
        observeApplicationWindows(application);
        if (owners.count(application->processIdentifier())) addOrUpdateApplication(application, true);
    }
}

void QYDataManager::observeApplicationWindows(const RunningApplicationRef& application) {
    ScanIndex* scan = activeScan && activeScan->owner == this ? activeScan : nullptr;
    if (scan) {
        if (!scan->observed.insert(application.get()).second) return;
    } else {
        std::lock_guard lock(mutex_);
        for (const auto& observer : applicationObservers_) {
            if (observer->runningApplication() == application) return;
        }
    }
    std::weak_ptr<QYDataManager*> life = life_;
    auto observer = QYApplicationWindowsObserver::create(
        application, [life](const std::shared_ptr<QYApplicationWindowsObserver>& reporting) {
            queueWindowsUpdate(life, *reporting);
        });
    reportWindowsShownAgain(*observer);
    std::lock_guard lock(mutex_);
    applicationObservers_.push_back(std::move(observer));
}

void QYDataManager::stopObservingApplicationWindows(const RunningApplicationRef& application) {
    std::shared_ptr<QYApplicationWindowsObserver> found;
    {
        std::lock_guard lock(mutex_);
        auto it = std::find_if(applicationObservers_.begin(), applicationObservers_.end(),
                               [&](const auto& observer) { return observer->runningApplication() == application; });
        if (it == applicationObservers_.end()) return;
        found = *it;
        applicationObservers_.erase(it);
    }
    found->stopObserving();
}

void QYDataManager::addOrUpdateApplication(const RunningApplicationRef& application, bool force) {
    QYApplicationModelRef record = applicationRecord(application->bundleIdentifier());
    if (!record) {
        std::optional<std::string> url = application->executableURL();
        std::optional<std::string> name = application->localizedName();
        if (url && name) {
            record = std::make_shared<QYApplicationModel>(*name, *url, application->icon(),
                                                          std::optional<int>(application->processIdentifier()),
                                                          application, application->bundleIdentifier());
            {
                std::lock_guard lock(mutex_);
                applications_.push_back(record);
            }
            if (activeScan && activeScan->owner == this && activeScan->recordsIndexed) {
                if (std::optional<std::string> id = record->bundleId()) {
                    activeScan->records.emplace(*id, record);
                } else if (!activeScan->recordWithoutId) {
                    activeScan->recordWithoutId = record;
                }
            }
            sortApplications();
            propagateApplication(record);
        }
    } else if (force || record->runningApplication() != application) {
        record->refresh(application);
        propagateApplication(record);
    }
    onMainQueue([application](QYDataManager& self) { self.postApplicationRefreshed(application); });
}

void QYDataManager::propagateApplication(const QYApplicationModelRef& live) {
    const std::optional<std::string> bundleId = live->bundleId();
    const RunningApplicationRef running = live->runningApplication();
    const std::optional<int> pid = live->pid();
    auto update = [&](const QYGroupElementModelRef& element) {
        QYApplicationModelRef held = element->application();
        std::optional<std::string> heldId = held ? held->bundleId() : std::nullopt;
        if (heldId != bundleId) return;
        if (held && held != live) {
            held->setRunningApplication(running);
            held->setPid(pid);
        }
        element->setApplication(live);
    };
    if (activeScan && activeScan->owner == this) {
        // Pointing an element at `live` keeps the identifier it is listed under.
        if (!bundleId) {
            for (const QYGroupElementModelRef& element : activeScan->elementsWithoutId) update(element);
        } else if (auto it = activeScan->elements.find(*bundleId); it != activeScan->elements.end()) {
            for (const QYGroupElementModelRef& element : it->second) update(element);
        }
        return;
    }
    for (const QYGroupModelRef& group : groups()) {
        for (const QYGroupElementModelRef& element : group->elements()) update(element);
    }
}

bool QYDataManager::localizedLess(const std::string& a, const std::string& b) {
    return makeCollator().compare(QString::fromStdString(a), QString::fromStdString(b)) < 0;
}

void QYDataManager::sortApplications() {
    QCollator collator = makeCollator();
    std::lock_guard lock(mutex_);
    std::vector<std::pair<QString, QYApplicationModelRef>> keyed;
    keyed.reserve(applications_.size());
    for (const QYApplicationModelRef& record : applications_) {
        keyed.emplace_back(QString::fromStdString(record->name()), record);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [&](const auto& x, const auto& y) { return collator.compare(x.first, y.first) < 0; });
    for (std::size_t i = 0; i < keyed.size(); ++i) applications_[i] = std::move(keyed[i].second);
}

void QYDataManager::applicationDidGoAway(const RunningApplicationRef& application, bool stillRunning) {
    if (QYApplicationModelRef record = applicationRecord(application->bundleIdentifier())) {
        // An application that runs on with no window on screen (hidden, or
        // its last window minimised) keeps its running application and
        // process id: a switch reaches it as a running one. They go with the
        // termination pass once it has quit.
        if (!stillRunning || application->isTerminated()) {
            record->setRunningApplication(nullptr);
            record->setPid(std::nullopt);
        }
        propagateApplication(record);
        {
            std::lock_guard lock(mutex_);
            auto it = std::find(applications_.begin(), applications_.end(), record);
            if (it != applications_.end()) applications_.erase(it);
        }
        // An application that runs on with no window on screen (hidden, or
        // its last window minimised) stays observed, so that its record
        // comes back with its next window on screen.
        if (!stillRunning || application->isTerminated()) stopObservingApplicationWindows(application);
    }
    onMainQueue([](QYDataManager& self) { self.postDataRefreshed(); });
}

void QYDataManager::removeTerminatedApplications() {
    const std::vector<RunningApplicationRef> running = platform::workspace::runningApplications();
    for (const QYApplicationModelRef& record : applications()) {
        RunningApplicationRef application = record->runningApplication();
        if (!application) continue;
        const std::optional<std::string> bundleId = application->bundleIdentifier();
        bool stillRuns = std::any_of(running.begin(), running.end(),
                                     [&](const RunningApplicationRef& r) { return r->bundleIdentifier() == bundleId; });
        if (!stillRuns) applicationDidGoAway(application);
    }
    // Records that left the list while their application ran on (no window
    // on screen) still name it: once it has quit they name no process.
    auto quitSince = [&](const RunningApplicationRef& application) {
        return application->isTerminated() || std::find(running.begin(), running.end(), application) == running.end();
    };
    for (const QYGroupModelRef& group : groups()) {
        for (const QYGroupElementModelRef& element : group->elements()) {
            QYApplicationModelRef held = element->application();
            RunningApplicationRef application = held ? held->runningApplication() : nullptr;
            if (!application || !quitSince(application)) continue;
            held->setRunningApplication(nullptr);
            held->setPid(std::nullopt);
        }
    }
    // A window observer of an application that quit without ever getting a
    // record is dropped too.
    std::vector<std::shared_ptr<QYApplicationWindowsObserver>> gone;
    {
        std::lock_guard lock(mutex_);
        auto quit = [&](const std::shared_ptr<QYApplicationWindowsObserver>& observer) {
            RunningApplicationRef application = observer->runningApplication();
            return !application || std::find(running.begin(), running.end(), application) == running.end();
        };
        std::copy_if(applicationObservers_.begin(), applicationObservers_.end(), std::back_inserter(gone), quit);
        applicationObservers_.erase(std::remove_if(applicationObservers_.begin(), applicationObservers_.end(), quit),
                                    applicationObservers_.end());
    }
    for (const auto& observer : gone) observer->stopObserving();
}

void QYDataManager::handleWorkspaceChange(const std::optional<std::vector<RunningApplicationRef>>& applications) {
    if (applications) {
        refreshRunningApplications(applications);
        sortApplications();
    } else {
        removeTerminatedApplications();
    }
    onMainQueue([](QYDataManager& self) { self.postDataRefreshed(); });
}

void QYDataManager::handleWindowsReport(QYApplicationWindowsObserver& observer) { queueWindowsUpdate(life_, observer); }

void QYDataManager::updateApplicationWindows(const RunningApplicationRef& application) {
    std::optional<Value::Array> list =
        platform::windows::copyWindowInfo(platform::WindowListOption::OnScreenOnly, platform::kCGNullWindowID);
    if (!list) return;
    std::unordered_set<pid_t> owners = ownerSet(*list, windowOwnerPID);
    if (owners.count(application->processIdentifier())) {
        addOrUpdateApplication(application, false);
    } else {
        applicationDidGoAway(application, true);
    }
}

void QYDataManager::postDataRefreshed() {
    platform::NotificationCenter::defaultCenter().post(Notifications::dataRefreshed);
}

void QYDataManager::postApplicationRefreshed(const RunningApplicationRef& application) {
    platform::Notification notification;
    notification.name = Notifications::dataRefreshed;
    notification.userInfo[Notifications::Key::bundleId] = Value(application->bundleIdentifier().value_or(""));
    notification.hasUserInfo = true;
    platform::NotificationCenter::defaultCenter().post(notification);
}
