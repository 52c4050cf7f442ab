// The map a search reports and the rescaling of its values.
#include "kova/grids/reported_map.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "foundations/numerics/search_map.hpp"

namespace kova {

namespace {

std::int64_t grid_points(const foundations::GridSizes& n) {
    return foundations::MapLayout{n}.points();
}

}  // namespace

// Divides first and then tests the quotient, so a positive maximum too small for the float range
// also gives false. For example, target 1000 and maximum 1E-37 give 1E40, which is infinite in
// float.
bool is_scalable_by_factor(real target, real maximum) {
    return maximum > 0 && std::isfinite(target / maximum);
}

// Three cases. With minimum 2 and maximum 50, the factor is 1000/50 = 20. With minimum -50 and
// maximum -10, the offset is 50 and the factor is 1000/40 = 25, so -50 maps to 0 and -10 maps to
// 1000. When the map is flat at -5, or the spread quotient is not finite, the offset alone is
// 1005.
Rescaling rescaling_to(real target, real minimum, real maximum) {
    Rescaling rescaling;
    if (is_scalable_by_factor(target, maximum)) {
        rescaling.factor = target / maximum;
    } else if (minimum < maximum && std::isfinite(target / (maximum - minimum))) {
        rescaling.offset = -minimum;
        rescaling.factor = target / (maximum - minimum);
    } else {
        rescaling.offset = target - maximum;
    }
    return rescaling;
}

// A positive tftype selects the translation map. Any other value allocates the rotation-function
// map with one element per grid point.
std::span<real> map_area(State& state) {
    // The translation map lies in the look-up record from its second word on.
    if (state.tfuncn.tftype > 0) return state.xxpand.grid().subspan(1);
    kova::allocate_map(state.memory, grid_points(state.slimtz.ngrid));
    return state.memory.rfmap;
}

std::span<real> reported_map(State& state) {
    const std::span<real> map = map_area(state);
    const foundations::GridSizes& n = state.slimtz.ngrid;
    const std::int64_t points = grid_points(n);
    // An empty grid skips the check. The point count is capped at INT32_MAX for the int argument.
    if (points >= 1) {
        foundations::check_grid_index(static_cast<int>(std::min<std::int64_t>(points, INT32_MAX)), n,
                                      map.size());
    }
    return map;
}

}  // namespace kova
