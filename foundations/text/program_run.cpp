// The steps of a batch program's start that kova and zu take alike.
#include "foundations/text/program_run.hpp"

#include <iostream>
#include <string>

#include "foundations/numerics/freed_memory.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/standard_streams.hpp"
#include "foundations/text/usage.hpp"

namespace foundations {

int thread_count_to_use(const ThreadCount& count, std::ostream& terminal, const Format& refused) {
    // The environment's count is returned whether or not it was refused; the refusal only adds the
    // message.
    if (count.refused) refused.write(terminal, {std::to_string(count.threads)});
    return count.threads;
}

int batch_program_main(int argc, char** argv, std::string_view usage, std::string_view prefix,
                       const char* threads_variable, const std::function<int(const ThreadCount&)>& run) {
    // The guard lives until the function returns, so the fatal lines and any early usage return
    // also pass through it.
    const NulsShownOn terminal_log(std::cout);
    int status = 1;
    try {
        // The usage answer comes before anything else, so output is still buffered when it is
        // written.
        if (const auto usage_status = find_usage_exit_status(argc, argv, usage, std::cout, std::cerr))
            return *usage_status;
        outbuf();
        keep_freed_memory_for_reuse();
        status = run(thread_count_from_environment(threads_variable));
    } catch (...) {
        write_fatal_lines(std::cout, fatal_error_of(std::current_exception(), prefix));
        status = 1;
    }
    // This check comes after the catch, so a log that standard output did not take overrides any
    // earlier status with 1.
    if (!confirm_terminal_log(std::cout, std::cerr, prefix)) return 1;
    return status;
}

void read_run_commands(ProgramRun& run, std::istream& input, std::string_view prefix, CommandVariant variant,
                       parsin& words, const CommandInterpreter& interpret) {
    // The parser writes its warnings on the run's terminal and its echo into the run's in-memory
    // echo.
    const ParserOptions options{variant, &run.terminal, &run.echo};
    read_command_lines(input, run.terminal, prefix, options, words, interpret);
    // The read error is checked only after the loop ends. The flag adds the leading empty line for
    // every variant except translation.
    if (has_read_error(input)) raise_command_input_error(prefix, variant != CommandVariant::translation);
}

}  // namespace foundations
