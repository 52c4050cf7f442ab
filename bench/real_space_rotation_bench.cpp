// Speed of the real-space rotation function: a rotation search on the phased two-crystal fixture
// (kova/tests/data/real_space_*.hkl, 5 Angstrom, the large-term cut-off lowered to keep about
// 3000 B terms, box 3), 1000 orientations per iteration; time per look-up of crystal A's terms
// and the scaling with the number of threads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "kova/driver.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/rotation/real_space_rotation.hpp"
#include "foundations/numerics/rotation.hpp"

namespace kova {
namespace {

/// The state after a one-point real-space run: data read, expanded and scaled, G grid filled.
struct PhasedRun {
    std::ostringstream terminal;
    State state{terminal};
    bench_support::ScratchFolder folder{{{std::filesystem::path(KOVA_TEST_DATA) / "real_space_a.hkl", "a.hkl"},
                                         {std::filesystem::path(KOVA_TEST_DATA) / "real_space_b.hkl", "b.hkl"}},
                                        false};

    PhasedRun() {
        const std::string f = folder.path().string() + "/";
        std::istringstream job("PRIN " + f + "kova.prt\nCROS T\nACEL 64 64 64 90 90 90\nAOBS " + f +
                               "a.hkl\nAFOR (3I4, 3F8.2)\nBCEL 70 66 74 90 90 90\nBOBS " + f +
                               "b.hkl\nBFOR (3I4, 3F8.2)\nRESO 20 5\nRADI 20\nCUTO 0.75\nRSRF R 40 60 100 S\n"
                               "SLIM 1 0 0 10\nSLIM 2 0 0 10\nSLIM 3 0 0 10\nSTOP\n");
        run_kova(state, job);
    }
};

PhasedRun& phased_run() {
    static PhasedRun run;
    return run;
}

/// 1000 orientations (10 x 10 x 10 ZYZ steps of 3 degrees around the truth) on `threads` threads.
void BM_RealSpaceRotationSearch(benchmark::State& bench) {
    PhasedRun& run = phased_run();
    const State& state = run.state;
    const PhasedTerms a_terms(state, phased_reach(state));
    const int threads = static_cast<int>(bench.range(0));
    constexpr int points = 1000;
    std::vector<real> values(points);
    const int box = state.slimtz.boxs[0] * state.slimtz.boxs[1] * state.slimtz.boxs[2];
    for (auto _ : bench) {
        foundations::parallel_for(points, {threads, 16}, [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t q = first; q < last; ++q) {
                real t1 = 25.0f + 3.0f * static_cast<real>(q / 100);
                real t2 = 45.0f + 3.0f * static_cast<real>((q / 10) % 10);
                real t3 = 85.0f + 3.0f * static_cast<real>(q % 10);
                Matrix3 r{};
                foundations::euler1(t1, t2, t3, r);
                const Matrix3 k = kernel_matrix(state.miscel.bdeorth, r, state.miscel.aorth);
                values[static_cast<std::size_t>(q)] = rsrf02(state, a_terms, k, {0.25f, 0.30f, 0.35f},
                                                             {0.60f, 0.45f, 0.20f});
            }
        });
        benchmark::DoNotOptimize(values.data());
    }
    const double lookups = static_cast<double>(points) * state.bcryst.nbig * box;
    bench.counters["terms"] = state.bcryst.nbig;
    bench.counters["threads"] = threads;
    bench.counters["ns_per_lookup"] = benchmark::Counter(
        lookups * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RealSpaceRotationSearch)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kova
