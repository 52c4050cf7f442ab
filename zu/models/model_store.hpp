// The edits of zu's four-model store: moving molecule 1 (rotate, translate, centre), its chain
// and residue numbers, and moving whole molecules between the four slots.
#pragma once

#include "zu/state/state.hpp"

namespace zu {

/// The largest size, in cell edges, of a fractional coordinate, centre or accumulated translation
/// that a move of molecule 1 (COOR TR, CE, RO) may give: up to 1000 a single-precision fraction
/// keeps 6E-5 of an edge (under 0.01 Angstrom in a cell of 100 Angstrom); farther out the rounding
/// changes the structure factors of one and the same crystal position.
inline constexpr real largest_move = 1000.0f;

/// Whether `fraction` (in cell edges) is within largest_move.
bool is_within_move_range(real fraction);

void atmtrn(State& state);
void atmcen(State& state);
void atmrot(State& state);
void atmchn(State& state, char chain);
void atmadd(State& state, int n);
void atmsto(State& state, int n);
void atmrtv(State& state, int n);
void atmcpy(State& state, int i, int j);
void atmswp(State& state, int i, int j);
void atmapd(State& state, int n);

}  // namespace zu
