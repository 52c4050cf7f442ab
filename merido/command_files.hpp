// The calculator's command-file stack: standard input at level 1 and up to four nested command
// files above it, and the reading of one 80-column command line from the current level.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "merido/state.hpp"

namespace merido {

/// What reading one command line gave.
enum class LineRead {
    line,         ///< a line (cut at 80 columns, padded with blanks to 80)
    end_of_file,  ///< the end of the level's input
    read_error,   ///< the input cannot be read (a directory, a device error)
};

/// Reads one line of at most 80 columns from `input` as kova and zu do (foundations'
/// read_command_line): a line ends at "\n", "\r\n" or a lone "\r", and the rest of a longer
/// line is read and dropped, so no line can grow without bound. `cut`, when given, tells whether a
/// non-blank character was dropped.
LineRead read_command_line(std::istream& input, std::string& line, bool* cut = nullptr);

/// The stream of the current level: standard input at level 1, else the open command file.
std::istream& current_input(State& state);

/// Opens the command file `name` one level up and makes it current. A file that cannot be opened
/// (missing included) is ignored with a warning on the terminal, the level left as it was. Going past the
/// fifth level writes the stack-limit message on standard error and ends the run (fatal).
void open_command_file(State& state, std::string_view name);

/// Closes the command file of the current level (depth 2 or more) and makes the level below
/// current.
void close_command_file(State& state);

/// Warns that the command file of the current level cannot be read, then closes it.
void abandon_command_file(State& state);

}  // namespace merido
