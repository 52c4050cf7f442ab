// Speed of kova's contour page: a noisy 400 x 400 section (the largest the page takes) drawn at
// 50 levels into a real plot file, with frame, net and panel; the counter "ns_per_point_level"
// is nanoseconds per grid point and level (shown with the unit "s"). On the shared 8-core build
// machine, one thread: 0.56 s a page (67 ns per point and level), a file of 66 MB.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "kova/driver.hpp"
#include "kova/plots/contour_defaults.hpp"
#include "kova/plots/contour_plot.hpp"

namespace kova {
namespace {

void contour_page(benchmark::State& run) {
    const bench_support::ScratchFolder folder({}, false);
    std::ostringstream terminal;
    State state(terminal);
    initss(state);
    inicnt(state.contor, state.plotss);
    state.cntrol.iself = 0;
    state.cntrol.icros = 1;
    state.slimtz.ngrid = {400, 400, 1};
    for (std::size_t m = 0; m < 3; ++m) state.slimtz.slim[m] = {0, 399 * 0.5f, 0.5f};
    state.miscel.across = 1;
    state.miscel.down = 2;
    state.miscel.sectax = 3;
    state.memory.rfmap.assign(400 * 400, 0);
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 400; ++c)
            state.memory.rfmap[static_cast<std::size_t>((r - 1) * 400 + c - 1)] = static_cast<real>(
                10.0 * std::sin(0.2 * c) * std::cos(0.25 * r) + ((c * 7919 + r * 104729) % 1000) / 1000.0 * 1.5);
    state.miscel.mapavg = 0;
    state.miscel.mapsd = 1;
    const std::string name = folder.file("page.ps");
    state.plotss.psfil = fixed_text(name, 60);
    std::ostringstream print;
    for (auto _ : run) {
        state.contor.nlset = 1;
        state.contor.sect1 = 0;
        state.contor.sect2 = 0;
        state.contor.level[0] = {2.001f, 11.801f, 0.2f};  // 50 levels, in map units
        contur(state);
    }
    run.counters["ns_per_point_level"] = benchmark::Counter(
        static_cast<double>(run.iterations()) * 400.0 * 400.0 * 50 * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    run.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(name)) / 1e6;
}
BENCHMARK(contour_page)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kova
