// Speed of zu's contour page: a noisy 400 x 400 section of an oblique (gamma 120) cell, the largest
// region a page takes, drawn with five level sets of ten levels each into a real plot file, with
// frame, net and panel; the counter "ns_per_point_level" is nanoseconds per grid point and level
// (shown with the unit "s"). Plots are not a hot path: one page is to take under a second on one
// core. On the shared 8-core build machine (AMD EPYC), one thread: 0.58 s a page (73 ns per point
// and level), a file of 79 MB; kova's page of contour_plot_bench took 0.49 s in the same session.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/scratch_folder.hpp"
#include "zu/plots/contour_plot.hpp"
#include "zu/driver.hpp"

namespace zu {
namespace {

void zu_contour_page(benchmark::State& run) {
    const bench_support::ScratchFolder folder({}, false);
    std::ostringstream terminal;
    State state(terminal, 1);
    initss(state);
    state.angtip.prtfil = fixed_text(folder.file("zu.prt"), file_name_length);
    state.celdim.cell = {80, 80, 120, 90, 90, 120};
    state.slimtz.ngrid = {400, 400, 1};
    for (std::size_t m = 0; m < 3; ++m) state.slimtz.slim[m] = {0, 399 / 400.0f, 1 / 400.0f};
    state.slimtz.across = 1;
    state.slimtz.down = 2;
    state.slimtz.section = 3;
    std::vector<real> map(4 * 400 * 400, 0.0f);
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 400; ++c)
            map[static_cast<std::size_t>(4 * ((r - 1) * 400 + c - 1))] = static_cast<real>(
                10.0 * std::sin(0.2 * c) * std::cos(0.25 * r) + ((c * 7919 + r * 104729) % 1000) / 1000.0 * 1.5);
    state.slimtz.map_mean[0] = 0;
    state.slimtz.map_sd[0] = 1;
    const std::string name = folder.file("page.ps");
    state.plotss.psfil = fixed_text(name, plot_file_length);
    state.contor.nlset = 5;
    for (std::size_t t = 0; t < 5; ++t) {
        // Ten levels per set, in map units, the sets interleaved over 2 to 9.9 (lower levels
        // join the noise into lines longer than the tracer takes).
        const real start = 2.001f + 0.16f * static_cast<real>(t);
        state.contor.level[t] = {start, start + 7.2f, 0.8f};
        state.contor.lstyle[t] = static_cast<int>(t) + 1;
    }
    for (auto _ : run) {
        state.contour_plot_file.close();
        state.contour_plot_open = false;
        contur(state, 1, map);
    }
    state.contour_plot_file.close();
    run.counters["ns_per_point_level"] = benchmark::Counter(
        static_cast<double>(run.iterations()) * 400.0 * 400.0 * 50 * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    run.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(name)) / 1e6;
    state.print.close();
}
BENCHMARK(zu_contour_page)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zu
