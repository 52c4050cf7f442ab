// The structure factors of zu's models: the fixed part (T molecules) and each symmetry copy of the
// searched R molecule at the origin, by direct summation over atoms (optionally through look-up
// tables) or by the Fourier transform of a model density, into the calculated-term store.
// Sign convention throughout: F(h) = sum of f T exp(+2 pi i h.x), x fractional.
#pragma once

#include <array>
#include <cmath>
#include <iosfwd>
#include <numbers>
#include <span>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "zu/state/state.hpp"
#include "zu/structure_factors/trigonometric_tables.hpp"

namespace zu {

using foundations::Hkl;

/// Most atoms the work area holds (molecules expanded by symmetry included).
inline constexpr int max_work_atoms = 6000000;
/// Most points of the model-density grid.
inline constexpr long long max_density_points = 12000000;

/// One atom of the work area: fractional position, B and scattering type (0: contributes nothing).
struct WorkAtom {
    std::array<real, 3> x{};
    real b = 0.0f;
    int type = 0;
};
using WorkAtoms = std::vector<WorkAtom>;

/// atmexp: symmetry images of the first n atoms. k = 0: each atom replaced by its image under
/// operator 1 and the images under operators 2..nsym appended (n becomes n nsym); k >= 1: the
/// images under operator k written to places n..2n-1 (n unchanged).
void atmexp(State& state, WorkAtoms& atoms, int& n, int k);

/// atmsrt: orders the first n atoms by scattering type (atoms of one type keep their order).
void atmsrt(WorkAtoms& atoms, int n);

/// The reflection list's indices and 1/d^2, unpacked once.
struct ListEntries {
    std::vector<Hkl> hkl;
    std::vector<double> s2;
};
ListEntries list_entries(const State& state);

/// The atoms of one direct summation laid out for it: positions by coordinate, each atom's place
/// among the distinct B values (so that a temperature factor is computed once per B and
/// reflection), and the runs of one scattering type. Atoms of type 0 are left out.
struct SummedAtoms {
    std::vector<double> x, y, z;
    std::vector<int> b_index;
    std::vector<double> distinct_b;
    struct Run {
        int type;
        std::size_t first;
        std::size_t last;
    };
    std::vector<Run> runs;

    explicit SummedAtoms(std::span<const WorkAtom> atoms);
    /// New positions for the same atoms in the same order (types and B values unchanged), without
    /// allocating: the summation of another orientation of one molecule.
    void set_positions(std::span<const WorkAtom> atoms);
};

/// The direct sum (A, B) of the laid-out atoms for index h with 1/d^2 = s2; `temperature` is
/// scratch of one value per distinct B.
std::array<double, 2> direct_sum(const attype& types, const SummedAtoms& atoms, const Hkl& h, double s2,
                                 std::vector<double>& temperature);

/// The factors of the direct sum that do not depend on where the atoms are, for every entry of
/// the list: the temperature factor of each distinct B (entry r at r distinct + u) and the form
/// factor of each run of one type (at r runs + run). Summing many orientations of one molecule
/// then costs only the phases.
struct SummationFactors {
    std::size_t distinct = 0;
    std::size_t runs = 0;
    std::vector<double> temperature;
    std::vector<double> form;
};
SummationFactors summation_factors(const attype& types, const SummedAtoms& atoms, const ListEntries& entries);

/// The direct sum of list entry r (index h) with the factors formed beforehand: the same values as
/// the sum that forms them itself.
std::array<double, 2> direct_sum(const SummedAtoms& atoms, const SummationFactors& factors, std::size_t r,
                                 const Hkl& h);

/// The same sum with the sine, cosine and exponential from the look-up tables (TABL).
std::array<double, 2> table_sum(const attype& types, const luktbl& t, std::span<const WorkAtom> atoms,
                                const Hkl& h, double s2);

/// The terminal lines of one direct summation of `atoms` atoms over `nref` reflections: the table
/// line (TABL), the counts, and a line on every 1000th reflection.
void write_dirsum_lines(std::ostream& terminal, bool tables, int nref, int atoms);

/// dirsum: direct summation over the atoms 0..n-1 into the fixed pairs (k = 0), or over the atoms
/// n..2n-1 into the per-operator pairs of operator k; adds to what the pairs hold.
void dirsum(State& state, const WorkAtoms& atoms, int n, int k);

/// The model-density grid and the B increase that widens the atoms for it.
struct DensityGrid {
    foundations::fft3do grid;
    real binc = 0.0f;
};

/// The grid for the largest absolute indices along h, k, l (with the Laue class's equal axes)
/// and the B increase for the high-resolution limit dmin: sampling factor 30 per axis by the
/// package's grid rule; above max_density_points the factor falls to 25, then 21, the B increase
/// growing by 10 each time; fatal beyond that.
DensityGrid choose_density_grid(std::array<int, 3> largest_index, int laue, real dmin);

/// fftsum: structure factors from a model density: imode 0 the T molecules from atoms, added to
/// the fixed pairs; imode 1 the R molecule, its copy k into the per-operator pairs of each used
/// operator k (replacing them). The density holds the molecule itself only; its symmetry copies
/// are formed exactly in reciprocal space, F_k(h) = F(h R_k) exp(2 pi i h.t_k).
void fftsum(State& state, int imode);

/// The density of one atom on the model grid: Gaussian amplitudes and exponents of the four terms
/// and the constant of its scattering factor, widened by B + the B increase, and its cut-off.
struct AtomDensity {
    std::array<double, 5> amplitude{};
    std::array<double, 5> exponent{};
    double radius = 0.0;  ///< Angstrom
};
AtomDensity atom_density(const attype& types, const WorkAtom& atom, real binc);

/// atmrho: adds the density of one atom to the complex grid (real parts), over the grid points
/// within its cut-off radius (the box spans radius |a*| N along each axis). Only the planes
/// z = first_plane..last_plane - 1 (after wrapping) are touched, so that disjoint plane ranges
/// can be filled side by side.
void atmrho(const celdim& cells, const foundations::fft3do& grid, const WorkAtom& atom, const AtomDensity& density,
            std::span<real> values, int first_plane, int last_plane);

/// sfcalc: the structure factors of the T molecules into the fixed pairs (doT = 1) and of the R
/// molecule's symmetry copies into the per-operator pairs (doR = 1).
void sfcalc(State& state, int doT, int doR);

}  // namespace zu
