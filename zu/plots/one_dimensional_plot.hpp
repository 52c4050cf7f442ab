// The one-dimensional plot of a translation map that varies along one axis: a page per
// requested grid function (F1F1, F2F2, FOFC, IOIC), each a framed curve of the function's value
// against the varying fractional coordinate, with the information panel.
#pragma once

#include <span>

#include "zu/state/state.hpp"

namespace zu {

/// The value axis of a page: the value at the bottom of the frame, the integer step s between
/// labelled ticks and the number of steps the frame spans.
struct ValueAxis {
    int base = 0;
    int step = 10;
    int steps = 1;
};

/// The value axis for a map from `minimum` to `maximum`: s starts at 10 and is halved (integer
/// halving: 5 gives 2) while the frame spans fewer than 5 steps and s is above 3, doubled while
/// it spans 16 or more.
ValueAxis value_axis(real minimum, real maximum);

/// plot2d: writes the plot file anew with a page for each grid function whose flag is set, from
/// the four values per grid point of `result`.
void plot2d(State& state, std::span<const real> result);

}  // namespace zu
