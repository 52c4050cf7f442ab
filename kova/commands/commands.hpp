// The command interpreter of kova: one tokenized command line into settings and task flags.
#pragma once

#include <string>

#include "kova/records/state.hpp"

namespace kova {

/// intprt: interprets one command line (`line` upper-cased, `copy` as typed, both tokenized into
/// state.parsin); sets n to -1 on STOP.
void intprt(State& state, const std::string& line, const std::string& copy, int& n);

}  // namespace kova
