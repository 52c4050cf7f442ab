// zu's side-by-side searches as whole runs (commands read, data read and expanded, the search and
// its report) on 1, 2, 4 and 8 threads, each at a small and a large size, so that the gain of
// more threads and the cost of starting them show for every search:
// - RFPE on the real 1CBS data (8-4 Angstrom, P212121) with the search model: 10 orientations
//   (the true one first) and 100;
// - RFMA from kova's cross-rotation map of the synthetic P212121 crystal: the 4 and the 40
//   highest peaks;
// - RFPC: 10 and 100 refined models (the decoy and the true model of rf_models.pdb in turn);
// - ROTF: 8 and 125 orientations of the search model against its P1 box data (30-5 Angstrom);
// - the grid search (F1F1 and FOFC) of the 1CBS model: 6 x 6 x 6 and 26 x 26 x 26 points;
// - the packing search of the synthetic P212121 model: 5 x 5 x 5 and 40 x 40 x 40 points.
// Counter: jobs per second. The listings are the same on any thread count (the tests say so).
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
#include "zu/driver.hpp"

namespace {

/// A scratch folder holding the data, made current for the lifetime of the object.
struct Scratch {
    bench_support::ScratchFolder folder{bench_support::data_files(
        ZU_TEST_DATA, {"1cbs_fobs.hkl", "1cbs_real_model.pdb", "1cbs_model_p1box.hkl", "p212121_1mol.hkl",
                       "p212121_1mol_model.pdb", "rf_models.pdb", "kova_cross_p212121.map"})};
    Scratch() {
        for (const int count : {10, 100}) {
            bench_support::write_orientation_list("peaks" + std::to_string(count) + ".rf", "74.91 77.48 183.68", count);
            bench_support::write_shifted_models(
                "rf_models.pdb", "models" + std::to_string(count) + ".pdb", count);
        }
    }
};

const std::string real_1cbs = "CELL 45.65 47.56 77.61\nSYMM 19\nRESO 8 4\nFOBS 1cbs_fobs.hkl\nCOOR FO PDB\n"
                              "COOR IN 1cbs_real_model.pdb\nCOOR FL R\n";
const std::string synthetic = "CELL 60 70 80\nSYMM 19\nRESO 10 4\nFOBS p212121_1mol.hkl\nCOOR FO PDB\n"
                              "COOR IN p212121_1mol_model.pdb\nCOOR FL R\n";

/// The job of each search (small, large) as zu's commands.
std::string job(const std::string& search, bool large) {
    if (search == "RFPE")
        return real_1cbs + "FUNC RFPE\nFUNC RFFI peaks" + (large ? "100" : "10") + ".rf\nSTOP\n";
    if (search == "RFMA")
        return synthetic + "FUNC RFMA 0.0 1.0 " + (large ? "40" : "4") + "\nFUNC RFFI kova_cross_p212121.map\nSTOP\n";
    if (search == "RFPC")
        return synthetic + "FUNC RFPC\nFUNC RFFI models" + (large ? "100" : "10") + ".pdb\nSTOP\n";
    if (search == "ROTF")
        return "CELL 80 80 80\nSYMM 1\nRESO 30 5\nFOBS 1cbs_model_p1box.hkl\nCOOR FO PDB\nCOOR IN "
               "1cbs_real_model.pdb\nCOOR RO 70 50 160\nCOOR FL R\nFUNC F1F1\nFUNC FOFC\nFUNC ROTF\n" +
               std::string(large ? "SLIM 1 0 40 10\nSLIM 2 30 70 10\nSLIM 3 90 130 10\n"
                                 : "SLIM 1 10 20 10\nSLIM 2 40 50 10\nSLIM 3 100 110 10\n") +
               "STOP\n";
    if (search == "grid")
        return real_1cbs + "SIZE -1\nCOOR RO 74.9147 77.4789 183.677\nFUNC F1F1\nFUNC FOFC\n" +
               (large ? "SLIM 1 0 0.5 0.02\nSLIM 2 0 0.5 0.02\nSLIM 3 0 0.5 0.02\n"
                      : "SLIM 1 0 0.5 0.1\nSLIM 2 0 0.5 0.1\nSLIM 3 0 0.5 0.1\n") +
               "STOP\n";
    // The packing search.
    return synthetic + "COOR RO 20 50 110 E 0 0 0\nSIZE 16.5\nFUNC DCUT 6.0 4\nFUNC PACK\n" +
           (large ? "SLIM 1 0 0.975 0.025\nSLIM 2 0 0.975 0.025\nSLIM 3 0 0.975 0.025\n"
                  : "SLIM 1 0 0.8 0.2\nSLIM 2 0 0.8 0.2\nSLIM 3 0 0.8 0.2\n") +
           "STOP\n";
}

void whole_run(benchmark::State& bench, const std::string& search, bool large) {
    Scratch scratch;
    const std::string commands = job(search, large);
    const int threads = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        std::ostringstream terminal;
        zu::State state(terminal, threads);
        std::istringstream input(commands);
        if (zu::run_zu(state, input) != 0) bench.SkipWithError(("the run failed:\n" + terminal.str()).c_str());
    }
    bench.counters["threads"] = static_cast<double>(threads);
    bench.counters["jobs_per_s"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RfpeSmall(benchmark::State& bench) { whole_run(bench, "RFPE", false); }
void BM_RfpeLarge(benchmark::State& bench) { whole_run(bench, "RFPE", true); }
void BM_RfmaSmall(benchmark::State& bench) { whole_run(bench, "RFMA", false); }
void BM_RfmaLarge(benchmark::State& bench) { whole_run(bench, "RFMA", true); }
void BM_RfpcSmall(benchmark::State& bench) { whole_run(bench, "RFPC", false); }
void BM_RfpcLarge(benchmark::State& bench) { whole_run(bench, "RFPC", true); }
void BM_RotfSmall(benchmark::State& bench) { whole_run(bench, "ROTF", false); }
void BM_RotfLarge(benchmark::State& bench) { whole_run(bench, "ROTF", true); }
void BM_GridSmall(benchmark::State& bench) { whole_run(bench, "grid", false); }
void BM_GridLarge(benchmark::State& bench) { whole_run(bench, "grid", true); }
void BM_PackingSmall(benchmark::State& bench) { whole_run(bench, "packing", false); }
void BM_PackingLarge(benchmark::State& bench) { whole_run(bench, "packing", true); }

/// Every search on 1, 2, 4 and 8 threads.
void thread_counts(benchmark::internal::Benchmark* b) {
    for (const int threads : {1, 2, 4, 8}) b->Arg(threads);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_RfpeSmall)->Apply(thread_counts);
BENCHMARK(BM_RfpeLarge)->Apply(thread_counts);
BENCHMARK(BM_RfmaSmall)->Apply(thread_counts);
BENCHMARK(BM_RfmaLarge)->Apply(thread_counts);
BENCHMARK(BM_RfpcSmall)->Apply(thread_counts);
BENCHMARK(BM_RfpcLarge)->Apply(thread_counts);
BENCHMARK(BM_RotfSmall)->Apply(thread_counts);
BENCHMARK(BM_RotfLarge)->Apply(thread_counts);
BENCHMARK(BM_GridSmall)->Apply(thread_counts);
BENCHMARK(BM_GridLarge)->Apply(thread_counts);
BENCHMARK(BM_PackingSmall)->Apply(thread_counts);
BENCHMARK(BM_PackingLarge)->Apply(thread_counts);

}  // namespace
