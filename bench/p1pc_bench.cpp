// One evaluation of the P1PC target, without and with its gradient: the 1091-atom search model
// against the P212121 crystal's expanded large terms at 10-4 A (3636 terms, grid 48 x 54 x 60),
// on 1 and 3 threads. The goal: an evaluation with the gradient at most 2.5 times one without.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/scratch_folder.hpp"
#include "foundations/text/text_fields.hpp"
#include "kova/model/p1pc_refinement.hpp"
#include "kova/tests/cross_rotation_setup.hpp"

namespace {

namespace fs = std::filesystem;

/// The prepared run, in a folder of its own under the temporary folder (removed afterwards).
struct Prepared {
    bench_support::ScratchFolder folder{{{fs::path(KOVA_TEST_DATA) / "p212121_1mol_model.pdb", "model.pdb"}}};
    std::unique_ptr<kova::testing::CrossRotationRun> run;
    std::vector<kova::real> grid;

    Prepared() {
        const fs::path data(KOVA_TEST_DATA);
        run = std::make_unique<kova::testing::CrossRotationRun>(
            kova::testing::CrystalFile{data / "1cbs_model_p1box.hkl", {80, 80, 80, 90, 90, 90}, "P1"},
            kova::testing::CrystalFile{data / "p212121_1mol.hkl", {60, 70, 80, 90, 90, 90}, "P212121"}, 10, 4,
            25);
        run->state.pcrefi.pdbinp = foundations::fixed_text("model.pdb", 72);
        kova::prepare_p1pc(run->state);
        const auto& n = run->state.fft3do;
        grid.assign(2 * static_cast<std::size_t>(n.nx) * n.ny * n.nz, 0.0f);
    }
};

void evaluate(benchmark::State& bench, int withgrad) {
    Prepared prepared;
    kova::State& state = prepared.run->state;
    state.threads = static_cast<int>(bench.range(0));
    kova::P1pcWork work(state, prepared.grid);
    state.pcrefi.pcpar[0] = 20;
    state.pcrefi.pcpar[1] = 50;
    state.pcrefi.pcpar[2] = 110;
    kova::gtp1pc(work, -1, 0, 3);
    for (auto _ : bench) {
        kova::gtp1pc(work, 1, withgrad, 3);
        benchmark::DoNotOptimize(state.pcrefi.pcval);
    }
    bench.counters["terms"] = state.bcryst.nbig;
    bench.counters["atoms"] = state.atmdat.natom;
}

void BM_P1pcValue(benchmark::State& bench) {
    evaluate(bench, 0);
}
void BM_P1pcValueAndGradient(benchmark::State& bench) {
    evaluate(bench, 1);
}
BENCHMARK(BM_P1pcValue)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_P1pcValueAndGradient)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
