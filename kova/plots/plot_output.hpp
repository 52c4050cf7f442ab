// What the plot writers share: the plot file's fatal ends (from foundations), the sectioning of a
// map and the grid a page shows.
#pragma once

#include <string>
#include <string_view>

#include "foundations/plots/contour_levels.hpp"
#include "foundations/plots/plot_file.hpp"
#include "kova/plots/section_page.hpp"
#include "kova/records/state.hpp"

namespace kova {

using foundations::check_plot_file;
using foundations::close_plot_file;
using foundations::open_plot_file;
using foundations::trimmed_name;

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
