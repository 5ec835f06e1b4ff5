#pragma once
// The record of one document, folder or browser tab of an application, with
// the frame of the window that shows it (inherited from the window-frame
// record). Fields are guarded by the record's lock; getters return copies.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/QYSimpleWindowModel.h"

class QYApplicationDocumentModel;
using QYApplicationDocumentModelRef = std::shared_ptr<QYApplicationDocumentModel>;

class QYApplicationDocumentModel : public QYSimpleWindowModel {
public:
    // An empty document: name "", no path, not a tab, order 0.
    QYApplicationDocumentModel();
    // The designated initialiser: the name is percent-decoded when it
    // decodes; name and path are cleaned (platform/foundation Text.h: they
    // come from other programs); the frame starts empty.
    QYApplicationDocumentModel(const std::string& name, const std::string& documentPath, bool isTab,
                               int64_t tabOrderNumber);
    // Reads the dictionary form (frame keys, "name", "documentPath", "isTab",
    // "tabOrderNumber"); missing or mistyped keys keep the initial values.
    // The name is not decoded here.
    explicit QYApplicationDocumentModel(const platform::Value::Dictionary& dictionary);

    // For a file path or file URL text: the text is the path, the name its
    // last path component, percent-decoded when it decodes; both cleaned.
    static QYApplicationDocumentModelRef withPath(const std::string& path);

    std::string name() const;
    void setName(std::string name);
    std::optional<std::string> documentPath() const;
    void setDocumentPath(std::optional<std::string> path);
    bool isTab() const;
    void setIsTab(bool isTab);
    int64_t tabOrderNumber() const;
    void setTabOrderNumber(int64_t number);
    // Set by the document chooser; never stored.
    bool userSelected() const;
    void setUserSelected(bool selected);

    // The frame keys followed by "name", "documentPath" (when present),
    // "isTab" and "tabOrderNumber".
    platform::Value::Dictionary dictionaryRepresentation() const override;

private:
    mutable std::mutex mutex_;
    std::string name_;
    std::optional<std::string> documentPath_;
    bool isTab_ = false;
    int64_t tabOrderNumber_ = 0;
    bool userSelected_ = false;
};

using QYApplicationDocumentModelList = std::vector<QYApplicationDocumentModelRef>;
