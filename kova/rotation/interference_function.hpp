// The interference function G of the spherical integration volume: its table, grid and box,
// with their listings.
#pragma once

#include <array>
#include <cstddef>

#include "kova/records/state.hpp"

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

/// The step of the G grid in index units.
inline constexpr real ggrid_step = 0.1f;
/// Points in one plane of the G grid.
inline constexpr int ggrid_plane = ggrid_points * ggrid_points;

/// Where the grid point with 1-based indices j1, j2, j3 lies in ggrid (h fastest).
std::size_t ggrid_offset(int j1, int j2, int j3);

/// H squared of a real index vector by crystal A's reciprocal metric (a*2, b*2, c*2, 2b*c* cos
/// alpha*, 2a*c* cos beta*, 2a*b* cos gamma*).
double h_squared(const std::array<double, 6>& rmet, double x, double y, double z);

/// Crystal A's reciprocal metric in that order, in double.
std::array<double, 6> crystal_a_metric(const State& state);

}  // namespace kova
