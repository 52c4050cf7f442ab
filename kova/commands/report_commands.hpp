// The commands of the report stage: the peak search and refinement, the map sections, the
// contour plot settings and the imported map.
#pragma once

#include <string>
#include <string_view>

#include "kova/commands/command_words.hpp"
#include "kova/records/state.hpp"

namespace kova {

void command_peak(State& state, const CommandWords& words);

void command_sections(State& state, const CommandWords& words);

void command_contour_levels(State& state, const CommandWords& words);

void command_import_map(State& state, const CommandWords& words);

void command_contour_sections(State& state, const CommandWords& words);

void command_peak_fit(State& state, const CommandWords& words);

/// CNTF: the contour plot file, as typed.
void command_contour_file(State& state, const CommandWords& words, std::string_view keyword);

}  // namespace kova
