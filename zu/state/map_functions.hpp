// The functions of zu's maps by number, 1 F1F1 .. 7 ECEC: their names, and the marks a grid search
// leaves at the points it rejected. The report, the map file and the plots all read them.
#pragma once

#include <string_view>

#include "zu/state/records.hpp"

namespace zu {

/// Map values below this mark points rejected by the packing test (-1.0E20 is written for them).
inline constexpr real packing_rejection_below = -1.0e15f;
/// Map values below this (and not packing rejections) mark points removed by a cut-off.
inline constexpr real cut_off_rejection_below = -1000.0f;

/// The four-character names of functions 1 to 7.
inline constexpr std::string_view function_names = "F1F1F2F2FOFCIOICPOPCEOECECEC";

}  // namespace zu
