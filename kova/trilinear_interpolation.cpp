// Trilinear interpolation in a grid cell.
#include "kova/trilinear_interpolation.hpp"

namespace kova {

// Expands the blend of the eight corners into a polynomial whose cross terms multiply the
// fractions. With f = (0,0,0) it gives c[0], with f = (1,0,0) it gives c[1], and with f all 1 it
// gives c[7].
real inter8(const std::array<real, 3>& f, const CellCorners& c) {
    const real f1 = f[0];
    const real f2 = f[1];
    const real f3 = f[2];
    return c[0] + (c[1] - c[0]) * f1 + (c[2] - c[0]) * f2 + (c[3] - c[0]) * f3 +
           (c[4] - c[1] - c[2] + c[0]) * f1 * f2 + (c[5] - c[1] - c[3] + c[0]) * f1 * f3 +
           (c[6] - c[2] - c[3] + c[0]) * f2 * f3 +
           (c[7] - c[4] - c[5] - c[6] + c[1] + c[2] + c[3] - c[0]) * f1 * f2 * f3;
}

}  // namespace kova
