// Reading command lines from a program's command input: one record of at most 80 columns a line.
#pragma once

#include <iosfwd>
#include <string>

namespace foundations {

/// Reads the next line of `input` as a command record of `columns` columns: a longer line is cut
/// (the rest is read and dropped), a shorter one padded with blanks, a carriage return before the
/// line end removed. Returns false at the end of input. `cut` tells whether a non-blank character
/// was dropped, so that the caller can warn that input was lost.
bool read_command_line(std::istream& input, std::string& line, bool& cut, int columns = 80);

}  // namespace foundations
