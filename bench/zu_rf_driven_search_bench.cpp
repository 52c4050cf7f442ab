// zu's translation search from a peak file (FUNC RFPE) on the synthetic P212121 crystal (one
// molecule, 10-4 Angstrom): 100 orientations (the true one and 99 others) searched in a whole run,
// on 1 and 3 threads, reported per orientation; the same from 100 refined models (FUNC RFPC: the
// decoy and the true model of rf_models.pdb in turn, each shifted), reported per model; and the
// packing test of one translation of the
// searched molecule (137 C-alpha atoms). The parts of an orientation's POPC (coefficients and
// transform) are timed by zu_fourier_translation_bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/refined_models.hpp"
#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/driver.hpp"
#include "zu/models/model_files.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/crystal/symmetry.hpp"

namespace {

constexpr int orientation_count = 100;

/// A scratch folder holding the data and the peak file, made current for the lifetime of the object.
struct Scratch {
    bench_support::ScratchFolder folder{
        bench_support::data_files(ZU_TEST_DATA, {"p212121_1mol.hkl", "p212121_1mol_model.pdb", "rf_models.pdb"})};
    Scratch() { bench_support::write_orientation_list("peaks.rf", "20 50 110", orientation_count); }
};

const char* const job =
    "CELL 60 70 80\nSYMM 19\nRESO 10 4\nFOBS p212121_1mol.hkl\nCOOR FO PDB\nCOOR IN p212121_1mol_model.pdb\n"
    "COOR FL R\nFUNC RFPE\nFUNC RFFI peaks.rf\nSTOP\n";

void BM_RfpeSearchPerOrientation(benchmark::State& bench) {
    Scratch scratch;
    for (auto _ : bench) {
        std::ostringstream terminal;
        zu::State state(terminal, static_cast<int>(bench.range(0)));
        std::istringstream input(job);
        benchmark::DoNotOptimize(zu::run_zu(state, input));
    }
    bench.counters["threads"] = static_cast<double>(bench.range(0));
    bench.counters["orientations_per_s"] =
        benchmark::Counter(orientation_count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RfpeSearchPerOrientation)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Writes models.pdb: 100 refined models, the decoy and the true model of rf_models.pdb in turn.
void write_refined_models() { bench_support::write_shifted_models("rf_models.pdb", "models.pdb", orientation_count); }

void BM_RfpcSearchPerModel(benchmark::State& bench) {
    Scratch scratch;
    write_refined_models();
    const std::string models_job = "CELL 60 70 80\nSYMM 19\nRESO 10 4\nFOBS p212121_1mol.hkl\nCOOR FO PDB\n"
                                   "COOR IN p212121_1mol_model.pdb\nCOOR FL R\nFUNC RFPC\nFUNC RFFI models.pdb\nSTOP\n";
    for (auto _ : bench) {
        std::ostringstream terminal;
        zu::State state(terminal, static_cast<int>(bench.range(0)));
        std::istringstream input(models_job);
        benchmark::DoNotOptimize(zu::run_zu(state, input));
    }
    bench.counters["threads"] = static_cast<double>(bench.range(0));
    bench.counters["models_per_s"] =
        benchmark::Counter(orientation_count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RfpcSearchPerModel)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Rfpack(benchmark::State& bench) {
    Scratch scratch;
    std::ostringstream terminal;
    const std::unique_ptr<zu::State> session = bench_support::read_zu_commands(
        terminal, 1, "CELL 60 70 80\nSYMM 19\nCOOR FO PDB\nCOOR IN p212121_1mol_model.pdb\nCOOR FL R\n");
    zu::State& state = *session;
    const zu::RepresentativeAtoms atoms = zu::rfcart(state, 0);
    for (auto _ : bench) benchmark::DoNotOptimize(zu::rfpack(state, atoms, 0, {0.13f, 0.21f, 0.32f}));
    bench.counters["atoms"] = static_cast<double>(atoms.searched.size());
    state.print.close();
}
BENCHMARK(BM_Rfpack)->Unit(benchmark::kMicrosecond);

}  // namespace
