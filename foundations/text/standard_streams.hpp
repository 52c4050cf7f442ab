// A program's standard streams: commands that could not be read from standard input, and a
// terminal log that standard output did not take, are told apart from a normal end.
#pragma once

#include <iosfwd>
#include <string_view>

namespace foundations {

/// True when `input` stopped at a read error rather than at its end: its bad bit, or, when it is
/// standard input (read through the C library's stdin), that stream's error indicator. A folder
/// given as standard input reads as such an error, never as an empty command file.
bool has_read_error(const std::istream& input);

/// The fatal end of a run whose commands could not be read: "(a, '*Fatal* Error reading the
/// commands from standard input', /, ' PROGRAM ABORT')" with the program's message prefix, after a
/// line end of its own when `line_end_first`: kova's fatal messages begin with an empty line, and
/// merido's prompt waits for the end of its line; zu's fatal messages have none.
[[noreturn]] void raise_command_input_error(std::string_view prefix, bool line_end_first);

/// True when `terminal` took every write (flushed here); otherwise "(a, '*Fatal* Error writing the
/// terminal log on standard output')" with the program's message prefix goes to `errors`, and the
/// run must end with status 1.
bool confirm_terminal_log(std::ostream& terminal, std::ostream& errors, std::string_view prefix);

}  // namespace foundations
