// Speed of the translation search along a local-symmetry axis: the coefficients of one search
// (time per contribution: one cube look-up, one metric form, one interference value and, for
// types 2 and 3, one sine-cosine pair) on the P1 crystal of two copies and on the two-copy P21
// crystal, and the merge of ten million contributions onto nearly 500000 indices.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/driver.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/plots/contour_defaults.hpp"
#include "kova/translation/translation_functions.hpp"

namespace kova {
namespace {

/// A TFUN run prepared as the driver prepares it: commands, the first input check, crystal A
/// read, the second input check (self search, large terms, expansion, scale).
struct TranslationRun {
    std::ostringstream terminal;
    std::ostringstream print;
    std::unique_ptr<State> state = std::make_unique<State>(terminal);

    TranslationRun(const std::string& data, const std::vector<std::string>& commands) {
        State& s = *state;
        initss(s);
        inicnt(s.contor, s.plotss);
        static_cast<std::ostream&>(s.print).rdbuf(print.rdbuf());
        std::string text;
        for (const auto& line : commands) text += line + "\n";
        std::istringstream input(text + "AOBS data\nAFOR (3I4, 3F8.2)\nSTOP\n");
        read_commands(s, input);
        s.acryst.file = kova::text_field((std::filesystem::path(KOVA_TEST_DATA) / data).string());
        chekin(s, 1);
        foundations::gtdgrd(s.dshell, s.acryst.dmax, s.acryst.dmin);
        kova::fobsin(1, s.acryst, s.bcryst, s.dshell, s.memory, s.celdim, s.spgcym,
                            large_term_settings(s), s.lunits.title, s.print, s.terminal);
        s.geegee.gtype = 4;
        chekin(s, 2);
    }

    /// The rotation tserch hands to the coefficient routine.
    Matrix3 rotation() const {
        Triple a = state->tfuncn.tfang;
        Matrix3 r{};
        foundations::polar1(a[0], a[1], a[2], r);
        return kernel_matrix(state->miscel.bdeorth, r, state->miscel.aorth);
    }
};

void run_coefficients(benchmark::State& bench, TranslationRun& run) {
    const Matrix3 c = run.rotation();
    CoefficientCounts counts;
    for (auto _ : bench) {
        build_coefficient_list(*run.state, run.state->tfuncn.tftype, c, Triple{0, 0, 0}, &counts);
        run.terminal.str("");
    }
    bench.counters["terms"] = run.state->bcryst.nbig;
    bench.counters["contributions"] = static_cast<double>(counts.contributions);
    bench.counters["indices"] = counts.indices;
    bench.counters["per_contribution"] =
        benchmark::Counter(static_cast<double>(counts.contributions),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

const std::vector<std::string> p1_crystal{
    "ACEL 60 64 72 90 90 90", "ASYM P1", "RESO 10 4", "RADI 25", "SANG P", "POLA XZK"};

void BM_CoefficientsP1TypeOne(benchmark::State& bench) {
    std::vector<std::string> commands = p1_crystal;
    commands.push_back("TFUN 1 0 0 180");
    TranslationRun run("tfun_p1_twofold.hkl", commands);
    run_coefficients(bench, run);
}
BENCHMARK(BM_CoefficientsP1TypeOne)->Unit(benchmark::kMillisecond);

void BM_CoefficientsP1TypeThree(benchmark::State& bench) {
    std::vector<std::string> commands = p1_crystal;
    commands.push_back("TFUN 3 0 0 180 0.1 0.45 0.2778");
    TranslationRun run("tfun_p1_twofold.hkl", commands);
    run_coefficients(bench, run);
}
BENCHMARK(BM_CoefficientsP1TypeThree)->Unit(benchmark::kMillisecond);

void BM_CoefficientsP21TypeOne(benchmark::State& bench) {
    TranslationRun run("p21_2mol_ncs2.hkl", {"ACEL 60 80 70 90 100 90", "ASYM P21", "RESO 10 3.5", "RADI 25",
                                             "SANG P", "POLA XZK", "TFUN 1 30 60 180"});
    run_coefficients(bench, run);
}
BENCHMARK(BM_CoefficientsP21TypeOne)->Unit(benchmark::kMillisecond);

/// Ten million contributions onto 490000 indices in a scattered order, then the sorted list.
void BM_MergeTenMillionContributions(benchmark::State& bench) {
    constexpr int indices = 490000;
    constexpr std::int64_t contributions = 10'000'000;
    std::vector<int> packed(indices);
    for (int i = 0; i < indices; ++i) {
        // Distinct reflections with l > 0: h, k from -99 to 100, l from 1.
        packed[static_cast<std::size_t>(i)] =
            foundations::pakhkl({i % 200 - 99, (i / 200) % 200 - 99, 1 + i / 40000});
    }
    kova::memory work;
    for (auto _ : bench) {
        CoefficientAccumulator list(2);
        std::uint32_t state = 12345;
        for (std::int64_t n = 0; n < contributions; ++n) {
            state = state * 1664525u + 1013904223u;
            list.add(packed[state % indices], 1.0, -1.0);
        }
        int ntfref = 0;
        list.store(work, ntfref);
        benchmark::DoNotOptimize(ntfref);
    }
    bench.counters["contributions"] = static_cast<double>(contributions);
    bench.counters["indices"] = indices;
}
BENCHMARK(BM_MergeTenMillionContributions)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace kova
