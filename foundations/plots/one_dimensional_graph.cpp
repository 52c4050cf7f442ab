// The framed graph of a map along one axis: frame, ticks and curve.
#include "foundations/plots/one_dimensional_graph.hpp"

#include <cmath>
#include <ostream>

#include "foundations/text/format.hpp"

namespace foundations {

namespace {

const Format position("(1x, f10.5, ' inch ', f10.5, ' inch ', a)");
const Format relative("(1x, f10.5, 1x, f10.5, 1x, a)");
const Format text("(1x, 3a)");
const Format whole_label("(1x, i4)");

}  // namespace

// The frame is drawn as a moveto at the lower left corner and three rlineto sides, with closepath
// drawing the fourth. When base is below zero, the zero line sits |base| times yscale above the
// bottom. For example, base -2, step 1, steps 4 and height 5 give yscale 1.25, so the zero line is
// 2.5 above y0.
void write_graph_frame(std::ostream& file, const GraphFrame& frame) {
    const double x0 = frame.x0;
    const double y0 = frame.y0;
    position.write(file, {x0, y0, "moveto"});
    position.write(file, {frame.width, 0.0, "rlineto"});
    position.write(file, {0.0, frame.height, "rlineto"});
    position.write(file, {-frame.width, 0.0, "rlineto closepath "});
    if (frame.base < 0) {
        position.write(file, {x0, y0 + std::fabs(frame.base) * frame.yscale(), "moveto"});
        position.write(file, {frame.width, 0.0, "rlineto"});
    }
    text.write(file, {"0.3 setlinewidth stroke"});
    text.write(file, {"10 TRfont"});
}

// Each tick stands at the middle of its point's cell, x0 + (i - 0.5) * dx. Ticks are 3 long, 5 at
// i = 1, 6, 11, ... and 9 at i = 1, 11, 21, ..., since all three conditions add up. Only the
// longest ticks move down 10 more and take a centred label.
void write_across_ticks(std::ostream& file, const GraphFrame& frame,
                        const std::function<void(std::ostream&, int)>& write_label) {
    const double dx = frame.dx();
    for (int i = 1; i <= frame.count; ++i) {
        position.write(file, {frame.x0 + (i - 0.5) * dx, frame.y0, "moveto"});
        relative.write(file, {0.0, -3.0, "rlineto"});
        if (i % 5 == 1) relative.write(file, {0.0, -2.0, "rlineto"});
        if (i % 10 == 1) {
            relative.write(file, {0.0, -4.0, "rlineto"});
            relative.write(file, {0.0, -10.0, "rmoveto ("});
            write_label(file, i);
            text.write(file, {") cshow stroke"});
        }
    }
}

// The loop runs over half steps j = 1 to 2 * steps - 1, so no tick lands on the frame's bottom or
// top edge. Only even j gets a label, where j / 2 is exact. For example, step 0.5, base -1 and j =
// 4 give the label 4 / 2 * 0.5 - 1 = 0.
void write_value_ticks(std::ostream& file, const GraphFrame& frame) {
    const double s = frame.step;
    const double yscale = frame.yscale();
    text.write(file, {"10 TRfont"});
    for (int j = 1; j <= 2 * frame.steps - 1; ++j) {
        position.write(file, {frame.x0, frame.y0 + j * (s / 2) * yscale, "moveto"});
        relative.write(file, {-4.0, 0.0, "rlineto"});
        if (j % 2 == 0) {
            relative.write(file, {-3.0, 0.0, "rlineto"});
            relative.write(file, {0.0, -2.0, "rmoveto ("});
            whole_label.write(file, {static_cast<int>(std::lround((j / 2) * s + frame.base))});
            text.write(file, {") rshow stroke"});
        }
    }
}

// The first drawn point is a moveto and every later one a lineto. A skipped value leaves pen_down
// as it was, so the line joins the points on either side of the gap. Every 100th point strokes the
// path and starts again at the same point, which keeps each path to about 100 segments.
void write_graph_curve(std::ostream& file, const GraphFrame& frame, const std::function<real(int)>& value) {
    const double dx = frame.dx();
    const double yscale = frame.yscale();
    bool pen_down = false;
    for (int i = 1; i <= frame.count; ++i) {
        const real v = value(i);
        if (v < -998.0f) continue;
        const double x = frame.x0 + (i - 0.5) * dx;
        const double y = frame.y0 + (v - frame.base) * yscale;
        position.write(file, {x, y, pen_down ? "lineto" : "moveto"});
        pen_down = true;
        if (i % 100 == 0) {
            text.write(file, {"stroke"});
            position.write(file, {x, y, "moveto"});
        }
    }
    text.write(file, {"stroke "});
}

}  // namespace foundations
