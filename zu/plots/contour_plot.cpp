// The contour plot driver of translation maps.
#include "zu/plots/contour_plot.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/plots/postscript.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/plots/information_panel.hpp"
#include "zu/state/map_functions.hpp"
#include "zu/state/print_file.hpp"
#include "zu/data/search_grid.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;

namespace {

// Draws translation-function maps as contour pages. ckcont prepares a ContourPlan for function
// ifun. It converts the level sets against that function's mean and sd, fixes the sectioning,
// works out the column and row region and picks the sections. On the run's first call it opens the
// plot file, then lists its choices and sets the page geometry. contur calls ckcont, scales the
// region to the page, and for each chosen section draws the frame and net. It then fills the
// section grid with filary, traces each level set, writes the panel with putinf and ends the page.
// contour_plot_open and contour_plot_file persist in State, so every map of the run adds its pages
// to one file.
const Format text_line("(1x,a)");

// True only when across, down and section are a permutation of 1, 2 and 3. For example, (2,1,3)
// passes, but (1,1,3) and (0,2,3) fail.
bool is_axis_permutation(int across, int down, int section) {
    const auto valid = [](int m) { return m >= 1 && m <= 3; };
    return valid(across) && valid(down) && valid(section) && across != down && across != section &&
           down != section;
}

// The grid number of a CNTR value along an axis, before rounding.
double grid_number(real value, bool is_minimum, real start, real step) {
    // A value above 0.99 for a minimum, or above 1.01 for a maximum, is already a grid number and
    // is returned as it is. Otherwise the value is fractional: with start 0 and step 0.05, a value
    // of 0.5 gives q = 10 and grid number 11, because grid number 1 is the start. A q of -2 gives
    // -3.
    if (value > (is_minimum ? 0.99f : 1.01f)) return value;
    const double q = (static_cast<double>(value) - start) / step;
    return q >= 0 ? q + 1 : q - 1;
}

// Nearest integer, halves away from zero, kept within reach of any grid.
int nearest(double value) { return static_cast<int>(std::lround(std::clamp(value, -1.0e6, 1.0e6))); }

std::string function_name(int ifun) {
    // function_names holds four-character names packed end to end, and ifun is clamped to 1..7.
    // For example, ifun 3 reads characters 8 to 11.
    return std::string(function_names.substr(static_cast<std::size_t>(4 * (std::clamp(ifun, 1, 7) - 1)), 4));
}

// The style text of a level set, in its 60-character field.
std::string style_field(const contor& levels, int style) {
    // The style number is clamped to 1..MAXLIN. The text is padded with blanks or cut so that it
    // always fills 60 characters.
    std::string text = levels.style_text[static_cast<std::size_t>(std::clamp(style, 1, MAXLIN) - 1)];
    text.resize(60, ' ');
    return text;
}

}  // namespace

// With count 21, start 0 and step 0.05, a minimum of -999 gives 1 and a maximum of 0.5 gives 11,
// so the region is 1..11 with values 0 to 0.5. Reversed limits are swapped. A region wholly
// outside the axis collapses to one end point: 30..40 out of 21 becomes 21..21, and -5..-2 becomes
// 1..1.
AxisRegion region_limits(real minimum, real maximum, real start, real step, int count) {
    AxisRegion region;
    // A count of zero or less is treated as a one-point axis.
    const int points = std::max(count, 1);
    if (points == 1 || !std::isfinite(step) || step == 0.0f) {
        // Nothing to convert along a one-point axis: its points are the region.
        region.first = 1;
        region.last = points;
    } else {
        const double low = minimum <= -900.0f ? 1.0 : grid_number(minimum, true, start, step);
        const double high = maximum <= -900.0f ? static_cast<double>(points) : grid_number(maximum, false, start, step);
        region.first = nearest(low);
        region.last = nearest(high);
        if (region.last < region.first) std::swap(region.first, region.last);
        region.first = std::max(region.first, 1);
        region.last = std::min(region.last, points);
        if (region.last < region.first) region.last = region.first = std::min(region.first, points);
    }
    // A non-finite step leaves both values at the start.
    const double step_value = std::isfinite(step) ? step : 0.0;
    region.first_value = static_cast<real>(start + (region.first - 1) * step_value);
    region.last_value = static_cast<real>(start + (region.last - 1) * step_value);
    return region;
}

