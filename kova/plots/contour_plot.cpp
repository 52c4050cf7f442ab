// The contour plot driver: levels, sections, page geometry and the pages themselves.
#include "kova/plots/contour_plot.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "foundations/crystal/symmetry.hpp"
#include "foundations/plots/postscript.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "kova/plots/information_panel.hpp"
#include "kova/grids/reported_map.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

// Writes one raw PostScript line.
const Format text_line("(1x, a)");

// angle is 1-based (1..3), so it is shifted to index ngrid.
int grid_count(const State& state, int angle) {
    return state.slimtz.ngrid[static_cast<std::size_t>(angle - 1)];
}

// The style text of a level set, in its 60-character field.
std::string style_field(const contor& levels, int style) {
    // The style is clamped into 1..MAXLIN before indexing, so an out-of-range style takes the
    // nearest text; the text is then padded or cut to 60 characters.
    std::string text = levels.style_text[static_cast<std::size_t>(std::clamp(style, 1, MAXLIN) - 1)];
    text.resize(60, ' ');
    return text;
}

}  // namespace

// The levels are converted to map values first, because both the listing below and the tracing in
// contur read them that way. sect1 and sect2 are overwritten with the choice, so a negative sect1
// afterwards means sections chosen by peaks.
SectionChoice ckcont(State& state, const Sectioning& axes, foundations::PlotFile& file) {
    contor& levels = state.contor;
    // nlset is clamped to 0..MAXLVL so the per-set arrays are never indexed past their size.
    for (int t = 0; t < std::clamp(levels.nlset, 0, MAXLVL); ++t) {
        const auto s = static_cast<std::size_t>(t);
        levels.nlev[s] = convert_level_set(levels.level[s], state.miscel.mapavg, state.miscel.mapsd);
    }
    const auto& n = state.slimtz.ngrid;
    const int ncol = grid_count(state, axes.across);
    const int nrow = grid_count(state, axes.down);
    // This check runs before the plot file is opened, so an oversized section leaves no file
    // behind.
    if (ncol > foundations::max_section_points || nrow > foundations::max_section_points) {
        static const Format too_large(
            "(/, ' CKCONT> *Fatal* ', 'Number of rows or columns in ', 'the data [', 2i4, '] exceeds maximum ', "
            "2i5, /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(too_large.render(
                                     {ncol, nrow, foundations::max_section_points, foundations::max_section_points})));
    }
    const int sections = grid_count(state, axes.section);
    // Only the first npeak saved peaks count, clamped to 0..MAXPKS.
    const auto peaks =
        std::span(state.svpeak.ipeak).first(static_cast<std::size_t>(std::clamp(state.svpeak.npeak, 0, MAXPKS)));
    const SectionChoice choice = choose_sections(levels.sect1, levels.sect2, sections, peaks, n, axes.section);
    levels.sect1 = choice.first;
    levels.sect2 = choice.last;
    // pksect is replaced only when the sections follow the peaks; an explicit range leaves it as
    // it was.
    if (choice.first < 0) state.svpeak.pksect = choice.top_sections;

    const std::string name = trimmed_name(state.plotss.psfil);
    // The file must be open before psinit writes the prologue into it.
    open_plot_file(file, name, "CKCONT");
    foundations::psinit(1, file, state.lunits.versn, state.lunits.title);
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format written("(5x, 'The contour plot is written to file ', a, /)");
    written.write(print, {state.plotss.psfil});
    // A positive first means a plain range. Otherwise the message counts the distinct sections
    // found and the peaks examined to find them.
    if (choice.first > 0) {
        static const Format range("(5x, 'Section numbers to be plotted ', i3, ' to ', i3, /)");
        range.write(print, {choice.first, choice.last});
    } else {
        static const Format by_peaks("(5x, i1, ' sections containing the top ', i2, ' peaks will be plotted', /)");
        by_peaks.write(print, {choice.distinct, choice.peaks_examined});
    }
    static const Format types("(5x, 'There will be ', i2, ' contour line types -- ', /)");
    types.write(print, {levels.nlset});
    static const Format set_line("(10x, i2, 3f12.2, i3, i2, 2x, a)");
    for (int t = 0; t < std::clamp(levels.nlset, 0, MAXLVL); ++t) {
        const auto s = static_cast<std::size_t>(t);
        set_line.write(print, {t + 1, levels.level[s][0], levels.level[s][1], levels.level[s][2], levels.nlev[s],
                               levels.lstyle[s], style_field(levels, levels.lstyle[s])});
    }
    return choice;
}

