// Precision and the named constants shared by the whole package.
#pragma once

namespace foundations {

/// Records and bulk arrays are single precision; long sums and trigonometric set-up use double.
using real = float;

/// Degrees to radians, the single-precision factor the listings were made with.
inline constexpr real degrees_to_radians = 0.017453292f;

/// Map value marker of a point not yet computed (values of 1.0e15 and more count as such).
inline constexpr real not_computed = 1.0e20f;
/// Map value marker of a point skipped by the low cut-off (values at or below -1.0e15).
inline constexpr real skipped_by_cutoff = -1.0e20f;
/// Map value marker of a point removed as symmetry-redundant (values below -2.0e20).
inline constexpr real symmetry_redundant = -5.0e20f;

/// Map values at or above this bound are not computed; at or below its negative, skipped.
inline constexpr real marker_bound = 1.0e15f;
/// The largest size a computed map value keeps when a map is rescaled: beyond it a value would
/// read as a marker (not computed, or skipped).
inline constexpr real largest_map_value = 9.0e14f;
static_assert(largest_map_value < marker_bound);
/// Map values below this bound are symmetry-redundant.
inline constexpr real redundant_bound = -2.0e20f;

/// Whether a map value marks a point not yet computed.
constexpr bool is_not_computed(real value) {
    return value >= marker_bound;
}
/// Whether a map value marks a point skipped, by the low cut-off or as symmetry-redundant.
constexpr bool is_skipped(real value) {
    return value <= -marker_bound;
}
/// Whether a map value marks a point removed as symmetry-redundant.
constexpr bool is_redundant(real value) {
    return value < redundant_bound;
}

}  // namespace foundations
