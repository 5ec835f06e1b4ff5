// The group store: the shared instance, the data file, and create, update
// and remove. The running-application registry and the capture of live
// windows are in QYDataManagerRegistry.cpp and QYDataManagerCapture.cpp.

#include "store/QYDataManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "platform/ax/AX.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/UsageEvents.h"
#include "platform/workspace/Instance.h"
#include "store/QYDataFile.h"

using platform::Value;

namespace {

// The groups of the stored list, in order, each with its position as its
// order number; a dictionary the group reader refuses is left out. The
// groups are independent of each other: a long list is read in parts side
// by side, all sharing one set of bundle look-ups.
std::vector<QYGroupModelRef> groupsFrom(const Value::Array& list) {
    std::vector<QYGroupModelRef> read(list.size());
    QYApplicationModel::SharedBundleLookups lookups;  // thousands of records, few applications
    auto readPart = [&](std::size_t from, std::size_t to) {
        QYApplicationModel::SharedBundleLookups::Join shared(lookups);
        for (std::size_t position = from; position < to; ++position) {
            read[position] = QYGroupModel::fromDictionary(*list[position].dictionary());
        }
    };
    constexpr std::size_t kGroupsPerPart = 25;
    const std::size_t parts = std::min<std::size_t>(4, (list.size() + kGroupsPerPart - 1) / kGroupsPerPart);
    if (parts <= 1) {
        readPart(0, list.size());
    } else {
        platform::OperationQueue readers("QYDataManager.load");
        readers.setMaxConcurrentOperationCount(int(parts));
        std::vector<std::shared_ptr<platform::Operation>> work;
        const std::size_t step = (list.size() + parts - 1) / parts;
        for (std::size_t from = 0; from < list.size(); from += step) {
            const std::size_t to = std::min(list.size(), from + step);
            work.push_back(platform::BlockOperation::create([&readPart, from, to] { readPart(from, to); }));
        }
        readers.addOperations(work, true);
    }
    std::vector<QYGroupModelRef> loaded;
    loaded.reserve(list.size());
    for (std::size_t position = 0; position < read.size(); ++position) {
        if (!read[position]) continue;
        read[position]->setOrderNumber(static_cast<int64_t>(position));
        loaded.push_back(std::move(read[position]));
    }
    return loaded;
}

}  // namespace

QYDataManager& QYDataManager::shared() {
    // Made once, also when threads race, and never destroyed.
    static QYDataManager* instance = new QYDataManager();
    return *instance;
}

QYDataManager::QYDataManager() : life_(std::make_shared<QYDataManager*>(this)) {
    startWorkspaceObserver();
    std::weak_ptr<QYDataManager*> life = life_;
    authorizationToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        this, QYAuthorizationViewControllerNames::authorizationCompletedNotificationName(), nullptr,
        [life](const platform::Notification&) {
            if (auto self = life.lock()) (*self)->loadData();
        });
}

QYDataManager::~QYDataManager() {
    platform::NotificationCenter::defaultCenter().removeObserver(authorizationToken_);
    life_.reset();
    stopAllObservers();
}

void QYDataManager::onMainQueue(std::function<void(QYDataManager&)> work) {
    std::weak_ptr<QYDataManager*> life = life_;
    platform::OperationQueue::main().addOperation([life, work = std::move(work)] {
        if (auto self = life.lock()) work(**self);
    });
}

// Fields

std::vector<QYApplicationModelRef> QYDataManager::applications() const {
    std::lock_guard lock(mutex_);
    return applications_;
}

std::vector<QYGroupModelRef> QYDataManager::groups() const {
    std::lock_guard lock(mutex_);
    return groups_;
}

QYGroupModelRef QYDataManager::activeGroup() const {
    std::lock_guard lock(mutex_);
    return activeGroup_;
}

void QYDataManager::setActiveGroup(QYGroupModelRef group) {
    std::lock_guard lock(mutex_);
    activeGroup_ = std::move(group);
}

bool QYDataManager::dataLoaded() const {
    std::lock_guard lock(mutex_);
    return dataLoaded_;
}

std::vector<std::shared_ptr<QYApplicationWindowsObserver>> QYDataManager::applicationObservers() const {
    std::lock_guard lock(mutex_);
    return applicationObservers_;
}

void QYDataManager::setGroups(std::vector<QYGroupModelRef> groups) {
    std::lock_guard lock(mutex_);
    groups_ = std::move(groups);
}

void QYDataManager::setApplications(std::vector<QYApplicationModelRef> applications) {
    std::lock_guard lock(mutex_);
    applications_ = std::move(applications);
}

