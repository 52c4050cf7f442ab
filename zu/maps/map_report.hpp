// zu's report of one finished map: its statistics, stored per function, before the peak search,
// the map file and the plots.
#pragma once

#include <span>

#include "zu/state/state.hpp"

namespace zu {

/// Map values below this mark points rejected by the packing test (-1.0E20 is written for them).
inline constexpr real packing_rejection_below = -1.0e15f;
/// Map values below this (and not packing rejections) mark points removed by a cut-off.
inline constexpr real cut_off_rejection_below = -1000.0f;

/// The four-character names of functions 1 to 7.
inline constexpr std::string_view function_names = "F1F1F2F2FOFCIOICPOPCEOECECEC";

/// output: reports the map of function f (1..7): statistics over every grid point (functions 1 to
/// 4 read slot f of the four values per point of `result`, 5 to 7 one value per point), stored in
/// slimtz with the map scale; then, unless the map was read back, the map file (MAPF or PEAK's
/// name) receives it; then, when CNTF names a plot file, the one-dimensional plot (at least two
/// axes of one point) or the contour pages of the map. Returns false when the map has nothing to
/// report (a warning said so).
bool output(State& state, int f, std::span<const real> result);

}  // namespace zu
