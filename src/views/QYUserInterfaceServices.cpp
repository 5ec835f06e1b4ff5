/*
 * Supplies the Qt defaults for the alert, open panel, URL and activation policy interfaces and
 * holds the instance now in use for each. shared() goes through a function-local static Slot,
 * which creates the default when it is empty, while install replaces the pointer in that slot. A
 * reference from shared() stays valid only as long as something owns that instance, so fetch it
 * again after an install rather than keep it.
 */
#include "views/QYUserInterfaceServices.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include <mutex>

#include "views/QYViewSupport.h"

namespace {

class QtAlertPresenter : public QYAlertPresenter {
public:
    void runModal(const std::string& message, const std::string& button) override {
        QMessageBox box;
        // The program's name and icon, not the executable's name.
        box.setWindowTitle(QStringLiteral("Quillary"));
        box.setWindowIcon(QYProgramIcon());
        box.setText(QString::fromStdString(message));
        box.addButton(QString::fromStdString(button), QMessageBox::AcceptRole);
        // exec runs a nested event loop, so timers and repaints go on while the caller waits here.
        box.exec();
    }
};

class QtOpenPanelPresenter : public QYOpenPanelPresenter {
public:
    QYOpenPanelResult runModal(const QYOpenPanelOptions& options) override {
        QFileDialog dialog;
        // The folder mode applies when directories alone are allowed; a request for both gets a
        // file mode.
        if (options.canChooseDirectories && !options.canChooseFiles) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly, true);
        } else {
            dialog.setFileMode(options.allowsMultipleSelection ? QFileDialog::ExistingFiles
                                                               : QFileDialog::ExistingFile);
        }
        if (options.allowedFileTypes && !options.allowedFileTypes->empty()) {
            QStringList patterns;
            for (const auto& type : *options.allowedFileTypes) {
                // Content types (with a slash) name no file pattern of their own.
                if (type.find('/') == std::string::npos) patterns << QStringLiteral("*.") + QString::fromStdString(type);
            }
            // The types "png" and "image/jpeg" give the filter "*.png"; a list of content types
            // alone gives no pattern, and no filter is set.
            if (!patterns.isEmpty()) dialog.setNameFilter(patterns.join(' '));
        }
        QYOpenPanelResult result;
        // On cancel the result keeps its defaults: response 0 and no URLs.
        if (dialog.exec() != QDialog::Accepted) return result;
        result.response = responseOK;
        for (const QString& file : dialog.selectedFiles())
            result.urls.push_back(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded).toStdString());
        return result;
    }
};

class QtURLOpener : public QYURLOpener {
public:
    bool openURL(const std::string& url) override {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
};

class RememberedActivationPolicy : public QYActivationPolicyController {
public:
    platform::ActivationPolicy activationPolicy() const override {
        // The lock lets the policy be read and set from different threads.
        std::lock_guard lock(mutex_);
        return policy_;
    }
    void setActivationPolicy(platform::ActivationPolicy policy) override {
        std::lock_guard lock(mutex_);
        policy_ = policy;
    }

private:
    mutable std::mutex mutex_;
    platform::ActivationPolicy policy_ = platform::ActivationPolicy::Accessory;
};

template <typename Interface, typename Default>
struct Slot {
    std::shared_ptr<Interface> installed;
    Interface& get() {
        // Covers both the first use and the first call after install(nullptr). The default is then
        // a new object, so a remembered activation policy starts again at Accessory.
        if (!installed) installed = std::make_shared<Default>();
        return *installed;
    }
};

Slot<QYAlertPresenter, QtAlertPresenter>& alertSlot() {
    // Built on the first call, so it is ready even when used while other static objects are being
    // initialised.
    static Slot<QYAlertPresenter, QtAlertPresenter> slot;
    return slot;
}
Slot<QYOpenPanelPresenter, QtOpenPanelPresenter>& openPanelSlot() {
    static Slot<QYOpenPanelPresenter, QtOpenPanelPresenter> slot;
    return slot;
}
Slot<QYURLOpener, QtURLOpener>& urlSlot() {
    static Slot<QYURLOpener, QtURLOpener> slot;
    return slot;
}
Slot<QYActivationPolicyController, RememberedActivationPolicy>& policySlot() {
    static Slot<QYActivationPolicyController, RememberedActivationPolicy> slot;
    return slot;
}

}  // namespace

QYAlertPresenter& QYAlertPresenter::shared() { return alertSlot().get(); }
void QYAlertPresenter::install(std::shared_ptr<QYAlertPresenter> presenter) {
    alertSlot().installed = std::move(presenter);
}

QYOpenPanelPresenter& QYOpenPanelPresenter::shared() { return openPanelSlot().get(); }
void QYOpenPanelPresenter::install(std::shared_ptr<QYOpenPanelPresenter> presenter) {
    openPanelSlot().installed = std::move(presenter);
}

QYURLOpener& QYURLOpener::shared() { return urlSlot().get(); }
void QYURLOpener::install(std::shared_ptr<QYURLOpener> opener) { urlSlot().installed = std::move(opener); }

QYActivationPolicyController& QYActivationPolicyController::shared() { return policySlot().get(); }
void QYActivationPolicyController::install(std::shared_ptr<QYActivationPolicyController> controller) {
    policySlot().installed = std::move(controller);
}