// The data file

std::optional<std::string> QYDataManager::dataFolderPath() const {
    std::optional<std::string> support = qystore::applicationSupportFolder();
    if (!support) return std::nullopt;
    return qystore::dataFolder(*support);
}

std::optional<std::string> QYDataManager::dataFilePath() const {
    std::optional<std::string> folder = dataFolderPath();
    if (!folder) return std::nullopt;
    return platform::fs::joinPath(*folder, dataFilename);
}

void QYDataManager::saveData() {
    if (!dataLoaded()) return;
    // Another copy of the program holds the data folder: what this copy has
    // may be older than the file, which stays as that copy writes it.
    if (!platform::instance::mayWriteDataFile()) {
        std::cerr << "QYDataManager: another copy of Quillary holds the data folder; the groups are not saved"
                  << std::endl;
        return;
    }

    Value::Array applicationList;
    Value::Array groupList;
    for (const QYApplicationModelRef& application : applications()) {
        applicationList.emplace_back(application->dictionaryRepresentation());
    }
    for (const QYGroupModelRef& group : groups()) groupList.emplace_back(group->dictionaryRepresentation());
    Value::Dictionary root;
    root.emplace(applicationsKey, Value(std::move(applicationList)));
    root.emplace(groupsKey, Value(std::move(groupList)));

    std::optional<std::string> folder = dataFolderPath();
    if (!folder) return;
    if (!platform::fs::createDirectory(*folder, nullptr, platform::fs::Access::OwnerOnly)) {
        std::fputs("\"Error\"\n", stdout);
        std::fflush(stdout);
    }
    const std::string path = platform::fs::joinPath(*folder, dataFilename);
    std::string error;
    if (!qystore::writeDataFile(path, Value(std::move(root)), &error)) {
        std::cerr << "QYDataManager: the groups could not be saved to " << path << ": " << error << std::endl;
    }
}

void QYDataManager::loadData() {
    // The finding of this load when it leaves an unreadable file in place.
    std::optional<std::string> leftInPlace;
    std::optional<std::string> path = dataFilePath();
    std::optional<platform::fs::FileIdentity> identity = path ? platform::fs::fileIdentity(*path) : std::nullopt;
    const bool unchanged = identity && identity == loadedFileIdentity_ && groups() == loadedGroups_;
    if (!unchanged) {
        loadedFileIdentity_.reset();
        loadedGroups_.clear();
    }
    if (path && !unchanged) {
        qystore::DataFileContents contents = qystore::readDataFile(*path);
        if (contents.outcome == qystore::DataFileContents::Outcome::Unreadable) {
            const bool held = !platform::instance::mayWriteDataFile();
            // The copy that holds the data folder decides what becomes of it;
            // otherwise the user's file is kept: the next save must not write over it.
            std::string error;
            std::optional<std::string> aside = held ? std::nullopt : platform::fs::moveAside(*path, &error);
            if (!aside) leftInPlace = std::string(held ? "held" : "unmoved") + "\n" + *path + "\n" + contents.error;
            std::ostringstream line;
            line << "QYDataManager: the data file " << *path << " cannot be read (" << contents.error << ")";
            if (aside) {
                line << "; it was moved aside as " << *aside;
            } else if (!held) {
                line << "; it could not be moved aside: " << error;
            }
            bool reported;
            {
                std::lock_guard lock(mutex_);
                reported = leftInPlace && leftInPlace == unreadableFileReported_;
            }
            if (!reported) std::cerr << line.str() << std::endl;
        } else if (contents.outcome == qystore::DataFileContents::Outcome::Read) {
            auto stored = contents.root.find(groupsKey);
            if (stored != contents.root.end()) setGroups(groupsFrom(*stored->second.array()));
            // Only a file that held still while it was read may be kept.
            if (identity && identity == platform::fs::fileIdentity(*path)) {
                loadedFileIdentity_ = identity;
                loadedGroups_ = groups();
            }
        }
    }
    // The file's object tree is gone (and with a new list, the groups read
    // before): its pages go back to the system once the work at hand is
    // done, once for loads that follow each other (two at start).
    if (!memoryReleaseQueued_) {
        memoryReleaseQueued_ = true;
        onMainQueue([](QYDataManager& self) {
            self.memoryReleaseQueued_ = false;
            platform::memory::releaseFreedMemory();
        });
    }
    {
        std::lock_guard lock(mutex_);
        dataLoaded_ = true;
        unreadableFileReported_ = std::move(leftInPlace);
    }
    if (!platform::ax::isProcessTrustedWithOptions({})) return;
    refreshRunningApplications(std::nullopt);
    linkGroupsToApplications();
    sortApplications();
    platform::NotificationCenter::defaultCenter().post(Notifications::groupsDataRefreshed);
}

