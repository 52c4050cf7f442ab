// Speed of the one-dimensional complex transform, of the three-dimensional complex transform and of
// the Hermitian-to-real synthesis on typical crystallographic grids, single precision, one thread.
// Plans are built outside the timed loop, as the hot callers hold them. The grids are refilled from
// a saved copy outside the timing; the one-dimensional transforms count the refill in. Configured
// with KOVA_BENCH_FFTW (and the single-precision FFTW library found), the same grids are also
// transformed by FFTW (measured plans, one thread) for the ratios.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/fourier_transform.hpp"

#ifdef KOVA_BENCH_FFTW
#include <fftw3.h>
#endif

namespace {

using foundations::real;

std::vector<real> random_values(std::size_t count) {
    std::mt19937 generator(1);
    std::uniform_real_distribution<real> value(-1.0f, 1.0f);
    std::vector<real> v(count);
    for (real& x : v) x = value(generator);
    return v;
}

/// 5 n log2 n floating-point operations per complex transform of n points, the usual yardstick.
void report_rate(benchmark::State& state, double points, double per_transform_scale = 1.0) {
    state.counters["MFlops"] =
        benchmark::Counter(per_transform_scale * 5.0 * points * std::log2(points) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate);
}

void one_dimensional(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const foundations::FftPlan plan(n);
    const std::vector<real> input = random_values(2 * static_cast<std::size_t>(n));
    std::vector<real> data = input;
    const foundations::StrideDescriptor line{2 * n, 2, 2 * n, 1, 1};
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), data.begin());
        foundations::cmplft(data.data(), data.data() + 1, plan, line);
        benchmark::DoNotOptimize(data.data());
    }
    report_rate(state, n);
}
// powers of 2, 3 and 5, mixed lengths and powers of the largest prime
BENCHMARK(one_dimensional)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(729)
    ->Arg(59049)
    ->Arg(625)
    ->Arg(15625)
    ->Arg(120)
    ->Arg(1000)
    ->Arg(4800)
    ->Arg(19)
    ->Arg(361)
    ->Arg(6859);

void complex_grid(benchmark::State& state) {
    const foundations::fft3do sizes{static_cast<int>(state.range(0)),
                                    static_cast<int>(state.range(1)),
                                    static_cast<int>(state.range(2)),
                                    0,
                                    0,
                                    0};
    const foundations::GridFftPlan plan(sizes);
    const double points = double(sizes.nx) * sizes.ny * sizes.nz;
    const std::vector<real> input = random_values(2 * static_cast<std::size_t>(points));
    std::vector<real> grid = input;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), grid.begin());
        state.ResumeTiming();
        foundations::fft3di(grid, plan);
        benchmark::DoNotOptimize(grid.data());
    }
    report_rate(state, points);
}
// crystallographic grids from 48 x 48 x 80 to 180^3
BENCHMARK(complex_grid)
    ->Args({48, 48, 80})
    ->Args({72, 90, 120})
    ->Args({96, 96, 96})
    ->Args({150, 150, 200})
    ->Args({64, 64, 64})
    ->Args({128, 128, 128})
    ->Args({180, 180, 180})
    ->Unit(benchmark::kMillisecond);

