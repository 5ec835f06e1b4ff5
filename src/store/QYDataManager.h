#pragma once
// The system's one data store: the groups and their data file, the list of
// running user applications with one window observer each, and the
// notification names through which the store tells the layers above that its
// contents changed. Also captures the live windows of chosen applications
// into group elements.
//
// The lists are changed on the main thread only (window reports are handed
// to the main operation queue); the getters return copies under a lock, so
// reading them from another thread is safe.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "model/QYApplicationModel.h"
#include "model/QYGroupElementModel.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Value.h"
#include "platform/workspace/Workspace.h"
#include "store/QYNotificationNames.h"

class QYWorkspaceObserver;
class QYApplicationWindowsObserver;

class QYDataManager {
public:
    // Shared string constants of the store, one definition for the whole system.
    struct Notifications {
        // The groups changed (no object, no user information).
        static inline const std::string groupsDataRefreshed = "QYDataManager:GroupsDataRefreshed";
        // A group's name changed (object: the group); posted by the editor only.
        static inline const std::string groupUpdated = "QYDataManager:GroupUpdated";
        // The running-application list may have changed (user info: Key::bundleId).
        static inline const std::string dataRefreshed = "QYDataManager:dataRefreshed";
        struct Key {
            static inline const std::string bundleId = "bundleId";
        };
    };

    // The one instance, made on first use (once, also when threads race) and
    // kept for the life of the process.
    static QYDataManager& shared();

    virtual ~QYDataManager();
    QYDataManager(const QYDataManager&) = delete;
    QYDataManager& operator=(const QYDataManager&) = delete;

    const std::string dataFilename = "data.plist";
    const std::string applicationsKey = "applications";
    const std::string groupsKey = "groups";

    // Live records of the running user applications that show an on-screen
    // window, sorted by name.
    std::vector<QYApplicationModelRef> applications() const;
    // In stored order after a load; new groups at the end.
    std::vector<QYGroupModelRef> groups() const;
    // No operation reads or sets it.
    QYGroupModelRef activeGroup() const;
    void setActiveGroup(QYGroupModelRef group);
    // Set by the first loadData() and never cleared.
    bool dataLoaded() const;
    const std::shared_ptr<QYWorkspaceObserver>& observer() const { return observer_; }
    std::vector<std::shared_ptr<QYApplicationWindowsObserver>> applicationObservers() const;

    // The data file: $XDG_DATA_HOME/app.quillary.Quillary/data.plist, or
    // nothing when there is no Application Support folder.
    std::optional<std::string> dataFolderPath() const;
    std::optional<std::string> dataFilePath() const;

    // Group store
    // Writes the data file (nothing before the first load, nor in a copy of
    // the program that did not get the program's lock). The file is
    // replaced whole or not at all; a failure is reported on standard error.
    virtual void saveData();
    // Reads the data file; a file that cannot be read, or whose root has
    // another shape, is moved aside as "data.plist.unreadable-<UTC time>".
    // What becomes of such a file goes to standard error, once: a file left
    // in place (it could not be moved, or another copy of the program holds
    // the data folder) is not reported again by the loads that find it so.
    // When trusted: scans the running applications, relinks and posts
    // Notifications::groupsDataRefreshed.
    virtual void loadData();
    virtual void linkGroupsToApplications();
    QYGroupModelRef createGroup(const std::vector<QYApplicationModelRef>& applications);
    void updateGroup(const QYGroupModelRef& group, const std::vector<QYApplicationModelRef>& applications);
    // Ignores an index outside groups.
    virtual void removeGroup(int64_t index);
    // "Group " and one more than the largest number of a name (at least 1).
    virtual std::string nextGroupName();
    std::optional<int64_t> groupNumber(const QYGroupModel& group) const;
    // The number after the first blank of a name: an optional sign and
    // decimal digits only, within the signed 64-bit range.
    static std::optional<int64_t> groupNumber(const std::string& name);
    // Removes the group's thumbnail file when it is a regular file inside the
    // data folder; any other path is left alone.
    void deleteThumbnailFile(const QYGroupModel& group);

    // Running-application registry
    void refreshRunningApplications(const std::optional<std::vector<platform::RunningApplicationRef>>& applications);
    bool isUserApplication(const platform::RunningApplicationRef& application) const;
    static std::optional<pid_t> onscreenWindowOwnerPID(const platform::Value& entry);
    static std::optional<pid_t> windowOwnerPID(const platform::Value& entry);
    void observeApplicationWindows(const platform::RunningApplicationRef& application);
    void stopObservingApplicationWindows(const platform::RunningApplicationRef& application);
    void addOrUpdateApplication(const platform::RunningApplicationRef& application, bool force);
    void propagateApplication(const QYApplicationModelRef& application);
    void sortApplications();
    // Drops the application's record. Its window observer goes too, unless
    // the application is `stillRunning` (it only shows no window on screen).
    void applicationDidGoAway(const platform::RunningApplicationRef& application, bool stillRunning = false);
    virtual void removeTerminatedApplications();
    void handleWorkspaceChange(const std::optional<std::vector<platform::RunningApplicationRef>>& applications);
    void handleWindowsReport(QYApplicationWindowsObserver& observer);
    void updateApplicationWindows(const platform::RunningApplicationRef& application);
    void postDataRefreshed();
    void postApplicationRefreshed(const platform::RunningApplicationRef& application);

    // Capture: one element per application, in order, with the frames of the
    // main window or of the chosen documents' windows.
    std::vector<QYGroupElementModelRef> captureElements(const std::vector<QYApplicationModelRef>& applications);

    // NSString localizedCompare: of two names is ascending.
    static bool localizedLess(const std::string& a, const std::string& b);

protected:
    // Only shared() makes the program's instance; tests make their own.
    QYDataManager();

    void setGroups(std::vector<QYGroupModelRef> groups);
    void setApplications(std::vector<QYApplicationModelRef> applications);

private:
    QYApplicationModelRef applicationRecord(const std::optional<std::string>& bundleId) const;
    // Makes the workspace observer and sets its handler (the registry's half).
    void startWorkspaceObserver();
    // Stops and drops every window observer.
    void stopAllObservers();
    void captureElement(const QYApplicationModelRef& application, const QYGroupElementModelRef& element);
    // Queues work for the main operation queue that runs only while this store lives.
    void onMainQueue(std::function<void(QYDataManager&)> work);

    mutable std::mutex mutex_;
    std::vector<QYApplicationModelRef> applications_;
    std::vector<QYGroupModelRef> groups_;
    QYGroupModelRef activeGroup_;
    bool dataLoaded_ = false;
    // The unreadable data file that the last load left in place and reported:
    // why it was left, its path and why it cannot be read.
    std::optional<std::string> unreadableFileReported_;
    std::shared_ptr<QYWorkspaceObserver> observer_;
    std::vector<std::shared_ptr<QYApplicationWindowsObserver>> applicationObservers_;

    uint64_t authorizationToken_ = 0;
    // Handlers and queued work hold it weakly, to refer to the store without owning it.
    std::shared_ptr<QYDataManager*> life_;
    bool memoryReleaseQueued_ = false;  // main thread only
    // The state of the data file that the groups were last read from, and
    // the groups read then: a load that finds both unchanged (the second
    // load at start) keeps them instead of reading the file again.
    std::optional<platform::fs::FileIdentity> loadedFileIdentity_;  // main thread only
    std::vector<QYGroupModelRef> loadedGroups_;                     // main thread only
};
