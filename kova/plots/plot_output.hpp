// What the plot writers share: the plot file's fatal ends, the sectioning of a map and the grid a
// page shows.
#pragma once

#include <string>
#include <string_view>

#include "foundations/plots/plot_file.hpp"
#include "kova/plots/section_page.hpp"
#include "kova/state.hpp"

namespace kova {

/// Opens (creates or replaces) a plot file; fatal, naming the file, when it cannot be opened.
void open_plot_file(foundations::PlotFile& file, const std::string& name, std::string_view routine);

/// Fatal, naming the file, when a write to it failed or it reached its size cap.
void check_plot_file(const foundations::PlotFile& file, const std::string& name, std::string_view routine);

/// Closes a plot file; fatal, naming it, when a write failed.
void close_plot_file(foundations::PlotFile& file, const std::string& name, std::string_view routine);

/// A file-name field without its trailing blanks.
std::string trimmed_name(const std::string& field);

/// The search angles (1..3) across the page, down the page and through the sections.
struct Sectioning {
    int across = 1;
    int down = 2;
    int section = 3;
};

/// The sectioning a plot uses: angles 1, 2, 3 for a polar rotation map; otherwise SECT's (or the
/// search set-up's) choice. Choices that are not the three angles in some order (left unset, or a
/// hand-made record) are chosen again by the search set-up's rule, so a page never reads a grid
/// count outside the three angles.
Sectioning plot_sectioning(State& state);

/// The search grid as the pages of this map show it.
SectionGrid section_grid(const State& state, const Sectioning& axes);

}  // namespace kova
