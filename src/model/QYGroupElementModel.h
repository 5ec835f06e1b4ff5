#pragma once
// One application of a group: a window-frame record that also names the
// application record and the documents, folders and tabs that belong to it.
// Fields are guarded by the record's lock; getters return copies.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "model/QYApplicationDocumentModel.h"
#include "model/QYApplicationModel.h"
#include "model/QYSimpleWindowModel.h"
#include "platform/foundation/Value.h"

class QYGroupElementModel;
using QYGroupElementModelRef = std::shared_ptr<QYGroupElementModel>;

class QYGroupElementModel : public QYSimpleWindowModel {
public:
    // An empty frame, no application, no documents, order 0.
    QYGroupElementModel();
    // Reads the frame keys, "application" (a dictionary) and "documents" (a
    // list of dictionaries; anything else gives no documents).
    explicit QYGroupElementModel(const platform::Value::Dictionary& dictionary);

    // A shared record: the data manager's list and other elements may hold it.
    QYApplicationModelRef application() const;
    void setApplication(QYApplicationModelRef application);

    // Reading puts every document that is not full screen before every
    // full-screen one, each run keeping its order, and stores that order.
    // Safe while other threads read it too.
    QYApplicationDocumentModelList documents() const;
    // Stores the list unchanged.
    void setDocuments(QYApplicationDocumentModelList documents);

    // When the application was last switched to through the application
    // switcher; never stored.
    std::optional<platform::Date> selectedDate() const;
    void setSelectedDate(std::optional<platform::Date> date);
    int64_t orderNumber() const;
    void setOrderNumber(int64_t number);
    // The process that showed the window whose frame the element holds (the
    // window itself is axWindow()); never stored. The frame goes back to
    // that window while it exists, else to that process's main window.
    std::optional<int> capturedPid() const;
    void setCapturedPid(std::optional<int> pid);

    // The frame keys, "application" (when present) and "documents" in the
    // order a read of documents() gives (which stores that order).
    platform::Value::Dictionary dictionaryRepresentation() const override;

private:
    mutable std::mutex mutex_;
    QYApplicationModelRef application_;
    mutable QYApplicationDocumentModelList documents_;
    std::optional<platform::Date> selectedDate_;
    int64_t orderNumber_ = 0;
    std::optional<int> capturedPid_;
};

using QYGroupElementModelList = std::vector<QYGroupElementModelRef>;
