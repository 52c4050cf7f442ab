// The report stage of a search-function map: symmetry reduction, statistics, rescaling and the
// markers of skipped and background points, then the map file, the peaks and the later stages.
#pragma once

#include "kova/records/state.hpp"

namespace kova {

/// output: the report stage: statistics and rescaling of the map, markers, the map file, the peak
/// search, and the stages that work on the peaks.
void output(State& state);

}  // namespace kova
