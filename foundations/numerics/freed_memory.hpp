// How a run's allocator treats memory the run frees.
#pragma once

#include <cstddef>

namespace foundations {

/// The stack of each thread a program starts: ample for a search's threads, small enough that
/// the threads of one parallel loop find the stacks of the last loop's kept for them.
constexpr std::size_t thread_stack_bytes = std::size_t{2} << 20;

/// Makes the allocator keep what a run frees for the run's next allocations instead of handing it
/// back to the system: a search that frees and makes its work arrays again for every orientation
/// (several megabytes on each of its threads) then writes into pages it already has, rather than
/// into fresh ones the system must fault in and clear each time. Blocks up to 32 MB come from the
/// allocator's heaps, and a heap gives back its free top only beyond 256 MB. Threads are started
/// with stacks of `thread_stack_bytes`, which the library keeps for the next threads. Called once
/// at the start of a program, before its threads; without the GNU C library it does nothing.
void keep_freed_memory_for_reuse();

}  // namespace foundations
