// The prologue, section frame and coordinate net of zu's plots. A section is a plane of the
// crystal drawn in the true shape of the cell: the down axis straight down the page, the across
// axis at the cell angle of the section axis to it.
#pragma once

#include <array>
#include <iosfwd>
#include <string_view>

#include "zu/state/contouring.hpp"

namespace zu {

/// A section as its page draws it; held by the plot itself, so that no other record changes.
struct SectionFrame {
    int across = 1;   ///< axis 1..3 across the page
    int down = 2;     ///< axis 1..3 down the page
    int section = 3;  ///< axis 1..3 through the sections
    std::array<real, 3> start{};  ///< start of each axis (fractions of the cell edge)
    std::array<real, 3> step{};   ///< step of each axis
    int first_column = 1;  ///< the contoured region in grid points
    int last_column = 1;
    int first_row = 1;
    int last_row = 1;
    /// The plot axes (Angstrom per unit of the fractional coordinates): a point (u, v) lies at
    /// x = e11 u, y = e21 u + e22 v.
    real e11 = 1.0f;
    real e21 = 0.0f;
    real e22 = -1.0f;
    real rotation = 0.0f;  ///< the cell angle of the section axis less 90 degrees

    int columns() const { return last_column - first_column + 1; }
    int rows() const { return last_row - first_row + 1; }
    /// Fractional coordinate of a (possibly fractional) grid number along the across or down axis.
    double across_value(double column) const;
    double down_value(double row) const;
};

/// The plot axes of a section along `frame.section` in a cell (a, b, c, alpha, beta, gamma):
/// theta = the section axis's cell angle - 90 degrees; e11 = e_across cos theta,
/// e21 = e_across sin theta, e22 = -e_down.
void set_plot_axes(SectionFrame& frame, const std::array<real, 6>& cell);

/// Page position (inches) of the across value a and the down value b.
std::array<double, 2> page_point(const SectionFrame& frame, const plotss& page, double a, double b);

/// psinit: zu's prologue: the shared one with the 21-character version text, the Times-Italic
/// font procedure and, unless mode is 1, the marks.
void psinit(int mode, std::ostream& out, std::string_view version, std::string_view title);

/// Tick intervals along the across (row) edges and the down (column) edges.
struct TickIntervals {
    int across = 4;
    int down = 4;
};

/// The number of tick intervals along an edge `length` inches long: 20, 10, 8, 6 or 4.
int tick_intervals(double length);

/// border: the frame of a section: its four edges, ticks with fractional values at every other
/// one (turned with the across axis along the row edges), and the axis names.
TickIntervals border(std::ostream& out, const SectionFrame& frame, const plotss& page);

/// stnett: the dotted net through every interior tick of the frame.
void stnett(std::ostream& out, const SectionFrame& frame, const plotss& page, const TickIntervals& ticks);

}  // namespace zu
