// The contour plot file of a finished map: one page per chosen section with frame, net, contour
// lines of each level set and the information panel.
#pragma once

#include "foundations/plots/contour_tracer.hpp"
#include "kova/plots/contour_levels.hpp"
#include "kova/plots/plot_output.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// ckcont: turns the level sets into map values, checks the section size (CKCONT fatal above
/// 400 rows or columns), chooses the sections (filling the top-section slots of svpeak when
/// they follow the peaks), opens the plot file with its prologue (fatal, naming it, when it cannot
/// be opened) and lists file, sections and level sets on the print file.
SectionChoice ckcont(State& state, const Sectioning& axes, foundations::PlotFile& file);

/// filary: the values of section `s` (rows along `down`, columns along `across`) from the map
/// being reported, unchanged (points without a value keep the report's -999).
void filary(State& state, int s, const Sectioning& axes, foundations::mapval& section);

/// contur: writes the contour plot file named by CNTF; one row or column only: a message and no
/// pages.
void contur(State& state);

}  // namespace kova
