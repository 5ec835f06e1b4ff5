#pragma once
// Base fixture of tests on the simulated desktop: a fresh desktop for every
// test, the simulated backend installed.

#include <gtest/gtest.h>

#include "platform/sim/SimDesktop.h"

namespace qytest {

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::sim::SimDesktop::shared().reset();
        platform::sim::SimDesktop::shared().install();
    }
    platform::sim::SimDesktop& desktop() { return platform::sim::SimDesktop::shared(); }
};

}  // namespace qytest
