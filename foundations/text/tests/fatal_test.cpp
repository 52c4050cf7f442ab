// Tests of the fatal-error mechanism and of the fatal end of a program's run.
#include "foundations/text/fatal.hpp"

#include <gtest/gtest.h>

#include <new>
#include <sstream>
#include <stdexcept>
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
    enum class Raise { nothing, terminate, number_reader, fourier, unexpected };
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
        {"unexpected exception", Raise::unexpected, false,
         "run\n\n INIFFT> *Fatal* Internal error: z\n PROGRAM ABORT\nend\n", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ostringstream terminal;
        int terminations = 0;
        // run_and_terminate gets the stream, the prefix for messages that name no routine, the run
        // body and the termination routine. Here the only standard exception names its routine, so
        // the prefix never shows.
        const bool ran = run_and_terminate(
            terminal, " PROG  > ",
            [&] {
                terminal << "run\n";
                // These lines reach the terminal each followed by a newline, as the expected texts
                // show.
                const std::vector<std::string> lines = {"", " RUN> *Fatal* x", " PROGRAM ABORT"};
                switch (c.run_raises) {
                    case Raise::nothing:
                        return;
                    case Raise::terminate:
                        // raise_fatal leaves the lambda, so no case runs on into the next one and
                        // the switch needs no breaks.
                        raise_fatal(FatalKind::terminate, lines);
                    case Raise::number_reader:
                        raise_fatal(FatalKind::number_reader, lines);
                    case Raise::fourier:
                        raise_fatal(FatalKind::fourier, lines);
                    case Raise::unexpected:
                        // The text before the colon becomes the routine name, upper-cased:
                        // "inifft: z" prints as " INIFFT> *Fatal* Internal error: z".
                        throw std::logic_error("inifft: z");
                }
            },
            [&] {
                // Counting the calls shows whether the termination routine ran at all, and that it
                // ran only once.
                ++terminations;
                terminal << "end\n";
                // A fatal error raised while terminating is printed after "end" and does not
                // escape run_and_terminate. The "termination fails too" row expects exactly this.
                if (c.termination_raises) raise_fatal(FatalKind::terminate, {" END> *Fatal* y"});
            });
        // In the table only the normal end returns true. The number_reader and fourier kinds print
        // their lines without calling the termination routine.
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(terminations, c.terminations);
        EXPECT_EQ(terminal.str(), c.terminal);
    }
}

// Whatever a main catches becomes a fatal message: the routine the text names where it names one,
// else the program's own prefix; a FatalError stays itself.
TEST(Fatal, AnExceptionStandsForTheFatalErrorOfItsRoutine) {
    // Throwing the value and passing the captured exception_ptr lets any thrown type be tried, a
    // plain int included.
    const auto fatal_of = [](auto thrown) {
        try {
            throw thrown;
        } catch (...) {
            return fatal_error_of(std::current_exception(), " KOVA  > ");
        }
    };
    struct Case {
        const char* label;
        FatalError fatal;
        const char* message;
    };
    // The first word becomes the prefix only when a colon follows it directly. "rotation-function
    // kernel:" has a blank before its colon, so it keeps the program's prefix, as does text with
    // no colon.
    const Case cases[] = {
        {"a routine named", fatal_of(std::logic_error("inifft: an index lies beyond the grid")),
         " INIFFT> *Fatal* Internal error: an index lies beyond the grid"},
        {"a long routine name", fatal_of(std::invalid_argument("kernel_value: G type outside 1..4")),
         " KERNEL_VALUE> *Fatal* Internal error: G type outside 1..4"},
        {"no routine named", fatal_of(std::out_of_range("rotation-function kernel: box size outside 1..5")),
         " KOVA  > *Fatal* Internal error: rotation-function kernel: box size outside 1..5"},
        {"no colon", fatal_of(std::runtime_error("vector")), " KOVA  > *Fatal* Internal error: vector"},
        {"out of memory", fatal_of(std::bad_alloc()), " KOVA  > *Fatal* Not enough memory for this run"},
        {"no standard type", fatal_of(42), " KOVA  > *Fatal* Internal error of unknown kind"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Every converted exception becomes kind terminate with three lines: a blank one, the
        // message and " PROGRAM ABORT".
        EXPECT_EQ(c.fatal.kind(), FatalKind::terminate);
        EXPECT_EQ(c.fatal.lines(), (std::vector<std::string>{"", c.message, " PROGRAM ABORT"}));
    }
    // A FatalError passes through with its own kind and lines, with no blank or abort line added.
    const FatalError reader = fatal_of(FatalError(FatalKind::number_reader, {" RRREAD> x"}));
    EXPECT_EQ(reader.kind(), FatalKind::number_reader);
    EXPECT_EQ(reader.lines(), (std::vector<std::string>{" RRREAD> x"}));
}

}  // namespace
}  // namespace foundations
