// The framed graph of a map along one axis on a PostScript page, as the programs' one-dimensional
// plots draw it: the frame, the tick marks of both axes and the curve.
#pragma once

#include <functional>
#include <iosfwd>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// Where a graph stands on the page (inches) and what its axes span: `count` points across,
/// `steps` value steps of `step` up from `base` at the bottom of the frame.
struct GraphFrame {
    double x0 = 0;
    double y0 = 0;
    double width = 0;
    double height = 0;
    int count = 1;
    double base = 0;
    double step = 1;
    int steps = 1;

    /// Inches between neighbouring points across.
    double dx() const { return width / count; }
    /// Inches per unit of value.
    double yscale() const { return height / steps / step; }
};

/// Where both programs put the graph of a one-dimensional plot on the page (inches): 6.5 wide and
/// 5 high about the point (4.5, 6.5).
struct GraphPlace {
    double width = 6.5;
    double height = 5.0;
    double centre_x = 4.5;
    double centre_y = 6.5;

    /// The frame's lower left corner.
    constexpr double x0() const { return centre_x - width / 2; }
    constexpr double y0() const { return centre_y - height / 2; }
};
inline constexpr GraphPlace graph_place{};

/// Draws the frame, and the zero line when the bottom is below zero; ends with a 0.3-point
/// stroke and the 10-point Times-Roman font.
void write_graph_frame(std::ostream& file, const GraphFrame& frame);

/// Draws a tick under each point across, longer every 5th and 10th; every 10th from the first
/// is labelled, centred under it, with what `write_label` writes for its number (from 1).
void write_across_ticks(std::ostream& file, const GraphFrame& frame,
                        const std::function<void(std::ostream&, int)>& write_label);

/// Draws a tick every half step up the left side, each whole step labelled with its value
/// rounded to the nearest whole number, in the 10-point Times-Roman font.
void write_value_ticks(std::ostream& file, const GraphFrame& frame);

/// Draws the curve through `value(i)` at point i = 1..count across; a value below -998 has no
/// point and the line joins its neighbours. The path is stroked every 100 points and at the end.
void write_graph_curve(std::ostream& file, const GraphFrame& frame, const std::function<real(int)>& value);

}  // namespace foundations
