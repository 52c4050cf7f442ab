// The contour tracer: finds where a level crosses the edges of a map section and follows each
// line over the grid points at or above the level; each finished line goes to a writer the
// caller supplies. Both programs trace with it and write the lines in their own way.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "foundations/numerics/constants.hpp"

namespace foundations {

constexpr int max_section_points = 400;  ///< rows or columns of one section
constexpr int MAXCVS = 1000;             ///< edge marks of one level (listed with the limits)
constexpr int MAXPTS = 1000;             ///< points of one line

/// mapval: one map section, NCOL columns across the page and NROW rows down it.
/// Values are held column by column: z(c, r) is z[(r - 1) * ncol + (c - 1)], c and r from 1.
struct mapval {
    int ncol = 0;
    int nrow = 0;
    std::vector<real> values;

    /// Sets the size and clears the values; checks nothing (the contour driver checks the size).
    void resize(int columns, int rows);
    real& z(int c, int r) { return values[static_cast<std::size_t>((r - 1) * ncol + (c - 1))]; }
    real z(int c, int r) const { return values[static_cast<std::size_t>((r - 1) * ncol + (c - 1))]; }
};

/// interp: the tracer's state: current point and step, pass, far-half flags, centre mode and
/// the direction tables (codes 1..8 turn counter-clockwise: code 1 steps to (-1, 0), 3 to (0, +1)).
struct interp {
    int i = 0;
    int j = 0;
    int di = 0;
    int dj = 0;
    int interior = 0;       ///< 0 while lines start on the border, 1 in the interior pass
    int far_half = 0;       ///< the point just computed lies between a cell's centre and a low corner
    int previous_far = 0;   ///< the same flag of the previous crossing
    int centre_mode = 0;    ///< 2 asks xycalc for the point between a low corner and the cell centre
    /// Code of each step, indexed [dj + 1][di + 1]; the centre entry is 0.
    std::array<std::array<int, 3>, 3> code{{{8, 7, 6}, {1, 0, 5}, {2, 3, 4}}};
    std::array<int, 8> step_di{-1, -1, 0, 1, 1, 1, 0, -1};  ///< DI of codes 1..8
    std::array<int, 8> step_dj{0, 1, 1, 1, 0, -1, -1, -1};  ///< DJ of codes 1..8
};

/// curves: the edge marks of the current level and the points of the current line.
/// A mark flags a row edge, between (c - 1, r) and (c, r), that a line of this level has crossed;
/// the interior pass starts no line on a flagged edge. One flag per edge, so the store cannot fill.
struct curves {
    int mark_count = 0;              ///< edges flagged at this level
    std::vector<unsigned char> marks;  ///< one flag per grid point (c, r): the edge to its left
    int point_count = 0;
    std::array<std::array<real, 2>, MAXPTS> points{};  ///< column and row, in grid units from 1.0
};

/// Receives each finished line (the points of `curves`).
using LineWriter = std::function<void(const curves&)>;

/// xyscan: traces every line of `level` through `section`, border starts first, then the
/// interior, handing each finished line to `write_line`.
void xyscan(real level, const mapval& section, interp& state, curves& lines, const LineWriter& write_line);

/// xytrac: follows one line from the start held in `state` and hands it to `write_line`.
void xytrac(real level, const mapval& section, interp& state, curves& lines, const LineWriter& write_line);

/// xycalc: appends the point where `level` crosses the edge or half diagonal of the current step.
/// More than MAXPTS points: the XYCALC fatal message (the termination routine's end).
void xycalc(real level, const mapval& section, interp& state, curves& lines);

}  // namespace foundations
