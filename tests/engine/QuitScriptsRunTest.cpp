// The group-quit scripts, as the applications manager composes them, run by
// the interpreter against the simulated applications.

#include <gtest/gtest.h>

#include "engine/QYApplicationsManager.h"
#include "platform/script/Script.h"
#include "platform/sim/SimApplication.h"
#include "platform/sim/SimScriptable.h"
#include "support/SimTest.h"

namespace {

class QuitScriptsRunTest : public qytest::SimTest {};

TEST_F(QuitScriptsRunTest, QuitScriptQuitsExactlyThatApplication) {
    platform::sim::SimScriptableWorld::install();
    platform::sim::ApplicationSpec odd;
    odd.name = "Odd";
    odd.bundleIdentifier = "com.example.\"odd\\";
    platform::sim::ApplicationSpec plain;
    plain.name = "Plain";
    plain.bundleIdentifier = "com.example.plain";
    auto oddApp = desktop().launch(odd);
    auto plainApp = desktop().launch(plain);

    platform::ScriptError error;
    EXPECT_TRUE(platform::AppleScript(QYApplicationsManager::quitScript(*odd.bundleIdentifier))
                    .executeAndReturnError(&error))
        << error.message;
    EXPECT_TRUE(oddApp->isTerminated());
    EXPECT_FALSE(plainApp->isTerminated());
}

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
