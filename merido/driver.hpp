// The calculator's run: its start-up state and the command loop over the command-file stack.
#pragma once

#include "merido/state.hpp"

namespace merido {

/// initss: clears every register, sets the cell to 0, 0, 0, 90, 90, 90 and makes standard input
/// the current level.
void initss(State& state);

/// Runs the calculator until the end of standard input or EN/ST; returns the exit status of a
/// normal end (0). A fatal error leaves as foundations::FatalError for main.
int run_merido(State& state);

}  // namespace merido
