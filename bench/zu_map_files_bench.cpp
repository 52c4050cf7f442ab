// Speed of zu's map files: writing and reading back an F1F1 map of 200 x 150 x 40 points
// (1.2 million values, 4 across lines a row), and reading a rotation-function map of
// 180 x 91 x 72 Euler points (1.18 million values) with its statistics and peak choice.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "zu/driver.hpp"
#include "zu/maps/map_file.hpp"
#include "zu/maps/rotation_map.hpp"
#include "zu/state/state.hpp"
#include "zu/crystal/symmetry.hpp"

namespace zu {
namespace {

// Holds a scratch folder for the benchmark's files and a terminal stream; run reads the commands
// into a fresh one-thread State with print file bench.prt, then empties the terminal so output
// does not pile up over iterations.
struct Folder {
    bench_support::ScratchFolder folder;
    std::ostringstream terminal;

    std::unique_ptr<State> run(const std::string& commands) {
        auto state = bench_support::read_zu_commands(terminal, 1, commands, "bench.prt");
        terminal.str("");
        return state;
    }
};

void write_and_read_translation_map(benchmark::State& timing) {
    Folder folder;
    const std::array<int, 3> n{200, 150, 40};
    // Four values per grid point, and only the first of each four is filled: 200 x 150 x 40 =
    // 1,200,000 points, so 4,800,000 reals.
    std::vector<real> map(4 * static_cast<std::size_t>(n[0] * n[1] * n[2]), 0.0f);
    for (std::size_t p = 0; p < map.size() / 4; ++p) map[4 * p] = static_cast<real>(std::sin(0.001 * p));
    for (auto _ : timing) {
        auto writer = folder.run("CELL 100 80 60\nSYMM 19\nMAPF bench.map\n");
        for (std::size_t a = 0; a < 3; ++a) {
            // The grid is set on the state after the commands are read; each axis runs from 0 to 1
            // in steps of 1/(n-1), so 200 points on axis 1 give a step of 1/199.
            writer->slimtz.ngrid[a] = n[a];
            writer->slimtz.slim[a] = {0.0f, 1.0f, 1.0f / static_cast<real>(n[a] - 1)};
        }
        mapout(*writer, 1, map);
        // Closed before the second session opens bench.map, so the written map is on disk when
        // mapinp reads it.
        writer->map_unit.close();
        auto reader = folder.run("PEAK 2 20 bench.map\n");
        const auto contents = mapinp(*reader);
        benchmark::DoNotOptimize(contents->result.data());
    }
    // One item is one grid point, and each iteration both writes and reads the map.
    timing.SetItemsProcessed(timing.iterations() * n[0] * n[1] * n[2]);
}
BENCHMARK(write_and_read_translation_map)->Unit(benchmark::kMillisecond);

void read_rotation_map(benchmark::State& timing, int peaks) {
    Folder folder;
    const std::array<int, 3> n{180, 91, 72};
    // The map text is built once, outside the timing, in the layout rfstat parses. Each angle line
    // gives start, end, step and count; for angle 1 these are 0, 2 x 179 = 358, 2 and 180.
    std::string text = " Bench map\n Cross-rotation Search\n Euler Angles\n ZYZ Convention\n AXABZ  Orthogonalization\n";
    char line[200];
    const double step[3] = {2.0, 2.0, 5.0};
    for (int a = 0; a < 3; ++a) {
        std::snprintf(line, sizeof line, " Angle%2d  %9.4f%9.4f%9.4f%6d\n", a + 1, 0.0, step[a] * (n[a] - 1), step[a],
                      n[a]);
        text += line;
    }
    text += "   1000  A crystal reflections\n    100  Large terms\n Stop\n";
    for (int k = 1; k <= n[2]; ++k) {
        std::snprintf(line, sizeof line,
                      "\n\n  Section (in Angle 3) = %4d (with Angle 1 across and Angle 2 down the page)\n\n", k);
        text += line;
        for (int j = 1; j <= n[1]; ++j) {
            std::snprintf(line, sizeof line, " %5d", j);
            text += line;
            for (int i = 1; i <= n[0]; ++i) {
                // After every 31 values a row continues on a new line indented six spaces, the
                // width of the row label, so each 180-value row takes six lines.
                if (i > 1 && (i - 1) % 31 == 0) text += "\n      ";
                const int value = static_cast<int>(300.0 * std::sin(0.05 * i) * std::cos(0.07 * j) * std::sin(0.11 * k));
                std::snprintf(line, sizeof line, "%4d", value);
                text += line;
            }
            text += "\n";
        }
    }
    for (auto _ : timing) {
        auto state = folder.run(peaks > 0 ? "FUNC RFMA 2.0 1.0 " + std::to_string(peaks) + "\n" : "FUNC RFMA 0.9 1.0 0\n");
        // A fresh stream over the same text for each iteration, so only the parsing and the
        // statistics are timed.
        std::istringstream in(text);
        const RotationFunctionMap map = rfstat(*state, in, "bench.map");
        benchmark::DoNotOptimize(map.orientations.data());
    }
    // 180 x 91 x 72 = 1,179,360 Euler points per iteration.
    timing.SetItemsProcessed(timing.iterations() * n[0] * n[1] * n[2]);
}
BENCHMARK_CAPTURE(read_rotation_map, between_cut_offs, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_rotation_map, peaks, 100)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zu
