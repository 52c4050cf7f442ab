// The one parallel loop of the package: independent points of a search (orientations,
// translations, sections) split into fixed blocks and run on threads started for that call, and
// the thread count a program takes from its environment.
//
// Results never depend on the thread count or the schedule: the blocks are fixed by the count of
// points and the block size alone, each point's result goes to its own slot, every reduction runs
// afterwards in a fixed order on the calling thread, and the calling thread reports finished
// blocks strictly in block order (so progress lines come out in order, from one thread).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace foundations {

/// What a program's environment said about its thread count.
struct ThreadCount {
    int threads = 1;       ///< threads to use, at least 1
    bool refused = false;  ///< the variable was set but was not a positive integer (warn, default used)
};

/// Number of threads the machine offers (at least 1).
int hardware_threads();

/// The thread count from the text of an environment variable (absent: nullopt): the hardware's
/// count by default; a positive integer lowers it (never raises it above the hardware's); any
/// other text is refused and the default kept, for the caller to warn about.
ThreadCount parse_thread_count(std::optional<std::string_view> value, int hardware);

/// The thread count from the environment variable `name` (KOVA_THREADS, ZU_THREADS).
ThreadCount thread_count_from_environment(const char* name);

/// One block of points [first, last), run by worker `worker` (0 <= worker < threads); each worker
/// owns scratch of its own, allocated by the caller before the loop and indexed by `worker`.
using BlockBody = std::function<void(std::int64_t first, std::int64_t last, int worker)>;
/// Called on the calling thread once per finished block, strictly in block order.
using BlockDone = std::function<void(std::int64_t first, std::int64_t last)>;

struct ParallelLoop {
    int threads = 1;             ///< threads to run (1: everything on the calling thread)
    std::int64_t block_size = 64;  ///< points per block; fixes the blocks whatever the thread count
};

/// The workers `parallel_for` runs for `count` points: the fewest that finish the blocks in as
/// many rounds as `loop.threads` would (9 blocks on 8 threads take two rounds: 5 workers do it),
/// at least 1. Callers size the scratch of each worker by it; a job too small to profit from
/// every thread then starts and equips no more than it can use.
int parallel_workers(std::int64_t count, const ParallelLoop& loop);

/// Runs body over the points 0..count-1 in blocks of `block_size`, on parallel_workers threads: the
/// calling thread is worker 0 and reports finished blocks between its own. An
/// exception thrown by a body (a fatal error) stops the hand-out of further blocks and is
/// rethrown on the calling thread once every thread has ended; of several, the one of the lowest
/// block is rethrown, so which error a run reports does not depend on the schedule either.
void parallel_for(std::int64_t count, const ParallelLoop& loop, const BlockBody& body,
                  const BlockDone& done = nullptr);

}  // namespace foundations
