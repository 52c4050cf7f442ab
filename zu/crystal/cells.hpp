// The crystal and model cells of zu: completion (reciprocal cell, metrics) and listing, the
// orthogonalisation matrices, and the metric functions 1/d^2 and squared length.
// Cell 1 is the crystal's (CELL), cell 2 the model's (MODE).
#pragma once

#include <array>

#include "zu/state/state.hpp"

namespace zu {

/// gtcell: completes cell iopt (1 crystal, 2 model) from the numbers its command stored, and lists it.
void gtcell(State& state, int iopt);

/// Completes cell iopt as gtcell does, without listing it: angles given as cosines, reciprocal
/// cell, the swap of a reciprocal cell given in place of the direct one, reciprocal cosines and
/// metric. Returns the reciprocal metric (stored in `rmet` for the crystal only).
std::array<real, 6> complete_cell(State& state, int iopt);

/// recell: reciprocal cell of cell iopt, in degrees, and for the crystal its volume.
void recell(State& state, int iopt);

/// gtomdm: orthogonalisation matrix of cell iopt by the ORTH code, and its inverse.
void gtomdm(State& state, int iopt);

/// Fills the crystal's direct metric `dmet` from its cell.
void set_direct_metric(celdim& cells);

/// gtresl: 1/d^2 of reflection hkl in the crystal cell (1/Angstrom^2).
real gtresl(const celdim& cells, const std::array<int, 3>& hkl);

/// gtdist: squared length (Angstrom^2) of the fractional vector x in the crystal cell, or a
/// partial sum already above dmax.
real gtdist(const celdim& cells, const std::array<real, 3>& x, real dmax);

}  // namespace zu
