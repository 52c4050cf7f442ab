// The model density: the 1091 atoms of the synthetic crystals' search model placed on the
// transform grid of a 60 x 70 x 80 A cell at 4 A (48 x 54 x 60 points, about a third of the
// resolution per step), B 30 plus an increment of 10.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "kova/model/atomic_model.hpp"
#include "kova/model/model_density.hpp"
#include "foundations/numerics/fourier_grid.hpp"

namespace {

/// The model, its cell and the transform grid both benchmarks use.
struct DensitySetup {
    kova::atmdat model;
    foundations::celdim cells;
    foundations::fft3do grid;
    std::vector<kova::real> values;

    DensitySetup() {
        std::ostringstream terminal, print;
        kova::atminp(model, std::string(KOVA_TEST_DATA) + "/p212121_1mol_model.pdb", "bench", terminal, print);
        kova::atmfff(model, terminal, print);
        model.binc = 10;
        cells.cell[1] = {60, 70, 80, 90, 90, 90};
        foundations::gtcell(2, cells, print, "bench");
        grid.nx = 48;
        grid.ny = 54;
        grid.nz = 60;
        values.resize(2 * 48 * 54 * 60);
    }

    void place_density() {
        std::fill(values.begin(), values.end(), 0.0f);
        for (int i = 1; i <= model.natom; ++i) {
            const auto& a = model.xyzb[static_cast<std::size_t>(i - 1)];
            kova::atmrho(model, i, {a[0] / 60, a[1] / 70, a[2] / 80}, grid, cells, values);
        }
    }
};

void BM_ModelDensity(benchmark::State& bench) {
    DensitySetup setup;
    for (auto _ : bench) {
        setup.place_density();
        benchmark::DoNotOptimize(setup.values.data());
    }
    bench.counters["atoms"] = setup.model.natom;
}
BENCHMARK(BM_ModelDensity)->Unit(benchmark::kMillisecond);

/// The density and its complex transform: the model's structure factors on the grid, as P1PC
/// evaluates them.
void BM_ModelDensityAndTransform(benchmark::State& bench) {
    DensitySetup setup;
    const foundations::GridFftPlan plan(setup.grid);
    for (auto _ : bench) {
        setup.place_density();
        foundations::fft3di(setup.values, plan);
        benchmark::DoNotOptimize(setup.values.data());
    }
    bench.counters["atoms"] = setup.model.natom;
}
BENCHMARK(BM_ModelDensityAndTransform)->Unit(benchmark::kMillisecond);

}  // namespace
