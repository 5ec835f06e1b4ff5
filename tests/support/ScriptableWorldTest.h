#pragma once
// Fixture of tests that run scripts against the simulated applications: the
// simulated desktop with a scripting world installed over it.

#include <memory>
#include <string>

#include "platform/sim/SimScriptable.h"
#include "support/SimTest.h"

namespace qytest {

class ScriptableWorldTest : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        world = platform::sim::SimScriptableWorld::install();
    }
    // A fresh desktop and scripting world within one test.
    void restart() {
        SimTest::SetUp();
        world = platform::sim::SimScriptableWorld::install();
    }
    platform::sim::SimApplicationRef launch(const std::string& name, const std::string& bundleId) {
        platform::sim::ApplicationSpec spec;
        spec.name = name;
        spec.bundleIdentifier = bundleId;
        return desktop().launch(spec);
    }

    std::shared_ptr<platform::sim::SimScriptableWorld> world;
};

}  // namespace qytest
