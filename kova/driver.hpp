// The kova run: start-up, the command loop, the one task and the termination routine.
#pragma once

#include <iosfwd>
#include <string_view>

#include "foundations/numerics/parallel_loop.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// Runs kova on `input`; returns the exit status (0 after a normal end, 1 after a fatal one).
int run_kova(State& state, std::istream& input);

/// Warns on the terminal when the environment's thread count was refused (not a positive
/// integer); returns the thread count to run with.
int checked_thread_count(const foundations::ThreadCount& count, std::ostream& terminal);

/// initss: the start-up defaults that the records' initial values do not hold.
void initss(State& state);

/// Reads the command lines of `input` until STOP or the end of input.
void read_commands(State& state, std::istream& input);


/// endgam: the termination routine (new page, command listing, storage limits; print file closed).
void endgam(State& state);

}  // namespace kova
