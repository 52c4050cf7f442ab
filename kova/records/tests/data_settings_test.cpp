// The run's data settings: the large-term settings follow the flags the commands set; AFIT and
// BFIT count a crystal's data as present but give no reflection file.
#include "kova/records/data_settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A row per way of naming a crystal's data: whether crystal A counts as a source, and the crystal
// whose reflection file a function computed from the data would lack.
TEST(DataSources, FitNamesGiveNoReflectionFile) {
    struct Case {
        std::vector<std::string> lines;
        bool a_source;
        const char* missing;
    };
    const Case cases[] = {
        {{"AOBS a.hkl"}, true, ""},
        {{"AFIT"}, true, "A"},
        {{"AFIT fitted"}, true, "A"},
        {{"AFIT", "AOBS a.hkl"}, true, ""},
        {{}, false, "A"},
        {{"CROS T", "AOBS a.hkl", "BOBS b.hkl"}, true, ""},
        {{"CROS T", "AOBS a.hkl", "BFIT"}, true, "B"},
        {{"CROS T", "AFIT", "BOBS b.hkl"}, true, "A"},
        {{"CROS T", "AFIT", "BFIT"}, true, "A"},
    };
    for (const Case& c : cases) {
        Session run;
        std::vector<std::string> lines = c.lines;
        lines.emplace_back("STOP");
        run.commands(lines);
        const std::string text = lines.front();
        EXPECT_EQ(has_a_source(run.state), c.a_source) << text;
        EXPECT_EQ(find_missing_crystal(run.state), c.missing) << text;
    }
}

}  // namespace
}  // namespace kova
