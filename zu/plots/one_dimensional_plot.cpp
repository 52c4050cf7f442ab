// zu's one-dimensional plot.
#include "zu/plots/one_dimensional_plot.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/plots/contour_levels.hpp"
#include "foundations/plots/one_dimensional_graph.hpp"
#include "foundations/text/format.hpp"
#include "zu/plots/information_panel.hpp"
#include "zu/state/map_functions.hpp"
#include "zu/plots/plot_frame.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

// Writes an x and a y in inches, then the PostScript words that take them, such as moveto.
const Format position("(1x,f10.5,' inch ',f10.5,' inch ',a)");
const Format text("(1x,3a)");
// Tick labels of fractional coordinates to four decimals, so 0.25 is written as 0.2500.
const Format fraction_label("(1x,f7.4)");

// Integer part (towards zero) of a value kept within reach of an int.
int integer_part(double value) { return static_cast<int>(std::clamp(value, -1.0e8, 1.0e8)); }

// Indexed by axis number less one; the letters name the varying axis and the fixed down axis in
// the page labels.
constexpr std::array<const char*, 3> axis_letters = {"x", "y", "z"};

}  // namespace

// Each round recomputes base and steps for the current s, then halves s, stops, or doubles it.
// With minimum -37 and maximum 42, the first round (s = 10) gives lo = int(-3.7 - 1.5) = -5 and
// base -50. Steps are int(4.2 + 1.5) + 5 = 10, which lies in 5..15, so the frame runs from -50 to
// 50 in ten steps of 10. Non-finite limits are read as 0.
ValueAxis value_axis(real minimum, real maximum) {
    const double low = std::isfinite(minimum) ? minimum : 0.0;
    const double high = std::isfinite(maximum) ? maximum : 0.0;
    ValueAxis axis;
    int s = 10;
    // A bounded number of rounds: enough for any finite map, and no endless loop on a broken one.
    for (int round = 0; round < 64; ++round) {
        // Truncation towards zero, with the 0.5 and 1.5 offsets, keeps the base at or below the
        // minimum: 37 with s = 10 gives lo = 3 and base 30. A non-positive minimum is held at -100
        // or above before dividing, so the base goes no lower than about -100 - 1.5 s.
        const int lo = integer_part(low > 0 ? low / s - 0.5 : std::max(low, -100.0) / s - 1.5);
        axis.base = s * lo;
        // The top gets the same kind of margin: steps count from lo up to int(max / s + 1.5), so
        // 42 with s = 10 ends at 5, that is at 50.
        axis.steps = integer_part(high / s + 1.5) - lo;
        axis.step = s;
        // Integer halving runs 10, 5, 2 and stops there, and doubling stops above 1000000. A range
        // of 0.1 to 0.9 halves s from 10 to 5 to 2 and ends with base 0 and one step of 2.
        if (axis.steps < 5 && s > 3) {
            s /= 2;
        } else if (axis.steps < 16 || s > 1000000) {
            break;
        } else {
            s *= 2;
        }
    }
    // Bounds the number of value ticks drawn, whatever the loop ended with.
    axis.steps = std::clamp(axis.steps, 1, 1000);
    return axis;
}

