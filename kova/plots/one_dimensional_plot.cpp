// The one-dimensional plot.
#include "kova/plots/one_dimensional_plot.hpp"

#include <algorithm>
#include <cmath>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/plots/contour_levels.hpp"
#include "foundations/plots/one_dimensional_graph.hpp"
#include "foundations/plots/plot_file.hpp"
#include "foundations/plots/postscript.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "kova/plots/information_panel.hpp"
#include "kova/plots/plot_output.hpp"
#include "kova/grids/reported_map.hpp"

namespace kova {

using foundations::Format;

namespace {

// An x and a y position in inches, followed by the PostScript operator to apply at them.
const Format position("(1x, f10.5, ' inch ', f10.5, ' inch ', a)");
const Format text("(1x, 3a)");

// Nearest integer, halves away from zero.
int nearest(double value) { return static_cast<int>(std::lround(value)); }

// The name of a search angle in the Symbol font: phi, psi, kappa or theta 1..3.
std::string angle_name(const std::string& type, int angle) {
    // These are letters in the Symbol font: j, y and k for the polar angles, and q with an index
    // for the Euler angles.
    static constexpr std::array<const char*, 3> polar = {"j", "y", "k"};
    static constexpr std::array<const char*, 3> euler = {"q1", "q2", "q3"};
    // An angle outside 1..3 is clamped, so 0 names the first angle. Any type other than "P" is
    // treated as Euler.
    const auto m = static_cast<std::size_t>(std::clamp(angle, 1, 3) - 1);
    return type == "P" ? polar[m] : euler[m];
}

}  // namespace

// For minimum -250 and maximum 400, step 100 gives lo = int(-4.0) = -4, so base is -400. Steps is
// int(5.5) + 4 = 9, which lies between 4 and 16. For minimum 10 and maximum 50, 2 steps lead the
// step to be halved to 50 and then 25, giving 3 steps from base 0.
ValueAxis value_axis(real minimum, real maximum) {
    ValueAxis axis;
    const double lowest = std::max(static_cast<double>(minimum), -1000.0);
    double step = 100;
    // A bounded number of rounds: enough for any finite map, and no endless loop on a broken one.
    for (int round = 0; round < 200; ++round) {
        // The cast truncates toward zero. For a minimum at or below zero, the extra 1.5 puts the
        // base below it: 0 gives lo = -1 and a base of -100.
        const int lo = static_cast<int>(minimum > 0 ? lowest / step - 0.5 : lowest / step - 1.5);
        axis.base = static_cast<real>(step * lo);
        axis.steps = static_cast<int>(maximum / step + 1.5) - lo;
        axis.step = static_cast<real>(step);
        // Halving stops once the step is 30 or below (100, 50, 25), so an axis can keep 4 steps or
        // fewer.
        if (axis.steps <= 4) {
            if (step <= 30) break;
            step /= 2;
        } else if (axis.steps >= 16) {
            step *= 2;
        } else {
            break;
        }
    }
    return axis;
}

void plot2d(State& state) {
    const std::string name = trimmed_name(state.plotss.psfil);
    foundations::PlotFile file;
    open_plot_file(file, name, "PLOT2D");
    foundations::psinit(1, file, state.lunits.versn, state.lunits.title);
    foundations::nupage(state.print, state.lunits.title);
    static const Format announce("(' PLOT2D> ', 'One-dimensional search. ', 'A 2D plot will be created.')");
    announce.write(state.terminal);
    static const Format written("(5x, 'The contour plot is written to file ', a, /)");
    written.write(state.print, {state.plotss.psfil});

    constexpr foundations::GraphPlace place = foundations::graph_place;

    const auto& n = state.slimtz.ngrid;
    const foundations::GraphAxes axes = foundations::graph_axes(n);
    const int count = axes.count;
    const int across = axes.across;
    const int down = axes.down;
    const int section = axes.section;
    // The graph's axes are stored in miscel. A map file written later then keeps this layout,
    // because sectioning_of takes miscel's axes whenever they are a permutation.
    state.miscel.across = across;
    state.miscel.down = axes.down;
    state.miscel.sectax = axes.section;

    const real minimum = state.miscel.mapmin;
    const real maximum = state.miscel.mapmax;
    if (minimum < -1000) {
        static const Format truncated("(' PLOT2D> *Warning* ', 'The map minimum will be ', 'truncated at -1000')");
        truncated.write(state.terminal);
    }
    const ValueAxis axis = value_axis(minimum, maximum);
    const double s = axis.step;
    const double base = axis.base;
    // The frame is given at least one step even when the axis computes none.
    const int k = std::max(axis.steps, 1);
    const foundations::GraphFrame frame{place.x0(), place.y0(), place.width, place.height, count, base, s, k};
    foundations::write_graph_frame(file, frame);

    const auto a = static_cast<std::size_t>(across - 1);
    const real across_start = state.slimtz.slim[a][0];
    const real across_step = state.slimtz.slim[a][2];
    static const Format whole_label("(1x, i4)");
    static const Format decimal_label("(1x, f7.2)");
    foundations::write_across_ticks(file, frame, [&](std::ostream& out, int i) {
        const real value = static_cast<real>(i - 1) * across_step + across_start;
        // A step above 0.95 gives whole-number labels, so a step of 1.0 labels 30, 31 and so on.
        // Finer steps get f7.2 labels.
        if (across_step > 0.95f) {
            whole_label.write(out, {nearest(value)});
        } else {
            decimal_label.write(out, {value});
        }
    });
    const std::string& type = state.angtyp.srchty;
    position.write(file, {place.centre_x, place.y0() - 0.4, "moveto"});
    text.write(file, {"12 Sfont"});
    text.write(file, {"(", angle_name(type, across), ") cshow"});

    foundations::write_value_ticks(file, frame);
    position.write(file, {place.x0() - 0.45, place.centre_y, "moveto"});
    text.write(file, {"gsave 90 rotate (Rotation Function Value) cshow"});
    text.write(file, {"stroke grestore"});
    text.write(file, {"stroke 1 setlinewidth"});

    // The curve; points without a value are left out and the line joins their neighbours.
    const std::span<real> map = map_area(state);
    foundations::write_graph_curve(file, frame, [&](int i) {
        // The varying index goes on the across angle and 1 on the other two. The packed index is
        // checked against the map size before it is used.
        foundations::GridPoint point{across == 1 ? i : 1, across == 2 ? i : 1, across == 3 ? i : 1};
        const int index = foundations::pakind(point, n);
        return map[foundations::check_grid_index(index, n, map.size())];
    });

    // At scale 1 the data centre is the page centre; putinf places the information panel by this.
    PagePlacement page;
    page.page_centre_x = static_cast<real>(place.centre_x);
    page.page_centre_y = static_cast<real>(place.centre_y);
    page.scale = 1.0f;
    page.data_centre_y = page.page_centre_y;
    state.plotss.scale = 1.0f;
    // The down angle is labelled with its start value slim[down][0]. The section angle's start
    // value goes to putinf, with a title span from 0.2 inch below the frame to its top.
    position.write(file, {1.9, place.y0() - 0.8, "moveto 10 Sfont"});
    text.write(file, {"(", angle_name(type, down), " ="});
    decimal_label.write(file, {state.slimtz.slim[static_cast<std::size_t>(down - 1)][0]});
    text.write(file, {") show stroke "});
    const auto sec = static_cast<std::size_t>(section - 1);
    putinf(file, state, page, state.slimtz.slim[sec][0], section, static_cast<real>(place.y0() - 0.2),
           static_cast<real>(place.y0() + place.height));
    text.write(file, {"stroke showpage"});
    close_plot_file(file, name, "PLOT2D");
}

}  // namespace kova
