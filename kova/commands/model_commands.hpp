// The commands of the model stages: the coordinates, the P1PC refinement, its rigid groups and
// the locked translation function.
#pragma once

#include <string>
#include <string_view>

#include "kova/commands/command_words.hpp"
#include "kova/records/state.hpp"

namespace kova {

void command_coordinates(State& state, const CommandWords& words);

void command_refinement(State& state, const CommandWords& words);

void command_rigid_group(State& state, const CommandWords& words);

void command_locked_translation(State& state, const CommandWords& words);

}  // namespace kova
