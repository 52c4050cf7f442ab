// The input check of kova: the recorded flags reconciled into one plan, the cells and symmetry
// completed, crystals B and C given crystal A's data settings, and the data prepared and scaled
// once they are read.
#pragma once

#include "kova/records/state.hpp"

namespace kova {

/// chekin: the input check; stage 1 (any value but 2 and 3) reconciles the flags before any data
/// are read, stage 2 completes it after the reading, stage 3 repeats the expansion and scaling
/// after the data were read again.
void chekin(State& state, int stage);

/// gtself: the self search: crystal B becomes a copy of crystal A (cell, operators, large terms).
void gtself(State& state);

/// The self-rotation normalisation: scales crystal A's factor and crystal B's large-term
/// intensities by 1000/r0, so that the identity rotation's value r0 becomes 1000. Fatal when r0
/// is not positive.
void normalise_self_rotation(State& state, double r0);

}  // namespace kova
