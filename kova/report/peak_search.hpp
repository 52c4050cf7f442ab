// Peak search of a search-function map: local maxima above a threshold, merged when they are one
// rotation, sorted by height, saved in svpeak and listed with their angles in both conventions.
#pragma once

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// pksear: finds, merges, sorts, saves and lists the peaks of the reported map above avg + pkcut sd.
void pksear(State& state, real avg, real sd);

/// smpeak: the number (1..npeak) of the first saved peak that is the same rotation as grid point
/// `point`, or 0 (always 0 with local symmetry, crystal C, a real-space map or no saved peak).
int smpeak(const State& state, const foundations::GridPoint& point);

}  // namespace kova
