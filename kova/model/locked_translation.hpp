// The locked translation function: for the orientation of one rotation-function peak, the
// structure factors of the model turned by each local-symmetry operator (ltfset), the function at
// one position by direct summation (ltfsum) and over a box of positions by direct sums (gltfun) or
// by transforms of each pair of operators (ltffft), with the shell and packing tests (ltfpak).
#pragma once

#include <complex>
#include <cstdint>
#include <iosfwd>
#include <tuple>
#include <vector>

#include "foundations/numerics/fourier_grid.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// Markers of the locked translation map: not yet computed, outside the search shell, rejected by
/// the packing test; any value below excluded_below counts as excluded.
inline constexpr real ltf_not_computed = 1.0e20f;
inline constexpr real ltf_outside_shell = -1.0e20f;
inline constexpr real ltf_packing_clash = -1.0e10f;
inline constexpr real ltf_excluded_below = -1.0e9f;
/// The lowest value a computed point keeps after the map is rescaled for its peak search: far below
/// a small maximum, a value would otherwise read as excluded.
inline constexpr real lowest_rescaled_ltf = -9.0e8f;
static_assert(lowest_rescaled_ltf > ltf_excluded_below);

/// Most search points of the box, and most reals of the per-operator structure factors.
inline constexpr std::int64_t max_ltf_points = MAXGRD;
inline constexpr std::int64_t max_ltf_structure_factor_reals = MAXGRD;
/// Most reals of the CA/P coordinates of all copies (3 x atoms x operators).
inline constexpr std::int64_t max_packing_reals = 1000000;
/// Most bytes of the model-density grids that ltfset fills side by side, one per thread.
inline constexpr std::size_t max_density_grid_bytes = std::size_t{1} << 30;
/// Most peaks of one orientation.
inline constexpr int max_ltf_peaks = 10;
static_assert(max_ltf_peaks == std::tuple_size_v<decltype(glpctf::ltfpk)> &&
                  max_ltf_peaks == std::tuple_size_v<decltype(glpctf::ltfht)>,
              "glpctf holds the peaks of one orientation");

/// The structure factors of one orientation R: g[m * terms + k] = s_k F_m(h_k), F_m the structure
/// factor of the model turned by L_m R (sum of f exp(+2 pi i h.x)), and per term and operator the
/// phase gradient 2 pi (h_k D L_m) (radians per Angstrom of t), so that the copy L_m (R x + t)
/// has the structure factor F_m exp(i phase . t).
struct LockedTranslationTerms {
    Matrix3 rotation = foundations::identity_matrix;
    int operators = 0;
    int terms = 0;
    std::vector<std::complex<real>> g;
    std::vector<std::array<double, 3>> phase_gradient;
    std::vector<double> intensity;
};

/// ltfset: the orientation of rotation-function peak `ipk` (the refined angles of PKFI when
/// `use_refined` and the peak has them, else its grid point), listed on a new print page, and the
/// structure factors of the model under each local-symmetry operator, from the model density on
/// crystal B's transform grid (`grid` is work space of 2 nx ny nz reals; with several threads the
/// operators run side by side, each further thread on a grid of its own, within
/// max_density_grid_bytes).
void ltfset(State& state, int ipk, bool use_refined, const foundations::GridFftPlan& plan,
            std::vector<real>& grid, LockedTranslationTerms& terms);

/// ltfsum: T(t) = sum over terms k of I_k sum over pairs m < n of
/// Re[G_m(k) conj(G_n(k)) exp(2 pi i h_k . D (L_m - L_n) t)], t in orthogonal Angstrom; summed in
/// double as (|sum_m A_m|^2 - sum_m |A_m|^2) / 2 with A_m = G_m exp(i phase_m . t), which is the
/// same sum over pairs.
double ltfsum(const LockedTranslationTerms& terms, const Triple& t);

/// The CA/P atoms of the packing test under one orientation, and the test's settings.
struct PackingTest {
    int copies = 0;
    int atoms = 0;
    /// L_m R x_j at [m * atoms + j].
    std::vector<Triple> turned;
    std::vector<Matrix3> local;
    /// The 26 lattice vectors (components -1, 0, 1, not all 0) of crystal B in Angstrom.
    std::array<Triple, 26> lattice{};
    real dcont = 3.0f;
    int novmax = 20;
};

/// The packing test set up for orientation R: the kept CA/P atoms of `model` (its atwork, nca of
/// them) turned by each local-symmetry operator, and crystal B's lattice vectors.
PackingTest packing_test(const State& state, const Matrix3& rotation);

/// What ltfpak found: in modes 1 and 3, `ncont` 1 for a clash and 0 otherwise; in mode 2 the
/// contacts between copies in `ncont` and those with lattice neighbours in `lattice`.
struct PackingResult {
    int ncont = 0;
    int lattice = 0;
};

/// ltfpak: the packing test of the copies L_m (R x_j + t): mode 1 contacts between copies, mode 3
/// also with the copies' lattice neighbours (both stop at the first count above novmax, a clash),
/// mode 2 counts both. `scratch` holds the placed atoms (resized as needed).
PackingResult ltfpak(const PackingTest& test, const Triple& t, int mode, std::vector<Triple>& scratch);

/// The search box of the locked translation function: start and step per orthogonal axis and the
/// points per axis, x fastest.
struct SearchBox {
    std::array<real, 3> start{};
    std::array<real, 3> step{};
    std::array<int, 3> points{};
    std::int64_t size() const { return std::int64_t{points[0]} * points[1] * points[2]; }
    /// The translation of point `p` (0-based, x fastest).
    Triple position(std::int64_t p) const;
};

/// The box of glpctf's SLIM limits: per axis a step below -900 (never given) gives -rmax..rmax in
/// steps of 1.5; a step above 0.4 gives int((end - start)/step + 1.5) points and the end moved to
/// the last; a smaller step one point at the start. Fills ngltf and gslim.
SearchBox search_box(glpctf& settings);

/// What one orientation's map needs besides the terms: the box, the shell radii, the packing test
/// (applied when `pack`), the threads and the terminal for the progress lines.
struct LockedSearch {
    SearchBox box;
    real rmin = 5.0f;
    real rmax = 30.0f;
    bool pack = false;
    const PackingTest* packing = nullptr;
    int threads = 1;
};

/// gltfun: the map by direct summation, every point not yet computed (value 1.0e20) set to its
/// marker or T(t); progress lines on `terminal`. Returns the number of T(t) evaluations.
std::int64_t gltfun(const LockedTranslationTerms& terms, const LockedSearch& search, std::vector<real>& map,
                    std::ostream& terminal);

/// ltffft: the map by transforms: for each pair m < n the real map of I_k G_m conj(G_n) on crystal
/// B's grid, interpolated trilinearly at D (L_n - L_m) t and added to each point (the first pair
/// also sets the shell and packing markers); progress lines on `terminal`. The map holds twice the
/// direct sum. `term_positions` are each term's Hermitian-grid position and its mate's (from 1;
/// -1 none); `grid` is work space of nx ny nz reals. Returns the number of interpolations.
std::int64_t ltffft(const LockedTranslationTerms& terms, const LockedSearch& search,
                    const std::vector<std::array<int, 2>>& term_positions, const Matrix3& deorth,
                    const std::vector<Matrix3>& local, const foundations::GridFftPlan& plan,
                    std::vector<real>& grid, std::vector<real>& map, std::ostream& terminal);

}  // namespace kova
