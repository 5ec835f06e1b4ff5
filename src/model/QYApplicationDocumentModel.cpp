/*
 * Builds document records from a name and path, a stored dictionary or a path alone, and writes
 * them back to the dictionary form. Incoming names are percent-decoded and cleaned once, on
 * creation; a stored name is taken as it stands, so loading does not decode it again. The frame
 * keys are left to the base class in both directions.
 */
#include "model/QYApplicationDocumentModel.h"

#include <utility>

#include "model/QYRecordFields.h"
#include "model/QYText.h"
#include "platform/foundation/FileSystem.h"
#include "platform/foundation/Text.h"

using platform::Value;
using qyrecord::entry;

QYApplicationDocumentModel::QYApplicationDocumentModel() = default;

// Cleaning runs after decoding, so characters that were hidden in percent escapes are cleaned too.
// A name that does not decode is cleaned as given.
QYApplicationDocumentModel::QYApplicationDocumentModel(const std::string& name, const std::string& documentPath,
                                                       bool isTab, int64_t tabOrderNumber)
    : name_(platform::cleanText(qytext::removingPercentEncoding(name).value_or(name))),
      documentPath_(platform::cleanText(documentPath)),
      isTab_(isTab),
      tabOrderNumber_(tabOrderNumber) {}

QYApplicationDocumentModel::QYApplicationDocumentModel(const Value::Dictionary& dictionary)
    : QYSimpleWindowModel(dictionary) {
    if (const Value* v = entry(dictionary, "name"); v && v->string()) name_ = *v->string();
    if (const Value* v = entry(dictionary, "documentPath"); v && v->string()) documentPath_ = *v->string();
    // boolean() gives an optional, so the condition asks whether the entry holds a boolean, not
    // whether it is true: a stored false is read as well.
    if (const Value* v = entry(dictionary, "isTab"); v && v->boolean()) isTab_ = *v->boolean();
    if (const Value* v = entry(dictionary, "tabOrderNumber"); v && v->integer()) tabOrderNumber_ = *v->integer();
}

QYApplicationDocumentModelRef QYApplicationDocumentModel::withPath(const std::string& path) {
    auto document = std::make_shared<QYApplicationDocumentModel>();
    // The component is cut off before decoding, so an escaped slash cannot split it: "a/b%2Fc"
    // gives "b%2Fc", then the name "b/c". documentPath_ keeps the escapes.
    std::string last = platform::fs::lastPathComponent(path);
    document->name_ = platform::cleanText(qytext::removingPercentEncoding(last).value_or(last));
    document->documentPath_ = platform::cleanText(path);
    return document;
}

QY_LOCKED_FIELD(QYApplicationDocumentModel, std::string, name, setName, name_)
QY_LOCKED_FIELD(QYApplicationDocumentModel, std::optional<std::string>, documentPath, setDocumentPath, documentPath_)
QY_LOCKED_FIELD(QYApplicationDocumentModel, bool, isTab, setIsTab, isTab_)
QY_LOCKED_FIELD(QYApplicationDocumentModel, int64_t, tabOrderNumber, setTabOrderNumber, tabOrderNumber_)
QY_LOCKED_FIELD(QYApplicationDocumentModel, bool, userSelected, setUserSelected, userSelected_)

Value::Dictionary QYApplicationDocumentModel::dictionaryRepresentation() const {
    Value::Dictionary d = QYSimpleWindowModel::dictionaryRepresentation();
    std::lock_guard<std::mutex> lock(mutex_);
    d["name"] = name_;
    if (documentPath_) d["documentPath"] = *documentPath_;
    d["isTab"] = isTab_;
    d["tabOrderNumber"] = tabOrderNumber_;
    return d;
}
