// The run's data settings as its stages ask for them: which crystals' data are present, and the
// settings that the reflection readers and the large-term selection follow.
#pragma once

#include <string>

#include "foundations/reflections/resolution_shells.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// The settings the reflection readers and the large-term selection follow in this run.
foundations::LargeTermSettings large_term_settings(const State& state);

/// Whether crystal A's data count as present (AOBS or AFIT), and crystal B's (BOBS or BFIT): the
/// input check plans the run's tasks by these.
bool has_a_source(const State& state);
bool has_b_source(const State& state);

/// Whether crystal A's reflection file is read (AOBS), and crystal B's (BOBS). AFIT and BFIT only
/// name a crystal's data for the plot page and the map file: they give no reflection data, so a
/// value computed from the data needs the file.
bool has_a_file(const State& state);
bool has_b_file(const State& state);

/// The crystal, "A" or "B", whose reflection file the rotation function of the run lacks (a cross
/// function needs both; AFIT and BFIT give none), or an empty text when nothing is missing.
std::string find_missing_crystal(const State& state);

}  // namespace kova