ContourPlan ckcont(State& state, int ifun) {
    ContourPlan plan;
    slimtz& limits = state.slimtz;
    const contor& levels = state.contor;
    const auto f = static_cast<std::size_t>(std::clamp(ifun, 1, 7) - 1);
    const int sets = std::clamp(levels.nlset, 0, MAXLVL);
    for (int t = 0; t < sets; ++t) {
        const auto s = static_cast<std::size_t>(t);
        plan.level[s] = levels.level[s];
        // The conversion writes into the plan's copy, so the sets stored in contor keep the values
        // as typed.
        plan.count[s] = foundations::convert_level_set(plan.level[s], limits.map_mean[f], limits.map_sd[f],
                                                       translation_level_rules);
    }

    // The sectioning the search set-up chose, or chosen now by its rule.
    if (!is_axis_permutation(limits.across, limits.down, limits.section)) {
        // The chosen sectioning is written back into slimtz, so later maps and the panel use the
        // same axes.
        const Sectioning chosen = choose_sectioning(limits.ngrid);
        limits.across = chosen.across;
        limits.down = chosen.down;
        limits.section = chosen.section;
    }
    SectionFrame& frame = plan.frame;
    frame.across = limits.across;
    frame.down = limits.down;
    frame.section = limits.section;
    for (std::size_t m = 0; m < 3; ++m) {
        frame.start[m] = limits.slim[m][0];
        // An axis without limits has no step; its points stand on its start.
        frame.step[m] = limits.slim[m][2] <= -999.0f || !std::isfinite(limits.slim[m][2]) ? 0.0f : limits.slim[m][2];
    }
    const auto count_of = [&](int axis) { return std::max(limits.ngrid[static_cast<std::size_t>(axis - 1)], 1); };
    const auto across = static_cast<std::size_t>(frame.across - 1);
    const auto down = static_cast<std::size_t>(frame.down - 1);
    // Columns run along the across axis and rows along the down axis. CNTR's region holds across
    // minimum, down minimum, across maximum and down maximum, in that order.
    const AxisRegion columns = region_limits(levels.region[0], levels.region[2], frame.start[across],
                                             frame.step[across], count_of(frame.across));
    const AxisRegion rows = region_limits(levels.region[1], levels.region[3], frame.start[down], frame.step[down],
                                          count_of(frame.down));
    frame.first_column = columns.first;
    frame.last_column = columns.last;
    frame.first_row = rows.first;
    frame.last_row = rows.last;
    state.contor.region_grid = {columns.first, columns.last, rows.first, rows.last};
    const int ncol = frame.columns();
    const int nrow = frame.rows();
    // Either dimension above the limit ends the run through a fatal error before any page is
    // written.
    if (ncol > max_region_points || nrow > max_region_points) {
        static const Format too_large(
            "(/,' CKCONT> *Fatal* ','Number of rows or columns in ','the data [',2i4,'] exceeds maximum ',2i5,/,"
            "' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(too_large.render(
                                                           {ncol, nrow, max_region_points, max_region_points})));
    }

    // Only the first npeak peaks are passed, with npeak clamped to the array's size.
    const auto peaks = std::span<const int>(state.svpeak.peaks)
                           .first(static_cast<std::size_t>(
                               std::clamp(state.svpeak.npeak, 0, static_cast<int>(state.svpeak.peaks.size()))));
    plan.sections = foundations::choose_sections(levels.sect1, levels.sect2, count_of(frame.section), peaks,
                                                 limits.ngrid, frame.section);

    // The run's first plot opens the file; every later map of the run adds its pages.
    const std::string name = foundations::trimmed_name(state.plotss.psfil);
    // The file and its PostScript prologue are written once. Later maps only append pages.
    if (!state.contour_plot_open) {
        foundations::open_plot_file(state.contour_plot_file, name, "CKCONT");
        state.contour_plot_open = true;
        zu::psinit(1, state.contour_plot_file, state.lunits.versn, state.lunits.title);
    }
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format written("(5x,'The contour plot is written to file ',a,/)");
    written.write(print, {state.plotss.psfil});
    const foundations::SectionChoice& choice = plan.sections;
    // A positive first section means a plain range. Otherwise sections are picked from those
    // holding the top peaks.
    if (choice.first > 0) {
        static const Format range("(5x,'Section numbers to be plotted ',i3,' to ',i3,/)");
        range.write(print, {choice.first, choice.last});
    } else {
        static const Format by_peaks("(5x,i1,' sections containing the top ',i2,' peaks will be plotted',/)");
        by_peaks.write(print, {choice.distinct, choice.peaks_examined});
    }
    static const Format types("(5x,'There will be ',i2,' contour line types -- ',/)");
    types.write(print, {levels.nlset});
    static const Format set_line("(10x,i2,3f12.2,i3,i2,2x,a)");
    for (int t = 0; t < sets; ++t) {
        const auto s = static_cast<std::size_t>(t);
        set_line.write(print, {t + 1, plan.level[s][0], plan.level[s][1], plan.level[s][2], plan.count[s],
                               levels.lstyle[s], style_field(levels, levels.lstyle[s])});
    }
    static const Format region_lines(
        "(/,5x,'Contour region for each section in grid points',//,10x,'Across : ',i3,' to ',i3,' out of ',i4,"
        "' (',f7.3,' to ',f7.3,' fractional)',//,10x,'Down   : ',i3,' to ',i3,' out of ',i4,' (',f7.3,' to ',f7.3,"
        "' fractional)',/)");
    region_lines.write(print, {columns.first, columns.last, count_of(frame.across), columns.first_value,
                               columns.last_value, rows.first, rows.last, count_of(frame.down), rows.first_value,
                               rows.last_value});

    plotss& page = state.plotss;
    // The page geometry is in the inch units that putinf's moveto lines use. contur fits the
    // region into the 6.4 by 7.0 box around this centre.
    page.page_centre_x = 4.25f;
    page.page_centre_y = 6.2f;
    page.width = 6.4f;
    page.height = 7.0f;
    return plan;
}

