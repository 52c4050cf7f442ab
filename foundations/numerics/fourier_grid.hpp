// The three-dimensional transforms of the model-density and coefficient-map grids, the grid record
// they read, and the choice of grid sizes from the largest reflection indices.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/fourier_transform.hpp"

namespace foundations {

/// fft3do: grid points along x, y, z and the largest absolute index per axis the grid was chosen for.
struct fft3do {
    int nx = 0;
    int ny = 0;
    int nz = 0;
    int hmax = 0;  ///< the Hermitian transform works on the columns h = 0..hmax only
    int kmax = 0;  ///< and, along z, on the rows |k| <= kmax only
    int lmax = 0;  ///< recorded for the listing; no transform reads it
};

/// Plans of the three axes of one grid, built once and reused for every transform on it.
class GridFftPlan {
  public:
    explicit GridFftPlan(const fft3do& grid);

    const fft3do& grid() const { return grid_; }
    const FftPlan& x_plan() const { return x_; }
    const FftPlan& half_x_plan() const { return half_x_; }
    const FftPlan& y_plan() const { return y_; }
    const FftPlan& z_plan() const { return z_; }

  private:
    fft3do grid_;
    FftPlan x_;
    FftPlan half_x_;
    FftPlan y_;
    FftPlan z_;
};

/// fft3di: complex transform, in place, of a grid of nx*ny*nz interleaved complex values (real part
/// then imaginary part, x fastest, then y, then z): G(h, k, l) = sum over the grid of
/// g(x, y, z) e^(-2 pi i (hx/nx + ky/ny + lz/nz)), unscaled, index h at x = h (negative indices at
/// n + index). `grid` must hold at least 2*nx*ny*nz reals.
void fft3di(std::span<real> grid, const fft3do& sizes);
/// fft3di with the axis plans built beforehand.
void fft3di(std::span<real> grid, const GridFftPlan& plan);

/// fft3dd: real map, in place, from the Hermitian half of a coefficient grid of nx*ny*nz reals.
/// Before: row (y, z) holds F(h, k, l) for h = 0..nx/2-1 as (real, imaginary) pairs, y = k or
/// k + ny, z = l or l + nz; only h <= hmax and |k| <= kmax may be non-zero, and the plane h = 0
/// holds both F(0, k, l) and its mate conj F(0, -k, -l). After: row (y, z) holds the map values
/// rho(x, y, z), x = 0..nx-1, the sum over the full sphere (the other half by Friedel's law) of
/// F(h, k, l) e^(-2 pi i (hx/nx + ky/ny + lz/nz)), unscaled. nx must be even. Largest indices
/// beyond the grid are clamped: no column past h = nx/2 - 1 is touched and no row is transformed
/// twice along z when the rows |k| <= kmax from both ends meet.
void fft3dd(std::span<real> grid, const fft3do& sizes);
/// fft3dd with the axis plans built beforehand.
void fft3dd(std::span<real> grid, const GridFftPlan& plan);

/// What of a three-dimensional transform its caller reads, and the threads its passes may run on.
/// Each pass transforms its lines in the same calls as a whole transform does (or, where no line
/// is long enough to be split in two when transformed alone, in calls of any size), so the values
/// read are the same bits as the whole transform's, on any number of threads.
struct TransformScope {
    /// fft3dd: only the planes z < planes and, on them, the rows y < rows hold map values after
    /// the transform (the others are left part of the way through it).
    int planes = 1 << 30;
    int rows = 1 << 30;
    /// fft3di: only the terms |h| <= hmax, |k| <= kmax of the grid record are complete after the
    /// transform (every l of them); false: every term.
    bool within_maxima = false;
    /// fft3dd: the terms beyond hmax or kmax are zero whatever the grid holds there (the transform
    /// clears them itself, plane by plane, where it reads them); false: the grid holds the zeros.
    bool zero_beyond_maxima = false;
    /// Threads the lines of each pass are split over (in fixed blocks).
    int threads = 1;
};

/// fft3di for the caller's scope.
void fft3di(std::span<real> grid, const GridFftPlan& plan, const TransformScope& scope);

/// fft3dd for the caller's scope.
void fft3dd(std::span<real> grid, const GridFftPlan& plan, const TransformScope& scope);

/// Clears the terms h <= hmax, |k| <= kmax (every l) of a Hermitian-half grid as fft3dd reads it:
/// with zero_beyond_maxima, the only terms of the grid the caller must clear before storing. The
/// planes are split over `threads`.
void clear_hermitian_terms(std::span<real> grid, const fft3do& sizes, int threads = 1);

/// Search limits (start, end, step, in fractions of the cell) that cover a whole grid of
/// `ngrid` points along each axis: 0 to (n - 1)/n in steps of 1/n.
std::array<std::array<real, 3>, 3> whole_grid_limits(const std::array<int, 3>& ngrid);

/// Offset (from 0) of the real part of (h, k, l) in a complex grid; negative indices wrap.
std::size_t complex_grid_offset(const fft3do& grid, int h, int k, int l);
/// Offset (from 0) of the real part of (h, k, l), 0 <= h < nx/2, in a Hermitian-half grid;
/// negative k and l wrap. The mate of an h = 0 term is at hermitian_grid_offset(grid, 0, -k, -l).
std::size_t hermitian_grid_offset(const fft3do& grid, int h, int k, int l);

/// Stores the coefficient F(h, k, l) = (re, im) on the Hermitian half of a coefficient grid as
/// fft3dd reads it: an index with h < 0 is turned to (-h, -k, -l) and takes the conjugate value;
/// on the plane h = 0 the mate (0, -k, -l) takes the conjugate too, and F(0, 0, 0), its own mate,
/// keeps its real part only. The value is stored, not added. The caller keeps |h| below nx/2.
void store_hermitian_coefficient(std::span<real> grid, const fft3do& sizes, std::array<int, 3> hkl, real re,
                                 real im);

// ---- Grid choice ----

/// A complex model-density grid must have fewer points than this (the work cube holds two reals
/// per point).
inline constexpr std::int64_t complex_grid_limit = 125751502;
/// A real coefficient-map grid must have fewer points than this.
inline constexpr std::int64_t real_grid_limit = 251503003;

/// Points along one axis for a largest absolute index `index` sampled at `factor` tenths of a point
/// per index: index*factor/10, at least 2 and at least 2*index + 1 (so that +index and -index and
/// the Hermitian half's last column stay apart), raised to an even number whose only prime factors
/// are 2, 3 and 5.
int grid_axis_points(int index, int factor);

/// The grid of a coefficient map for the largest absolute indices h, k, l: sampling factors 30, 25
/// and 21 in turn until the grid has fewer than real_grid_limit points; nothing when even 21 gives
/// too many. hmax, kmax, lmax are the given indices.
std::optional<fft3do> choose_coefficient_map_grid(const std::array<int, 3>& largest_index);

/// The grid and B increment of a model density.
struct ModelDensityGrid {
    fft3do grid;
    real binc = 0;  ///< B value added to every atom for the density transforms
};

/// The grid of a model density for the largest absolute indices h, k, l, the Laue code of the
/// crystal, the generalized-locked flag and the high-resolution limit dmin (Angstrom). Laue codes
/// 5, 6, 8, 9 and 10 give x and y the larger of the h and k indices, codes 11 to 14 give all three
/// axes the largest. The sampling factor starts at 40 with the flag and 30 without, and falls
/// 40, 30, 25, 21 until the grid has fewer than complex_grid_limit points, the B increment
/// 0.5 exp(dmin + 0.1) + 2 (at most 1000) growing by 10 at each of the last two steps; nothing when
/// even 21 gives too many. hmax, kmax, lmax are the indices the axes were chosen for.
std::optional<ModelDensityGrid> choose_model_density_grid(const std::array<int, 3>& largest_index,
                                                          int laue_code, bool gltf, real dmin);

}  // namespace foundations
