// merido: the angle calculator.
#include <iostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/shown_nul_bytes.hpp"
#include "foundations/text/standard_streams.hpp"
#include "foundations/text/usage.hpp"
#include "merido/console.hpp"
#include "merido/driver.hpp"

namespace {

constexpr const char* usage =
    "Usage: merido            (commands typed at the MERIDO> prompt)\n"
    "       merido < job.com > job.log\n"
    "       merido -h | --help\n"
    "\n"
    "merido converts and combines rotations, matrices and vectors. It reads its commands\n"
    "from standard input, one command a line, until EN, ST or the end of the input; a line\n"
    "that is no command lists the commands. @@ FILE reads commands from a file.\n"
    "The manual: docs/merido.md.\n";

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = foundations::find_usage_exit_status(argc, argv, usage, std::cout, std::cerr))
        return *status;
    // The log shows a NUL byte that a command brought in as "^@".
    const foundations::NulsShownOn terminal_log(std::cout);
    int status = 1;
    try {
        merido::State state(
            merido::Console{std::cin, std::cout, std::cerr, merido::standard_input_is_terminal()});
        status = merido::run_merido(state);
    } catch (...) {
        // The calculator has no termination routine: the message, then the end of the run. An
        // unexpected exception ends it the same way, as a fatal error naming its routine.
        foundations::write_fatal_lines(std::cout,
                                       foundations::fatal_error_of(std::current_exception(), " MERIDO> "));
        status = 1;
    }
    // The log is the calculator's whole product: one that did not reach standard output ends 1.
    if (!foundations::confirm_terminal_log(std::cout, std::cerr, " MERIDO> ")) return 1;
    return status;
}
