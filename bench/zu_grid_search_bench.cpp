// Speed of the grid translation search: the real 1CBS amplitudes at 8-4 Angstrom (662 large
// terms, P 21 21 21: four operators), the model turned into the crystal's orientation, scored by
// F1F1 and FOFC at every point of 0 to 0.5 in steps of 0.01 on each axis (132651 points), with
// the phase factors stepped along axis 3 (TABL off) and from the tables (TABL on, which takes
// DIRE T), on one thread and on three. Counters: time per grid point and per term x operator.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "zu/driver.hpp"
#include "zu/data/input_check.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/packing/packing.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/searches/translation_search.hpp"

namespace zu {
namespace {

/// The search prepared as the run prepares it, up to the grid.
struct GridSearchRun {
    std::ostringstream terminal;
    std::unique_ptr<State> state;
    Fractional centre{};

    GridSearchRun(int threads, bool tables) {
        const bench_support::ScratchFolder folder(
            {{std::filesystem::path(ZU_TEST_DATA) / "1cbs_real_model.pdb", "model.pdb"},
             {std::filesystem::path(ZU_TEST_DATA) / "1cbs_fobs.hkl", "fobs.hkl"}});
        state = bench_support::read_zu_commands(
            terminal, threads,
            "CELL 45.65 47.56 77.61\nSYMM 19\nRESO 8 4\nFOBS fobs.hkl\nSIZE -1\nCOOR FO PDB\nCOOR IN model.pdb\n"
            "COOR RO 74.9147 77.4789 183.677\nCOOR FL R\nSLIM 1 0 0.5 0.01\nSLIM 2 0 0.5 0.01\nSLIM 3 0 0.5 0.01\n"
            "FUNC F1F1\nFUNC FOFC\n" +
                std::string(tables ? "DIRE T\nTABL T\n" : "") + "STOP\n",
            "/dev/null");
        State& s = *state;
        if (chekin(s) != InputCheck::task) std::abort();
        bench_support::read_zu_data(s);
        sfcalc(s, 1, 1);
        cklmts(s, 1);
        centre = gtsize(s);
    }
};

void grid_search(benchmark::State& bench, int threads, bool tables) {
    GridSearchRun run(threads, tables);
    const State& s = *run.state;
    const auto& n = s.slimtz.ngrid;
    const double points = static_cast<double>(n[0]) * n[1] * n[2];
    const double term_operators = static_cast<double>(s.obsdat.nrefin) * s.spgcym.nsym;
    for (auto _ : bench) {
        const std::vector<real> map = score_grid(*run.state, run.centre, ScoreFunctions{true, false, true, false});
        benchmark::DoNotOptimize(map.data());
    }
    const double iterations = static_cast<double>(bench.iterations());
    bench.counters["per_point"] =
        benchmark::Counter(points * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["per_term_operator"] = benchmark::Counter(points * term_operators * iterations,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["terms"] = static_cast<double>(s.obsdat.nrefin);
}

void BM_GridSearchOneThread(benchmark::State& bench) { grid_search(bench, 1, false); }
void BM_GridSearchThreeThreads(benchmark::State& bench) { grid_search(bench, 3, false); }
void BM_GridSearchTablesOneThread(benchmark::State& bench) { grid_search(bench, 1, true); }
void BM_GridSearchTablesThreeThreads(benchmark::State& bench) { grid_search(bench, 3, true); }

BENCHMARK(BM_GridSearchOneThread)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GridSearchThreeThreads)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_GridSearchTablesOneThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GridSearchTablesThreeThreads)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace zu
