#pragma once
// Fixture of the widget tests: one offscreen QApplication for the process,
// the store fixture (private data folder, simulated desktop), and recorders
// standing in for the alert and the open panel.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "model/QYApplicationModel.h"
#include "store/StoreTest.h"
#include "views/QYUserInterfaceServices.h"

namespace qytest {

inline QApplication& testApplication() {
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "qy_tests_views";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // kept until the process ends
    }();
    return *app;
}

// Makes the application before any fixture (fixtures may hold widgets).
struct QtEnvironment : ::testing::Environment {
    void SetUp() override { testApplication(); }
};
inline ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

struct RecordingAlerts : QYAlertPresenter {
    struct Alert {
        std::string message, button;
    };
    void runModal(const std::string& message, const std::string& button) override {
        shown.push_back({message, button});
    }
    std::vector<Alert> shown;
};

struct ScriptedOpenPanel : QYOpenPanelPresenter {
    QYOpenPanelResult runModal(const QYOpenPanelOptions& options) override {
        asked.push_back(options);
        if (answers.empty()) return {};
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<QYOpenPanelOptions> asked;
    std::deque<QYOpenPanelResult> answers;
};

class ViewsTest : public StoreTest {
protected:
    void SetUp() override {
        testApplication();
        StoreTest::SetUp();
        alerts = std::make_shared<RecordingAlerts>();
        openPanel = std::make_shared<ScriptedOpenPanel>();
        QYAlertPresenter::install(alerts);
        QYOpenPanelPresenter::install(openPanel);
    }
    void TearDown() override {
        QYAlertPresenter::install(nullptr);
        QYOpenPanelPresenter::install(nullptr);
        QApplication::processEvents();
        StoreTest::TearDown();
    }

    // A running application and a live record for it; with document types
    // when `extensions` is given.
    QYApplicationModelRef runningApplication(const std::string& name, const std::string& bundleId,
                                             std::vector<std::string> extensions = {}) {
        platform::sim::ApplicationSpec description;
        description.name = name;
        description.bundleIdentifier = bundleId;
        description.bundlePath = "/usr/share/applications/" + bundleId + ".desktop";
        description.executablePath = "/usr/bin/" + name;
        description.documentTypes.extensions = std::move(extensions);
        auto app = desktop().launch(description);
        return std::make_shared<QYApplicationModel>(name, "file:///usr/bin/" + name, app->icon(),
                                                    app->processIdentifier(), app, bundleId);
    }

    std::shared_ptr<RecordingAlerts> alerts;
    std::shared_ptr<ScriptedOpenPanel> openPanel;
};

}  // namespace qytest
