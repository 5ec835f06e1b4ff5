#include "model/QYApplicationDocumentModel.h"

#include <utility>

#include "model/QYText.h"
#include "platform/foundation/FileSystem.h"

using platform::Value;

QYApplicationDocumentModel::QYApplicationDocumentModel() = default;

QYApplicationDocumentModel::QYApplicationDocumentModel(const std::string& name, const std::string& documentPath,
                                                       bool isTab, int64_t tabOrderNumber)
    : name_(qytext::removingPercentEncoding(name).value_or(name)),
      documentPath_(documentPath),
      isTab_(isTab),
      tabOrderNumber_(tabOrderNumber) {}

QYApplicationDocumentModel::QYApplicationDocumentModel(const Value::Dictionary& dictionary)
    : QYSimpleWindowModel(dictionary) {
    auto entry = [&](const char* key) -> const Value* {
        auto it = dictionary.find(key);
        return it == dictionary.end() ? nullptr : &it->second;
    };
    if (const Value* v = entry("name"); v && v->string()) name_ = *v->string();
    if (const Value* v = entry("documentPath"); v && v->string()) documentPath_ = *v->string();
    if (const Value* v = entry("isTab"); v && v->boolean()) isTab_ = *v->boolean();
    if (const Value* v = entry("tabOrderNumber"); v && v->integer()) tabOrderNumber_ = *v->integer();
}

QYApplicationDocumentModelRef QYApplicationDocumentModel::withPath(const std::string& path) {
    auto document = std::make_shared<QYApplicationDocumentModel>();
    std::string last = platform::fs::lastPathComponent(path);
    document->name_ = qytext::removingPercentEncoding(last).value_or(last);
    document->documentPath_ = path;
    return document;
}

std::string QYApplicationDocumentModel::name() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return name_;
}
void QYApplicationDocumentModel::setName(std::string name) {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::move(name);
}
std::optional<std::string> QYApplicationDocumentModel::documentPath() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return documentPath_;
}
void QYApplicationDocumentModel::setDocumentPath(std::optional<std::string> path) {
    std::lock_guard<std::mutex> lock(mutex_);
    documentPath_ = std::move(path);
}
bool QYApplicationDocumentModel::isTab() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isTab_;
}
void QYApplicationDocumentModel::setIsTab(bool isTab) {
    std::lock_guard<std::mutex> lock(mutex_);
    isTab_ = isTab;
}
int64_t QYApplicationDocumentModel::tabOrderNumber() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tabOrderNumber_;
}
void QYApplicationDocumentModel::setTabOrderNumber(int64_t number) {
    std::lock_guard<std::mutex> lock(mutex_);
    tabOrderNumber_ = number;
}
bool QYApplicationDocumentModel::userSelected() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return userSelected_;
}
void QYApplicationDocumentModel::setUserSelected(bool selected) {
    std::lock_guard<std::mutex> lock(mutex_);
    userSelected_ = selected;
}

Value::Dictionary QYApplicationDocumentModel::dictionaryRepresentation() const {
    Value::Dictionary d = QYSimpleWindowModel::dictionaryRepresentation();
    std::lock_guard<std::mutex> lock(mutex_);
    d["name"] = name_;
    if (documentPath_) d["documentPath"] = *documentPath_;
    d["isTab"] = isTab_;
    d["tabOrderNumber"] = tabOrderNumber_;
    return d;
}
