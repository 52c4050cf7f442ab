// The run's data settings: the large-term settings follow the flags the commands set.
#include "kova/records/data_settings.hpp"

#include <gtest/gtest.h>

#include "kova/tests/command_session.hpp"

namespace kova {
namespace {

using test_support::Session;

TEST(LargeTermSettings, FollowTheRunsFlags) {
    Session run;
    run.commands({"CUTO 2.5", "NORM T 6", "ORIG F", "TFUN 2 0 0 0"});
    const auto settings = large_term_settings(run.state);
    EXPECT_FLOAT_EQ(settings.bigcut, 2.5f);
    EXPECT_TRUE(settings.phased);
    EXPECT_TRUE(settings.norm);
    EXPECT_FALSE(settings.orig);
    EXPECT_FALSE(settings.fast);
    EXPECT_FLOAT_EQ(settings.norm_cap, 6.0f);
}

}  // namespace
}  // namespace kova
