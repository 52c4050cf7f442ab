// The steps of a batch program's start that kova and zu take alike.
#include "foundations/text/program_run.hpp"

#include <string>

namespace foundations {

int thread_count_to_use(const ThreadCount& count, std::ostream& terminal, const Format& refused) {
    if (count.refused) refused.write(terminal, {std::to_string(count.threads)});
    return count.threads;
}

void read_run_commands(ProgramRun& run, std::istream& input, std::string_view prefix, CommandVariant variant,
                       parsin& words, const CommandInterpreter& interpret) {
    const ParserOptions options{variant, &run.terminal, &run.echo};
    read_command_lines(input, run.terminal, prefix, options, words, interpret);
}

}  // namespace foundations
