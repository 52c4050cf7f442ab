// Local-symmetry fit maps: for every local-symmetry operator but the identity, the direct
// rotation function on a small square of polar angles around the operator's axis, its kappa kept,
// printed as a map of integers (psi across, phi down).
#pragma once

#include <vector>

#include "kova/records/state.hpp"

namespace kova {

/// Points per direction of a fit map at most.
inline constexpr int maximum_fit_points = 21;

/// locfit: the fit maps of the local-symmetry operators. A run that can show no map (no operator
/// besides the identity, or a half range under 1.5 steps) warns and is marked as producing nothing.
void locfit(State& state);

/// The map of one operator: (2n + 1)^2 values, phi (rows) outer, psi (columns) inner, each the
/// nearest integer of the kernel value at (phi0 + i step, psi0 + j step, kappa0), computed on the
/// state's threads.
std::vector<int> fit_map(const State& state, const Triple& centre, real step, int n);

}  // namespace kova
