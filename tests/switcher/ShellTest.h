/*
 * Tests built on this fixture share process-wide objects (the store, the switch queue, the
 * notification centre, the application), so isolation depends on what runs around each test body.
 * The application exists before the desktop and its UI services are reset, then a new defaults
 * file is installed and the store is emptied. After the body the switch queue is drained before
 * the groups go, so that no queued switch runs into the next test. The static helpers build
 * groups, records and key events for the test bodies.
 */
#pragma once
// Fixture of the switcher and shell tests: one offscreen QApplication, the
// simulated desktop and its UI services reset, private user defaults, and
// the shared store emptied of groups.

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/QYApplicationsManager.h"
#include "model/QYGroupModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/sim/SimUI.h"
#include "store/QYDataManager.h"
#include "support/SimTest.h"

namespace qytest {

inline QApplication& shellApplication() {
    // Qt reads the platform name while the application is constructed, so the variable is set
    // first. The static makes later calls return the same object.
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps referring to argc and argv for its whole life, so they must outlive
        // this lambda.
        static int argc = 1;
        static char name[] = "qy_tests_shell";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);  // kept until the process ends
    }();
    return *app;
}

struct ShellEnvironment : ::testing::Environment {
    void SetUp() override { shellApplication(); }
};
// GoogleTest owns and deletes the environment. Being inline, the variable registers it once
// however many sources include this header.
inline ::testing::Environment* const shellEnvironment = ::testing::AddGlobalTestEnvironment(new ShellEnvironment);

// Counts the posts of one notification name.
class PostCounter {
public:
    explicit PostCounter(const std::string& name) {
        // The callback holds this counter's address, so a counter must not be copied or moved.
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [this](const platform::Notification&) { ++count; });
    }
    ~PostCounter() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    int count = 0;

private:
    platform::NotificationCenter::Token token_ = 0;
};

class ShellTest : public SimTest {
protected:
    void SetUp() override {
        shellApplication();
        SimTest::SetUp();
        ui().reset();
        static int run = 0;
        // XDG_CONFIG_HOME must be set, since a string cannot be built from null. The counter gives
        // successive tests the files 1, 2, 3 and so on.
        std::string path = std::string(std::getenv("XDG_CONFIG_HOME")) + "/shell-defaults-" + std::to_string(++run) + ".plist";
        platform::UserDefaults::resetStandard(path);
        clearGroups();
    }
    void TearDown() override {
        EXPECT_TRUE(drain()) << "the switch queue did not empty";
        clearGroups();
        QApplication::processEvents();
    }

    static platform::sim::SimUI& ui() { return platform::sim::SimUI::shared(); }

    static void clearGroups() {
        auto& store = QYDataManager::shared();
        while (!store.groups().empty()) store.removeGroup(0);
    }

    // Runs the main loop until no switch operation is left; false means the limit came first.
    static bool drain(double limit = 1000) {
        return platform::RunLoop::main().runUntil(
            [] { return QYApplicationsManager::shared().operationQueue().operationCount() == 0; }, limit);
    }

    // An application record of a program that is not installed.
    static QYApplicationModelRef application(const std::string& name) {
        return std::make_shared<QYApplicationModel>(name, "file:///usr/bin/" + name, nullptr, std::nullopt, nullptr,
                                                    "org.example." + name);
    }

    // A group in the shared store, with one element per application name.
    static QYGroupModelRef storedGroup(const std::string& name, std::vector<std::string> applications = {"Editor"}) {
        std::vector<QYApplicationModelRef> records;
        for (const auto& a : applications) records.push_back(application(a));
        QYGroupModelRef g = QYDataManager::shared().createGroup(records);
        g->setName(name);
        QYDataManager::shared().saveData();
        return g;
    }

    static std::vector<std::string> names(const std::vector<QYGroupModelRef>& groups) {
        std::vector<std::string> out;
        for (const auto& g : groups) out.push_back(g->name());
        return out;
    }

    static platform::KeyEvent keyDown(uint16_t code, uint64_t flags = 0) {
        return platform::KeyEvent{platform::KeyEvent::Type::KeyDown, code, flags, false};
    }
    static platform::KeyEvent flagsChanged(uint64_t flags) {
        return platform::KeyEvent{platform::KeyEvent::Type::FlagsChanged, 0, flags, false};
    }
};

}  // namespace qytest
