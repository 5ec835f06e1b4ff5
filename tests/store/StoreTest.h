#pragma once
// Fixture of the store's tests: a fresh simulated desktop, a private data
// folder per test, a recording usage-event reporter, and a store of the
// test's own (the program's shared one is left alone).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/FileSystem.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UsageEvents.h"
#include "platform/workspace/Instance.h"
#include "store/QYDataManager.h"
#include "support/SimTest.h"

namespace qytest {

class TestStore : public QYDataManager {
public:
    TestStore() = default;
    using QYDataManager::setApplications;
    using QYDataManager::setGroups;
};

// Every notification of one name, in order.
class NotificationLog {
public:
    explicit NotificationLog(const std::string& name) {
        token_ = platform::NotificationCenter::defaultCenter().addObserver(
            this, name, nullptr, [this](const platform::Notification& n) { posted.push_back(n); });
    }
    ~NotificationLog() { platform::NotificationCenter::defaultCenter().removeObserver(token_); }
    NotificationLog(const NotificationLog&) = delete;
    NotificationLog& operator=(const NotificationLog&) = delete;

    // "bundleId" of each notification, "-" for one without user information.
    std::vector<std::string> bundleIds() const {
        std::vector<std::string> ids;
        for (const auto& n : posted) {
            auto it = n.userInfo.find("bundleId");
            ids.push_back(n.hasUserInfo && it != n.userInfo.end() && it->second.string() ? *it->second.string() : "-");
        }
        return ids;
    }
    std::vector<platform::Notification> posted;

private:
    platform::NotificationCenter::Token token_ = 0;
};

class StoreTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        root_ = std::filesystem::temp_directory_path() /
                ("quillary-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        setDataHome(root_ / "share");
        reporter_ = std::make_shared<platform::usage::RecordingUsageEventReporter>();
        platform::usage::installReporter(reporter_);
    }
    void TearDown() override {
        drainMainQueue();
        platform::usage::installReporter(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
        SimTest::TearDown();
    }

    void setDataHome(const std::filesystem::path& home) { ::setenv("XDG_DATA_HOME", home.c_str(), 1); }
    std::string dataFolder() const { return (root_ / "share" / platform::kBundleIdentifier).string(); }
    std::string dataFile() const { return dataFolder() + "/data.plist"; }
    std::filesystem::path root() const { return root_; }

    // Another copy of the program runs, and holds the program's lock: this
    // one does not get it.
    void startAnotherCopy() {
        platform::sim::ApplicationSpec other;
        other.name = "Quillary";
        other.bundleIdentifier = platform::kBundleIdentifier;
        desktop().launch(other);
        EXPECT_FALSE(platform::instance::claim());
    }

    // Runs what the main operation queue holds, and what that queues in turn.
    static void drainMainQueue() {
        for (int i = 0; i < 1000 && platform::RunLoop::main().runOnce(); ++i) {
        }
    }
    // Lets the virtual clock run the main loop for a while (window reports
    // come a second after their trigger).
    static void runMainLoop(double seconds) {
        platform::RunLoop::main().runFor(seconds);
        drainMainQueue();
    }

    std::shared_ptr<platform::usage::RecordingUsageEventReporter> reporter_;

private:
    std::filesystem::path root_;
    static inline int counter_ = 0;
};

}  // namespace qytest
