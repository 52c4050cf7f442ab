// Speed of the contour tracer: a noisy 400 x 400 section traced at 50 levels, alone and with every
// line written as a PostScript path; the counter "ns_per_point_level" is nanoseconds per grid
// point and level (shown with the unit "s"). On the shared 8-core build machine, one thread:
// tracing 26.8 ms (3.4 ns per point and level), tracing and writing 0.51 s; contourpy 0.17 s.
// The same field for a comparison by hand with an independent contouring (python3-contourpy):
//   import numpy as np, contourpy, time
//   c, r = np.meshgrid(np.arange(1, 401), np.arange(1, 401))
//   z = 10*np.sin(0.2*c)*np.cos(0.25*r) + ((c*7919 + r*104729) % 1000)/1000.0*1.5
//   g = contourpy.contour_generator(z=z, name="mpl2014"); t = time.perf_counter()
//   for k in range(50): g.lines(2 + 0.2*k + 0.001)
//   print(time.perf_counter() - t)
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>

#include "foundations/plots/contour_tracer.hpp"
#include "foundations/plots/postscript.hpp"

namespace foundations {
namespace {

mapval noisy_section() {
    mapval section;
    section.resize(400, 400);
    for (int r = 1; r <= 400; ++r)
        for (int c = 1; c <= 400; ++c)
            section.z(c, r) = static_cast<real>(10.0 * std::sin(0.2 * c) * std::cos(0.25 * r) +
                                                ((c * 7919 + r * 104729) % 1000) / 1000.0 * 1.5);
    return section;
}

constexpr int level_count = 50;

real level_number(int k) { return static_cast<real>(2.0 + 0.2 * k + 0.001); }

void trace_only(benchmark::State& run) {
    const mapval section = noisy_section();
    interp state;
    curves lines;
    long long points = 0;
    for (auto _ : run) {
        for (int k = 0; k < level_count; ++k)
            xyscan(level_number(k), section, state, lines, [&](const curves& line) { points += line.point_count; });
    }
    benchmark::DoNotOptimize(points);
    run.counters["ns_per_point_level"] = benchmark::Counter(
        static_cast<double>(run.iterations()) * 400.0 * 400.0 * level_count * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(trace_only)->Unit(benchmark::kMillisecond);

void trace_and_write(benchmark::State& run) {
    const mapval section = noisy_section();
    interp state;
    curves lines;
    std::vector<std::array<real, 2>> page(MAXPTS);
    for (auto _ : run) {
        std::ostringstream out;
        for (int k = 0; k < level_count; ++k)
            xyscan(level_number(k), section, state, lines, [&](const curves& line) {
                for (int p = 0; p < line.point_count; ++p) {
                    const auto& point = line.points[static_cast<std::size_t>(p)];
                    page[static_cast<std::size_t>(p)] = {0.016f * point[0], 0.0175f * point[1]};
                }
                write_line_path(out, std::span(page.data(), static_cast<std::size_t>(line.point_count)));
            });
        benchmark::DoNotOptimize(out.str().size());
    }
    run.counters["ns_per_point_level"] = benchmark::Counter(
        static_cast<double>(run.iterations()) * 400.0 * 400.0 * level_count * 1e-9,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(trace_and_write)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace foundations
