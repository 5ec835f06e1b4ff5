/*
 * Turns group dictionaries into records and back, and connects their elements to shared
 * application records. Each element read by fromDictionary() carries its own application record; a
 * following linkApplications() swaps it for the one in the given list with the same bundle
 * identifier, so that later changes to that record show in every element linked to it.
 */
#include "model/QYGroupModel.h"

#include <algorithm>
#include <utility>

#include "model/QYRecordFields.h"

using platform::Value;
using qyrecord::entry;

QYGroupModel::QYGroupModel() = default;

QYGroupModelRef QYGroupModel::fromDictionary(const Value::Dictionary& dictionary) {
    const Value* name = entry(dictionary, "name");
    // The name is the one required key: without a text there, no group is made and the caller gets
    // null.
    if (!name || !name->string()) return nullptr;

    auto group = std::make_shared<QYGroupModel>();
    group->name_ = *name->string();
    group->elements_ = qyrecord::recordsFrom<QYGroupElementModel>(entry(dictionary, "elements"));
    if (const Value* v = entry(dictionary, "thumbnailPath"); v && v->string()) group->thumbnailPath_ = *v->string();
    // Unlike the path above, a present entry of another kind is read too, as false.
    if (const Value* v = entry(dictionary, "isFavorite")) group->isFavorite_ = v->boolean().value_or(false);
    if (const Value* v = entry(dictionary, "isHidden")) group->isHidden_ = v->boolean().value_or(false);
    return group;
}

QY_LOCKED_FIELD(QYGroupModel, QYGroupElementModelList, elements, setElements, elements_)
QY_LOCKED_FIELD(QYGroupModel, std::string, name, setName, name_)
QY_LOCKED_FIELD(QYGroupModel, std::optional<std::string>, thumbnailPath, setThumbnailPath, thumbnailPath_)
QY_LOCKED_FIELD(QYGroupModel, platform::ImageRef, thumbnailImage, setThumbnailImage, thumbnailImage_)
QY_LOCKED_FIELD(QYGroupModel, bool, isFavorite, setIsFavorite, isFavorite_)
QY_LOCKED_FIELD(QYGroupModel, bool, isHidden, setIsHidden, isHidden_)
QY_LOCKED_FIELD(QYGroupModel, std::optional<platform::Date>, selectedDate, setSelectedDate, selectedDate_)
QY_LOCKED_FIELD(QYGroupModel, int64_t, orderNumber, setOrderNumber, orderNumber_)

Value::Dictionary QYGroupModel::dictionaryRepresentation() const {
    QYGroupElementModelList elements;
    Value::Dictionary d;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copies the references, not the elements. They are written after the lock is released,
        // each under its own locking.
        elements = elements_;
        d["name"] = name_;
        if (thumbnailPath_) d["thumbnailPath"] = *thumbnailPath_;
        d["isFavorite"] = isFavorite_;
        d["isHidden"] = isHidden_;
    }
    d["elements"] = qyrecord::dictionaries(elements);
    return d;
}

void QYGroupModel::linkApplications(const std::vector<QYApplicationModelRef>& applications) {
    // Each identifier read once: a load links thousands of groups.
    std::vector<std::pair<std::optional<std::string>, const QYApplicationModelRef*>> live;
    // The pairs point into the caller's vector, which must stay unchanged until the loop below
    // ends. Null records are left out.
    live.reserve(applications.size());
    for (const QYApplicationModelRef& record : applications) {
        if (record) live.emplace_back(record->bundleId(), &record);
    }
    for (const QYGroupElementModelRef& element : elements()) {
        QYApplicationModelRef current = element->application();
        // An element without an application gets an absent identifier, which equals that of a
        // record without one, as in isSameApplication().
        std::optional<std::string> elementIdentifier = current ? current->bundleId() : std::nullopt;
        // The last record of that identifier, as linking each record in turn leaves it.
        for (auto it = live.rbegin(); it != live.rend(); ++it) {
            // With records 1, 2 and 3 identified as a, b and a, an element of a is linked to
            // record 3. Without a match the element keeps the record it has.
            if (it->first == elementIdentifier) {
                element->setApplication(*it->second);
                break;
            }
        }
    }
}
