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
/// whose corner values are c.
real inter8(const std::array<real, 3>& f, const CellCorners& c);

}  // namespace kova
