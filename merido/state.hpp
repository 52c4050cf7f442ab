// The state of one calculator run: its records, its standard streams and the open command files.
#pragma once

#include <array>
#include <fstream>
#include <iosfwd>
#include <memory>
#include <string>

#include "foundations/text/command_line.hpp"
#include "merido/records.hpp"

namespace merido {

/// Where a run reads and writes. `input_is_terminal` says whether standard input is an
/// interactive terminal; main asks the system, tests choose.
struct Console {
    std::istream& input;
    std::ostream& output;
    std::ostream& error;
    bool input_is_terminal = false;
};

/// The command files open on levels 2 to 5 of the stack, with the names they were opened by.
struct CommandFiles {
    std::array<std::unique_ptr<std::ifstream>, max_levels> streams{};
    std::array<std::string, max_levels> names{};
};

struct State {
    explicit State(const Console& console_streams)
        : input(console_streams.input),
          out(console_streams.output),
          error(console_streams.error),
          input_is_terminal(console_streams.input_is_terminal) {}

    std::istream& input;     ///< standard input: level 1 of the stack and the help pause
    std::ostream& out;       ///< standard output: prompts, messages and listings
    std::ostream& error;     ///< standard error: the stack-limit message
    bool input_is_terminal;  ///< the help pause waits for a line only on a terminal

    merido::comand comand;
    merido::lunits lunits;
    merido::pointz pointz;
    merido::anglez anglez;
    merido::matrix matrix;
    foundations::parsin parsin;
    CommandFiles files;
};

}  // namespace merido
