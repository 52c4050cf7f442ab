// Peak search of a search-function map: local maxima above a threshold, merged when they are one
// rotation, sorted by height, saved in svpeak and listed with their angles in both conventions.
#pragma once

#include "foundations/packed_indices.hpp"
#include "kova/state.hpp"

namespace kova {

/// pksear: finds, merges, sorts, saves and lists the peaks of the reported map above avg + pkcut sd.
void pksear(State& state, real avg, real sd);

/// smpeak: the number (1..npeak) of the first saved peak that is the same rotation as grid point
/// `point`, or 0 (always 0 with local symmetry, crystal C, a real-space map or no saved peak).
int smpeak(const State& state, const foundations::GridPoint& point);

/// The search values (angles, offsets or fractions) of grid point `point`: start + (index - 1) step.
Triple search_values(const slimtz& limits, const foundations::GridPoint& point);

/// The rotation matrix of three search angles in the search type and its convention.
Matrix3 search_rotation(const angtyp& types, const Triple& angles);

}  // namespace kova
