// Contour levels of each set, the sections to draw, the levels traced and the plot file's ends.
#include "foundations/plots/contour_levels.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"

namespace foundations {

// The set is converted in place. For example, a set (-1, 2, 0.5) with average 10 and deviation 4
// becomes step 2, start 6 and end 18. The count is then int(12/2 + 1.5) = 7, and the end is
// recomputed as 6·2 + 6 = 18.
int convert_level_set(std::array<real, 3>& level, real average, real deviation, const LevelRules& rules) {
    real& start = level[0];
    real& end = level[1];
    real& step = level[2];
    step = std::abs(step);
    // A step this small collapses the set to the single level at its start.
    if (step < 0.01f) {
        step = 0.0f;
        end = start;
    }
    if (start > end) std::swap(start, end);
    // A step above 2 is already in map units and is kept as typed.
    if (step > 0.0f && step <= 2.0f) step *= deviation;
    if (std::abs(start) <= rules.start_limit) start = start * deviation + average;
    if (std::abs(end) <= rules.end_limit) end = end * deviation + average;
    // One end in deviations and one a map value can leave them out of order.
    if (start > end) std::swap(start, end);
    // The +1 counts both ends, and the extra 0.5 rounds the quotient to the nearest whole number.
    // The end is then snapped to the last level, so it can differ from the typed end.
    const int count = step == 0.0f ? 1 : static_cast<int>((end - start) / step + 1.5f);
    end = static_cast<real>(count - 1) * step + start;
    return count;
}

// The axis numbers 1, 2 and 3 sum to 6, so the remaining axis is 6 - down - section. For example,
// {1, 1, 9} gives count 9, section 1, down 2 and across 3. When the second and third counts are
// both 1, the later branch wins.
GraphAxes graph_axes(const std::array<int, 3>& ngrid) {
    GraphAxes axes;
    axes.count = ngrid[0];
    if (ngrid[0] == 1) {
        if (ngrid[1] == 1) {
            axes.count = ngrid[2];
            axes.section = 1;
            axes.down = 2;
        }
        if (ngrid[2] == 1) {
            axes.count = ngrid[1];
            axes.section = 1;
            axes.down = 3;
        }
    }
    axes.across = 6 - axes.down - axes.section;
    // A count of zero or less is raised to 1.
    axes.count = std::max(axes.count, 1);
    return axes;
}

SectionChoice choose_sections(int cnts_first, int cnts_last, int sections, std::span<const int> peaks,
                              const GridSizes& ngrid, int section_axis) {
    SectionChoice choice;
    // Only when both CNTS values are positive are they used.
    if (cnts_first > 0 && cnts_last > 0) {
        choice.first = cnts_first;
        choice.last = std::min(sections, cnts_last);
        return choice;
    }
    if (sections < 6) {
        choice.first = 1;
        choice.last = sections;
        return choice;
    }
    if (peaks.empty()) {
        choice.first = 1;
        choice.last = 5;
        return choice;
    }
    // Peaks are taken in the order given. The loop stops at five distinct sections or when the
    // peaks run out, so `distinct` can be below 5.
    choice.first = -1;
    choice.last = sections;
    for (const int index : peaks) {
        ++choice.peaks_examined;
        const GridPoint point = pakind(index, ngrid);
        const int section = section_axis == 1 ? point.i : section_axis == 2 ? point.j : point.k;
        const auto listed = std::span(choice.top_sections).first(static_cast<std::size_t>(choice.distinct));
        if (std::find(listed.begin(), listed.end(), section) == listed.end()) {
            choice.top_sections[static_cast<std::size_t>(choice.distinct)] = section;
            ++choice.distinct;
            if (choice.distinct == 5) break;
        }
    }
    return choice;
}

void trace_level_set(const std::array<real, 3>& set, int count, const mapval& section, interp& tracer,
                     curves& lines, const LineWriter& write_line) {
    if (section.values.empty()) return;
    const auto [lowest_at, highest_at] = std::minmax_element(section.values.begin(), section.values.end());
    const real lowest = *lowest_at;
    const real highest = *highest_at;
    const double start = set[0];
    const double step = set[2];
    int first = 0;
    int last = count - 1;
    if (step > 0) {
        // This narrows the range of k to levels that can cross the section, with a margin of one
        // level on each side. The value is clamped before the int conversion so the conversion
        // stays in range. For example, start 0, step 2 and values 5 to 11 give first 1 and last
        // min(count - 1, 7).
        first = std::max(first, static_cast<int>(std::clamp(std::floor((lowest - start) / step) - 1, -1.0, 1e9)));
        last = std::min(last, static_cast<int>(std::clamp(std::ceil((highest - start) / step) + 1, -1.0, 1e9)));
    }
    for (int k = first; k <= last; ++k) {
        const real level = static_cast<real>(k) * set[2] + set[0];
        // This applies the same test xyscan applies to an edge: low < level <= high. The negated
        // form also skips a level that is NaN.
        if (!(level > lowest && level <= highest)) continue;
        xyscan(level, section, tracer, lines, write_line);
    }
}

namespace {

[[noreturn]] void plot_file_fatal(std::string_view routine, std::string_view action, const std::string& name) {
    // The message names the routine, then the action, then the file. It ends the run through the
    // terminate kind.
    static const Format message("(/, 1x, a6, '> *Fatal* ', 'Error ', a, ' PostScript file ', a, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate,
                split_lines(message.render({std::string(routine), std::string(action), name})));
}

}  // namespace

void open_plot_file(PlotFile& file, const std::string& name, std::string_view routine) {
    // An empty name is treated as an open failure without calling open.
    if (name.empty() || !file.open(name)) plot_file_fatal(routine, "Opening", name);
}

void check_plot_file(PlotFile& file, const std::string& name, std::string_view routine) {
    if (!is_written(file)) plot_file_fatal(routine, "Writing", name);
}

void close_plot_file(PlotFile& file, const std::string& name, std::string_view routine) {
    if (!file.close()) plot_file_fatal(routine, "Writing", name);
}

// Only spaces are trimmed, not tabs, so "  a b  " gives "a b". A field of nothing but spaces gives
// an empty string.
std::string trimmed_name(const std::string& field) {
    const auto first = field.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

}  // namespace foundations
