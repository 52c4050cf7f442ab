// Speed of the direct rotation-function search: the cross-rotation function of the real 1CBS data
// (crystal B) against the model's calculated data in a P1 box (crystal A), 3.5 Angstrom, radius
// 25 Angstrom, G from the grid, over a 5-degree Eulerian grid, on 1, 2, 4 and 8 threads; times per
// grid point and, for the kernel at one orientation, per term (read through the search's tables,
// and gathered term by term without them).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "foundations/numerics/rotation.hpp"
#include "bench/support/scratch_folder.hpp"
#include "kova/rotation/direct_search.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/tests/cross_rotation_setup.hpp"

namespace kova {
namespace {

/// The data files copied under short names into a folder of their own, the working folder while
/// the run is read (file names are 72 columns).
testing::CrossRotationRun& one_cbs_run() {
    static testing::CrossRotationRun run = [] {
        const bench_support::ScratchFolder files(bench_support::one_cbs_files("model.hkl", "1cbs.hkl"));
        return testing::CrossRotationRun({"model.hkl", {80, 80, 80, 90, 90, 90}, "P1"},
                                         {"1cbs.hkl", {45.65f, 47.56f, 77.61f, 90, 90, 90}, "P212121"}, 10.0f,
                                         3.5f, 25.0f);
    }();
    return run;
}

/// The whole search (coarse pass, automatic cut-off, full pass) over the unique region
/// of P1 against mmm: theta1 0..180, theta2 0..90, theta3 0..355 in 5-degree steps.
void BM_CrossRotationSearch(benchmark::State& bench) {
    testing::CrossRotationRun& run = one_cbs_run();
    run.state.threads = static_cast<int>(bench.range(0));
    int points = 0;
    for (auto _ : bench) {
        bench.PauseTiming();
        run.state.memory.rfmap.assign(run.state.memory.rfmap.size(), foundations::not_computed);
        run.state.slimtz.rcutlo = 500.0f;
        run.state.slimtz.ranlst = 0;
        run.state.slimtz.rantab = {};
        run.terminal.str("");
        bench.ResumeTiming();
        search(run.state, [](State& state) {
            state.slimtz.slim = {{{0, 180, 5}, {0, 90, 5}, {0, 355, 5}}};
            testing::set_grid_from_limits(state);
        });
        points = run.state.slimtz.ngrid[0] * run.state.slimtz.ngrid[1] * run.state.slimtz.ngrid[2];
    }
    bench.counters["grid_points"] = points;
    bench.counters["terms"] = run.state.bcryst.nbig;
    bench.counters["per_grid_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CrossRotationSearch)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

/// One kernel evaluation (every large term of B, 27 box points each).
void BM_KernelAtOneOrientation(benchmark::State& bench) {
    testing::CrossRotationRun& run = one_cbs_run();
    Matrix3 r{};
    real t1 = 20, t2 = 50, t3 = 110;
    foundations::euler1(t1, t2, t3, r);
    const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth, r, run.state.miscel.aorth);
    for (auto _ : bench) benchmark::DoNotOptimize(rotfu2(run.state, k));
    bench.counters["terms"] = run.state.bcryst.nbig;
    bench.counters["per_term"] = benchmark::Counter(
        run.state.bcryst.nbig, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KernelAtOneOrientation)->Unit(benchmark::kMicrosecond);

/// The same through the tables a search makes once.
void BM_KernelWithTables(benchmark::State& bench) {
    testing::CrossRotationRun& run = one_cbs_run();
    const KernelTables tables = make_kernel_tables(run.state);
    Matrix3 r{};
    real t1 = 20, t2 = 50, t3 = 110;
    foundations::euler1(t1, t2, t3, r);
    const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth, r, run.state.miscel.aorth);
    for (auto _ : bench) benchmark::DoNotOptimize(kernel_value(run.state, tables, k));
    bench.counters["terms"] = run.state.bcryst.nbig;
    bench.counters["per_term"] = benchmark::Counter(
        run.state.bcryst.nbig, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KernelWithTables)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kova
