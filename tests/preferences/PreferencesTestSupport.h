/*
 * Runs each preferences test with Qt offscreen and with recorders in place of the services that
 * would quit, activate or report on the program. PreferencesTest installs the recorders on top of
 * SimTest's set-up and takes them out again before SimTest's tear-down. The fixture and the code
 * under test reach the same recorder objects, so a test reads from its own members what that code
 * asked for. NotificationCounter stands apart: a test makes one where counting should begin, and
 * it listens until it goes out of scope.
 */
#pragma once
// Shared pieces of the preferences tests: one offscreen QApplication for the
// process, an application control that records what it is asked, a
// recording usage reporter and fresh user defaults per test.

#include <QApplication>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UsageEvents.h"
#include "platform/foundation/UserDefaults.h"
#include "preferences/QYPreferencesSupport.h"
#include "views/QYUserInterfaceServices.h"
#include "support/SimTest.h"

namespace qytest {

inline QApplication& application() {
    // Built by the first call and never deleted, so it lasts until the process ends.
    static QApplication* app = [] {
        // Qt reads this variable while the QApplication is constructed, so it has to be set first.
        // The 1 replaces a value set from outside.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps using argc and argv after its constructor returns, so both must live
        // as long as it does; hence static.
        static int argc = 1;
        static char name[] = "qy_tests_preferences";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

class RecordingApplicationControl : public QYApplicationControl {
public:
    void activateIgnoringOtherApps() override { ++activations; }
    // Only noted, so the test process lives on.
    void terminate(const void* sender) override { terminations.push_back(sender); }

    int activations = 0;
    std::vector<const void*> terminations;
};

class RecordingActivationPolicy : public QYActivationPolicyController {
public:
    platform::ActivationPolicy activationPolicy() const override {
        return policies.empty() ? platform::ActivationPolicy::Accessory : policies.back();
    }
    void setActivationPolicy(platform::ActivationPolicy policy) override { policies.push_back(policy); }
    std::vector<platform::ActivationPolicy> policies;
};

// Counts the posts of one notification name, with their objects.
class NotificationCounter {
public:
    // The handler holds this and the destructor removes it, so a counter must stay where it was
    // made and not be copied: the end of a copy would stop the original's count.
    explicit NotificationCounter(const std::string& name) {
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [this](const platform::Notification& n) { objects.push_back(n.object); });
    }
    ~NotificationCounter() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    int count() const { return int(objects.size()); }
    std::vector<platform::ObjectRef> objects;

private:
    platform::NotificationCenter::Token token_ = 0;
};

class PreferencesTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        application();
        control = std::make_shared<RecordingApplicationControl>();
        QYApplicationControl::install(control);
        policy = std::make_shared<RecordingActivationPolicy>();
        QYActivationPolicyController::install(policy);
        usage = std::make_shared<platform::usage::RecordingUsageEventReporter>();
        platform::usage::installReporter(usage);
        static int counter = 0;
        const char* config = std::getenv("XDG_CONFIG_HOME");
        // The rising number gives each test in the process a file of its own:
        // prefs-defaults-1.plist, then prefs-defaults-2.plist.
        platform::UserDefaults::resetStandard(std::string(config ? config : "/tmp") + "/prefs-defaults-" +
                                              std::to_string(++counter) + ".plist");
    }
    void TearDown() override {
        QYApplicationControl::install(nullptr);
        QYActivationPolicyController::install(nullptr);
        platform::usage::installReporter(nullptr);
        SimTest::TearDown();
    }
    // The URLs opened through the workspace, in order.
    std::vector<std::string> openedURLs() {
        std::vector<std::string> urls;
        for (const auto& e : desktop().journal("openURL")) urls.push_back(e.detail);
        return urls;
    }

    std::shared_ptr<RecordingApplicationControl> control;
    std::shared_ptr<RecordingActivationPolicy> policy;
    std::shared_ptr<platform::usage::RecordingUsageEventReporter> usage;
};

}  // namespace qytest
