// Speed of the fast rotation function: the cross-rotation function of the real 1CBS data (crystal
// B) against the model's calculated data in a P1 box (crystal A), 10-3.5 Angstrom, radius 25:
// the set-up, the coefficients per (equivalent reflection x allowed L, M, n), one section
// (Wigner matrices, sum, transform) at this order and at order 60, the 128 x 128 transform (beside
// FFTW's single-precision one when installed) and the whole map per grid point and thread count.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "bench/support/scratch_folder.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "kova/rotation/bessel_expansion.hpp"
#include "kova/driver.hpp"
#include "kova/rotation/fast_rotation_function.hpp"
#include "kova/rotation/wigner_matrices.hpp"

#ifdef KOVA_BENCH_WITH_FFTW
#include <fftw3.h>
#endif

namespace kova {
namespace {

constexpr const char* job =
    "TITL Fast cross-rotation function: model box against the real 1CBS data\n"
    "CROS T\nFAST T\nNORM T\nACEL 80 80 80 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\n"
    "BCEL 45.65 47.56 77.61 90 90 90\nBSYM P212121\nBOBS 1cbs.hkl\nBFOR (3I4, 2F8.2)\n"
    "RESO 10 3.5\nRADI 25\nSLIM 1 0 360 0\nSLIM 2 0 180 3\nSLIM 3 0 360 0\nPEAK 3 6\nSTOP\n";

/// A whole run of the job in a folder of its own; its state keeps the coefficients, the grid and
/// crystal B's large terms.
struct FastRun {
    std::ostringstream terminal;
    State state{terminal};
    FastRun() {
        const bench_support::ScratchFolder folder(bench_support::one_cbs_files("box.hkl", "1cbs.hkl"));
        std::istringstream input(job);
        run_kova(state, input);
    }
};

FastRun& fast_run() {
    static FastRun run;
    return run;
}

void BM_FastSetUp(benchmark::State& bench) {
    for (auto _ : bench) {
        std::ostringstream terminal;
        State state(terminal);
        state.slimtz.radius = 25.0f;
        state.acryst.dmin = 3.5f;
        chkfrf(state);
        benchmark::DoNotOptimize(state.frfdat.lbmax);
    }
}
BENCHMARK(BM_FastSetUp)->Unit(benchmark::kMillisecond);

/// Crystal B's coefficients from its large terms (those the run left in the list).
void BM_CoefficientsOfCrystalB(benchmark::State& bench) {
    FastRun& run = fast_run();
    State& state = run.state;
    double units = 0;
    for (int t = 0; t < state.bcryst.nbig; ++t) {
        const auto e =
            foundations::expan1(state.memory.bhkl[static_cast<std::size_t>(t)], 2, state.spgcym, true);
        for (int l = 2; l <= state.frfdat.lbmax; l += 2) {
            const int ms = l / std::max(1, state.frfdat.nzsym[1]) + 1;
            units +=
                static_cast<double>(e.count) * ms * state.frfdat.nbzero[static_cast<std::size_t>(l / 2 - 1)];
        }
    }
    for (auto _ : bench) gtalmn(state, 2);
    bench.counters["lbmax"] = state.frfdat.lbmax;
    bench.counters["terms"] = state.bcryst.nbig;
    bench.counters["per_unit"] = benchmark::Counter(
        units, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CoefficientsOfCrystalB)->Unit(benchmark::kMillisecond);

/// One section: Wigner matrices, the sum over L and the transform, at order lbmax (0: the run's).
void BM_Section(benchmark::State& bench) {
    const int lbmax = bench.range(0) > 0 ? static_cast<int>(bench.range(0)) : fast_run().state.frfdat.lbmax;
    const RunningOrder order(lbmax, 1, 1);
    const WignerTables tables(order);
    const SectionTransform transform(fast_section_edge);
    std::mt19937 generator(1);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<real> clmm(2 * order.size());
    for (real& c : clmm) c = value(generator);
    std::vector<double> scratch;
    std::vector<real> dlmm;
    std::vector<std::complex<real>> fmm;
    real theta = 1.0f;
    for (auto _ : bench) {
        gtdlmm(tables, theta, scratch, dlmm);
        fill_section(order, clmm, dlmm, fast_section_edge, fmm);
        transform.frffft(fmm);
        benchmark::DoNotOptimize(fmm.data());
        theta = theta > 178.0f ? 1.0f : theta + 3.0f;
    }
    bench.counters["lbmax"] = lbmax;
}
BENCHMARK(BM_Section)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);

/// The Wigner matrices alone at order 60.
void BM_WignerMatricesOrder60(benchmark::State& bench) {
    const RunningOrder order(60, 1, 1);
    const WignerTables tables(order);
    std::vector<double> scratch;
    std::vector<real> dlmm;
    for (auto _ : bench) gtdlmm(tables, 89.5f, scratch, dlmm);
}
BENCHMARK(BM_WignerMatricesOrder60)->Unit(benchmark::kMillisecond);

void BM_SectionTransform(benchmark::State& bench) {
    const SectionTransform transform(fast_section_edge);
    std::vector<std::complex<real>> a(fast_section_edge * fast_section_edge,
                                      std::complex<real>(0.5f, -0.25f));
    for (auto _ : bench) {
        transform.frffft(a);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_SectionTransform)->Unit(benchmark::kMicrosecond);

#ifdef KOVA_BENCH_WITH_FFTW
void BM_SectionTransformFftwSingle(benchmark::State& bench) {
    auto* a = static_cast<fftwf_complex*>(
        fftwf_malloc(sizeof(fftwf_complex) * fast_section_edge * fast_section_edge));
    const fftwf_plan plan =
        fftwf_plan_dft_2d(fast_section_edge, fast_section_edge, a, a, FFTW_FORWARD, FFTW_MEASURE);
    for (int i = 0; i < fast_section_edge * fast_section_edge; ++i) {
        a[i][0] = 0.5f;
        a[i][1] = -0.25f;
    }
    for (auto _ : bench) {
        fftwf_execute(plan);
        benchmark::DoNotOptimize(a);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(a);
}
BENCHMARK(BM_SectionTransformFftwSingle)->Unit(benchmark::kMicrosecond);
#endif

/// The whole map on the run's grid (65 x 61 x 128 points), with 1, 2, 4 or 8 threads.
void BM_WholeFastMap(benchmark::State& bench) {
    FastRun& run = fast_run();
    State& state = run.state;
    state.threads = static_cast<int>(bench.range(0));
    for (auto _ : bench) {
        state.slimtz.slim = {{{0, 360, 0}, {0, 180, 3}, {0, 360, 0}}};
        frfsum(state);
    }
    const double points =
        static_cast<double>(state.slimtz.ngrid[0]) * state.slimtz.ngrid[1] * state.slimtz.ngrid[2];
    bench.counters["grid_points"] = points;
    bench.counters["per_grid_point"] = benchmark::Counter(
        points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeFastMap)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kova
