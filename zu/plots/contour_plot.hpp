// The contour plot of a translation-function map: one page per chosen section, drawn in the true
// shape of the cell over the chosen region, with frame, net, the contour lines of each level set
// and the information panel. Every map a run reports adds its pages to the one plot file.
#pragma once

#include <array>
#include <span>

#include "foundations/plots/contour_levels.hpp"
#include "foundations/plots/contour_tracer.hpp"
#include "zu/plots/plot_frame.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// Largest rows or columns of a contoured region.
inline constexpr int max_region_points = foundations::max_section_points;

/// Level rules of the translation maps: a start up to 5 (an end up to 10) is in r.m.s. deviations.
inline constexpr foundations::LevelRules translation_level_rules{5.0f, 10.0f};

/// The contoured part of one axis: grid limits and their fractional coordinates.
struct AxisRegion {
    int first = 1;
    int last = 1;
    real first_value = 0.0f;
    real last_value = 0.0f;
};

/// The region along one axis of `count` points from `start` by `step` for CNTR's minimum and
/// maximum: -900 or below: not given (the axis's ends); a minimum up to 0.99 or a maximum up to
/// 1.01 is a fractional coordinate, a larger value a grid number. A one-point axis (or one
/// without a step) is contoured over its points as they are.
AxisRegion region_limits(real minimum, real maximum, real start, real step, int count);

/// What ckcont prepares for one map: the section frame and region, the sections, and the level
/// sets in map values (kept here, so that the typed sets serve every map of the run).
struct ContourPlan {
    SectionFrame frame;
    foundations::SectionChoice sections;
    std::array<std::array<real, 3>, MAXLVL> level{};
    std::array<int, MAXLVL> count{};
};

/// ckcont: levels judged against function ifun's mean and sd, the region (CKCONT fatal above 400
/// rows or columns), the sections (top-peak sections kept in the plan), the plot file opened
/// with its prologue by the run's first plot (fatal, naming it, when it cannot be opened), and
/// the listing of file, sections, level sets and region.
ContourPlan ckcont(State& state, int ifun);

/// filary: the values of section s of function ifun (1..4: slot ifun of four values per point;
/// 5..7: one value per point, times the map scale) over the region.
void filary(const State& state, const SectionFrame& frame, int s, int ifun, std::span<const real> result,
            foundations::mapval& section);

/// contur: adds the pages of function ifun's map to the run's plot file; one row or one column:
/// a message and no pages.
void contur(State& state, int ifun, std::span<const real> result);

}  // namespace zu
