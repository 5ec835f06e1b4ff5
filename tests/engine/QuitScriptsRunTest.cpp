// The group-quit scripts, as the applications manager composes them, run by
// the interpreter against the simulated applications.

#include <gtest/gtest.h>

#include "engine/QYApplicationsManager.h"
#include "platform/script/Script.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimScriptable.h"
#include "support/HostileValues.h"
#include "support/SimTest.h"

namespace {

class QuitScriptsRunTest : public qytest::SimTest {};

class HostileQuitScriptTest : public qytest::SimTest, public ::testing::WithParamInterface<qytest::HostileValue> {};

// A bundle identifier read from the data file is outside input: whatever it
// holds (quotes, backslashes, line breaks, ...), the script quits the
// application of exactly that identifier and does nothing else.
TEST_P(HostileQuitScriptTest, QuitsOnlyTheApplicationOfThatIdentifier) {
    auto world = platform::sim::SimScriptableWorld::install();
    world->setLoginItems({});
    platform::sim::ApplicationSpec target;
    target.name = "Target";
    target.bundleIdentifier = "org.example." + GetParam().value;
    platform::sim::ApplicationSpec plain;
    plain.name = "Plain";
    plain.bundleIdentifier = "org.example.plain";
    auto targetApp = desktop().launch(target);
    auto plainApp = desktop().launch(plain);
    platform::ScriptError error;
    EXPECT_TRUE(platform::AppleScript(QYApplicationsManager::quitScript(*target.bundleIdentifier))
                    .executeAndReturnError(&error))
        << error.message;
    EXPECT_TRUE(targetApp->isTerminated());
    EXPECT_FALSE(plainApp->isTerminated());
    EXPECT_TRUE(world->loginItems().empty());
}

INSTANTIATE_TEST_SUITE_P(Quit, HostileQuitScriptTest, ::testing::ValuesIn(qytest::hostileValues()),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(QuitScriptsRunTest, FileManagerScriptClosesItsWindowsAndKeepsItRunning) {
    platform::sim::SimScriptableWorld::install();
    platform::sim::ApplicationSpec spec;
    spec.name = "Finder";
    spec.bundleIdentifier = "com.apple.finder";
    auto finder = desktop().launch(spec);
    finder->addWindow("Home");
    finder->addWindow("Docs");
    platform::ScriptError error;
    EXPECT_TRUE(platform::AppleScript(QYApplicationsManager::finderCloseWindowsScript).executeAndReturnError(&error))
        << error.message;
    EXPECT_TRUE(finder->windows().empty());
    EXPECT_FALSE(finder->isTerminated());
}

}  // namespace
