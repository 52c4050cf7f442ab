// The run's thread count: KOVA_THREADS's text read through the package's parser, a refused text
// warned about on the terminal in kova's layout and replaced by the machine's count.
#include "kova/driver.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "foundations/numerics/parallel_loop.hpp"

namespace kova {
namespace {

TEST(ThreadCount, RefusedTextIsWarnedAboutAndTheDefaultUsed) {
    struct Case {
        std::optional<std::string> text;
        int threads;
        std::string warning;
    };
    const std::string refused = " KOVA  > *Warning* KOVA_THREADS is not a positive integer; 8 threads are used\n";
    const Case cases[] = {
        {std::nullopt, 8, ""},  // not set: the machine's count
        {"3", 3, ""},
        {" 2 ", 2, ""},
        {"64", 8, ""},  // never above the machine's count
        {"0", 8, refused},
        {"-2", 8, refused},
        {"four", 8, refused},
        {"2.5", 8, refused},
        {"", 8, refused},
    };
    for (const Case& c : cases) {
        const foundations::ThreadCount count =
            foundations::parse_thread_count(c.text ? std::optional<std::string_view>(*c.text) : std::nullopt, 8);
        std::ostringstream terminal;
        EXPECT_EQ(checked_thread_count(count, terminal), c.threads) << c.text.value_or("(unset)");
        EXPECT_EQ(terminal.str(), c.warning) << c.text.value_or("(unset)");
    }
}

TEST(ThreadCount, StateKeepsAtLeastOneThread) {
    std::ostringstream terminal;
    EXPECT_EQ(State(terminal, 3).threads, 3);
    EXPECT_EQ(State(terminal, 0).threads, 1);
    EXPECT_EQ(State(terminal).threads, foundations::hardware_threads());
}

}  // namespace
}  // namespace kova
