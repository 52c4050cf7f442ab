// The rotation-function kernels that sum crystal B's (or C's) large terms against crystal A's
// look-up cube for one rotation, the kernel matrix, and the look-up tables a search reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/numerics/large_pages.hpp"
#include "foundations/numerics/matrix.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// The kernel matrix deorth x m x orth of a rotation m (orthogonal frame), each element cleaned:
/// below 0.0001 in size it becomes 0, within 0.0001 of +-1 it becomes +-1.
Matrix3 kernel_matrix(const Matrix3& deorth, const Matrix3& m, const Matrix3& orth);

/// rotfu1: the rotation-function value of kernel matrix k with G from the table (type 1).
real rotfu1(const State& state, const Matrix3& k);
/// rotfu2: the rotation-function value of kernel matrix k with G from the grid (type 2).
real rotfu2(const State& state, const Matrix3& k);
/// rotfu3: the rotation-function value of kernel matrix k with G at the integer box offsets (type 3).
real rotfu3(const State& state, const Matrix3& k);
/// rotfu4: the rotation-function value of kernel matrix k with G from the formula (type 4).
real rotfu4(const State& state, const Matrix3& k);

/// The value of kernel matrix k by the kernel of the run's G type (rotfu1 to rotfu4).
real kernel_value(const State& state, const Matrix3& k);

/// rotfu6: the value of kernel matrix k with crystal C's large terms and the G grid.
real rotfu6(const State& state, const Matrix3& k);

/// gtcsum: the sum of the crystal-C kernel over the B-to-C relationships for the rotation r
/// (orthogonal frame).
real gtcsum(const State& state, const Matrix3& r);

/// The look-up tables a search reads at every orientation, copied once from crystal A's cube and
/// the G grid and box: crystal A's values over the bounding box of its terms, both Friedel halves
/// held, so that the cells around any index lie at fixed strides, with a margin of the box's
/// reach; and for each sub-grid position (11 along each axis, the steps of 0.1 between -0.5 and
/// 0.5) the G values of all box offsets side by side, in the order the cells are read. The
/// kernels give the same values with these tables as without them; a table that no longer
/// matches the cube or the box sizes is not used.
struct KernelTables {
    /// Crystal A's values, cell (h, k, l) at (h - low[0]) + row (k - low[1]) + plane (l - low[2]).
    std::vector<real, foundations::LargePageAllocator<real>> cube;
    std::array<int, 3> low{};
    std::ptrdiff_t row = 0;
    std::ptrdiff_t plane = 0;
    /// Largest |h|, |k|, |l| of a box centre whose cells all lie in `cube` and in the look-up cube.
    std::array<int, 3> reach{-1, -1, -1};
    /// The box sizes, the cube's revision and the G origin the tables were made for.
    std::array<int, 3> boxs{};
    std::uint64_t cube_revision = 0;
    std::array<real, 3> gorig{};
    /// Lanes of one row of cells (4 or 8, at least the box's extent in h), rows per box.
    int lanes = 0;
    int rows = 0;
    /// G by sub-grid position (grid type), and G at the integer offsets (box type), `rows` x
    /// `lanes` values each, 0 in the lanes beyond the box.
    std::vector<real, foundations::LargePageAllocator<real>> grid_values;
    std::vector<real> box_values;
};

/// The tables for the current cube, G grid and box (a run's search makes them once).
KernelTables make_kernel_tables(const State& state);

/// kernel_value and gtcsum reading the tables where they match the state: the same values.
real kernel_value(const State& state, const KernelTables& tables, const Matrix3& k);
real gtcsum(const State& state, const KernelTables& tables, const Matrix3& r);

/// The register widths (reals per vector) of the grid- and box-type kernels this machine runs,
/// narrowest first; the widest is taken. Every width gives the same values bit for bit.
std::vector<int> kernel_register_widths();

/// The value of kernel matrix k by the grid- or box-type kernel (G type 2 or 3) at one of those
/// widths, with the tables where they match (or none).
real kernel_value_at_width(const State& state, const KernelTables* tables, const Matrix3& k, int width);

}  // namespace kova
