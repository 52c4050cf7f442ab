// The direct rotation-function search: the kernel value at every point of the three-angle grid,
// plain, locked over the local symmetry or multiplied by crystal C's relationship sum, after a
// coarse first pass that skips the neighbours of low values and sets the low cut-off from random
// samples.
#pragma once

#include <functional>
#include <string_view>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// Grid points below which the coarse first pass (and the automatic cut-off) is left out.
inline constexpr int coarse_pass_minimum_points = 2500;
/// Random grid points that set the automatic low cut-off.
inline constexpr int cutoff_samples = 500;

/// Sets the search region and grid up and lists them (the search-limit routine in its listing mode).
using GridSetUp = std::function<void(State&)>;

/// search: computes the direct rotation-function map over the whole grid for the current
/// settings; set_up_grid sets up and lists the search grid (it is not called for the fixed grid
/// of a locked map derived from the ordinary one).
void search(State& state, const GridSetUp& set_up_grid);

/// ncosrf: the coarse first pass over every third row and section; may set the low cut-off.
void ncosrf(State& state);

/// gtrcut: sets the low cut-off from the values at `samples` random grid points (stored in the map).
void gtrcut(State& state, int samples);

/// rangen: the next number in [0, 1) of the shuffled linear congruential generator kept in
/// limits; a negative seed starts it afresh. The seed is updated on every call.
real rangen(slimtz& limits, int& seed);

/// The rotation (orthogonal frame, before any pre-rotation) of a grid point; `routine` names the
/// caller in the fatal messages of an unknown angle type or convention ("SEARCH", "NCOSRF", ...).
Matrix3 grid_point_rotation(const State& state, const foundations::GridPoint& point,
                            std::string_view routine);

/// The value of one grid point without pre-rotation and product mode, as the coarse pass and the
/// cut-off sampling compute it: the kernel value of the plain rotation.
real plain_point_value(const State& state, const Matrix3& rotation);

}  // namespace kova
