// The graph of a map that varies along one search angle only.
#pragma once

#include "kova/records/state.hpp"

namespace kova {

/// The vertical axis of the graph: value step, value at the frame's bottom and steps spanned.
struct ValueAxis {
    real step = 100;
    real base = 0;
    int steps = 0;
};

/// The value axis for a map from `minimum` to `maximum`: a round step (100, halved while it
/// spans at most 4 steps and is above 30, doubled while it spans 16 or more), the minimum taken
/// no lower than -1000.
ValueAxis value_axis(real minimum, real maximum);

/// plot2d: writes the one-page graph of the map against its one varying angle, with the
/// information panel, to the file named by CNTF (fatal, naming it, when it cannot be opened).
void plot2d(State& state);

}  // namespace kova
