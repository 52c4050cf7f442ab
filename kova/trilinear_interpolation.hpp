// Trilinear interpolation between the eight corners of a grid cell, shared by the locked rotation
// function and the locked translation function.
#pragma once

#include <array>

#include "foundations/numerics/constants.hpp"

namespace kova {

using foundations::real;

/// The corners of a cell in the order (0,0,0), (1,0,0), (0,1,0), (0,0,1), (1,1,0), (1,0,1),
/// (0,1,1), (1,1,1), a 1 meaning the next grid point along that axis.
using CellCorners = std::array<real, 8>;

/// inter8: the trilinear interpolation at the fractions f (0..1 along the three axes) of the cell
/// whose corner values are c. Defined here so that the translation functions' inner loops, which
/// call it at every point, can inline it.
inline real inter8(const std::array<real, 3>& f, const CellCorners& c) {
    const real f1 = f[0];
    const real f2 = f[1];
    const real f3 = f[2];
    return c[0] + (c[1] - c[0]) * f1 + (c[2] - c[0]) * f2 + (c[3] - c[0]) * f3 +
           (c[4] - c[1] - c[2] + c[0]) * f1 * f2 + (c[5] - c[1] - c[3] + c[0]) * f1 * f3 +
           (c[6] - c[2] - c[3] + c[0]) * f2 * f3 +
           (c[7] - c[4] - c[5] - c[6] + c[1] + c[2] + c[3] - c[0]) * f1 * f2 * f3;
}

}  // namespace kova
