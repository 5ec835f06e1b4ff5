/*
 * Reads and writes one element of a group, nesting the application and the documents as
 * dictionaries beside the frame keys of the base class. Loading gives the element an application
 * record of its own, which QYGroupModel::linkApplications() can later replace with a shared one.
 */
#include "model/QYGroupElementModel.h"

#include <algorithm>
#include <utility>

#include "model/QYRecordFields.h"

using platform::Value;

QYGroupElementModel::QYGroupElementModel() = default;

QYGroupElementModel::QYGroupElementModel(const Value::Dictionary& dictionary) : QYSimpleWindowModel(dictionary) {
    // A missing entry, or one that is not a dictionary, leaves application_ null.
    if (auto it = dictionary.find("application"); it != dictionary.end()) {
        if (const Value::Dictionary* app = it->second.dictionary()) {
            application_ = std::make_shared<QYApplicationModel>(*app);
        }
    }
    documents_ = qyrecord::recordsFrom<QYApplicationDocumentModel>(qyrecord::entry(dictionary, "documents"));
}

QY_LOCKED_FIELD(QYGroupElementModel, QYApplicationModelRef, application, setApplication, application_)

QYApplicationDocumentModelList QYGroupElementModel::documents() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Reorders the mutable list in place, so even this const read needs the lock. With A and C
    // full screen, A B C D becomes B D A C; a null entry counts as not full screen.
    std::stable_partition(documents_.begin(), documents_.end(),
                          [](const QYApplicationDocumentModelRef& d) { return !(d && d->isFullscreen()); });
    return documents_;
}
void QYGroupElementModel::setDocuments(QYApplicationDocumentModelList documents) {
    std::lock_guard<std::mutex> lock(mutex_);
    documents_ = std::move(documents);
}

QY_LOCKED_FIELD(QYGroupElementModel, std::optional<platform::Date>, selectedDate, setSelectedDate, selectedDate_)
QY_LOCKED_FIELD(QYGroupElementModel, int64_t, orderNumber, setOrderNumber, orderNumber_)
QY_LOCKED_FIELD(QYGroupElementModel, std::optional<int>, capturedPid, setCapturedPid, capturedPid_)

Value::Dictionary QYGroupElementModel::dictionaryRepresentation() const {
    Value::Dictionary d = QYSimpleWindowModel::dictionaryRepresentation();
    // Writing stores the order that reading the documents gives.
    QYApplicationDocumentModelList ordered = documents();
    // application() and documents() each take mutex_, so this method must not hold it around them.
    if (QYApplicationModelRef app = application()) d["application"] = app->dictionaryRepresentation();
    d["documents"] = qyrecord::dictionaries(ordered);
    return d;
}
