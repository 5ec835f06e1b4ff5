#include "editor/QYEditGroupWindowController.h"

#include <algorithm>

#include "store/QYDataManager.h"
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
    connectWindow(w, QYLocalized("Edit Group"), [this] { editGroupAction(); });
    return w;
}

void QYEditGroupWindowController::setGroup(QYGroupModelRef group) {
    group_ = std::move(group);
    marked_.clear();
    if (editingApplication) return;
    refreshRows();
}

void QYEditGroupWindowController::prepareData() {
    // The rows before the refresh: a row of a group application that is not
    // running is taken out by the inherited step and comes back as it was.
    const auto before = applications;
    QYCreateGroupWindowController::prepareData();
    if (!group_) return;
    const auto elements = group_->elements();
    for (const auto& element : elements) {
        const auto application = element ? element->application() : nullptr;
        if (!application) continue;
        const bool listed = std::any_of(applications.begin(), applications.end(), [&](const auto& row) {
            return bundleIdOf(row->application) == application->bundleId();
        });
        if (listed) continue;
        auto kept = std::find_if(before.begin(), before.end(), [&](const auto& row) {
            return bundleIdOf(row->application) == application->bundleId();
        });
        applications.push_back(kept != before.end() ? *kept
                                                    : std::make_shared<QYSelectableApplicationModel>(application));
    }
    // Each of the group's applications is ticked with the group's documents
    // once; later refreshes keep what the user changed since (ticks, files
    // added or taken out), as the create-group window does.
    for (const auto& row : applications) {
        auto match = std::find_if(elements.begin(), elements.end(), [&](const auto& element) {
            return element && bundleIdOf(element->application()) == bundleIdOf(row->application);
        });
        if (match == elements.end()) continue;
        if (!marked_.insert(bundleIdOf(row->application)).second) continue;
        row->isSelected = true;
        if (row->application) row->application->setSelectedDocuments((*match)->documents());
    }
}

void QYEditGroupWindowController::editGroupAction() {
    if (!group_) {
        close();
        return;
    }
    const std::vector<QYApplicationModelRef> chosen = chosenApplications();
    if (chosen.empty()) return;
    dataManager().updateGroup(group_, chosen);
    close();
}
