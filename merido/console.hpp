// Whether the calculator's standard input is an interactive terminal.
#pragma once

namespace merido {

/// True when standard input is a terminal (then the help pause waits for a line).
bool standard_input_is_terminal();

}  // namespace merido
