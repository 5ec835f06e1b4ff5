#pragma once
// The name generator of a table of parameterized cases whose rows carry their
// own `name` (letters and digits only): the row's name becomes the last part
// of the test's name, so that one row can be run alone with --gtest_filter.

#include <string>

#include <gtest/gtest.h>

namespace qytest {

struct CaseName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace qytest
