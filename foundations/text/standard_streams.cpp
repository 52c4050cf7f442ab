// A program's standard streams: read errors of standard input, a lost terminal log.
#include "foundations/text/standard_streams.hpp"

#include <cstdio>
#include <iostream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"

namespace foundations {

bool has_read_error(const std::istream& input) {
    if (input.bad()) return true;
    // std::cin reads through stdin (the streams are synchronised with the C library), which keeps
    // a failed read in its error indicator and reports only the end of the input to the stream.
    return input.rdbuf() == std::cin.rdbuf() && std::ferror(stdin) != 0;
}

void raise_command_input_error(std::string_view prefix, bool line_end_first) {
    static const Format after_line_end(
        "(/, a, '*Fatal* Error reading the commands from standard input', /, ' PROGRAM ABORT')");
    static const Format message("(a, '*Fatal* Error reading the commands from standard input', /, ' PROGRAM ABORT')");
    const Format& chosen = line_end_first ? after_line_end : message;
    raise_fatal(FatalKind::terminate, split_lines(chosen.render({std::string(prefix)})));
}

bool confirm_terminal_log(std::ostream& terminal, std::ostream& errors, std::string_view prefix) {
    if (is_written(terminal)) return true;
    static const Format lost("(a, '*Fatal* Error writing the terminal log on standard output')");
    lost.write(errors, {prefix});
    return false;
}

}  // namespace foundations
