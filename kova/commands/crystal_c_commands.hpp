// The CXTA sub-commands: crystal C's data file, format, exponent, cut-offs, cell, symmetry and its
// rotational relationships to crystal B.
#pragma once

#include <string>

#include "kova/records/state.hpp"

namespace kova {

/// cxtint: interprets one CXTA line (word 2 the option, its values from word 3), with the same
/// arguments as intprt.
void cxtint(State& state, const std::string& line, const std::string& copy, int& n);

}  // namespace kova
