// The rotation search region and grid: the grid of the three search parameters from the limits
// given or derived, its storage check and listing, the locked-function operators, the sectioning
// axes, and the unique region of rotation space of two Laue classes.
#pragma once

#include <array>

#include "foundations/crystal/redundant_orientations.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// cklmts: sets up the search grid: mode 1 in full with its listing, mode 2 the grid only,
/// mode 3 the sectioning axes only.
void cklmts(State& state, int mode);

/// gtlmts: the unique region of rotation space for a Eulerian search from the Laue classes of
/// crystals A and B, with automatic steps, into slim.
void gtlmts(State& state);

/// The Eulerian end angles of the unique region of a pair of Laue-class codes 1..10 (all starts
/// are 0).
std::array<real, 3> unique_region_ends(int laue_a, int laue_b);

/// The search grid now in force (limits, counts, search type and conventions).
foundations::SearchGrid search_grid(const State& state);

}  // namespace kova
