// The generalized locked translation function task after a cross-rotation function (pcgltf): the
// orientations, the CA/P atoms of the packing test, each orientation's map statistics, peaks and
// listing, and the placed copies of the model in the refined-model file.
#pragma once

#include <iosfwd>
#include <optional>
#include <vector>

#include "kova/model/atomic_model.hpp"
#include "kova/model/locked_translation.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// gltfpk: statistics of one orientation's map, its rescaling to a maximum of 1000 (a map whose
/// maximum is zero or negative shifted to run from 0 to 1000), the peak search (gltfpc) and the
/// peak listing; fills nltfpk, ltfpk and ltfht.
void gltfpk(State& state, const LockedSearch& search, std::vector<real>& map);

/// gltfpc: the peaks of the rescaled map at or above `cut`: local maxima among their up to 26
/// neighbours inside the box that pass the packing test in mode 3, the 10 highest kept.
void gltfpc(glpctf& settings, const LockedSearch& search, const std::vector<real>& map, real cut);

/// ltfout: the copies of the model for the first noutpk peaks of one orientation (or the line
/// saying there is none) on the refined-model file `out`.
std::optional<UnfitAtomValue> ltfout(const State& state, const LockedSearch& search, const Matrix3& rotation,
                                     std::ostream& out);

/// The CA and P atoms of the model (stored names "CA  " and "P   ") into atwork and nca for the
/// packing test: with 300 or more every second (novmax to 2/3) or, from 500, every third (novmax
/// halved) is kept, so that about 200 remain.
void keep_packing_atoms(State& state);

/// The rotation-function grid points above `height` times the map maximum, highest first (a later
/// point before an equal earlier one), at most MAXPKS of them, as the saved peaks. Points the
/// search skipped (-999.0) never count, whatever the height.
void select_grid_points(State& state, real height);

/// pcgltf: the generalized locked translation function task after a cross-rotation function.
void pcgltf(State& state);

}  // namespace kova
