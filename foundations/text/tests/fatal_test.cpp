// Tests of the fatal-error mechanism and of the fatal end of a program's run.
#include "foundations/text/fatal.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace foundations {
namespace {

TEST(Fatal, SplitLinesKeepsEmptyLinesAndDropsTheFinalNewline) {
    EXPECT_EQ(split_lines("\n A\n\n B\n"), (std::vector<std::string>{"", " A", "", " B"}));
    EXPECT_EQ(split_lines(" A"), (std::vector<std::string>{" A"}));
    EXPECT_TRUE(split_lines("").empty());
}

// One row per way a run can end: what the terminal shows, whether the termination routine ran,
// and what the helper returns.
TEST(Fatal, RunAndTerminateEndsEachKindItsOwnWay) {
    enum class Raise { nothing, terminate, number_reader, fourier };
    struct Case {
        const char* label;
        Raise run_raises;
        bool termination_raises;
        const char* terminal;
        int terminations;
        bool ran;
    };
    const Case cases[] = {
        {"normal end", Raise::nothing, false, "run\n", 0, true},
        {"terminate", Raise::terminate, false, "run\n\n RUN> *Fatal* x\n PROGRAM ABORT\nend\n", 1, false},
        {"number reader", Raise::number_reader, false, "run\n\n RUN> *Fatal* x\n PROGRAM ABORT\n", 0, false},
        {"fourier", Raise::fourier, false, "run\n\n RUN> *Fatal* x\n PROGRAM ABORT\n", 0, false},
        {"termination fails too", Raise::terminate, true,
         "run\n\n RUN> *Fatal* x\n PROGRAM ABORT\nend\n END> *Fatal* y\n", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream terminal;
        int terminations = 0;
        const bool ran = run_and_terminate(
            terminal,
            [&] {
                terminal << "run\n";
                const std::vector<std::string> lines = {"", " RUN> *Fatal* x", " PROGRAM ABORT"};
                switch (c.run_raises) {
                    case Raise::nothing:
                        return;
                    case Raise::terminate:
                        raise_fatal(FatalKind::terminate, lines);
                    case Raise::number_reader:
                        raise_fatal(FatalKind::number_reader, lines);
                    case Raise::fourier:
                        raise_fatal(FatalKind::fourier, lines);
                }
            },
            [&] {
                ++terminations;
                terminal << "end\n";
                if (c.termination_raises) raise_fatal(FatalKind::terminate, {" END> *Fatal* y"});
            });
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(terminations, c.terminations);
        EXPECT_EQ(terminal.str(), c.terminal);
    }
}

}  // namespace
}  // namespace foundations
