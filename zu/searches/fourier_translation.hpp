// zu's Fourier translation functions: the coefficients of POPC, EOEC and ECEC formed from the
// observed data and the searched molecule's symmetry copies, merged by index and written to a
// coefficient file (`gtpopc`, `gteoec`, `gtecec`, `rmself`), their map on a grid of zu's own
// (`chkfft`), and the difference synthesis that scores a translation (`difmap`).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/state/state.hpp"

namespace zu {

using foundations::Hkl;

/// Most entries of the work list before it is merged (MAXGRD).
inline constexpr int max_saved_coefficients = MAXGRD;
/// Largest amplitude of the written coefficients.
inline constexpr real coefficient_file_scale = 1400.0f;

/// The index h M of a coefficient: the row vector h times the integer matrix M.
Hkl coefficient_index(const Hkl& h, const IntegerMatrix3& m);

/// Turns an index into the half of reciprocal space the coefficient files hold (l > 0; l = 0 with
/// k > 0; l = k = 0 with h >= 0): true when it was negated, the coefficient then conjugated.
bool fold_to_half_space(Hkl& h);

/// The Fourier grid for the largest index magnitudes along h, k, l: points per axis by the
/// package's grid rule at sampling factor 30, then 25, then 21, until at most MAXFFT points;
/// nothing when even 21 gives more. hmax, kmax, lmax are the given magnitudes.
std::optional<foundations::fft3do> choose_fourier_grid(const std::array<int, 3>& largest_index);

/// gtpopc: the Patterson-overlap coefficients between the selected symmetry copies of the
/// searched molecule and between each copy and the fixed molecules, weighted by the observed
/// intensity (optionally with self vectors removed and unit-modulus products, PHAS); written to
/// popc.dat and transformed by chkfft (not in the quiet mode of the rotation-function-driven
/// search). False when no positive coefficient was formed (a warning said so).
bool gtpopc(State& state);

/// Where each product of a POPC list goes once the list is merged: the products come in the same
/// order for every orientation of a search (reflection, then operator pair), and each one's index
/// depends only on the reflection and the operators, so the merged list's indices and the place of
/// each product in it are found once and used for every orientation. The list is valid while the
/// reflection indices, operators, selection and fixed molecules stay those it was made from.
struct CoefficientOrder {
    struct Product {
        int target = 0;          ///< place in the merged list
        bool conjugate = false;  ///< the index was turned into the half space
        bool first = false;      ///< the first product of its index (it starts the sum)
    };
    std::vector<Product> products;
    std::vector<int> indices;  ///< the merged list's packed indices, ascending
    // What the order was made from.
    std::vector<int> reflections;
    std::vector<IntegerMatrix3> operators;
    std::vector<char> selected;
    bool fixed = false;
};

/// The work space of the coefficients of one orientation after another (the work list, the space
/// of its merges and the order of the POPC products), made once by a search and reused for each.
struct CoefficientSpace {
    std::vector<CoefficientEntry> entries;
    CoefficientMergeSpace merge;
    /// Made by the first orientation and shared, unchanged, with the workers of the search.
    std::shared_ptr<const CoefficientOrder> order;
};

/// gtpopc with the caller's work space.
bool gtpopc(State& state, CoefficientSpace& space);

/// gteoec: the coefficients of the observed structure factors with their observed phases times
/// each selected copy's conjugate; eoec.dat and map 6. False as gtpopc.
bool gteoec(State& state);

/// gtecec: as gteoec with the phases of the fixed molecules' structure factors and every copy;
/// ecec.dat and map 7. False as gtpopc.
bool gtecec(State& state);

/// rmself: puts the observed intensities on the scale of the calculated amplitudes shell by
/// shell and subtracts the weighted intra-molecular terms (w**2 times the sum of the copies'
/// intensities). Entries without a shell (0) are left as they are.
void rmself(State& state);

/// chkfft: chooses the grid for the coefficient extremes of obsdat, transforms the coefficient
/// list of tfrftf into a real map, takes the grid as the search grid and reports map `ifun`.
/// False when the grid would be too large (a warning said so).
bool chkfft(State& state, int ifun);

/// The real map of the coefficient list of tfrftf on `grid` (cleared, filled, transformed).
std::vector<real> coefficient_map(const State& state, const foundations::fft3do& grid);
/// The same on the grid of `plan` into `words`, whose storage is reused.
void coefficient_map(const State& state, const foundations::GridFftPlan& plan, std::vector<real>& words);
/// The same into `words` (nx*ny*nz reals holding any values) where the caller reads only the
/// scope's planes and rows (fft3dd's), the transform on the scope's threads: only the terms within
/// the grid's largest indices are cleared (the transform takes the others as zero), so every
/// coefficient must lie within them.
void coefficient_map(const State& state, const foundations::GridFftPlan& plan, std::span<real> words,
                     foundations::TransformScope scope);

/// difmap: the difference synthesis with the searched molecule moved by t: coefficients value 3
/// times the phase of the whole model (shifted by 90 degrees either way with ANOM), on the grid
/// chosen for the largest indices of the list itself; `map` receives it. Returns the highest
/// value over the r.m.s. value, 0 for a map of zeros or a list too wide for a grid.
real difmap(const State& state, const Fractional& t, std::vector<real>& map);

/// The work space of difmap for one translation after another: the map and the moved terms.
struct DifferenceMapSpace {
    std::vector<real> map;
    std::vector<MovedTerm> moved;
};

/// difmap with the caller's work space (the map in `space.map`).
real difmap(const State& state, const Fractional& t, DifferenceMapSpace& space);

}  // namespace zu
