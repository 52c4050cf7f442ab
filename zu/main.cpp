// zu: the translation-function program.
#include <iostream>

#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/program_run.hpp"
#include "zu/driver.hpp"

namespace {

constexpr const char* usage =
    "Usage: zu < job.com > job.log\n"
    "       zu -h | --help\n"
    "\n"
    "zu computes translation functions and structure factors. It reads its commands from\n"
    "standard input, one command a line, until STOP or the end of the input, and writes its\n"
    "log on standard output; the print file is zu.prt in the working folder unless PRIN\n"
    "names another.\n"
    "Exit status: 0 after a normal end, 1 after a fatal error or a run that produced nothing.\n"
    "ZU_THREADS sets the number of threads of the searches (default: every core).\n"
    "The manual: docs/zu.md.\n";

}  // namespace

int main(int argc, char** argv) {
    return foundations::batch_program_main(
        argc, argv, usage, "ZU_THREADS", " ZUMAIN> ", [](const foundations::ThreadCount& threads) {
            // The state writes to std::cout with the thread count checked from ZU_TEST_THREADS...
            // ZU_THREADS, and run_zu's 0 or 1 becomes the exit status.
            zu::State state(std::cout, zu::checked_thread_count(threads, std::cout));
            return zu::run_zu(state, std::cin);
        });
}
