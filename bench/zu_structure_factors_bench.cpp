// zu's structure factors of 1CBS (1213 atoms, P212121, 4 operators) on the indices generated at
// 20-3 and 20-1.8 Angstrom: the direct summation and the Fourier route (argument 2: threads),
// and updatf per reflection-operator term with and without the tables (one thread).
// bench/zu_structure_factors_gemmi.py times gemmi's routes on the same model and reflections.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/driver.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/models/model_files.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"

namespace {

/// A zu run holding 1CBS flagged `flag`, its generated list at 20-dmin, in a scratch folder.
struct OneCbs {
    std::ostringstream terminal;
    std::unique_ptr<zu::State> state;

    OneCbs(const char* dmin, char flag, int threads, bool direct, bool tables) {
        const bench_support::ScratchFolder folder(bench_support::data_files(ZU_TEST_DATA, {"1cbs.pdb"}));
        state = bench_support::read_zu_commands(terminal, threads,
                                                std::string("CELL 45.65 47.56 77.61\nSYMM 19\nRESO 20 ") + dmin +
                                                    "\nCOOR FO PDB\nCOOR IN 1cbs.pdb\nCOOR FL " + flag + "\n");
        zu::atmfff(*state);
        zu::refgen(*state);
        state->cntrol.dire = direct ? 1 : 0;
        state->cntrol.tabl = tables ? 1 : 0;
        state->print.close();
    }
};

const char* resolution(std::int64_t tenths) { return tenths == 30 ? "3" : "1.8"; }

void BM_DirectSummation(benchmark::State& bench) {
    OneCbs run(resolution(bench.range(0)), 'T', static_cast<int>(bench.range(1)), true, false);
    for (auto _ : bench) {
        zu::sfcalc(*run.state, 1, 0);
        benchmark::DoNotOptimize(run.state->caldat.fixed.data());
    }
    bench.counters["reflections"] = run.state->obsdat.nref;
}
BENCHMARK(BM_DirectSummation)->Args({30, 1})->Args({30, 3})->Args({18, 1})->Args({18, 3})->Unit(benchmark::kMillisecond);

void BM_FourierRoute(benchmark::State& bench) {
    OneCbs run(resolution(bench.range(0)), 'T', static_cast<int>(bench.range(1)), false, false);
    for (auto _ : bench) {
        zu::sfcalc(*run.state, 1, 0);
        benchmark::DoNotOptimize(run.state->caldat.fixed.data());
    }
    bench.counters["reflections"] = run.state->obsdat.nref;
}
BENCHMARK(BM_FourierRoute)->Args({30, 1})->Args({30, 3})->Args({18, 1})->Args({18, 3})->Unit(benchmark::kMillisecond);

/// updatf over the whole list at one vector (turned once, as a search does); the time per item is
/// per reflection-operator term.
void BM_Updatf(benchmark::State& bench) {
    OneCbs run("1.8", 'R', 1, false, bench.range(0) != 0);
    zu::sfcalc(*run.state, 1, 1);
    const int n = run.state->obsdat.nref;
    const zu::TurnedVector v = zu::turned_vector(run.state->spgcym, {0.123f, 0.456f, 0.789f});
    std::vector<zu::MovedTerm> terms(static_cast<std::size_t>(n));
    for (auto _ : bench) {
        // Each term to its own slot, as the searches keep them.
        for (int i = 0; i < n; ++i) terms[static_cast<std::size_t>(i)] = zu::updatf(*run.state, i, v);
        benchmark::DoNotOptimize(terms.data());
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * n * run.state->spgcym.nsym);
}
BENCHMARK(BM_Updatf)->Arg(0)->Arg(1);

/// updatf_range over the whole list at one vector, as the searches now call it; per term as above.
void BM_UpdatfRange(benchmark::State& bench) {
    OneCbs run("1.8", 'R', 1, false, bench.range(0) != 0);
    zu::sfcalc(*run.state, 1, 1);
    const int n = run.state->obsdat.nref;
    const zu::TurnedVector v = zu::turned_vector(run.state->spgcym, {0.123f, 0.456f, 0.789f});
    std::vector<zu::MovedTerm> terms(static_cast<std::size_t>(n));
    for (auto _ : bench) {
        zu::updatf_range(*run.state, 0, n, v, terms.data());
        benchmark::DoNotOptimize(terms.data());
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations() * n * run.state->spgcym.nsym);
}
BENCHMARK(BM_UpdatfRange)->Arg(0)->Arg(1);

}  // namespace
