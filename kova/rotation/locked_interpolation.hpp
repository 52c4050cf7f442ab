// Maps derived from an ordinary rotation function stored on the fixed Eulerian grid: the locked
// map averaged over the local-symmetry operators, or the map on the user's grid (polar, ZXZ) by
// interpolation (orflrf), after the ordinary map is stored and scaled (orfsto).
#pragma once

#include <optional>
#include <vector>

#include "kova/records/state.hpp"

namespace kova {

/// The fixed grid of the stored ordinary map: theta1 and theta3 2.8125 degrees apart (128
/// points from 0), theta2 3 degrees apart (61 points from 0 to 180), Eulerian ZYZ, theta1 fastest.
inline constexpr int stored_edge = 128;
inline constexpr int stored_sections = 61;
inline constexpr int stored_points = stored_edge * stored_sections * stored_edge;
inline constexpr real stored_step_1_3 = 2.8125f;
inline constexpr real stored_step_2 = 3.0f;

/// orfsto: copies the ordinary map of the fixed grid from rfmap into `copy`, scaled (1000 over its
/// maximum for a fast or cross function, else 1), lists its statistics, sets RCUTLO to its average
/// less its standard deviation and resets rfmap to the not-computed marker.
void orfsto(State& state, std::vector<real>& copy);

/// The stored map interpolated trilinearly at the rotation m (from its ZYZ angles); nothing when
/// a corner was skipped.
std::optional<real> interpolate_stored_map(const std::vector<real>& copy, const Matrix3& m);

/// orflrf: sets up the user's grid and derives its map from the ordinary map in rfmap.
void orflrf(State& state);

}  // namespace kova