// Each point starts as {column, row, section}. cvindx reorders it into the grid's own axis order,
// pakind packs it into a map index, and check_grid_index checks that index against the map size
// before it is read.
void filary(State& state, int s, const Sectioning& axes, foundations::mapval& section) {
    const std::span<real> map = map_area(state);
    const auto& n = state.slimtz.ngrid;
    for (int c = 1; c <= section.ncol; ++c) {
        for (int r = 1; r <= section.nrow; ++r) {
            foundations::GridPoint point{c, r, s};
            foundations::cvindx(point, axes.across, axes.down, n);
            const int index = foundations::pakind(point, n);
            section.z(c, r) = map[foundations::check_grid_index(index, n, map.size())];
        }
    }
}

// ckcont opens the file and writes the prologue. The rest writes one page per chosen section and
// closes the file on every path that returns normally.
void contur(State& state) {
    const Sectioning axes = plot_sectioning(state);
    foundations::PlotFile file;
    const SectionChoice choice = ckcont(state, axes, file);
    const std::string name = trimmed_name(state.plotss.psfil);
    const int ncol = grid_count(state, axes.across);
    const int nrow = grid_count(state, axes.down);
    // Tracing needs at least two rows and two columns; the file is still closed, holding only its
    // prologue.
    if (ncol < 2 || nrow < 2) {
        static const Format too_few("(' CONTUR> ', 'NROW and/or NCOL is 1. Contouring ', 'will not be carried out')");
        too_few.write(state.terminal);
        close_plot_file(file, name, "CONTUR");
        return;
    }
    const SectionGrid grid = section_grid(state, axes);
    const auto across = static_cast<std::size_t>(axes.across - 1);
    const auto down = static_cast<std::size_t>(axes.down - 1);

    // Page geometry: the drawing fills 6.4 x 7.0 inches about (4.25, 6.2).
    constexpr double width = 6.4;
    constexpr double height = 7.0;
    // The bounds are taken over every grid point, because plot_coordinates need not map the grid
    // onto a rectangle.
    double xmin = 9999, xmax = -999, ymin = 9999, ymax = -999;
    for (int c = 0; c < ncol; ++c) {
        for (int r = 0; r < nrow; ++r) {
            const auto uv = plot_coordinates(grid, static_cast<real>(c) * grid.step[across] + grid.start[across],
                                             static_cast<real>(r) * grid.step[down] + grid.start[down]);
            xmin = std::min(xmin, static_cast<double>(uv[0]));
            xmax = std::max(xmax, static_cast<double>(uv[0]));
            ymin = std::min(ymin, static_cast<double>(uv[1]));
            ymax = std::max(ymax, static_cast<double>(uv[1]));
        }
    }
    double x_range = xmax - xmin;
    double x_centre = (xmax + xmin) / 2;
    // A drawing narrower than 0.05 gets a range of 0.05, so the scale below never divides by zero;
    // ymax gets the same floor on the next lines.
    if (xmin + 0.05 > xmax) {
        x_range = 0.05;
        x_centre = xmin + 0.025;
    }
    ymax = std::max(ymax, ymin + 0.05);
    PagePlacement page;
    // The tighter of the two fits wins, so the drawing fits both the width and the height.
    // Example: an x range of 2 and a y range of 1 give min(7.0, 3.2) = 3.2 inches per unit.
    page.scale = static_cast<real>(std::min(height / (ymax - ymin), width / x_range));
    page.data_centre_x = static_cast<real>(x_centre);
    page.data_centre_y = static_cast<real>((ymax + ymin) / 2);
    state.plotss.scale = page.scale;
    // Tick interval by size: more than 100 points along either axis gives 10, more than 50 gives
    // 5, otherwise 3.
    const int interval = ncol > 100 || nrow > 100 ? 10 : ncol > 50 || nrow > 50 ? 5 : 3;

    AxisLabelSetting labels;
    labels.self = state.cntrol.iself != 0;
    labels.orthcd = state.angtyp.orthcd;
    // The Laue group is looked up only for a polar self-rotation map that is not a translation
    // function.
    if (grid.polar && !grid.tfun && labels.self) labels.laue = foundations::gtlaue(state.spgcym, true)[0];

    foundations::mapval section;
    section.resize(ncol, nrow);
    foundations::interp tracer;
    foundations::curves lines;
    std::vector<std::array<real, 2>> page_points(foundations::MAXPTS);
    // The tracer's positions are 1-based grid coordinates: (1, 1) becomes the start values. Each
    // point is mapped to plot coordinates and then to the page, and the path is written and
    // checked.
    const auto write_line = [&](const foundations::curves& line) {
        for (int p = 0; p < line.point_count; ++p) {
            const auto& point = line.points[static_cast<std::size_t>(p)];
            const real a = (point[0] - 1.0f) * grid.step[across] + grid.start[across];
            const real b = (point[1] - 1.0f) * grid.step[down] + grid.start[down];
            page_points[static_cast<std::size_t>(p)] = page_position(page, plot_coordinates(grid, a, b));
        }
        foundations::write_line_path(file, std::span(page_points.data(), static_cast<std::size_t>(line.point_count)));
        check_plot_file(file, name, "CONTUR");
    };
    const contor& levels = state.contor;
    const auto section_axis = static_cast<std::size_t>(axes.section - 1);
    // The end of the top list is clamped to 0..5, the number of slots.
    const auto top_end = choice.top_sections.begin() + std::clamp(choice.distinct, 0, 5);
    // In the peak mode first is -1, so the loop runs from 1 to last and skips any section not in
    // the top list.
    for (int s = std::abs(choice.first); s <= choice.last; ++s) {
        if (choice.first < 0 && std::find(choice.top_sections.begin(), top_end, s) == top_end) continue;
        static const Format contouring("(' CONTUR> ', 'Contouring section number ', i3)");
        contouring.write(state.terminal, {s});
        // The section's search value is start + (s - 1) step along the section axis.
        const real value =
            static_cast<real>(s - 1) * state.slimtz.slim[section_axis][2] + state.slimtz.slim[section_axis][0];
        border(file, grid, page, interval, labels);
        stnett(file, grid, page, interval);
        filary(state, s, axes, section);
        // Each level set is wrapped in gsave/grestore, so its line style does not carry over to
        // the next set.
        for (int t = 0; t < std::clamp(levels.nlset, 0, MAXLVL); ++t) {
            const auto set = static_cast<std::size_t>(t);
            text_line.write(file, {"gsave"});
            text_line.write(file, {style_field(levels, levels.lstyle[set])});
            foundations::trace_level_set(levels.level[set], levels.nlev[set], section, tracer, lines, write_line);
            text_line.write(file, {"grestore"});
        }
        // ymin and ymax are the drawing's extremes in plot coordinates; putinf places its label
        // and title from them.
        putinf(file, state, page, value, axes.section, static_cast<real>(ymin), static_cast<real>(ymax));
        text_line.write(file, {"stroke showpage"});
        check_plot_file(file, name, "CONTUR");
    }
    close_plot_file(file, name, "CONTUR");
}

}  // namespace kova
