// zu's search grid: the grid and sectioning of a search from its limits (`cklmts`), the default
// translation limits (`gtlmts`) with the Cheshire-cell extents (`cheshr`), and the test of the
// symmetry-molecule list (`ckmlcl`).
#pragma once

#include <array>

#include "zu/state/state.hpp"

namespace zu {

/// Ends of the Cheshire cell along axes 1, 2, 3 by Laue code 1..15 (the starts are 0).
using CheshireExtents = std::array<std::array<real, 3>, 15>;

/// cheshr: the Cheshire-cell extents.
CheshireExtents cheshr();

/// gtlmts: default translation limits (0 to the Cheshire cell, or the cell less its centring when
/// fixed molecules are present; steps dmin / (4 x edge)), printed on the terminal.
void gtlmts(State& state);

/// cklmts: mode 2 chooses only the sectioning; any other mode first normalises the limits, counts
/// and lists the grid (a translation search without any limits takes gtlmts's).
void cklmts(State& state, int mode);

/// The sectioning of a grid with these point counts: the section axis has the fewest points (ties:
/// 3, 2, 1), the across axis the most (ties: 1, 2, 3), the down axis is the third.
struct Sectioning {
    int across = 0;
    int down = 0;
    int section = 0;
};
Sectioning choose_sectioning(const std::array<int, 3>& points);

/// ckmlcl: whether operator iop is in the symmetry-molecule list (at most nsym entries, up to the
/// first 0).
bool ckmlcl(const State& state, int iop);

/// Whether symmetry operator k (1-based) receives per-operator terms: always in a grid search or
/// with an empty symmetry-molecule list, else when the list holds k.
bool is_operator_used(const State& state, int k);

}  // namespace zu
