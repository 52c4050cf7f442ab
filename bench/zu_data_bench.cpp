// Speed of zu's observed-data path: reading 150,000 reflections of P212121 (each given as a
// random equivalent or Friedel mate) through their run-time format twice, reducing them to the
// asymmetric unit, sorting and shelling them; then selecting the large terms of a P212121 list
// and expanding them to the P1 hemisphere (4 x 36,000 terms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "bench/support/zu_sessions.hpp"
#include "zu/driver.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/state/state.hpp"
#include "zu/crystal/symmetry.hpp"

namespace zu {
namespace {

/// A P212121 crystal of cell 150 160 170 in a folder of its own that is the working folder meanwhile.
struct Crystal {
    bench_support::ScratchFolder folder;
    std::ostringstream terminal;

    /// A fresh run on the crystal, its commands read and its symmetry set up.
    std::unique_ptr<State> run(const std::string& extra = "") {
        auto state = bench_support::read_zu_commands(
            terminal, 1, "CELL 150 160 170\nSYMM 19\nRESO 200 1\nFREJ 0.5 1\nFOBS many.hkl\n" + extra, "bench.prt");
        terminal.str("");
        return state;
    }
};

void read_reduce_sort_shell(benchmark::State& timing) {
    Crystal crystal;
    {
        // 150,000 distinct reflections with h, k, l >= 0, each written as one of its eight
        // P212121 equivalents and Friedel mates chosen at random.
        std::mt19937 random(21);
        std::ofstream file("many.hkl");
        int written = 0;
        for (int l = 0; l < 60 && written < MAXREF; ++l) {
            for (int k = 0; k < 50 && written < MAXREF; ++k) {
                for (int h = 1; h <= 50 && written < MAXREF; ++h, ++written) {
                    const int signs = static_cast<int>(random() % 8);
                    char line[40];
                    std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", signs & 1 ? -h : h, signs & 2 ? -k : k,
                                  signs & 4 ? -l : l, 10.0 + static_cast<double>(random() % 100000) / 100.0, 1.0);
                    file << line;
                }
            }
        }
    }
    for (auto _ : timing) {
        auto state = crystal.run();
        fobsin(*state);
        benchmark::DoNotOptimize(state->obsdat.packed_index.data());
        if (state->obsdat.nref != MAXREF) timing.SkipWithError("not every reflection was read");
    }
    timing.SetItemsProcessed(timing.iterations() * MAXREF);
}
BENCHMARK(read_reduce_sort_shell)->Unit(benchmark::kMillisecond);

void select_and_expand_to_p1(benchmark::State& timing) {
    Crystal crystal;
    auto state = crystal.run();
    // 36,000 general reflections (h, k, l >= 1) of equal amplitude in one shell: all are large,
    // and each has four images in the upper half of P1.
    obsdat list = state->obsdat;
    list.packed_index.clear();
    list.values.clear();
    for (int l = 1; l <= 40; ++l) {
        for (int k = 1; k <= 30; ++k) {
            for (int h = 1; h <= 30; ++h) {
                list.packed_index.push_back(pakhkl({h, k, l}, 1, 0));
                list.values.push_back({10.0f, 100.0f, 0.0f});
            }
        }
    }
    list.nref = list.nrefin = static_cast<int>(list.packed_index.size());
    obsshl shells = state->obsshl;
    shells.nshell = 1;
    shells.count[0] = list.nref;
    shells.shell_sum_i[0] = 100.0f * static_cast<real>(list.nref);
    state->caldat.allocate();
    for (auto _ : timing) {
        state->obsdat = list;
        state->obsshl = shells;
        gtlarg(*state);
        expand(*state);
        benchmark::DoNotOptimize(state->obsdat.packed_index.data());
        if (state->obsdat.nref != 4 * list.nref) timing.SkipWithError("the expansion is not complete");
    }
    timing.SetItemsProcessed(timing.iterations() * 4 * list.nref);
}
BENCHMARK(select_and_expand_to_p1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zu
