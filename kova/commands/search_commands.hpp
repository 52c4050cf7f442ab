// The commands of the rotation search: its limits, box, radius and G evaluation, the angle types,
// the local axes and orientation lists, the given orientations, pre-rotation, the real-space
// and translation functions and the cross-relations.
#pragma once

#include <string>
#include <string_view>

#include "kova/commands/command_words.hpp"
#include "kova/commands/orientation_lists.hpp"
#include "kova/records/state.hpp"

namespace kova {

void command_search_limit(State& state, const CommandWords& words);

void command_box(State& state, const CommandWords& words);

void command_local_axis(State& state, const CommandWords& words);

/// LOCR, MATR, SYMS and ANGL: appends an orientation (three angles and, from word 5, a type letter).
void command_list_entry(State& state, const CommandWords& words, std::string_view keyword,
                        OrientationList list);

void command_test_angles(State& state, const CommandWords& words);

void command_translation_function(State& state, const CommandWords& words);

void command_fit_maps(State& state, const CommandWords& words);

void command_update_rotation(State& state, const CommandWords& words);

void command_particle_orientation(State& state, const CommandWords& words);

void command_cutoffs(State& state, const CommandWords& words);

void command_prerotation(State& state, const CommandWords& words);

void command_real_space(State& state, const CommandWords& words);

/// RADI: the integration radius, when positive.
void command_radius(State& state, const CommandWords& words);

/// SANG: the type of the search angles (the first letter of word 2).
void command_search_angles(State& state, const CommandWords& words);

/// OANG: the type of the output angles and their convention.
void command_output_angles(State& state, const CommandWords& words);

/// GEVA: the type of the G evaluation, 1 to 4.
void command_evaluation_type(State& state, const CommandWords& words);

/// LOCE: toggle alone, "F..." clears, anything else sets.
void command_local_evaluation(State& state, const CommandWords& words);

/// XCOR: cross-relations on or off, and their number, 2 to 50.
void command_cross_relations(State& state, const CommandWords& words);

}  // namespace kova
