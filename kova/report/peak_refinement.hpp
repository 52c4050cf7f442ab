// Peak refinement: the top peaks of a rotation-function map moved uphill off the grid on the
// direct rotation function with a 3 x 3 x 3 stencil of trial orientations, first in steps of 1
// degree and then of 0.5 degree, after the data were read again with the PKFI large-term cut-off.
#pragma once

#include <array>
#include <functional>
#include <iosfwd>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// Moves allowed at one step size before a climb gives up.
inline constexpr int maximum_climb_moves = 10;

/// The value of one trial orientation (search angles), before the run's rotation-function scale.
using TrialValue = std::function<real(const Triple& angles)>;

/// What one climb gave: the refined centre and the old and new heights on the common scale.
struct ClimbResult {
    Triple centre{};
    real old_height = 0;
    real new_height = 0;
    /// The climb needed more than maximum_climb_moves moves at one step size.
    bool too_many_moves = false;
    /// The first cross peak was 0 or less: no peak may be refined.
    bool refused = false;
};

/// What a climb needs besides its start: the grid sizes (an axis of one point never moves),
/// whether this climb fixes the common scale (the first peak of a cross function), the number of
/// threads for the stencil and the terminal for the warnings.
struct ClimbSettings {
    foundations::GridSizes ngrid{};
    bool sets_scale = false;
    int threads = 1;
};

/// Climbs peak number `peak` from the search angles `start`; `scale` multiplies every value and
/// is set to 1000 / f(2, 2, 2) by a climb that sets the scale.
ClimbResult climb_peak(int peak, const Triple& start, const ClimbSettings& settings, real& scale,
                       const TrialValue& value, std::ostream& terminal);

/// The direct rotation-function value at the search angles: plain (times crystal C's sum with C
/// data) or the mean over the local-symmetry operators, after any pre-rotation.
real trial_orientation_value(const State& state, const Triple& angles);

/// fitpks: refines the top peaks after the peak listing, lists them and saves their angles in pkang.
void fitpks(State& state);

}  // namespace kova
