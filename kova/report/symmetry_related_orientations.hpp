// The listing of the orientations related to each SYMS orientation by the crystal symmetry of
// crystals A and B.
#pragma once

#include "kova/records/state.hpp"

namespace kova {

/// symsho: lists, for each SYMS orientation R, the orientations Sb R Sa^-1 for every operator Sa
/// of crystal A and Sb of crystal B (orthogonal frame), in the search angle type and convention.
void symsho(State& state);

}  // namespace kova
