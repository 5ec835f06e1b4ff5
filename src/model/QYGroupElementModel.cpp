#include "model/QYGroupElementModel.h"

#include <algorithm>
#include <utility>

using platform::Value;

QYGroupElementModel::QYGroupElementModel() = default;

QYGroupElementModel::QYGroupElementModel(const Value::Dictionary& dictionary) : QYSimpleWindowModel(dictionary) {
    if (auto it = dictionary.find("application"); it != dictionary.end()) {
        if (const Value::Dictionary* app = it->second.dictionary()) {
            application_ = std::make_shared<QYApplicationModel>(*app);
        }
    }
    if (auto it = dictionary.find("documents"); it != dictionary.end()) {
        if (const Value::Array* list = it->second.array()) {
            bool allDictionaries =
                std::all_of(list->begin(), list->end(), [](const Value& v) { return v.isDictionary(); });
            if (allDictionaries) {
                for (const Value& entry : *list) {
                    documents_.push_back(std::make_shared<QYApplicationDocumentModel>(*entry.dictionary()));
                }
            }
        }
    }
}

QYApplicationModelRef QYGroupElementModel::application() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return application_;
}
void QYGroupElementModel::setApplication(QYApplicationModelRef application) {
    std::lock_guard<std::mutex> lock(mutex_);
    application_ = std::move(application);
}

QYApplicationDocumentModelList QYGroupElementModel::documents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::stable_partition(documents_.begin(), documents_.end(),
                          [](const QYApplicationDocumentModelRef& d) { return !(d && d->isFullscreen()); });
    return documents_;
}
void QYGroupElementModel::setDocuments(QYApplicationDocumentModelList documents) {
    std::lock_guard<std::mutex> lock(mutex_);
    documents_ = std::move(documents);
}

std::optional<platform::Date> QYGroupElementModel::selectedDate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return selectedDate_;
}
void QYGroupElementModel::setSelectedDate(std::optional<platform::Date> date) {
    std::lock_guard<std::mutex> lock(mutex_);
    selectedDate_ = date;
}
int64_t QYGroupElementModel::orderNumber() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return orderNumber_;
}
void QYGroupElementModel::setOrderNumber(int64_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    orderNumber_ = number;
}

Value::Dictionary QYGroupElementModel::dictionaryRepresentation() const {
    Value::Dictionary d = QYSimpleWindowModel::dictionaryRepresentation();
    // Writing stores the order that reading the documents gives.
    QYApplicationDocumentModelList ordered = documents();
    if (QYApplicationModelRef app = application()) d["application"] = app->dictionaryRepresentation();
    Value::Array list;
    list.reserve(ordered.size());
    for (const QYApplicationDocumentModelRef& document : ordered) {
        if (document) list.emplace_back(document->dictionaryRepresentation());
    }
    d["documents"] = std::move(list);
    return d;
}
