// The interference function G of the spherical integration volume (its table, grid and box, with
// their listings), the kernel matrix, and the rotation-function kernels that sum crystal B's (or
// C's) large terms against crystal A's look-up cube for one rotation.
#pragma once

#include "foundations/matrix.hpp"
#include "kova/state.hpp"

namespace kova {

/// Entries of the G table in H squared.
inline constexpr int gtab_entries = 400;

/// G(x) = 3 (sin x - x cos x) / x**3, the Fourier transform of a sphere normalised to 1 at x = 0
/// (Rossmann & Blow, Acta Cryst. 15 (1962) 24), with x = 2 pi R H. The callers replace it by 1
/// below their own small-x thresholds.
double interference_function(double x);

/// G on the interpolation grid, 1-based grid indices along h, k, l (the grid must be allocated).
real& ggrid_at(geegee& g, int j1, int j2, int j3);
real ggrid_at(const geegee& g, int j1, int j2, int j3);

/// G at the integer box offset with 1-based entries j1, j2, j3 along h, k, l.
real& gbox_at(geegee& g, int j1, int j2, int j3);
real gbox_at(const geegee& g, int j1, int j2, int j3);

/// gtgfun: fills the G table in H squared (gstep, gtab) from the radius and lists it on a new page.
void gtgfun(State& state);

/// gtggrd: fills the G grid over the interpolation box (gorig, ggrid) from the radius, the box
/// sizes and crystal A's reciprocal metric, and lists its central section on a new page.
void gtggrd(State& state);

/// filbox: fills G at the integer offsets of the box (gbox) and lists it on a new page.
void filbox(State& state);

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

}  // namespace kova
