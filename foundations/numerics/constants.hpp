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

}  // namespace foundations
