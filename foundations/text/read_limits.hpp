// The ranges a number read from an outside file must keep to before a program works with it: an
// amplitude whose square stays finite in single precision, an index within the integer range, a
// coordinate no farther from the origin than any crystal reaches, a phase within a sensible angle.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace foundations {

/// The largest size of a coordinate read from a coordinate file, in Angstrom or in fractions of
/// a cell: a thousand times the edge of the largest cell ever solved, yet small enough that grid
/// positions, density boxes and phases computed from it stay within their integer and floating
/// ranges.
inline constexpr double largest_coordinate = 1.0e5;

/// The largest size of a phase read from a file, in degrees: files hold phases within a turn or
/// two of zero, and up to this size a single-precision angle still keeps a hundredth of a degree
/// when it is brought into one turn.
inline constexpr double largest_phase = 1.0e5;

/// Whether `value` and its square are finite in single precision (|value| below about 1.8E19):
/// amplitudes and their sigmas are squared into intensities and summed.
bool has_single_precision_square(double value);

/// Whether intensities whose squares sum to `sum_of_squares` (summed in double) can be worked
/// with in single precision: the statistics and scores sum intensities, their squares and their
/// products, which all stay finite while the sum of the squares does.
bool has_single_precision_sum_of_squares(double sum_of_squares);

/// Whether `value`, truncated towards zero, lies within the range of an int, kept symmetric
/// (|value| < 2**31) so that the index and its negative both fit.
bool is_within_integer_range(double value);

/// Whether `value` is a coordinate a crystal can hold: finite and of size at most
/// largest_coordinate.
bool is_within_coordinate_range(double value);

/// Whether `value` is a phase a file can hold: finite and of size at most largest_phase degrees.
bool is_within_phase_range(double value);

/// What a reading error says of a phase beyond is_within_phase_range: "the phase is larger than
/// any angle a file holds (larger than 100000 degrees)".
std::string phase_range_problem();

/// What makes the coordinates read from record `record` of a coordinate file ones no crystal can
/// hold ("Record 12: the x coordinate lies beyond any crystal (larger than 100000)"); nothing when
/// all three are within range.
std::optional<std::string> find_coordinate_problem(const std::array<double, 3>& xyz, std::size_t record);

}  // namespace foundations
