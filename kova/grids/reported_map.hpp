// The map a search reports: the area that holds it (the translation map or the rotation-function
// map), the markers the report stage leaves in it, and the rescaling of its values.
#pragma once

#include <span>

#include "kova/records/state.hpp"

namespace kova {

/// The target maximum of a rescaled map.
inline constexpr real rescaled_maximum = 1000.0f;
/// What a point skipped in the search holds after the report stage.
inline constexpr real skipped_after_report = -999.0f;
/// The floor of a computed background value after the report stage.
inline constexpr real background_floor = -998.0f;

/// How the values of a map are brought to their target maximum: v' = (v + offset) * factor.
struct Rescaling {
    real offset = 0;
    real factor = 1;
    real applied_to(real value) const { return (value + offset) * factor; }
    bool is_shifted() const { return offset != 0; }
};

/// The rescaling that gives a map whose values run from `minimum` to `maximum` the largest value
/// `target`: the factor target / maximum when the maximum is positive. A factor cannot bring a
/// maximum of zero or below to the target (it would turn the map upside down or push every value
/// below the background floor), so such a map is shifted by -minimum and multiplied by
/// target / (maximum - minimum): its values then run from 0 to the target, in the same order and
/// at the same distances in units of their spread. A flat map is only shifted to the target. A
/// positive maximum so small that target / maximum overflows (below about 1E-35) counts as zero.
Rescaling rescaling_to(real target, real minimum, real maximum);

/// Whether the factor target / maximum brings the map's `maximum` to `target` (rescaling_to's
/// first case): a positive maximum whose factor is finite.
bool is_scalable_by_factor(real target, real maximum);

/// The area of the map being reported: the translation map of a TFUN task (the look-up record from
/// its second word on) or the rotation-function map (allocated when first needed), in packed-index
/// order (index p at element p - 1).
std::span<real> map_area(State& state);

/// The map that the report stage, the peak search and the map file work on (map_area); fatal when
/// the grid does not fit the area.
std::span<real> reported_map(State& state);

}  // namespace kova
