// Relations among cross-rotation solutions: for every pair of solutions and every pair of crystal
// operators, the symmetry mate of the second solution, the self rotation of crystal B taking the
// first onto it and, with crystal B's data, crystal B's self-rotation function there.
#pragma once

#include "kova/records/state.hpp"

namespace kova {

/// xscorr: lists the relations among the ANGL orientations or the top cross-rotation peaks.
void xscorr(State& state);

/// The self-rotation scale of crystal B: 1000 / v0 for its value v0 at the identity, or 0 (with a
/// warning on the terminal) when v0 is 0 or less.
real self_rotation_factor(real identity_value, std::ostream& terminal);

}  // namespace kova
