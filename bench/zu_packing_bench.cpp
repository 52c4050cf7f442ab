// Speed of the packing search FUNC PACK: the sphere test and the C-alpha contact test of every
// point of a 21 x 21 x 21 translation grid (0 to 1, step 0.05) for the p212121_1mol search model
// in its crystal orientation (137 C-alpha atoms, P 21 21 21, SIZE 16.5, DCUT 6.0 4), on one
// thread and through the parallel loop on three; the counter is the time per grid point.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "zu/driver.hpp"
#include "zu/packing/packing.hpp"
#include "zu/state/print_file.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/crystal/symmetry.hpp"

namespace zu {
namespace {

/// The packing search prepared as paking prepares it, up to the grid: commands, grid, centre
/// and radius, atom list and the contact test.
struct PackingRun {
    std::ostringstream terminal;
    std::unique_ptr<State> state;
    Fractional cen{};
    CalphaContactTest test;

    PackingRun() {
        {
            const bench_support::ScratchFolder folder(
                {{std::filesystem::path(ZU_TEST_DATA) / "p212121_1mol_model.pdb", "model.pdb"}});
            state = bench_support::read_zu_commands(
                terminal, 1,
                "CELL 60 70 80 90 90 90\nSYMM 19\nCOOR FO PDB\nCOOR IN model.pdb\nCOOR RO 20 50 110 E 0 0 0\n"
                "COOR FL R\nSIZE 16.5\nFUNC DCUT 6.0 4\nFUNC PACK\nSLIM 1 0 1 0.05\nSLIM 2 0 1 0.05\n"
                "SLIM 3 0 1 0.05\nSTOP\n",
                "/dev/null");
        }
        State& s = *state;
        cklmts(s, 1);
        cen = gtsize(s);
        const CalphaList list = gtcart(s);
        s.slimtz.contact_distance *= s.slimtz.contact_distance;
        test = prepare_contact_test(s, list, s.slimtz.contact_distance, s.slimtz.max_contacts);
    }

    /// The class of point p (0-based) as paking gives it.
    int classify(std::int64_t p) const {
        const slimtz& limits = state->slimtz;
        const auto& n = limits.ngrid;
        const Fractional t{limits.slim[0][0] + static_cast<real>(p % n[0]) * limits.slim[0][2],
                           limits.slim[1][0] + static_cast<real>((p / n[0]) % n[1]) * limits.slim[1][2],
                           limits.slim[2][0] + static_cast<real>(p / (n[0] * n[1])) * limits.slim[2][2]};
        const int sphere = ckpack(*state, t, cen);
        return sphere != 0 ? sphere : capack(test, state->celdim, t);
    }
};

void packing_points(benchmark::State& bench, int threads) {
    const PackingRun run;
    const auto& n = run.state->slimtz.ngrid;
    const std::int64_t points = static_cast<std::int64_t>(n[0]) * n[1] * n[2];
    std::vector<int> classes(static_cast<std::size_t>(points));
    for (auto _ : bench) {
        foundations::parallel_for(points, foundations::ParallelLoop{threads, 256},
                                  [&](std::int64_t first, std::int64_t last, int) {
                                      for (std::int64_t p = first; p < last; ++p)
                                          classes[static_cast<std::size_t>(p)] = run.classify(p);
                                  });
        benchmark::DoNotOptimize(classes.data());
    }
    bench.counters["per_point"] = benchmark::Counter(static_cast<double>(points) * static_cast<double>(bench.iterations()),
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PackingSearchOneThread(benchmark::State& bench) { packing_points(bench, 1); }
void BM_PackingSearchThreeThreads(benchmark::State& bench) { packing_points(bench, 3); }
BENCHMARK(BM_PackingSearchOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PackingSearchThreeThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zu
