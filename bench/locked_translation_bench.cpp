// The locked translation function over a box of positions in steps of 1.5 A (shell 0..1000 A,
// no packing test): the direct sums (time per term x pair x point) and the transforms on a
// 90 x 96 x 108 grid (time per pair x point, the pair maps' transforms included, so a larger box
// spreads them thinner), for 5000 terms of crystal B with indices up to 22, 24, 27 (a 90 x 100 x
// 110 A cell at 4 A). Arguments: operators, points a side, threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <sstream>
#include <vector>

#include "kova/model/locked_translation.hpp"

namespace {

constexpr int term_count = 5000;

foundations::fft3do bench_grid() {
    foundations::fft3do grid;
    grid.nx = 90;
    grid.ny = 96;
    grid.nz = 108;
    grid.hmax = 22;
    grid.kmax = 24;
    grid.lmax = 27;
    return grid;
}

/// Terms with random indices (h >= 0), intensities and structure factors; operators turning by
/// 360/N degrees about z; crystal B 90 x 100 x 110.
struct BenchCase {
    kova::LockedTranslationTerms terms;
    std::vector<std::array<int, 2>> positions;
    std::vector<kova::Matrix3> local;
    kova::Matrix3 deorth{1 / 90.0f, 0, 0, 0, 1 / 100.0f, 0, 0, 0, 1 / 110.0f};

    explicit BenchCase(int operators) {
        const foundations::fft3do grid = bench_grid();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> h(1, 22), k(-24, 24), l(-27, 27);
        std::uniform_real_distribution<float> unit(-1, 1);
        terms.operators = operators;
        terms.terms = term_count;
        for (int m = 0; m < operators; ++m) {
            const double angle = 2 * std::numbers::pi * m / operators;
            const auto c = static_cast<float>(std::cos(angle)), s = static_cast<float>(std::sin(angle));
            local.push_back({c, s, 0, -s, c, 0, 0, 0, 1});
        }
        std::vector<std::array<int, 3>> indices;
        for (int t = 0; t < term_count; ++t) {
            indices.push_back({h(random), k(random), l(random)});
            terms.intensity.push_back(1 + unit(random) * unit(random));
            positions.push_back({static_cast<int>(foundations::hermitian_grid_offset(grid, indices.back()[0],
                                                                                     indices.back()[1],
                                                                                     indices.back()[2])) + 1,
                                 -1});
        }
        for (int m = 0; m < operators; ++m) {
            kova::Matrix3 dl{};
            foundations::matmpy(deorth, local[static_cast<std::size_t>(m)], dl);
            for (const auto& hkl : indices) {
                terms.g.emplace_back(unit(random), unit(random));
                std::array<double, 3> w{};
                for (int j = 0; j < 3; ++j)
                    for (int i = 0; i < 3; ++i)
                        w[static_cast<std::size_t>(j)] += 2 * std::numbers::pi * hkl[static_cast<std::size_t>(i)] *
                                                          dl[static_cast<std::size_t>(i + 3 * j)];
                terms.phase_gradient.push_back(w);
            }
        }
    }
};

/// A box of `side` points a side in steps of 1.5 A about the origin, on `threads` threads.
kova::LockedSearch bench_search(int side, int threads) {
    kova::LockedSearch search;
    const float start = -0.75f * static_cast<float>(side - 1);
    search.box.start = {start, start, start};
    search.box.step = {1.5f, 1.5f, 1.5f};
    search.box.points = {side, side, side};
    search.rmin = 0;
    search.rmax = 1000;
    search.threads = threads;
    return search;
}

void BM_LockedTranslationDirect(benchmark::State& bench) {
    const BenchCase c(static_cast<int>(bench.range(0)));
    const kova::LockedSearch search = bench_search(static_cast<int>(bench.range(1)), static_cast<int>(bench.range(2)));
    std::vector<kova::real> map(static_cast<std::size_t>(search.box.size()));
    std::ostringstream progress;
    for (auto _ : bench) {
        std::fill(map.begin(), map.end(), kova::ltf_not_computed);
        kova::gltfun(c.terms, search, map, progress);
        progress.str("");
        benchmark::DoNotOptimize(map.data());
    }
    const double pairs = c.terms.operators * (c.terms.operators - 1) / 2.0;
    bench.counters["term_pair_points"] =
        benchmark::Counter(term_count * pairs * static_cast<double>(search.box.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LockedTranslationDirect)
    ->Args({2, 21, 1})
    ->Args({4, 21, 1})
    ->Args({2, 21, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LockedTranslationTransform(benchmark::State& bench) {
    const BenchCase c(static_cast<int>(bench.range(0)));
    const kova::LockedSearch search = bench_search(static_cast<int>(bench.range(1)), static_cast<int>(bench.range(2)));
    const foundations::GridFftPlan plan(bench_grid());
    std::vector<kova::real> grid;
    std::vector<kova::real> map(static_cast<std::size_t>(search.box.size()));
    std::ostringstream progress;
    for (auto _ : bench) {
        kova::ltffft(c.terms, search, c.positions, c.deorth, c.local, plan, grid, map, progress);
        progress.str("");
        benchmark::DoNotOptimize(map.data());
    }
    const double pairs = c.terms.operators * (c.terms.operators - 1) / 2.0;
    bench.counters["pair_points"] =
        benchmark::Counter(pairs * static_cast<double>(search.box.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// A box of one point times the pair map alone (its terms, transform and one interpolation).
BENCHMARK(BM_LockedTranslationTransform)
    ->Args({2, 1, 1})
    ->Args({2, 21, 1})
    ->Args({2, 41, 1})
    ->Args({4, 41, 1})
    ->Args({2, 81, 1})
    ->Args({2, 81, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
