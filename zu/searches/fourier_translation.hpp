// zu's Fourier translation functions: the coefficients of POPC, EOEC and ECEC formed from the
// observed data and the searched molecule's symmetry copies, merged by index and written to a
// coefficient file (`gtpopc`, `gteoec`, `gtecec`, `rmself`), their map on a grid of zu's own
// (`chkfft`), and the difference synthesis that scores a translation (`difmap`).
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "zu/crystal/crystal_neighbours.hpp"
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

/// difmap: the difference synthesis with the searched molecule moved by t: coefficients value 3
/// times the phase of the whole model (shifted by 90 degrees either way with ANOM), on the grid
/// chosen for the largest indices of the list itself; `map` receives it. Returns the highest
/// value over the r.m.s. value, 0 for a map of zeros or a list too wide for a grid.
real difmap(const State& state, const Fractional& t, std::vector<real>& map);

}  // namespace zu
