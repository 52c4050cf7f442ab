// zu's report of one finished map: its statistics, stored per function, before the peak search,
// the map file and the plots.
#pragma once

#include <span>

#include "zu/state/state.hpp"

namespace zu {

/// output: reports the map of function f (1..7): statistics over every grid point (functions 1 to
/// 4 read slot f of the four values per point of `result`, 5 to 7 one value per point), stored in
/// slimtz with the map scale; then, unless the map was read back, the map file (MAPF or PEAK's
/// name) receives it; then, when CNTF names a plot file, the one-dimensional plot (at least two
/// axes of one point) or the contour pages of the map. Returns false when the map has nothing to
/// report (a warning said so).
bool output(State& state, int f, std::span<const real> result);

}  // namespace zu
