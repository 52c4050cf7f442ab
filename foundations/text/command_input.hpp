// Reading command lines from a program's command input: one record of at most 80 columns a line.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/text/command_line.hpp"

namespace foundations {

/// Reads the next line of `input` as a command record of `columns` columns: a longer line is cut
/// (the rest is read and dropped), a shorter one padded with blanks. A line ends at "\n", "\r\n"
/// or a lone "\r". Returns false at the end of input. `cut` tells whether a non-blank character
/// was dropped, so that the caller can warn that input was lost.
bool read_command_line(std::istream& input, std::string& line, bool& cut, int columns = 80);

/// Interprets one tokenized command line (upper-cased line, copy as typed, length argument,
/// which the interpreter sets negative to end the command input).
using CommandInterpreter = std::function<void(const std::string& line, const std::string& copy, int& n)>;

/// Warns on `terminal`, under the program's message prefix, that a command line was cut at
/// column 80, quoting the line's first 40 columns.
void warn_cut_line(std::ostream& terminal, std::string_view prefix, std::string_view line);

/// The command loop of the batch programs: reads 80-column lines from `input` until the end of
/// input or until `interpret` ends the command input; each line is split and echoed by `parser`
/// (into `words`, with `options`) and then interpreted. A line cut at column 80 with text lost is
/// warned about on the terminal under the program's message prefix (" KOVA  > ", " ZUMAIN> "),
/// quoting its first 40 columns.
void read_command_lines(std::istream& input, std::ostream& terminal, std::string_view prefix,
                        const ParserOptions& options, parsin& words, const CommandInterpreter& interpret);

/// The command listing of the termination routines: its heading, then each echoed line, split
/// silently, from its first to its last word after ten blanks.
void list_echoed_commands(std::ostream& print, const std::string& echoed, CommandVariant variant);

}  // namespace foundations
