// zu's translation-function map file: the finished map with the settings that made it, written
// where the map is reported (`mapout`) and read back by a later run to list its peaks (`mapinp`).
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zu/state/state.hpp"

namespace zu {

/// Most grid points across a section that the map file holds.
inline constexpr int max_map_file_across = 400;
/// Words of the work area a map read back may fill (four per point for the grid functions).
inline constexpr long long map_file_area = MAXFFT;

/// A map value of function ifun (1..7) as the file holds it: for the grid functions -999 below
/// -1.0E15 (packing), -998 below -1.0E5 (cut-off), else the nearest integer to 10 v; for the
/// Fourier functions the nearest integer to 10 S v (S the map scale). Halves go away from zero;
/// other values are kept within -997..9999, so that they never read back as markers.
int map_file_value(int ifun, real value, real scale);

/// mapout: writes the map of function ifun (grid functions: slot ifun of four values per point;
/// Fourier functions: one value per point) with the run's settings on the map unit. The file is
/// created on the first map written; a map more than 400 points across is not written (a
/// warning). A file that does not open or take every record gives a warning and marks the map
/// lost (the run goes on and ends with status 1). True when the map is written whole.
bool mapout(State& state, int ifun, std::span<const real> result);

/// A map read back from a map file: its function and the values in the layout `output` takes.
struct MapFileContents {
    int function = 0;
    std::vector<real> result;
};

/// mapinp: reads the map file named by MAPF's or PEAK's name: the settings through the map-file
/// records, the grid and the map of its first function. Nothing (after a warning) when the file
/// does not open or is too wide; a short, malformed or oversized file is fatal.
std::optional<MapFileContents> mapinp(State& state);

}  // namespace zu
