// Import of a rotation-function map from a PELO map file (peloin): the file's values placed on
// the search grid, rescaled to a maximum of 999.0 and handed to the report stage.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "kova/grids/reported_map.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// The largest value of an imported map after rescaling.
inline constexpr real imported_maximum = 999.0f;

/// The grid a PELO map is placed on: per search parameter (first angle first) start and step,
/// and the point counts.
struct ImportGrid {
    std::array<real, 3> start{};
    std::array<real, 3> step{};
    foundations::GridSizes ngrid{};
};

/// What the records of a PELO map file gave.
struct PeloRecords {
    std::int64_t records = 0;  ///< records placed (blank records are not counted)
};

/// Reads every record of a PELO map file, "(3f10.2, f20.4)": third, second and first angle and
/// the value, and stores the value at its grid point of `map` (element packed index - 1),
/// marking the point in `placed`; a later record of the same point wins. An all-blank record is
/// skipped. Fatal: a record that does not read ("reading" the file `name`), a packed index of 0 or
/// less (pakind), a point outside the grid (the record number named), a file without a value
/// (empty or all blank).
PeloRecords read_pelo_records(std::istream& input, const std::string& name, const ImportGrid& grid,
                              std::span<real> map, std::vector<char>& placed);

/// The largest and smallest placed values and the count of points without a record.
struct PlacedValues {
    real maximum = -99999.0f;  ///< -99999.0 when no point was placed
    real minimum = 99999.0f;   ///< 99999.0 when no point was placed
    std::int64_t missing = 0;
};

/// The largest and smallest values of the placed points of the map and the points without a record, in
/// blocks of points on `loop.threads` threads (the same result for any thread count).
PlacedValues find_placed_values(std::span<const real> map, const std::vector<char>& placed,
                                const foundations::ParallelLoop& loop);

/// Rescales every placed point by `rescaling` (a value that would reach the size of a marker is
/// kept just short of it) and marks the others skipped (skipped_by_cutoff), in blocks of points on
/// `loop.threads` threads.
void rescale_imported_map(std::span<real> map, const std::vector<char>& placed, const Rescaling& rescaling,
                          const foundations::ParallelLoop& loop);

/// peloin: the PELO task: conventions of the imported map, the listing, the search grid (cklmts),
/// the file opened (as typed, then under its upper-cased 8-character name; the messages name the
/// file opened, or both names when neither opens), read and placed,
/// points without a record skipped, the map rescaled to 999.0 (a map whose maximum is negative is
/// shifted to run from 0 to 999.0) and the report stage.
void peloin(State& state);

}  // namespace kova
