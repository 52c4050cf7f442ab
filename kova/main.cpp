// kova: the rotation-function program.
#include <iostream>

#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/program_run.hpp"
#include "kova/driver.hpp"

namespace {

// The help text handed to batch_program_main. Its lines on exit status, the print file and the
// KOVA_THREADS default describe how the run behaves, so they must be changed together with that
// behaviour.
constexpr const char* usage =
    "Usage: kova < job.com > job.log\n"
    "       kova -h | --help\n"
    "\n"
    "kova computes rotation functions. It reads its commands from standard input, one\n"
    "command a line, until STOP or the end of the input, and writes its log on standard\n"
    "output; the print file is kova.prt in the working folder unless PRIN names another.\n"
    "Exit status: 0 after a normal end, 1 after a fatal error or a run that produced nothing.\n"
    "KOVA_THREADS sets the number of threads of the searches (default: every core).\n"
    "The manual: docs/kova.md.\n";

}  // namespace

int main(int argc, char** argv) {
    // batch_program_main also gets the thread variable's name and the prompt text. The lambda it
    // calls runs the whole job from standard input and returns run_kova's result.
    return foundations::batch_program_main(
        argc, argv, usage, "KOVA_THREADS", " KOVA  > ", [](const foundations::ThreadCount& threads) {
            // The thread count is checked before the state is built, and standard output is passed
            // for its messages, the same stream as the log.
            kova::State state(std::cout, kova::checked_thread_count(threads, std::cout));
            return kova::run_kova(state, std::cin);
        });
}
