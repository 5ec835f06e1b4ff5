#pragma once
// The environment a child of a test or a benchmark starts with.

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace qytest {

// This process's environment with the given "NAME=value" variables in place
// of their namesakes.
inline std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        bool replaced = false;
        for (const auto& x : extra)
            if (std::strncmp(*e, x.c_str(), x.find('=') + 1) == 0) replaced = true;
        if (!replaced) env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

}  // namespace qytest
