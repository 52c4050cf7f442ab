// The commands of the crystal data: resolution, cells and symmetry, the reflection files and
// their fits, the large-term cut-off, the shells, normalisation and crystal C.
#pragma once

#include <string>
#include <string_view>

#include "kova/commands/command_words.hpp"
#include "kova/records/state.hpp"

namespace kova {

void command_resolution(State& state, const CommandWords& words);

/// AFIT and BFIT: toggle; when switching on, word 2 names the data (8 characters as typed) and a
/// fourth word must read as an integer.
void command_fit(int& flag, std::string& name, const CommandWords& words);

/// ACEL and BCEL: the cell of crystal A or B (three values at least).
void command_cell(State& state, const CommandWords& words, std::size_t crystal, std::string_view keyword);

/// ASYM and BSYM: the symmetry of crystal 1 (A) or 2 (B) from the words after the keyword.
void command_symmetry(State& state, const CommandWords& words, int crystal);

/// AOBS and BOBS: toggle the data of a crystal; when switching on, word 2 names its file.
void command_observed_data(State& state, int& flag, std::string& file, const CommandWords& words,
                           std::string_view keyword);

/// CUTO: the large-term cut-off, from 0.1 up.
void command_large_term_cutoff(State& state, const CommandWords& words);

/// NSHE: the number of resolution shells, at least 1 and at most MAXSHL.
void command_shells(State& state, const CommandWords& words);

/// CXTA: the crystal C commands, read by their own interpreter.
void command_crystal_c(State& state, const CommandWords& words, const std::string& line,
                       const std::string& copy, int& n);

/// NORM: normalised structure factors on or off, and the cap on E above 3 and below 20.
void command_normalise(State& state, const CommandWords& words);

}  // namespace kova
