// Speed of the reflection path on the real 1CBS data (14540 reflections, P212121): reading,
// selecting the large terms, expanding crystal A into the look-up cube and the large terms in
// place; and the selection of 250000 large terms from a full crystal-A list. Also the reading
// alone of the two files of the shipped cross-rotation job (examples/1cbs/cross.com).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "bench/support/scratch_folder.hpp"
#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/records/records.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/reflections/reflection_reader.hpp"

namespace foundations {
namespace {

using kova::acryst;
using kova::allocate_a_list;
using kova::bcryst;
using kova::MAXREF;
using kova::memory;
using kova::text_field;

/// The 1CBS crystal: cell, symmetry and the data file under a short name in a folder of its own
/// that is the working folder meanwhile (file names are 72 columns).
struct Crystal {
    bench_support::ScratchFolder folder{{{std::filesystem::path(FOUNDATIONS_TEST_DATA) / "1cbs_fobs.hkl", "1cbs.hkl"}}};
    celdim cells;
    spgcym symmetry;
    acryst a;
    bcryst b;
    dshell shells;
    LargeTermSettings settings;
    std::ostringstream print;
    std::ostringstream terminal;

    Crystal() {
        const std::string file = "1cbs.hkl";
        auto table = std::make_unique<symspg>();
        inispg(*table);
        for (int crystal = 1; crystal <= 2; ++crystal) {
            cells.cell[static_cast<std::size_t>(crystal - 1)] = {45.65f, 47.56f, 77.61f, 90, 90, 90};
            gtcell(crystal, cells, print, "BENCH");
            symnam("P212121", crystal, symmetry);
            spgsym(crystal, *table, symmetry, print, terminal);
        }
        // The whole file: 8 to 1.8 Angstrom.
        a.dmax = 100.0f;
        a.dmin = 1.0f;
        a.file = b.file = text_field(file);
        a.format = b.format = text_field("(3I4,2F8.2)");
        b.power = 2.0f;
        b.sigcut = 1.0f;
        b.fmin = 1.0f;
        gtdgrd(shells, a.dmax, a.dmin);
    }
    void forget_listings() {
        print.str("");
        terminal.str("");
    }
};

void BM_ReadCrystalA(benchmark::State& state) {
    Crystal crystal;
    memory work;
    for (auto _ : state) {
        fobsin(1, crystal.a, crystal.b, crystal.shells, work, crystal.cells, crystal.symmetry,
               crystal.settings, "BENCH", crystal.print, crystal.terminal);
        crystal.forget_listings();
    }
    state.counters["reflections"] = crystal.a.nref;
}
BENCHMARK(BM_ReadCrystalA)->Unit(benchmark::kMillisecond);

void BM_ReadAndSelectCrystalB(benchmark::State& state) {
    Crystal crystal;
    memory work;
    for (auto _ : state) {
        bobsin(crystal.a, crystal.b, work, crystal.shells, crystal.cells, crystal.symmetry, crystal.settings,
               "BENCH", crystal.print, crystal.terminal);
        crystal.forget_listings();
    }
    state.counters["large_terms"] = crystal.b.nbig;
}
BENCHMARK(BM_ReadAndSelectCrystalB)->Unit(benchmark::kMillisecond);

void BM_ExpandCrystalAIntoTheCube(benchmark::State& state) {
    Crystal crystal;
    memory work;
    fobsin(1, crystal.a, crystal.b, crystal.shells, work, crystal.cells, crystal.symmetry, crystal.settings,
           "BENCH", crystal.print, crystal.terminal);
    const int reflections = crystal.a.nref;
    xxpand cube;
    for (auto _ : state) {
        crystal.a.nref = reflections;
        expand(1, crystal.a, work, cube, crystal.symmetry, false, false, crystal.print, crystal.terminal);
        crystal.forget_listings();
    }
    state.counters["terms"] = crystal.a.nref;
}
BENCHMARK(BM_ExpandCrystalAIntoTheCube)->Unit(benchmark::kMillisecond);

void BM_ExpandLargeTermsOfB(benchmark::State& state) {
    Crystal crystal;
    memory work;
    bobsin(crystal.a, crystal.b, work, crystal.shells, crystal.cells, crystal.symmetry, crystal.settings,
           "BENCH", crystal.print, crystal.terminal);
    const bcryst selected = crystal.b;
    const memory list = work;
    for (auto _ : state) {
        state.PauseTiming();
        crystal.b = selected;
        work.bhkl = list.bhkl;
        work.bint = list.bint;
        state.ResumeTiming();
        expanb(crystal.b, work, crystal.symmetry, false, "BENCH", crystal.print, crystal.terminal);
        crystal.forget_listings();
    }
    state.counters["terms"] = crystal.b.nbig;
}
BENCHMARK(BM_ExpandLargeTermsOfB)->Unit(benchmark::kMillisecond);

void BM_SelectLargeTermsFromAFullList(benchmark::State& state) {
    // 500000 entries of crystal A, every second one large: 250000 large terms in descending order.
    Crystal crystal;
    dshell shells;
    shells.nshell = 1;
    shells.shlim[0] = 1.0f;
    shells.shavgi[0] = 1.0f;
    memory work;
    allocate_a_list(work);
    for (int i = 0; i < MAXREF; ++i) {
        const auto e = static_cast<std::size_t>(i);
        work.apack[e] = pakhkl({i % 40 - 20, (i / 40) % 40 - 20, i / 1600});
        work.aint[e] = i % 2 == 0 ? static_cast<real>(2 + (static_cast<long long>(i) * 7919) % 100003) : 0.5f;
    }
    crystal.a.nref = MAXREF;
    for (auto _ : state) {
        gtnbig(2, crystal.a, crystal.b, work, shells, crystal.cells, crystal.settings, crystal.print,
               crystal.terminal);
        crystal.forget_listings();
    }
    state.counters["large_terms"] = crystal.b.nbig;
}
BENCHMARK(BM_SelectLargeTermsFromAFullList)->Unit(benchmark::kMillisecond);

void BM_ReadTheShippedCrossFiles(benchmark::State& state) {
    // The two files and formats of examples/1cbs/cross.com: the model box (24990 records, the
    // sigma read past the end of each record) and the 1CBS data (14540 records).
    const bench_support::ScratchFolder folder{
        bench_support::data_files(EXAMPLES_DATA, {"model_p1box.hkl", "1cbs_fobs.hkl"})};
    struct Job {
        const char* file;
        const char* format;
    };
    const std::array<Job, 2> jobs{{{"model_p1box.hkl", "(3I4, F8.2, 20X, F8.2)"}, {"1cbs_fobs.hkl", "(3I4, 2F8.2)"}}};
    std::int64_t records = 0;
    for (auto _ : state) {
        for (const Job& job : jobs) {
            ReflectionFile file(job.file, job.format, false);
            if (!file.open()) state.SkipWithError("a shipped file does not open");
            real sum = 0;
            const bool read = read_pass(file, false, [&](const Reflection& r) {
                sum += r.f + r.sigma + static_cast<real>(r.hkl[0]);
                ++records;
            });
            if (!read) state.SkipWithError("a shipped file does not read");
            benchmark::DoNotOptimize(sum);
        }
    }
    state.SetItemsProcessed(records);
}
BENCHMARK(BM_ReadTheShippedCrossFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace foundations