/// Hermitian synthesis; the fourth argument is the share of each axis within the largest indices
/// in percent of its half length (100: the full half grid, as a general real transform does; 67:
/// the coefficients of a grid sampled at three points per index).
void hermitian_grid(benchmark::State& state) {
    const int nx = static_cast<int>(state.range(0));
    const int ny = static_cast<int>(state.range(1));
    const int nz = static_cast<int>(state.range(2));
    const int share = static_cast<int>(state.range(3));
    const foundations::fft3do sizes{nx,
                                    ny,
                                    nz,
                                    std::max(0, (nx / 2) * share / 100 - 1),
                                    std::max(0, (ny / 2) * share / 100 - 1),
                                    std::max(0, (nz / 2) * share / 100 - 1)};
    const foundations::GridFftPlan plan(sizes);
    const double points = double(nx) * ny * nz;
    std::vector<real> input(static_cast<std::size_t>(points), 0.0f);
    const std::vector<real> values = random_values(input.size());
    for (int l = -sizes.lmax; l <= sizes.lmax; ++l)
        for (int k = -sizes.kmax; k <= sizes.kmax; ++k)
            for (int h = 0; h <= sizes.hmax; ++h) {
                const std::size_t p = foundations::hermitian_grid_offset(sizes, h, k, l);
                input[p] = values[p];
                input[p + 1] = values[p + 1];
            }
    std::vector<real> grid = input;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), grid.begin());
        state.ResumeTiming();
        foundations::fft3dd(grid, plan);
        benchmark::DoNotOptimize(grid.data());
    }
    report_rate(state, points, 0.5);
}
BENCHMARK(hermitian_grid)
    ->Args({48, 48, 80, 100})
    ->Args({72, 90, 120, 100})
    ->Args({96, 96, 96, 100})
    ->Args({150, 150, 200, 100})
    ->Args({180, 180, 180, 100})
    ->Args({72, 90, 120, 67})
    ->Args({96, 96, 96, 67})
    ->Args({150, 150, 200, 67})
    ->Args({90, 108, 120, 67})
    ->Unit(benchmark::kMillisecond);

#ifdef KOVA_BENCH_FFTW
/// The complex grids above through FFTW: in place, x fastest, one thread, a measured plan.
void fftw_complex_grid(benchmark::State& state) {
    const int nx = static_cast<int>(state.range(0));
    const int ny = static_cast<int>(state.range(1));
    const int nz = static_cast<int>(state.range(2));
    const double points = double(nx) * ny * nz;
    const std::vector<real> input = random_values(2 * static_cast<std::size_t>(points));
    auto* grid = static_cast<fftwf_complex*>(fftwf_malloc(sizeof(fftwf_complex) * input.size() / 2));
    const fftwf_plan plan = fftwf_plan_dft_3d(nz, ny, nx, grid, grid, FFTW_FORWARD, FFTW_MEASURE);
    real* values = reinterpret_cast<real*>(grid);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), values);
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(values);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(grid);
    report_rate(state, points);
}
BENCHMARK(fftw_complex_grid)
    ->Args({48, 48, 80})
    ->Args({72, 90, 120})
    ->Args({96, 96, 96})
    ->Args({150, 150, 200})
    ->Args({64, 64, 64})
    ->Args({128, 128, 128})
    ->Args({180, 180, 180})
    ->Unit(benchmark::kMillisecond);

/// The real map from its full Hermitian half through FFTW, as the hermitian_grid cases with 100:
/// in place (rows padded to nx/2 + 1 complex values), one thread, a measured plan.
void fftw_real_grid(benchmark::State& state) {
    const int nx = static_cast<int>(state.range(0));
    const int ny = static_cast<int>(state.range(1));
    const int nz = static_cast<int>(state.range(2));
    const double points = double(nx) * ny * nz;
    const std::size_t padded = 2 * static_cast<std::size_t>(nx / 2 + 1) * ny * nz;
    const std::vector<real> input = random_values(padded);
    real* grid = fftwf_alloc_real(padded);
    const fftwf_plan plan =
        fftwf_plan_dft_c2r_3d(nz, ny, nx, reinterpret_cast<fftwf_complex*>(grid), grid, FFTW_MEASURE);
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(input.begin(), input.end(), grid);
        state.ResumeTiming();
        fftwf_execute(plan);
        benchmark::DoNotOptimize(grid);
    }
    fftwf_destroy_plan(plan);
    fftwf_free(grid);
    report_rate(state, points, 0.5);
}
BENCHMARK(fftw_real_grid)
    ->Args({48, 48, 80})
    ->Args({72, 90, 120})
    ->Args({96, 96, 96})
    ->Args({150, 150, 200})
    ->Args({180, 180, 180})
    ->Args({90, 108, 120})
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
