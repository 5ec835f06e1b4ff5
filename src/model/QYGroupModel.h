#pragma once
// A named set of applications that the user switches between as a whole.
// A shared object; every field is guarded by the record's lock (getters
// return copies), so the switching engine may read what the main thread
// writes.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/QYApplicationModel.h"
#include "model/QYGroupElementModel.h"
#include "platform/foundation/Image.h"
#include "platform/foundation/Value.h"

class QYGroupModel;
using QYGroupModelRef = std::shared_ptr<QYGroupModel>;

class QYGroupModel {
public:
    // No elements, name "", no thumbnail, not favourite, not hidden, no
    // selection date, order 0.
    QYGroupModel();
    virtual ~QYGroupModel() = default;
    QYGroupModel(const QYGroupModel&) = delete;
    QYGroupModel& operator=(const QYGroupModel&) = delete;

    // Reads the dictionary form; nullptr when "name" is missing or not a
    // text. "elements" must be a list of dictionaries only (else no
    // elements); the flags fall back to false.
    static QYGroupModelRef fromDictionary(const platform::Value::Dictionary& dictionary);

    QYGroupElementModelList elements() const;
    void setElements(QYGroupElementModelList elements);
    std::string name() const;
    void setName(std::string name);
    std::optional<std::string> thumbnailPath() const;
    void setThumbnailPath(std::optional<std::string> path);
    // Kept in memory only.
    platform::ImageRef thumbnailImage() const;
    void setThumbnailImage(platform::ImageRef image);
    bool isFavorite() const;
    void setIsFavorite(bool favorite);
    bool isHidden() const;
    void setIsHidden(bool hidden);
    // When the group was last switched to; never stored.
    std::optional<platform::Date> selectedDate() const;
    void setSelectedDate(std::optional<platform::Date> date);
    // The group's position in the data file, set when groups are loaded.
    int64_t orderNumber() const;
    void setOrderNumber(int64_t number);

    // "elements", "name", "thumbnailPath" (when present), "isFavorite",
    // "isHidden".
    virtual platform::Value::Dictionary dictionaryRepresentation() const;

    // Points each element whose application's bundle identifier equals a
    // record's at that record (absent identifiers equal each other, and an
    // element without application has an absent identifier); with several
    // records of one identifier the last wins.
    void linkApplications(const std::vector<QYApplicationModelRef>& applications);

private:
    mutable std::mutex mutex_;
    QYGroupElementModelList elements_;
    std::string name_;
    std::optional<std::string> thumbnailPath_;
    platform::ImageRef thumbnailImage_;
    bool isFavorite_ = false;
    bool isHidden_ = false;
    std::optional<platform::Date> selectedDate_;
    int64_t orderNumber_ = 0;
};