// Each region point (c, r) of section s is mapped by cvindx from across/down/section order to grid
// axes, then packed into a linear index by pakind. check_grid_index tests that index against the
// number of points in result. For functions 1..4 the values are interleaved four per point, so
// ifun 3 at point i reads result[4 i + 2].
void filary(const State& state, const SectionFrame& frame, int s, int ifun, std::span<const real> result,
            foundations::mapval& section) {
    const auto& n = state.slimtz.ngrid;
    const bool grid_map = ifun <= 4;
    const std::size_t values_per_point = grid_map ? 4 : 1;
    const std::size_t slot = grid_map ? static_cast<std::size_t>(ifun - 1) : 0;
    const real scale = grid_map ? 1.0f : state.slimtz.map_scale;
    for (int c = 1; c <= section.ncol; ++c) {
        for (int r = 1; r <= section.nrow; ++r) {
            foundations::GridPoint point{frame.first_column + c - 1, frame.first_row + r - 1, s};
            foundations::cvindx(point, frame.across, frame.down, n);
            const int index = foundations::pakind(point, n);
            const std::size_t at = foundations::check_grid_index(index, n, result.size() / values_per_point);
            section.z(c, r) = result[at * values_per_point + slot] * scale;
        }
    }
}

void contur(State& state, int ifun, std::span<const real> result) {
    ContourPlan plan = ckcont(state, ifun);
    SectionFrame& frame = plan.frame;
    const std::string name = foundations::trimmed_name(state.plotss.psfil);
    foundations::PlotFile& file = state.contour_plot_file;
    const int ncol = frame.columns();
    const int nrow = frame.rows();
    // The file was already opened and the listing written by ckcont. Here only the message goes
    // out and the file is flushed and checked.
    if (ncol < 2 || nrow < 2) {
        static const Format too_few("(' CONTUR> ','NROW and/or NCOL is 1. Contouring ','will not be carried out')");
        too_few.write(state.terminal);
        file.flush();
        foundations::check_plot_file(file, name, "CONTUR");
        return;
    }
    // set_plot_axes fills frame.e11, e21 and e22, which place across and down values on the page,
    // with y taking a share of the across value.
    set_plot_axes(frame, state.celdim.cell);

    // The scale: the region's extent on the page, from its first point.
    double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    // The extent covers every point of the region, and the first point seeds the minimum and
    // maximum.
    for (int c = frame.first_column; c <= frame.last_column; ++c) {
        for (int r = frame.first_row; r <= frame.last_row; ++r) {
            const double u = frame.across_value(c);
            const double v = frame.down_value(r);
            const double x = frame.e11 * u;
            const double y = frame.e21 * u + frame.e22 * v;
            if (c == frame.first_column && r == frame.first_row) {
                xmin = xmax = x;
                ymin = ymax = y;
            }
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
    }
    // A floor of 0.05 on each extent keeps the scale finite when the region has no width or
    // height.
    xmax = std::max(xmax, xmin + 0.05);
    ymax = std::max(ymax, ymin + 0.05);
    plotss& page = state.plotss;
    page.data_centre_x = static_cast<real>((xmax + xmin) / 2);
    page.data_centre_y = static_cast<real>((ymax + ymin) / 2);
    // The smaller ratio fits both directions without distorting the shape. For example, extents of
    // 10 and 20 give min(0.64, 0.35) = 0.35.
    page.scale = static_cast<real>(std::min(page.width / (xmax - xmin), page.height / (ymax - ymin)));

    foundations::mapval section;
    section.resize(ncol, nrow);
    foundations::interp tracer;
    foundations::curves lines;
    std::vector<std::array<real, 2>> page_points(foundations::MAXPTS);
    // xyplot: the points of a traced line, from grid units of the region to the page.
    const auto xyplot = [&](const foundations::curves& line) {
        for (int p = 0; p < line.point_count; ++p) {
            const auto& point = line.points[static_cast<std::size_t>(p)];
            // Traced points are in region grid units starting at 1 and may be fractional. Adding
            // first_column - 1 turns them into grid numbers on the whole axis.
            const double u = frame.across_value(frame.first_column + point[0] - 1.0);
            const double v = frame.down_value(frame.first_row + point[1] - 1.0);
            const auto xy = page_point(frame, page, u, v);
            page_points[static_cast<std::size_t>(p)] = {static_cast<real>(xy[0]), static_cast<real>(xy[1])};
        }
        foundations::write_line_path(file, std::span(page_points.data(), static_cast<std::size_t>(line.point_count)));
        foundations::check_plot_file(file, name, "CONTUR");
    };

    const std::string function = function_name(ifun);
    const contor& levels = state.contor;
    PanelLevels panel = panel_levels(levels);
    panel.level = plan.level;
    const foundations::SectionChoice& choice = plan.sections;
    // At most five top sections are searched.
    const auto top_end = choice.top_sections.begin() + std::clamp(choice.distinct, 0, 5);
    const auto section_axis = static_cast<std::size_t>(frame.section - 1);
    // A negative first section means the range from its absolute value to last, drawing only the
    // sections among the top ones.
    for (int s = std::abs(choice.first); s <= choice.last; ++s) {
        if (choice.first < 0 && std::find(choice.top_sections.begin(), top_end, s) == top_end) continue;
        static const Format contouring("(' CONTUR> ','Contouring ',a,' section number ',i3)");
        contouring.write(state.terminal, {function, s});
        // For functions 1..4 the label is the search value start + (s-1) step. For the others it
        // is the fraction (s-1)/ngrid: for example, s 5 of 20 gives 0.2.
        const real value =
            ifun <= 4 ? static_cast<real>(frame.start[section_axis] + (s - 1) * static_cast<double>(frame.step[section_axis]))
                      : static_cast<real>(static_cast<double>(s - 1) /
                                          std::max(state.slimtz.ngrid[section_axis], 1));
        // border draws the frame and returns the tick intervals that stnett uses for the net.
        const TickIntervals ticks = border(file, frame, page);
        stnett(file, frame, page, ticks);
        filary(state, frame, s, ifun, result, section);
        for (int t = 0; t < panel.count; ++t) {
            const auto set = static_cast<std::size_t>(t);
            // gsave and grestore enclose each level set so that its line style does not carry over
            // to the next set or to the panel.
            text_line.write(file, {"gsave"});
            text_line.write(file, {style_field(levels, levels.lstyle[set])});
            foundations::trace_level_set(plan.level[set], plan.count[set], section, tracer, lines, xyplot);
            text_line.write(file, {"grestore"});
        }
        // ymin and ymax let putinf place the section label below the plot and the title above it.
        putinf(file, state, ifun, value, frame.section, static_cast<real>(ymin), static_cast<real>(ymax), function,
               panel);
        // Each section ends its own page.
        text_line.write(file, {"stroke showpage"});
        foundations::check_plot_file(file, name, "CONTUR");
    }
    file.flush();
    foundations::check_plot_file(file, name, "CONTUR");
}

}  // namespace zu
