// Tests of the batch programs' main: an exception that gets out of a run ends the program with a
// fatal message and status 1, never by a signal.
#include "foundations/text/program_run.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace foundations {
namespace {

/// Runs batch_program_main without arguments on `run`, standard output captured.
std::pair<int, std::string> main_of(const std::function<int(const ThreadCount&)>& run) {
    std::ostringstream captured;
    std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
    char name[] = "kova";
    char* argv[] = {name, nullptr};
    const int status = batch_program_main(1, argv, "usage\n", " KOVA  > ", "KOVA_THREADS", run);
    std::cout.rdbuf(saved);
    return {status, captured.str()};
}

TEST(ProgramRun, AnExceptionOutOfTheRunEndsWithItsFatalMessageAndStatusOne) {
    struct Case {
        const char* label;
        std::function<int(const ThreadCount&)> run;
        int status;
        const char* out;
    };
    const Case cases[] = {
        {"normal end", [](const ThreadCount&) { return 0; }, 0, ""},
        {"a routine's logic error", [](const ThreadCount&) -> int { throw std::logic_error("locsym: x"); }, 1,
         "\n LOCSYM> *Fatal* Internal error: x\n PROGRAM ABORT\n"},
        {"anything else", [](const ThreadCount&) -> int { throw 7; }, 1,
         "\n KOVA  > *Fatal* Internal error of unknown kind\n PROGRAM ABORT\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto [status, out] = main_of(c.run);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, c.out);
    }
}

}  // namespace
}  // namespace foundations
