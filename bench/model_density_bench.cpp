// The model density: the 1091 atoms of the synthetic crystals' search model placed on the
// transform grid of a 60 x 70 x 80 A cell at 4 A (48 x 54 x 60 points, about a third of the
// resolution per step), B 30 plus an increment of 10.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "kova/atomic_model.hpp"
#include "kova/model_density.hpp"
#include "foundations/numerics/fourier_grid.hpp"

namespace {

void BM_ModelDensity(benchmark::State& bench) {
    kova::atmdat model;
    std::ostringstream terminal, print;
    kova::atminp(model, std::string(KOVA_TEST_DATA) + "/p212121_1mol_model.pdb", "bench", terminal, print);
    kova::atmfff(model, terminal, print);
    model.binc = 10;
    foundations::celdim cells;
    cells.cell[1] = {60, 70, 80, 90, 90, 90};
    foundations::gtcell(2, cells, print, "bench");
    foundations::fft3do grid;
    grid.nx = 48;
    grid.ny = 54;
    grid.nz = 60;
    std::vector<kova::real> values(2 * 48 * 54 * 60);
    for (auto _ : bench) {
        std::fill(values.begin(), values.end(), 0.0f);
        for (int i = 1; i <= model.natom; ++i) {
            const auto& a = model.xyzb[static_cast<std::size_t>(i - 1)];
            kova::atmrho(model, i, {a[0] / 60, a[1] / 70, a[2] / 80}, grid, cells, values);
        }
        benchmark::DoNotOptimize(values.data());
    }
    bench.counters["atoms"] = model.natom;
}
BENCHMARK(BM_ModelDensity)->Unit(benchmark::kMillisecond);

/// The density and its complex transform: the model's structure factors on the grid, as P1PC
/// evaluates them.
void BM_ModelDensityAndTransform(benchmark::State& bench) {
    kova::atmdat model;
    std::ostringstream terminal, print;
    kova::atminp(model, std::string(KOVA_TEST_DATA) + "/p212121_1mol_model.pdb", "bench", terminal, print);
    kova::atmfff(model, terminal, print);
    model.binc = 10;
    foundations::celdim cells;
    cells.cell[1] = {60, 70, 80, 90, 90, 90};
    foundations::gtcell(2, cells, print, "bench");
    foundations::fft3do grid;
    grid.nx = 48;
    grid.ny = 54;
    grid.nz = 60;
    const foundations::GridFftPlan plan(grid);
    std::vector<kova::real> values(2 * 48 * 54 * 60);
    for (auto _ : bench) {
        std::fill(values.begin(), values.end(), 0.0f);
        for (int i = 1; i <= model.natom; ++i) {
            const auto& a = model.xyzb[static_cast<std::size_t>(i - 1)];
            kova::atmrho(model, i, {a[0] / 60, a[1] / 70, a[2] / 80}, grid, cells, values);
        }
        foundations::fft3di(values, plan);
        benchmark::DoNotOptimize(values.data());
    }
    bench.counters["atoms"] = model.natom;
}
BENCHMARK(BM_ModelDensityAndTransform)->Unit(benchmark::kMillisecond);

}  // namespace
