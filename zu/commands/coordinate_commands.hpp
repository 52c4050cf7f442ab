// The coordinate sub-commands of zu (COOR): their settings are recorded in `corman` and in
// molecule 1 of `atmdat`, in the order of the command lines.
#pragma once

#include <string>

#include "zu/state/state.hpp"

namespace zu {

/// atmint: interprets one COOR line (`line` upper-cased, `copy` as typed, tokenized into
/// state.parsin); the option is the first two letters of word 2.
void atmint(State& state, const std::string& line, const std::string& copy);

}  // namespace zu
