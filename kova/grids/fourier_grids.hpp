// The grids of kova's three-dimensional transforms: the model-density grid with the grid positions
// and scale factors of crystal B's large terms (inifft), and the Fourier map of the coefficients
// of a translation search, transformed (compute_coefficient_map).
#pragma once

#include "kova/records/state.hpp"

namespace kova {

/// inifft: chooses and lists the model-density grid for the largest indices of crystal B's large
/// terms as the P1 expansion left them (the terms the grid receives) and crystal B's Laue class,
/// sets the B increment, and for each large term of crystal B (turned to h >= 0)
/// stores its grid positions in crystal C's index area and its scale factor in crystal A's phase
/// area. Positions count from 1 at the first grid word: the real part of (h, k, l) in the complex
/// grid, its real part in the Hermitian-half grid, and for h = 0 that of its mate (0, -k, -l),
/// else -1. The scale factor is V / (nx ny nz) exp(binc s^2 / 4), V crystal B's cell volume and
/// s^2 = 1/d^2 of the term in crystal B. Fatal when even the smallest sampling gives too many
/// points.
void inifft(State& state);

/// The coefficient map of a translation search: chooses and lists its grid for crystal A's index
/// extremes, places the coefficient list (packed index, real part, imaginary part in crystal A's
/// list) on the Hermitian half of the grid in the look-up record from its second word, and
/// transforms it to the real map there. False, after the warning on the terminal and the print
/// file, when even the smallest sampling gives too many points.
bool compute_coefficient_map(State& state);

}  // namespace kova
