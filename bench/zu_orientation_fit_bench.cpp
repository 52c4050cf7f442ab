// Speed of the orientation fit: the search model's own P1 box amplitudes (cell 80, 30-5 Angstrom,
// 4894 large terms), the model (1091 atoms) turned by the inverse of ZYZ (20, 50, 110) and fitted
// over 27 orientations around the answer by F1F1 and FOFC, by direct summation and with the
// look-up tables, on one thread and on three. Each iteration is a whole fit with its report.
// Counters: time per orientation and per atom x term.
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
#include "zu/searches/orientation_fit.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/crystal/symmetry.hpp"

namespace zu {
namespace {

/// The fit prepared as the run prepares it, up to rotfit.
struct OrientationFitRun {
    std::ostringstream terminal;
    std::unique_ptr<State> state;

    OrientationFitRun(int threads, bool tables) {
        const bench_support::ScratchFolder folder(
            {{std::filesystem::path(ZU_TEST_DATA) / "p212121_1mol_model.pdb", "model.pdb"},
             {std::filesystem::path(ZU_TEST_DATA) / "1cbs_model_p1box.hkl", "box.hkl"}});
        state = bench_support::read_zu_commands(
            terminal, threads,
            "CELL 80 80 80\nSYMM 1\nRESO 30 5\nFOBS box.hkl\nDIRE T\nCOOR FO PDB\nCOOR IN model.pdb\n"
            "COOR RO 70 50 160\nCOOR FL R\nSLIM 1 10 30 10\nSLIM 2 40 60 10\nSLIM 3 100 120 10\n"
            "FUNC F1F1\nFUNC FOFC\nFUNC ROTF\n" +
                std::string(tables ? "TABL T\n" : "") + "STOP\n",
            "/dev/null");
        State& s = *state;
        if (chekin(s) != InputCheck::task) std::abort();
        bench_support::read_zu_data(s);
    }
};

void orientation_fit(benchmark::State& bench, int threads, bool tables) {
    OrientationFitRun run(threads, tables);
    for (auto _ : bench) {
        run.terminal.str("");
        rotfit(*run.state);
    }
    const State& s = *run.state;
    const auto& n = s.slimtz.ngrid;
    const double orientations = static_cast<double>(n[0]) * n[1] * n[2];
    const double atom_terms = static_cast<double>(s.obsdat.nref) * s.atmdat.molecules[0].natom;
    const double iterations = static_cast<double>(bench.iterations());
    bench.counters["per_orientation"] = benchmark::Counter(orientations * iterations,
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["per_atom_term"] = benchmark::Counter(orientations * atom_terms * iterations,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.counters["terms"] = static_cast<double>(s.obsdat.nref);
}

void BM_OrientationFitOneThread(benchmark::State& bench) { orientation_fit(bench, 1, false); }
void BM_OrientationFitThreeThreads(benchmark::State& bench) { orientation_fit(bench, 3, false); }
void BM_OrientationFitTablesOneThread(benchmark::State& bench) { orientation_fit(bench, 1, true); }
void BM_OrientationFitTablesThreeThreads(benchmark::State& bench) { orientation_fit(bench, 3, true); }

BENCHMARK(BM_OrientationFitOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrientationFitThreeThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrientationFitTablesOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OrientationFitTablesThreeThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zu
