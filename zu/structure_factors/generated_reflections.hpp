// Reflection indices generated from the cell, the symmetry and the resolution range, for a
// structure-factor run without observed data.
#pragma once

#include "zu/state/state.hpp"

namespace zu {

/// refgen: fills the reflection list with every index of the reciprocal asymmetric unit within
/// the resolution range that the lattice centring does not extinguish, in ascending packed order;
/// both values of each entry are 100.
void refgen(State& state);

}  // namespace zu