void QYDataManager::linkGroupsToApplications() {
    std::vector<QYApplicationModelRef> live = applications();
    for (const QYGroupModelRef& group : groups()) group->linkApplications(live);
}

// Group operations

QYGroupModelRef QYDataManager::createGroup(const std::vector<QYApplicationModelRef>& applications) {
    auto group = std::make_shared<QYGroupModel>();
    group->setName(nextGroupName());
    group->setElements(captureElements(applications));
    {
        std::lock_guard lock(mutex_);
        groups_.push_back(group);
    }
    saveData();
    platform::NotificationCenter::defaultCenter().post(Notifications::groupsDataRefreshed);
    platform::usage::logCustomEvent(
        "Group Created", Value::Dictionary{{"Applications Number", Value(static_cast<int64_t>(applications.size()))}});
    return group;
}

void QYDataManager::updateGroup(const QYGroupModelRef& group, const std::vector<QYApplicationModelRef>& applications) {
    group->setElements(captureElements(applications));
    saveData();
    platform::NotificationCenter::defaultCenter().post(Notifications::groupsDataRefreshed);
}

void QYDataManager::removeGroup(int64_t index) {
    QYGroupModelRef group;
    {
        std::lock_guard lock(mutex_);
        if (index < 0 || index >= static_cast<int64_t>(groups_.size())) return;
        group = groups_[static_cast<std::size_t>(index)];
    }
    deleteThumbnailFile(*group);
    {
        std::lock_guard lock(mutex_);
        auto it = std::find(groups_.begin(), groups_.end(), group);
        if (it != groups_.end()) groups_.erase(it);
    }
    saveData();
    platform::NotificationCenter::defaultCenter().post(Notifications::groupsDataRefreshed);
    platform::usage::logCustomEvent("Group Removed");
}

void QYDataManager::deleteThumbnailFile(const QYGroupModel& group) {
    if (!platform::instance::mayWriteDataFile()) return;
    std::optional<std::string> path = group.thumbnailPath();
    if (!path || path->empty() || !platform::fs::fileExists(*path)) return;
    // Only a regular file inside the data folder: a path that names anything
    // else (a folder, a link, a file elsewhere) is left alone.
    std::optional<std::string> folder = dataFolderPath();
    if (!folder) return;
    std::optional<std::string> realFolder = platform::fs::realPath(*folder);
    const std::string name = platform::fs::lastPathComponent(*path);
    if (!realFolder || name.empty() || name == "." || name == ".." || path->back() == '/') return;
    std::string parentPath = platform::fs::deletingLastPathComponent(*path);
    std::optional<std::string> parent = platform::fs::realPath(parentPath.empty() ? "." : parentPath);
    if (!parent) return;
    const bool inside = *parent == *realFolder || parent->rfind(*realFolder + "/", 0) == 0;
    const std::string file = platform::fs::joinPath(*parent, name);
    if (inside && platform::fs::isRegularFile(file)) platform::fs::removeFile(file);
}

std::string QYDataManager::nextGroupName() {
    int64_t largest = 0;
    for (const QYGroupModelRef& group : groups()) {
        std::optional<int64_t> number = groupNumber(*group);
        if (number && *number > largest) largest = *number;
    }
    // One more than the largest signed 64-bit number still has a decimal
    // text: the count goes on as an unsigned number.
    return "Group " + std::to_string(static_cast<uint64_t>(largest) + 1);
}

std::optional<int64_t> QYDataManager::groupNumber(const QYGroupModel& group) const {
    return groupNumber(group.name());
}

std::optional<int64_t> QYDataManager::groupNumber(const std::string& name) {
    std::size_t blank = name.find(' ');
    if (blank == std::string::npos) return std::nullopt;
    const char* begin = name.data() + blank + 1;
    const char* end = name.data() + name.size();
    const char* digits = begin;
    if (digits != end && (*digits == '+' || *digits == '-')) ++digits;
    if (digits == end) return std::nullopt;
    for (const char* p = digits; p != end; ++p) {
        if (*p < '0' || *p > '9') return std::nullopt;
    }
    // A leading "-" stays for from_chars, so that the smallest number parses.
    const char* from = (*begin == '-') ? begin : digits;
    int64_t value = 0;
    auto [ptr, ec] = std::from_chars(from, end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}
