#include "model/QYGroupModel.h"

#include <algorithm>
#include <utility>

using platform::Value;

QYGroupModel::QYGroupModel() = default;

QYGroupModelRef QYGroupModel::fromDictionary(const Value::Dictionary& dictionary) {
    auto entry = [&](const char* key) -> const Value* {
        auto it = dictionary.find(key);
        return it == dictionary.end() ? nullptr : &it->second;
    };
    const Value* name = entry("name");
    if (!name || !name->string()) return nullptr;

    auto group = std::make_shared<QYGroupModel>();
    group->name_ = *name->string();
    if (const Value* v = entry("elements"); v && v->array()) {
        const Value::Array& list = *v->array();
        if (std::all_of(list.begin(), list.end(), [](const Value& e) { return e.isDictionary(); })) {
            for (const Value& e : list) group->elements_.push_back(std::make_shared<QYGroupElementModel>(*e.dictionary()));
        }
    }
    if (const Value* v = entry("thumbnailPath"); v && v->string()) group->thumbnailPath_ = *v->string();
    if (const Value* v = entry("isFavorite")) group->isFavorite_ = v->boolean().value_or(false);
    if (const Value* v = entry("isHidden")) group->isHidden_ = v->boolean().value_or(false);
    return group;
}

#define QY_GROUP_FIELD(Type, getter, setter, field) \
    Type QYGroupModel::getter() const {             \
        std::lock_guard<std::mutex> lock(mutex_);   \
        return field;                               \
    }                                               \
    void QYGroupModel::setter(Type value) {         \
        std::lock_guard<std::mutex> lock(mutex_);   \
        field = std::move(value);                   \
    }

QY_GROUP_FIELD(QYGroupElementModelList, elements, setElements, elements_)
QY_GROUP_FIELD(std::string, name, setName, name_)
QY_GROUP_FIELD(std::optional<std::string>, thumbnailPath, setThumbnailPath, thumbnailPath_)
QY_GROUP_FIELD(platform::ImageRef, thumbnailImage, setThumbnailImage, thumbnailImage_)
QY_GROUP_FIELD(bool, isFavorite, setIsFavorite, isFavorite_)
QY_GROUP_FIELD(bool, isHidden, setIsHidden, isHidden_)
QY_GROUP_FIELD(std::optional<platform::Date>, selectedDate, setSelectedDate, selectedDate_)
QY_GROUP_FIELD(int64_t, orderNumber, setOrderNumber, orderNumber_)

#undef QY_GROUP_FIELD

Value::Dictionary QYGroupModel::dictionaryRepresentation() const {
    QYGroupElementModelList elements;
    Value::Dictionary d;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        elements = elements_;
        d["name"] = name_;
        if (thumbnailPath_) d["thumbnailPath"] = *thumbnailPath_;
        d["isFavorite"] = isFavorite_;
        d["isHidden"] = isHidden_;
    }
    Value::Array list;
    list.reserve(elements.size());
    for (const QYGroupElementModelRef& element : elements) {
        if (element) list.emplace_back(element->dictionaryRepresentation());
    }
    d["elements"] = std::move(list);
    return d;
}

void QYGroupModel::linkApplications(const std::vector<QYApplicationModelRef>& applications) {
    QYGroupElementModelList elements = this->elements();
    for (const QYApplicationModelRef& record : applications) {
        if (!record) continue;
        std::optional<std::string> identifier = record->bundleId();
        for (const QYGroupElementModelRef& element : elements) {
            QYApplicationModelRef current = element->application();
            std::optional<std::string> elementIdentifier = current ? current->bundleId() : std::nullopt;
            if (elementIdentifier == identifier) element->setApplication(record);
        }
    }
}
