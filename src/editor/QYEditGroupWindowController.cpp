#include "editor/QYEditGroupWindowController.h"

#include <algorithm>

#include "store/QYDataManager.h"
#include "views/QYUserInterfaceServices.h"
#include "views/QYViewSupport.h"

namespace {

std::optional<std::string> bundleIdOf(const QYApplicationModelRef& application) {
    return application ? application->bundleId() : std::nullopt;
}

}  // namespace

QYEditGroupWindow::QYEditGroupWindow() {
    if (actionButton) actionButton->setText(QYLocalized("Save"));
    if (customizeCheckbox) customizeCheckbox->hide();
}

QYEditGroupWindowController::QYEditGroupWindowController(QYDataManager* dataManager)
    : QYCreateGroupWindowController(dataManager) {}

QYWindow* QYEditGroupWindowController::makeWindow() {
    auto* w = new QYEditGroupWindow();
    w->setWindowTitle(QYLocalized("Edit Group"));
    connectWindow(w);
    if (w->actionButton)
        QObject::connect(w->actionButton, &QPushButton::clicked, w, [this](bool) { editGroupAction(); });
    return w;
}

void QYEditGroupWindowController::setGroup(QYGroupModelRef group) {
    group_ = std::move(group);
    if (editingApplication) return;
    refreshRows();
}

void QYEditGroupWindowController::prepareData() {
    QYCreateGroupWindowController::prepareData();
    if (!group_) return;
    const auto elements = group_->elements();
    for (const auto& element : elements) {
        const auto application = element ? element->application() : nullptr;
        if (!application) continue;
        const bool listed = std::any_of(applications.begin(), applications.end(), [&](const auto& row) {
            return bundleIdOf(row->application) == application->bundleId();
        });
        if (!listed) applications.push_back(std::make_shared<QYSelectableApplicationModel>(application));
    }
    for (const auto& row : applications) {
        auto match = std::find_if(elements.begin(), elements.end(), [&](const auto& element) {
            return element && bundleIdOf(element->application()) == bundleIdOf(row->application);
        });
        if (match == elements.end()) continue;
        row->isSelected = true;
        if (row->application) row->application->setSelectedDocuments((*match)->documents());
    }
}

void QYEditGroupWindowController::editGroupAction() {
    if (!group_) {
        close();
        return;
    }
    std::vector<QYApplicationModelRef> chosen;
    for (const auto& row : applications)
        if (row->isSelected && row->application) chosen.push_back(row->application);
    if (chosen.empty()) {
        QYAlertPresenter::shared().runModal(QYLocalized("Please select at least one application").toStdString(),
                                            QYLocalized("Ok").toStdString());
        return;
    }
    dataManager().updateGroup(group_, chosen);
    close();
}
