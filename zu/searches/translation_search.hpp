// The grid translation search: the searched molecule placed at every point of the search grid,
// each placement scored against the observed large terms by up to four functions, and each
// requested function's map handed to the report.
#pragma once

#include <vector>

#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/state.hpp"
#include "zu/structure_factors/translation_scores.hpp"

namespace zu {

/// The value of a grid point rejected by the packing test.
inline constexpr real packing_rejected = -1.0e20f;

/// The grid functions asked for by FUNC F1F1, F2F2, FOFC and IOIC.
ScoreFunctions requested_functions(const cntrol& flags);

/// The observed large terms of the reflection list (its accepted count): Fo, Io and shells.
ObservedLargeTerms observed_large_terms(const State& state);

/// The scores of every point of the grid of slimtz (set up by cklmts): four values per point, the
/// point of packed index p at 4 (p - 1) .. 4 (p - 1) + 3 in the order F1F1, F2F2, FOFC, IOIC; only
/// the requested functions' slots are written (the others stay 0). When SIZE (already turned by
/// gtsize into the squared diameter) is above 0, a point that ckpack rejects for the molecule
/// centred at `centre` holds -1.0E20 and is not scored. Runs on the state's threads; the progress
/// lines go to the terminal, in order, from the calling thread.
std::vector<real> score_grid(State& state, const Fractional& centre, const ScoreFunctions& functions);

/// search: sets up and lists the grid, prepares the packing test, scores every point and reports
/// the maps of F1F1, F2F2, FOFC and IOIC in this order (those requested). A search that leaves no
/// map to report (every point rejected by packing) ends the run as a failed one.
void search(State& state);

}  // namespace zu
