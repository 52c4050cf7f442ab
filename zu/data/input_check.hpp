// zu's input check: molecules without data retired, the task decided, inconsistent requests
// refused, the flags forced into one task and the symmetry-molecule list pruned.
#pragma once

#include "zu/state/state.hpp"

namespace zu {

/// What the input check leaves the run to do.
enum class InputCheck {
    task,     ///< the flags describe exactly one task
    no_task,  ///< the commands asked for no task: the run ends normally
};

/// chekin: checks the input and forces one task. A search without observed data, with two
/// searched molecules or with none is fatal (the last after its warning, so the run reports a
/// failure).
InputCheck chekin(State& state);

/// The pruning of the symmetry-molecule list for a crystal of n operators (fixed: a T molecule
/// is present).
void prune_symmetry_molecules(std::array<int, MAXSYM>& list, int n, bool fixed);

}  // namespace zu
