// The arguments every program accepts: none, or a request for its usage text.
#include "foundations/text/usage.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace foundations {
namespace {

// Each case runs find_usage_exit_status on "prog" plus its arguments and checks the status and
// which stream got the usage text. Only a lone "-h" or "--help" counts as asking, so "-help", a
// repeated "-h", a help word followed by a file, and an empty argument are all refused with 2.
TEST(Usage, ArgumentsTable) {
    struct Case {
        std::vector<const char*> arguments;  // after the program's name
        std::optional<int> status;           // nullopt: the program runs
        bool usage_on_out;
        bool usage_on_error;
    };
    // clang-format off
    const Case cases[] = {
        {{}, std::nullopt, false, false},
        {{"-h"}, 0, true, false},
        {{"--help"}, 0, true, false},
        {{"job.com"}, 2, false, true},
        {{"-help"}, 2, false, true},
        {{"--help", "job.com"}, 2, false, true},
        {{"-h", "-h"}, 2, false, true},
        {{""}, 2, false, true},
    };
    // clang-format on
    const std::string usage = "Usage: prog < job.com > job.log\n";
    for (const Case& c : cases) {
        std::vector<const char*> argv{"prog"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        std::ostringstream out, error;
        const auto status =
            find_usage_exit_status(static_cast<int>(argv.size()), argv.data(), usage, out, error);
        // The label shows only the first argument, so the "-h" "-h" and "--help" "job.com" cases
        // print the same labels as the lone "-h" and "--help" cases.
        const std::string label = c.arguments.empty() ? "(none)" : c.arguments[0];
        EXPECT_EQ(status, c.status) << label;
        EXPECT_EQ(out.str(), c.usage_on_out ? usage : "") << label;
        EXPECT_EQ(error.str(), c.usage_on_error ? usage : "") << label;
    }
}

}  // namespace
}  // namespace foundations
