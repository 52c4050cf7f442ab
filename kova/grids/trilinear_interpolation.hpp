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

/// The trilinear interpolation at fractions f1, f2, f3 between corner values given one by one
/// in CellCorners' order: inter8's formula, in a form that loops over many points vectorise.
inline real trilinear(real f1, real f2, real f3, real c0, real c1, real c2, real c3, real c4, real c5,
                      real c6, real c7) {
    return c0 + (c1 - c0) * f1 + (c2 - c0) * f2 + (c3 - c0) * f3 + (c4 - c1 - c2 + c0) * f1 * f2 +
           (c5 - c1 - c3 + c0) * f1 * f3 + (c6 - c2 - c3 + c0) * f2 * f3 +
           (c7 - c4 - c5 - c6 + c1 + c2 + c3 - c0) * f1 * f2 * f3;
}

/// inter8: the trilinear interpolation at the fractions f (0..1 along the three axes) of the cell
/// whose corner values are c. Defined here so that the translation functions' inner loops, which
/// call it at every point, can inline it.
inline real inter8(const std::array<real, 3>& f, const CellCorners& c) {
    return trilinear(f[0], f[1], f[2], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
}

}  // namespace kova
