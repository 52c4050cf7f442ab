// The command interpreter of zu: one tokenized command line into settings, task flags, cells,
// symmetry cards, the print file and the coordinate sub-commands.
#pragma once

#include <string>

#include "zu/state/state.hpp"

namespace zu {

/// Where a command line comes from.
enum class CommandSource {
    input,     ///< the command input: every command
    map_file,  ///< a translation-function map file read back: only the records its writer produces
               ///< (CELL, MODE, SYMM, SIZE, FUNC DCUT, RESO, FREJ, FOBS, STOP); any other is refused
};

/// intprt: interprets one command line (`line` upper-cased, `copy` as typed, both tokenized into
/// state.parsin); sets n to -1 on STOP.
void intprt(State& state, const std::string& line, const std::string& copy, int& n,
            CommandSource source = CommandSource::input);

}  // namespace zu
