// A rotation-function map taken as the source of orientations: the map file of a cross-rotation
// search read with its statistics and histogram (`rfstat`), and the orientations chosen from it:
// every point between two cut-offs (`rfsort`) or the peaks (`rfpeak`, merged by `rfsame`).
#pragma once

#include <array>
#include <istream>
#include <span>
#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// Most grid points across a rotation-function map that zu reads.
inline constexpr int max_rotation_map_across = 200;
/// Most orientations the list holds (MAXPKS).
inline constexpr int max_orientations = MAXPKS;
/// Words of the work area a rotation-function map may fill.
inline constexpr long long rotation_map_area = MAXFFT;
/// Map values at or below this are points the rotation search skipped.
inline constexpr int rotation_map_skipped = -999;
/// Upper bounds of the 20 histogram bins (values as written in the file); bin 1 also takes
/// everything below, bin 20 everything above.
inline constexpr std::array<int, 20> rotation_histogram_bounds{-500, -300, -250, -200, -150, -100, -50,
                                                               -25,  0,    25,   50,   100,  150,  200,
                                                               250,  300,  350,  400,  500,  1000};
/// Map values up to this are the background of the average and deviation.
inline constexpr int rotation_background_up_to = 600;

/// The statistics of a rotation-function map.
struct RotationMapStatistics {
    long long total = 0;
    long long skipped = 0;
    double maximum = -1.0e20;
    double minimum = 1.0e20;
    double average = 0.0;
    double deviation = 0.0;
    std::array<long long, 20> histogram{};
};

/// A rotation-function map read by rfstat: the value of each grid point at its packed grid index
/// less 1, the statistics, and the orientations chosen (packed grid indices, highest first).
struct RotationFunctionMap {
    std::vector<real> map;
    RotationMapStatistics statistics;
    std::vector<int> orientations;
};

/// rfstat: reads the rotation-function map file open on `map_unit` (named `file_name`), takes its
/// angle type, conventions, orthogonalisation code, limits and grid into the run, lists its
/// statistics and histogram and chooses the orientations with FUNC RFMA's cut-offs and peak count.
/// Only a map of a cross-rotation search with Eulerian or polar angles is taken.
RotationFunctionMap rfstat(State& state, std::istream& map_unit, const std::string& file_name);

/// The rotation matrix of a grid point of the rotation-function map, by the run's angle type and
/// convention.
Matrix3 orientation_matrix(const State& state, const foundations::GridPoint& point);

/// rfsame: the number (1-based) of the first of `listed` that is the same orientation as `a`
/// (every diagonal element of a transpose(b) at least 0.95, every other at most 0.05 in
/// magnitude); 0 when none is.
int rfsame(const Matrix3& a, std::span<const Matrix3> listed);

/// rfpeak: the peaks of the map between FUNC RFMA's levels, equivalent orientations merged,
/// highest first, listed, and kept up to the peak count.
void rfpeak(State& state, RotationFunctionMap& rotation_map);

/// rfsort: sorts the orientations (packed grid indices) by their map value, highest first.
void rfsort(std::span<const real> map, std::vector<int>& orientations);

}  // namespace zu
