// The calculator's command interpreter: the 26 two-letter commands and the help pages.
#pragma once

#include <string>
#include <string_view>

#include "merido/state.hpp"

namespace merido {

/// Whether the run goes on after a command line.
enum class Outcome { carry_on, end_run };

/// intprt: interprets one command line split by the tokenizer: `line` upper-cased, `copy` as
/// typed (the command-file name is taken from it), n its length (80).
Outcome intprt(State& state, std::string& line, std::string_view copy, int n);

/// The two help pages, with the pause between them (a line read from standard input when it is a
/// terminal).
void write_help_pages(State& state);

}  // namespace merido
