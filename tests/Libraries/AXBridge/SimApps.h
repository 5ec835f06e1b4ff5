#pragma once
// Small helpers for simulated applications in the accessibility tests.

#include <optional>
#include <string>

#include "platform/sim/SimDesktop.h"

namespace qytest {

inline platform::sim::ApplicationSpec appSpec(std::string name, std::optional<std::string> bundleIdentifier,
                                              platform::ActivationPolicy policy = platform::ActivationPolicy::Regular) {
    platform::sim::ApplicationSpec spec;
    spec.name = std::move(name);
    spec.bundleIdentifier = std::move(bundleIdentifier);
    spec.policy = policy;
    return spec;
}

}  // namespace qytest
