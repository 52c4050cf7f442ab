// zu's POPC on the synthetic P212121 crystal (one molecule, model turned by its true rotation) at
// 10-4 and 30-3 Angstrom: the coefficients (formed, merged and compacted, in the quiet mode of
// the rotation-function-driven search) and the transform of the coefficient list on zu's grid
// (90 x 108 x 120 points at 10-4 Angstrom; fourier_bench times fft3dd and FFTW on that grid).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "zu/driver.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"

namespace {

/// A POPC run up to its first map, in a scratch folder that is removed afterwards.
struct PopcRun {
    std::ostringstream terminal;
    std::unique_ptr<zu::State> state;

    explicit PopcRun(const std::string& resolution) {
        const bench_support::ScratchFolder folder(
            bench_support::data_files(ZU_TEST_DATA, {"p212121_1mol.hkl", "p212121_1mol_model.pdb"}));
        state = bench_support::read_zu_commands(terminal, 1,
                                                "CELL 60 70 80\nSYMM 19\nRESO " + resolution +
                                                    "\nFOBS p212121_1mol.hkl\nCOOR FO PDB\n"
                                                    "COOR IN p212121_1mol_model.pdb\nCOOR RO 20 50 110\nCOOR FL R\n"
                                                    "FUNC POPC\n");
        bench_support::read_zu_data(*state);
        zu::sfcalc(*state, 1, 0);
        zu::expand(*state);
        zu::sfcalc(*state, 0, 1);
        zu::gtpopc(*state);
        state->print.close();
    }
};

const char* resolution(std::int64_t which) { return which == 0 ? "10 4" : "30 3"; }

void BM_PopcCoefficients(benchmark::State& bench) {
    PopcRun run(resolution(bench.range(0)));
    zu::State& state = *run.state;
    // Quiet, and the observed values already scaled: what each orientation of the
    // rotation-function-driven search repeats.
    state.cntrol.rfma = 1;
    state.tfrftf.repeat_switch = 1;
    for (auto _ : bench) {
        zu::gtpopc(state);
        benchmark::DoNotOptimize(state.tfrftf.coefficients.data());
    }
    bench.counters["reflections"] = state.obsdat.nref;
    bench.counters["coefficients"] = state.tfrftf.ntfref;
}
BENCHMARK(BM_PopcCoefficients)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PopcTransform(benchmark::State& bench) {
    PopcRun run(resolution(bench.range(0)));
    const zu::State& state = *run.state;
    const foundations::fft3do grid = state.fft3do.grid;
    for (auto _ : bench) {
        std::vector<zu::real> map = zu::coefficient_map(state, grid);
        benchmark::DoNotOptimize(map.data());
    }
    bench.counters["coefficients"] = state.tfrftf.ntfref;
    bench.counters["points"] = static_cast<double>(grid.nx) * grid.ny * grid.nz;
}
BENCHMARK(BM_PopcTransform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