// The file is opened once and every set flag adds one page ending in showpage, before the single
// close. The page record and the axis choice in state are rewritten on the way.
void plot2d(State& state, std::span<const real> result) {
    const std::string name = foundations::trimmed_name(state.plotss.psfil);
    foundations::PlotFile file;
    foundations::open_plot_file(file, name, "PLOT2D");
    // Mode 1 leaves the marks out of the prologue.
    zu::psinit(1, file, state.lunits.versn, state.lunits.title);
    nupage(state);
    static const Format announce("(' PLOT2D> ','One-dimensional search. ','A 2D plot will be created.')");
    announce.write(state.terminal);
    static const Format written("(5x,'The contour plot is written to file ',a,/)");
    written.write(print_unit(state), {state.plotss.psfil});

    constexpr foundations::GraphPlace place = foundations::graph_place;
    plotss& page = state.plotss;
    // The page record takes the graph's fixed place, since putinf positions the panel with the
    // page's scale and centres.
    page.width = static_cast<real>(place.width);
    page.height = static_cast<real>(place.height);
    page.page_centre_x = static_cast<real>(place.centre_x);
    page.page_centre_y = static_cast<real>(place.centre_y);

    slimtz& limits = state.slimtz;
    const auto& n = limits.ngrid;
    const foundations::GraphAxes axes = foundations::graph_axes(n);
    const int count = axes.count;
    const int across = axes.across;
    const int down = axes.down;
    const int section = axes.section;
    // The chosen axes are written back into slimtz for whatever reads it after this plot.
    limits.across = across;
    limits.down = down;
    limits.section = section;
    // Zero-based indices into slim, whose rows hold an axis's start at 0 and its step at 2.
    const auto a = static_cast<std::size_t>(across - 1);
    const auto d = static_cast<std::size_t>(down - 1);
    const auto sec = static_cast<std::size_t>(section - 1);

    // The flags follow the order of the four values stored per grid point in result and of the
    // 4-character names in function_names, so index f selects all three.
    const std::array<int, 4> flags = {state.cntrol.f1f1, state.cntrol.f2f2, state.cntrol.fofc, state.cntrol.ioic};
    const PanelLevels levels = panel_levels(state.contor);
    for (int j = 1; j <= 4; ++j) {
        const auto f = static_cast<std::size_t>(j - 1);
        if (flags[f] == 0) continue;
        const std::string function(function_names.substr(4 * f, 4));
        // Each page gets its own value axis from that function's map minimum and maximum.
        const ValueAxis axis = value_axis(limits.map_min[f], limits.map_max[f]);
        const double s = axis.step;
        const double base = axis.base;
        const int k = axis.steps;
        const foundations::GraphFrame frame{place.x0(), place.y0(), place.width, place.height,
                                            count,      base,       s,           k};
        foundations::write_graph_frame(file, frame);
        foundations::write_across_ticks(file, frame, [&](std::ostream& out, int i) {
            // Tick i names grid point i of the varying axis, start + (i - 1) * step: start 0, step
            // 0.05 and i = 3 give 0.1000.
            fraction_label.write(out, {static_cast<double>(limits.slim[a][0]) +
                                       (i - 1) * static_cast<double>(limits.slim[a][2])});
        });
        position.write(file, {place.centre_x, place.y0() - 0.4, "moveto"});
        text.write(file, {"12 TIfont"});
        text.write(file, {"(", axis_letters[a], ") cshow"});

        foundations::write_value_ticks(file, frame);
        position.write(file, {place.x0() - 0.5, place.centre_y, "moveto"});
        text.write(file, {"gsave 90 rotate (Function ", function, " Value) cshow"});
        text.write(file, {"stroke grestore"});
        text.write(file, {"stroke 1 setlinewidth"});

        // The curve; points without a value (packing rejections, cut-offs) are left out and the
        // line joins their neighbours.
        foundations::write_graph_curve(file, frame, [&](int i) {
            // Grid point i along the varying axis and point 1 on the other two, matching the first
            // values that label the fixed axes below.
            const foundations::GridPoint point{across == 1 ? i : 1, across == 2 ? i : 1, across == 3 ? i : 1};
            const int index = foundations::pakind(point, n);
            // The packed index is checked against the number of points, result.size() / 4, before
            // the four-per-point layout is read at 4 * at + f.
            const std::size_t at = foundations::check_grid_index(index, n, result.size() / 4);
            return result[4 * at + f];
        });

        // With scale 1 and the data centre at the page centre, a data y equals a page y, so the
        // inch values passed to putinf as ylo and yhi stand where given.
        page.scale = 1.0f;
        page.data_centre_y = page.page_centre_y;
        position.write(file, {1.9, place.y0() - 0.8, "moveto 10 TRfont"});
        text.write(file, {"(", axis_letters[d], " ="});
        fraction_label.write(file, {limits.slim[d][0]});
        text.write(file, {") show stroke "});
        // The section axis's first value labels the panel, which spans from 0.2 inch under the
        // frame's bottom to its top.
        putinf(file, state, j, limits.slim[sec][0], section, static_cast<real>(place.y0() - 0.2),
               static_cast<real>(place.y0() + place.height), function, levels);
        text.write(file, {"stroke showpage"});
        // The stream is checked after every page, not only at the close.
        foundations::check_plot_file(file, name, "PLOT2D");
    }
    foundations::close_plot_file(file, name, "PLOT2D");
}

}  // namespace zu
