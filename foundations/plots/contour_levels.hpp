// What both contour drivers share before and while drawing: the levels of each set, the sections
// to draw, the levels of a set that can cross a section, and the plot file's fatal ends.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/constants.hpp"
#include "foundations/plots/contour_tracer.hpp"
#include "foundations/plots/plot_file.hpp"

namespace foundations {

/// Which typed level values count as r.m.s. deviations about the average: a start with
/// |start| <= start_limit, an end with |end| <= end_limit (the rotation maps take 10 for both,
/// the translation maps 5 for the start).
struct LevelRules {
    real start_limit = 10.0f;
    real end_limit = 10.0f;
};

/// One CNTL set turned into map values (start, end, step) and its number of levels, the levels
/// being start, start + step, ..., end. A step in 0..2 is in r.m.s. deviations; a step below
/// 0.01 gives one level. A set whose ends change order in the conversion (one end in deviations,
/// one a map value) is put back in order, so it never has fewer than one level.
int convert_level_set(std::array<real, 3>& level, real average, real deviation, const LevelRules& rules = {});

/// The sections a contour driver draws.
struct SectionChoice {
    int first = 1;         ///< -1: the sections holding the top peaks (listed in `top_sections`)
    int last = 0;
    int distinct = 0;      ///< sections listed by the peaks
    int peaks_examined = 0;
    std::array<int, 5> top_sections{};
};

/// The section range: CNTS when both values are positive (the last at most `sections`); all
/// sections when there are fewer than 6; sections 1 to 5 without saved peaks; else the up to five
/// distinct sections of the highest peaks (`section_axis` 1..3 is the axis through the sections).
SectionChoice choose_sections(int cnts_first, int cnts_last, int sections, std::span<const int> peaks,
                              const GridSizes& ngrid, int section_axis);

/// The axes of a one-dimensional graph of a map with grid counts `ngrid`: the varying axis runs
/// across with `count` points (axis 1 unless its count is 1, then axis 3 or 2, whichever varies),
/// the other two are the down and section axes.
struct GraphAxes {
    int count = 1;
    int across = 1;
    int down = 3;
    int section = 2;
};
GraphAxes graph_axes(const std::array<int, 3>& ngrid);

/// Traces the levels start + n*step, n = 0..count-1, of one set through `section`. A level at or
/// below the section's lowest value, or above its highest, has no line, so only the levels
/// between are traced.
void trace_level_set(const std::array<real, 3>& set, int count, const mapval& section, interp& tracer,
                     curves& lines, const LineWriter& write_line);

/// Opens (creates or replaces) a plot file; fatal, naming the file, when it cannot be opened.
void open_plot_file(PlotFile& file, const std::string& name, std::string_view routine);

/// Flushes the file; fatal, naming it, when a write to it failed or it reached its size cap.
void check_plot_file(PlotFile& file, const std::string& name, std::string_view routine);

/// Closes a plot file; fatal, naming it, when a write failed.
void close_plot_file(PlotFile& file, const std::string& name, std::string_view routine);

/// A file-name field without its leading and trailing blanks.
std::string trimmed_name(const std::string& field);

}  // namespace foundations
