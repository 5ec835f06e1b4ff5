#pragma once
// The record of one application: name, executable, icon, bundle identifier
// and bundle path, its running instance, whether its executable still
// exists, the documents the user attached to it and the document types its
// bundle declares.
//
// A shared object with reference semantics: the data manager's list and many
// group elements may hold the same record. Every field is guarded by the
// record's lock (getters return copies); `documents()` and
// `supportedExtensions()` do their slow work (a script, a file read) without
// holding it.
//
// Two records stand for the same application when their bundle identifiers
// are equal (two absent identifiers count as equal): `isSameApplication`.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "model/QYApplicationDocumentModel.h"
#include "model/QYApplicationTableCellModel.h"
#include "platform/foundation/Image.h"
#include "platform/foundation/Value.h"
#include "platform/workspace/Workspace.h"

class QYApplicationModel;
using QYApplicationModelRef = std::shared_ptr<QYApplicationModel>;

class QYApplicationModel : public QYApplicationTableCellModel {
public:
    // Every field at its initial value.
    QYApplicationModel();
    // The designated initialiser. The name is percent-decoded when it
    // decodes and cleaned (platform/foundation Text.h); the existence of the executable is tested; the stored bundle
    // path is the running application's bundle path, when it has one.
    QYApplicationModel(const std::string& name, const std::string& executablePath, platform::ImageRef icon,
                       std::optional<int> pid, platform::RunningApplicationRef runningApplication,
                       std::optional<std::string> bundleId);
    // Reads the dictionary form: "name", "executablePath", "bundleId",
    // "bundlePath", each only when it holds a text. The icon is the
    // workspace's icon of the bundle of that identifier, when there is one.
    explicit QYApplicationModel(const platform::Value::Dictionary& dictionary);

    // While one lives, records read from dictionaries on this thread (and
    // on the threads that join it) share the workspace's bundle look-up and
    // icon for each bundle identifier and the file system's answer for each
    // executable: a load reads thousands of records of a handful of
    // applications.
    class SharedBundleLookups {
    public:
        SharedBundleLookups();
        ~SharedBundleLookups();
        SharedBundleLookups(const SharedBundleLookups&) = delete;
        SharedBundleLookups& operator=(const SharedBundleLookups&) = delete;
        // The lookups of another thread, shared on this one while it lives.
        class Join {
        public:
            explicit Join(SharedBundleLookups& lookups);
            ~Join();
            Join(const Join&) = delete;
            Join& operator=(const Join&) = delete;

        private:
            SharedBundleLookups* previous_;
        };
        platform::ImageRef iconFor(const std::string& bundleId);
        bool executableExists(const std::string& executablePath);

    private:
        SharedBundleLookups* previous_;
        std::mutex mutex_;
        std::unordered_map<std::string, platform::ImageRef> icons_;
        std::unordered_map<std::string, bool> executables_;
    };

    // Takes the process identifier, the running instance, the icon (only when
    // the record has none) and the executable (when the application has one)
    // from a running application.
    void refresh(const platform::RunningApplicationRef& application);

    // QYApplicationTableCellModel
    std::string name() const override;
    platform::ImageRef icon() const override;
    bool isMissing() const override;
    bool hasDocumentTypes() const override;
    bool isRemovable() const override;
    // executablePath when it is not empty.
    std::optional<std::string> path() const override;

    void setName(std::string name);
    // Absolute text of the executable's file URL.
    std::string executablePath() const;
    void setIcon(platform::ImageRef icon);
    std::optional<int> pid() const;
    void setPid(std::optional<int> pid);
    platform::RunningApplicationRef runningApplication() const;
    void setRunningApplication(platform::RunningApplicationRef application);
    std::optional<std::string> bundleId() const;
    void setBundleId(std::optional<std::string> bundleId);
    bool applicationExists() const;

    // The stored bundle path, else the running application's bundle path.
    std::optional<std::string> bundlePath() const;
    // The stored bundle path only (what the dictionary form writes).
    std::optional<std::string> storedBundlePath() const;
    void setStoredBundlePath(std::optional<std::string> path);

    // The user's documents followed by the browser tabs of the running
    // application that match none of them; built fresh on every read and
    // kept as cachedDocuments. Absent instead of an empty list. Runs the
    // tab-list script on the calling thread.
    std::optional<QYApplicationDocumentModelList> documents();
    std::optional<QYApplicationDocumentModelList> cachedDocuments() const;

    QYApplicationDocumentModelList userDocuments() const;
    void setUserDocuments(QYApplicationDocumentModelList documents);
    void appendUserDocument(QYApplicationDocumentModelRef document);
    QYApplicationDocumentModelList selectedDocuments() const;
    void setSelectedDocuments(QYApplicationDocumentModelList documents);
    void appendSelectedDocument(QYApplicationDocumentModelRef document);

    // The extensions and content types the bundle's desktop entry declares,
    // extensions first; cached once read.
    std::vector<std::string> supportedExtensions() const;

    // "name", "executablePath", "bundleId" (when present), "bundlePath" (when
    // the stored bundle path is present).
    platform::Value::Dictionary dictionaryRepresentation() const;

    // Same bundle identifier (two absent ones are equal).
    bool isSameApplication(const QYApplicationModel& other) const;

private:
    static bool executableExists(const std::string& executablePath);

    mutable std::mutex mutex_;
    std::string name_;
    std::string executablePath_;
    platform::ImageRef icon_;
    std::weak_ptr<platform::RunningApplication> iconAskedOf_;  // whose icon refresh() asked for last
    std::optional<int> pid_;
    platform::RunningApplicationRef runningApplication_;
    std::optional<std::string> bundleId_;
    std::optional<std::string> bundlePath_;
    bool applicationExists_ = false;
    std::optional<QYApplicationDocumentModelList> cachedDocuments_;
    QYApplicationDocumentModelList userDocuments_;
    QYApplicationDocumentModelList selectedDocuments_;
    mutable std::optional<std::vector<std::string>> supportedExtensions_;
};

// The first running application, in the workspace's order, with exactly this
// bundle identifier; none when no running application has it.
platform::RunningApplicationRef runningApplication(const std::string& bundleIdentifier);
