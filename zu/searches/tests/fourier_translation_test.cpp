// zu's Fourier translation functions: coefficients of a small P21 fixture against numpy, the
// half space, the grid rule, the self-vector removal and the difference synthesis, and whole runs
// of POPC, EOEC and ECEC that must find the known translations.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zu/driver.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

std::vector<std::string> file_lines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ---- Coefficients ----

/// The three-reflection P21 fixture of make_fourier_coefficient_fixture.py: index, intensity,
/// copy 1, copy 2 and the fixed part.
struct FixtureEntry {
    Hkl hkl;
    real intensity;
    CalculatedPair f1, f2, ft;
};
constexpr FixtureEntry fixture[] = {
    {{1, 2, 3}, 2.0f, {3, 1}, {1, -2}, {0.5f, 0.5f}},
    {{0, 3, 0}, 1.0f, {2, 0}, {0, 1}, {1, 0}},
    {{-2, 1, 1}, 3.0f, {-1, 1}, {2, 2}, {0, -1}},
};

/// A P21 run holding the fixture as its reflection list and calculated terms.
void load_fixture(Session& run, bool fixed, bool phas) {
    run.commands({"CELL 30 40 50 90 100 90", "SYMM 4"});
    State& state = run.state;
    spgsym(state);
    state.cntrol.popc = 1;
    state.cntrol.phas = phas ? 1 : 0;
    state.atmdat.molecules[0].molflg = 'R';
    if (fixed) state.atmdat.molecules[1].molflg = 'T';
    state.caldat.allocate();
    state.obsdat.term_limit = MAXRER / state.spgcym.nsym;
    for (std::size_t l = 0; l < std::size(fixture); ++l) {
        const FixtureEntry& e = fixture[l];
        state.obsdat.packed_index.push_back(pakhkl(e.hkl, 1, 0));
        state.obsdat.values.push_back({std::sqrt(e.intensity), e.intensity, 0.0f});
        state.caldat.fixed[l] = fixed ? e.ft : CalculatedPair{};
        state.caldat.per_operator[l] = e.f1;
        state.caldat.per_operator[static_cast<std::size_t>(state.obsdat.term_limit) + l] = e.f2;
    }
    state.obsdat.nref = state.obsdat.nrefin = static_cast<int>(std::size(fixture));
    state.obsshl.sum_i = 6.0f;
    state.obsshl.sum_f = 4.0f;
}

TEST(FourierCoefficients, PopcOfTheP21FixtureMatchesNumpy) {
    // Expected lines from zu/tests/data/make_fourier_coefficient_fixture.py (numpy).
    struct Case {
        bool fixed;
        bool phas;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {false, false, {"  -4   0   2 1187.94  270.00", "   2   0   6 1400.00  278.13"}},
        {false, true, {"  -4   0   2 1400.00  270.00", "   2   0   6  933.33  278.13"}},
        {true,
         false,
         {"   0   3   0  221.36  333.43", "  -2  -1   1  840.00  135.00", "  -2   1   1  420.00  135.00",
          "  -4   0   2 1187.94  270.00", "   1  -2   3  313.05  251.57", "   1   2   3  442.72   26.57",
          "   2   0   6 1400.00  278.13"}},
        {true,
         true,
         {"   0   3   0  659.97  315.00", "  -2  -1   1 1400.00  135.00", "  -2   1   1 1400.00  135.00",
          "  -4   0   2 1400.00  270.00", "   1  -2   3  933.33  251.57", "   1   2   3  933.33   26.57",
          "   2   0   6  933.33  278.13"}},
    };
    for (const Case& c : cases) {
        Session run;
        load_fixture(run, c.fixed, c.phas);
        ASSERT_TRUE(gtpopc(run.state));
        // (0, 3, 0) (R2 - R1) is (0, 0, 0): formed, merged, never written.
        EXPECT_EQ(file_lines("popc.dat"), c.lines) << "fixed " << c.fixed << " phas " << c.phas;
        EXPECT_EQ(run.state.tfrftf.ntfref, static_cast<int>(c.lines.size()));
        EXPECT_NE(run.log().find(" GTPOPC> Fourier coefficients have been written to file popc.dat"), std::string::npos);
        EXPECT_NE(run.print_file().find("          Minimum and Maximum Indices :"), std::string::npos);
    }
}

TEST(FourierCoefficients, ASymmetryMoleculeListLimitsThePairsAndTheFixedTerms) {
    // P212121 with a list of two operators and a fixed part: their pair and the fixed terms of
    // their copies only (make_fourier_coefficient_fixture.py, last case, whose operator 3, x,-y,-z,
    // is zu's operator 4).
    Session run;
    run.commands({"CELL 30 40 50", "SYMM 19"});
    State& state = run.state;
    spgsym(state);
    ASSERT_EQ(state.spgcym.nsym, 4);
    const IntegerMatrix3 expected_rotations[] = {
        {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1},
        {-1, 0, 0, 0, 1, 0, 0, 0, -1}, {1, 0, 0, 0, -1, 0, 0, 0, -1}};
    for (std::size_t k = 0; k < 4; ++k) ASSERT_EQ(state.spgcym.irot[k], expected_rotations[k]) << k;
    state.cntrol.popc = 1;
    state.atmdat.molecules[0].molflg = 'R';
    state.atmdat.molecules[1].molflg = 'T';
    state.slimtz.symmetry_molecules[0] = 1;
    state.slimtz.symmetry_molecules[1] = 4;
    state.caldat.allocate();
    state.obsdat.term_limit = MAXRER / 4;
    // Copies in the fixture's operator order.
    const CalculatedPair copies[3][4] = {
        {{3, 1}, {1, -2}, {2, 2}, {-1, 0.5f}},
        {{2, 0}, {0, 1}, {1, -1}, {0.5f, 0.5f}},
        {{-1, 1}, {2, 2}, {1, 3}, {2, -1}},
    };
    for (std::size_t l = 0; l < 3; ++l) {
        state.obsdat.packed_index.push_back(pakhkl(fixture[l].hkl, 1, 0));
        state.obsdat.values.push_back({std::sqrt(fixture[l].intensity), fixture[l].intensity, 0.0f});
        state.caldat.fixed[l] = fixture[l].ft;
        const std::size_t fixture_operator[4] = {0, 1, 3, 2};
        for (std::size_t k = 0; k < 4; ++k)
            state.caldat.per_operator[k * static_cast<std::size_t>(state.obsdat.term_limit) + l] =
                copies[l][fixture_operator[k]];
    }
    state.obsdat.nref = state.obsdat.nrefin = 3;
    state.obsshl.sum_i = 6.0f;
    ASSERT_TRUE(gtpopc(state));
    const std::vector<std::string> expected{
        "   0   3   0  247.49  341.57", "   0   6   0  221.36  315.00", "  -2   1   1  332.04  135.00",
        "   2   1   1  742.46  161.57", "   0   2   2 1050.00  296.57", "  -1   2   3  313.05    0.00",
        "   1   2   3  350.00   26.57", "   0   4   6 1400.00   26.57"};
    EXPECT_EQ(file_lines("popc.dat"), expected);
    EXPECT_NE(run.print_file().find("     FUNCTION POPC between symmetry molecules Nos.  1 4 0 0\n"), std::string::npos);
}

/// A P3121 run with `count` reflections of small indices (so that many products share an index)
/// drawn from `reflection_seed` and intensities and calculated terms from `value_seed`; `fixed`
/// adds a fixed part, `selected` limits the copies.
void load_trigonal_list(Session& run, int count, std::uint32_t reflection_seed, std::uint32_t value_seed, bool fixed,
                        bool phas, bool selected) {
    run.commands({"CELL 60 60 90 90 90 120", "SYMM 152"});
    State& state = run.state;
    spgsym(state);
    state.cntrol.popc = 1;
    state.cntrol.phas = phas ? 1 : 0;
    state.atmdat.molecules[0].molflg = 'R';
    if (fixed) state.atmdat.molecules[1].molflg = 'T';
    if (selected) state.slimtz.symmetry_molecules = {2, 3, 5};
    state.caldat.allocate();
    state.obsdat.term_limit = MAXRER / state.spgcym.nsym;
    const auto draw = [](std::uint32_t& seed) { return seed = seed * 1664525u + 1013904223u; };
    const auto next = [&] { return draw(reflection_seed); };
    const auto value = [&] { return static_cast<real>(draw(value_seed) % 2001) / 100.0f - 10.0f; };
    std::set<int> used;
    while (static_cast<int>(used.size()) < count) {
        const Hkl h{static_cast<int>(next() % 9) - 4, static_cast<int>(next() % 9) - 4, static_cast<int>(next() % 6) + 1};
        if (!used.insert(pakhkl(h, 1, 0)).second) continue;
        const std::size_t l = used.size() - 1;
        state.obsdat.packed_index.push_back(pakhkl(h, 1, 0));
        const real intensity = static_cast<real>(draw(value_seed) % 1000) / 10.0f + 1.0f;
        state.obsdat.values.push_back({std::sqrt(intensity), intensity, 0.0f});
        if (fixed) state.caldat.fixed[l] = {value(), value()};
        for (int k = 0; k < state.spgcym.nsym; ++k)
            state.caldat.per_operator[static_cast<std::size_t>(k * state.obsdat.term_limit) + l] = {value(), value()};
    }
    state.obsdat.nref = state.obsdat.nrefin = count;
    state.obsshl.sum_i = 1000.0f;
}

TEST(FourierCoefficients, AnOrientationSearchsOrderOfProductsGivesTheWorkListsCoefficientsBitForBit) {
    // The search forms each orientation's coefficients through the order of its first; they must
    // be those of the work list and its merge, for the order's own values, for new values on the
    // same reflections (the order kept), and for another reflection list (the order made anew),
    // whether the order's products are indexed on one thread or on three.
    struct Case {
        bool fixed, phas, selected;
    };
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{true, true, false},
                         Case{false, false, true}, Case{true, false, true}})
    for (const int threads : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "fixed " << c.fixed << " phas " << c.phas << " selected " << c.selected
                                          << " threads " << threads);
        const auto work_list = [&](int count, std::uint32_t reflection_seed, std::uint32_t value_seed) {
            Session run;
            load_trigonal_list(run, count, reflection_seed, value_seed, c.fixed, c.phas, c.selected);
            EXPECT_TRUE(gtpopc(run.state));
            return run.state.tfrftf.coefficients;
        };
        CoefficientSpace space;
        std::shared_ptr<const CoefficientOrder> first_order;
        const struct Step {
            int count;
            std::uint32_t reflection_seed, value_seed;
            bool same_order;
        } steps[] = {{300, 1, 1, false}, {300, 1, 2, true}, {300, 1, 3, true}, {250, 4, 4, false}};
        for (const Step& step : steps) {
            Session run;
            load_trigonal_list(run, step.count, step.reflection_seed, step.value_seed, c.fixed, c.phas, c.selected);
            run.state.cntrol.rfma = 1;
            run.state.threads = threads;
            ASSERT_TRUE(gtpopc(run.state, space));
            ASSERT_TRUE(space.order);
            EXPECT_EQ(space.order == first_order, step.same_order);
            first_order = space.order;
            const std::vector<FourierCoefficient> expected = work_list(step.count, step.reflection_seed, step.value_seed);
            const std::vector<FourierCoefficient>& got = run.state.tfrftf.coefficients;
            ASSERT_EQ(got.size(), expected.size());
            ASSERT_GT(got.size(), 50u);
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_EQ(got[i].packed, expected[i].packed) << i;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i].re), std::bit_cast<std::uint32_t>(expected[i].re)) << i;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i].im), std::bit_cast<std::uint32_t>(expected[i].im)) << i;
            }
        }
    }
}

TEST(FourierCoefficients, NoPositiveCoefficientWarnsAndFormsNothing) {
    Session run;
    load_fixture(run, false, false);
    for (auto& v : run.state.obsdat.values) v[1] = 0.0f;
    EXPECT_FALSE(gtpopc(run.state));
    EXPECT_NE(run.log().find(" GTPOPC> *Warning* Maximum coefficient is less than 0\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("popc.dat"));
}

TEST(FourierCoefficients, MoreCoefficientsThanATransformTakesWriteTheFileButNoMap) {
    // P2 (b unique) with a fixed part: 75,001 reflections (h, k, l), k and l > 0, each give
    // Ft conj(F1) at (h, k, l), Ft conj(F2) at the two-fold's (-h, k, -l), turned into the half
    // space as (h, -k, l), and F1 conj(F2) at (-2h, 0, -2l), turned into (2h, 0, 2l): 150,002
    // distinct indices from the first two and 8 x 101 from the third, past what a transform
    // takes. (Regression: the test once planted 150,001 reflections, past the end of the list's
    // arrays.) The file task writes its file and ends normally without a map; a search driven by
    // rotation-function results skips the orientation. Neither may leave the list of an earlier
    // orientation (planted here) to be transformed in place of this one.
    for (const bool quiet : {true, false}) {
        SCOPED_TRACE(quiet ? "RF-driven search" : "file task");
        Session run;
        run.commands({"CELL 300 300 300 90 100 90", "SYMM 3"});
        State& state = run.state;
        spgsym(state);
        ASSERT_EQ(state.spgcym.nsym, 2);
        state.cntrol.popc = quiet ? 0 : 1;
        state.cntrol.rfpe = quiet ? 1 : 0;
        state.tfrftf.repeat_switch = quiet ? 1 : 0;
        state.atmdat.molecules[0].molflg = 'R';
        state.atmdat.molecules[1].molflg = 'T';
        state.caldat.allocate();
        const int count = max_fourier_coefficients / 2 + 1;
        ASSERT_LE(count, MAXREF);
        const auto second = static_cast<std::size_t>(state.obsdat.term_limit);
        std::set<Hkl> pair_indices;
        for (int n = 0; n < count; ++n) {
            const Hkl h{n % 101 - 50, 1 + (n / 101) % 100, 1 + n / (101 * 100)};
            pair_indices.insert({2 * h[0], 0, 2 * h[2]});
            state.obsdat.packed_index.push_back(pakhkl(h, 1, 0));
            state.obsdat.values.push_back({1.0f, 1.0f, 0.0f});
            state.caldat.fixed[static_cast<std::size_t>(n)] = {1.0f, 0.0f};
            state.caldat.per_operator[static_cast<std::size_t>(n)] = {0.0f, 1.0f};
            state.caldat.per_operator[second + static_cast<std::size_t>(n)] = {1.0f, 0.0f};
        }
        const int distinct = 2 * count + static_cast<int>(pair_indices.size());
        ASSERT_EQ(pair_indices.size(), 8u * 101u);
        ASSERT_GT(distinct, max_fourier_coefficients);
        state.obsdat.nref = state.obsdat.nrefin = count;
        state.obsshl.sum_i = static_cast<real>(count);
        state.tfrftf.coefficients = {FourierCoefficient{pakhkl(Hkl{1, 2, 3}, 0, 0), 1400.0f, 0.0f}};
        EXPECT_EQ(gtpopc(state), !quiet);
        EXPECT_NE(run.log().find(" GTPOPC> *Warning* Too many reflections\n GTPOPC> FFT will not be carried out\n"),
                  std::string::npos);
        EXPECT_EQ(run.log().find("CHKFFT>"), std::string::npos);
        EXPECT_TRUE(state.tfrftf.coefficients.empty());
        if (!quiet) {
            EXPECT_EQ(file_lines("popc.dat").size(), static_cast<std::size_t>(distinct));
            // The count is the merged one.
            EXPECT_EQ(state.tfrftf.ntfref, distinct);
        } else {
            EXPECT_FALSE(std::filesystem::exists("popc.dat"));
        }
    }
}

TEST(FourierCoefficients, P1WithoutFixedMoleculeListsTheOriginOnly) {
    Session run;
    load_fixture(run, false, false);
    run.state.spgcym.nsym = 1;
    EXPECT_TRUE(gtpopc(run.state));
    EXPECT_NE(run.log().find(" GTPOPC> *Warning* No need to do translation search in space group P1."),
              std::string::npos);
    EXPECT_NE(run.print_file().find("                 1       1   1   1        0.0000    0.0000    0.0000"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("popc.dat"));
}

TEST(FourierCoefficients, IndicesAreTurnedIntoTheHalfSpace) {
    struct Case {
        Hkl in, out;
        bool turned;
    };
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}, false},   {{1, 2, -3}, {-1, -2, 3}, true}, {{5, -1, 0}, {-5, 1, 0}, true},
        {{-5, 1, 0}, {-5, 1, 0}, false}, {{-2, 0, 0}, {2, 0, 0}, true},   {{2, 0, 0}, {2, 0, 0}, false},
        {{0, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        Hkl h = c.in;
        EXPECT_EQ(fold_to_half_space(h), c.turned);
        EXPECT_EQ(h, c.out);
    }
    // h M is the row vector times the matrix: (1, 2, 3) times the screw axis's rotation.
    const IntegerMatrix3 two_fold{-1, 0, 0, 0, 1, 0, 0, 0, -1};
    EXPECT_EQ(coefficient_index({1, 2, 3}, two_fold), (Hkl{-1, 2, -3}));
    const IntegerMatrix3 cycle{0, 1, 0, 0, 0, 1, 1, 0, 0};  // column by column: rows (0 0 1), (1 0 0), (0 1 0)
    EXPECT_EQ(coefficient_index({1, 2, 3}, cycle), (Hkl{2, 3, 1}));
}

// ---- Grid ----

TEST(FourierGrid, PointsPerAxisFromTheLargestIndex) {
    const auto grid = choose_fourier_grid({10, 7, 0});
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->nx, 30);
    EXPECT_EQ(grid->ny, 24);
    EXPECT_EQ(grid->nz, 2);
    // 300 points per axis pass 24,000,000; sampling 25 gives 250.
    const auto finer = choose_fourier_grid({100, 100, 100});
    ASSERT_TRUE(finer);
    EXPECT_EQ(finer->nx, 250);
    EXPECT_FALSE(choose_fourier_grid({250, 250, 250}));
}

TEST(FourierGrid, TooLargeAGridWarnsAndMakesNoMap) {
    Session run;
    run.state.obsdat.hklmm = {-250, 250, -250, 250, 0, 250};
    EXPECT_FALSE(chkfft(run.state, 5));
    EXPECT_NE(run.log().find(" CHKFFT> Maximum h, k, l index  250 250 250\n"
                             " CHKFFT> *Warning* Too many grid points in map\n"),
              std::string::npos);
}

TEST(FourierGrid, ACoefficientMapIsTheSumOverBothHalves) {
    // One coefficient C at (1, 2, 0) gives 2 |C| cos(phase - 2 pi h.x).
    Session run;
    run.state.tfrftf.coefficients = {{pakhkl({1, 2, 0}, 0, 0), 3.0f, 4.0f}};
    const auto grid = choose_fourier_grid({1, 2, 0});
    ASSERT_TRUE(grid);
    const std::vector<real> map = coefficient_map(run.state, *grid);
    for (int y = 0; y < grid->ny; ++y) {
        for (int x = 0; x < grid->nx; ++x) {
            const double angle = std::atan2(4.0, 3.0) - 2.0 * std::acos(-1.0) * (1.0 * x / grid->nx + 2.0 * y / grid->ny);
            EXPECT_NEAR(map[static_cast<std::size_t>(x + grid->nx * y)], 10.0 * std::cos(angle), 1e-4);
        }
    }
}

// ---- Self vectors and difference synthesis ----

TEST(SelfVectors, EntriesWithoutAShellAreLeftAlone) {
    Session run;
    load_fixture(run, true, false);
    State& state = run.state;
    state.slimtz.self_weight = 0.5f;
    state.obsshl.nshell = 1;
    state.obsshl.limit[0] = 0.1f;
    state.obsdat.packed_index[1] = pakhkl(fixture[1].hkl, 0, 0);
    rmself(state);
    // Shell 1: So = sqrt 2 + sqrt 3, Sc = |Ft + F1 + F2| summed; value 2 becomes I k - w^2 S.
    auto magnitude = [](double a, double b) { return std::hypot(a, b); };
    const double so = std::sqrt(2.0) + std::sqrt(3.0);
    const double sc = magnitude(4.5, -0.5) + magnitude(1, 2);
    const double k = (sc / so) * (sc / so);
    EXPECT_NEAR(state.obsdat.values[0][1], 2.0 * k - 0.25 * (0.5 + 10 + 5), 1e-4);
    EXPECT_NEAR(state.obsdat.values[2][1], 3.0 * k - 0.25 * (1 + 2 + 8), 1e-4);
    EXPECT_EQ(state.obsdat.values[1][1], 1.0f);
    EXPECT_EQ(state.slimtz.self_weight, 0.5f);
}

TEST(DifferenceSynthesis, AListOfZeroCoefficientsScoresZero) {
    Session run;
    load_fixture(run, true, false);
    std::vector<real> map;
    EXPECT_EQ(difmap(run.state, {0.1f, 0.2f, 0.3f}, map), 0.0f);
    // The grid comes from the list's own largest indices (2, 3, 3): 6 x 10 x 10 points.
    EXPECT_EQ(map.size(), static_cast<std::size_t>(6 * 10 * 10));
    for (auto& v : run.state.obsdat.values) v[2] = 1.0f;
    const real peak = difmap(run.state, {0.1f, 0.2f, 0.3f}, map);
    EXPECT_GT(peak, 1.0f);
    EXPECT_TRUE(std::isfinite(peak));
}

// ---- Whole runs with known answers ----

struct Peak {
    std::array<double, 3> x;
    double height;
};

/// The listed peaks of the print file, best first.
std::vector<Peak> listed_peaks(const std::string& print) {
    std::vector<Peak> peaks;
    const auto start = print.find("Listing of the top");
    if (start == std::string::npos) return peaks;
    std::istringstream in(print.substr(start));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int n = 0, i = 0, j = 0, k = 0;
        Peak p{};
        if (!(fields >> n >> i >> j >> k >> p.x[0] >> p.x[1] >> p.x[2] >> p.height)) {
            if (!peaks.empty()) break;
            continue;
        }
        peaks.push_back(p);
    }
    return peaks;
}

/// Whether x lies within one grid step of t on every axis, modulo the origin shifts `shift` (per
/// axis: 0.5 for shifts by halves, 0 for none).
bool is_at(const Peak& p, const std::array<double, 3>& t, const std::array<int, 3>& grid,
           const std::array<double, 3>& shift) {
    for (std::size_t a = 0; a < 3; ++a) {
        const double period = shift[a] > 0 ? shift[a] : 1.0;
        double d = std::fmod(p.x[a] - t[a], period);
        if (d < 0) d += period;
        d = std::min(d, period - d);
        if (d > 1.0 / grid[a] + 1e-6) return false;
    }
    return true;
}

/// Runs zu on `lines` after copying the data files into the session folder, named there.
int run_job(Session& run, const std::vector<std::string>& files, std::vector<std::string> lines) {
    for (const auto& f : files) std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + f, run.folder / f);
    for (auto& line : lines) {
        for (const auto& f : files) {
            const auto at = line.find(f);
            if (at != std::string::npos) line.replace(at, f.size(), (run.folder / f).string());
        }
    }
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text);
    return run_zu(run.state, input);
}

TEST(FourierRuns, PopcFindsTheSyntheticMoleculeAtItsTranslation) {
    Session run;
    ASSERT_EQ(run_job(run, {"p212121_1mol.hkl", "p212121_1mol_model.pdb"},
                      {"CELL 60 70 80", "SYMM 19", "RESO 10 4", "FOBS p212121_1mol.hkl", "COOR FO PDB",
                       "COOR IN p212121_1mol_model.pdb", "COOR RO 20 50 110", "COOR FL R", "FUNC POPC"}),
              0);
    const auto peaks = listed_peaks(run.print_file());
    ASSERT_FALSE(peaks.empty());
    EXPECT_TRUE(is_at(peaks[0], {0.13, 0.21, 0.32}, run.state.slimtz.ngrid, {0.5, 0.5, 0.5}))
        << peaks[0].x[0] << " " << peaks[0].x[1] << " " << peaks[0].x[2];
    // This popc.dat (pinned by the program test popc_p212121) summed in P1 by
    // zu/tests/data/sum_coefficients_p1.py (numpy) on a 60 x 70 x 80 grid peaks at
    // (0.6333, 0.7143, 0.8250): T shifted by (1/2, 1/2, 1/2).
    EXPECT_TRUE(is_at({{0.6333, 0.7143, 0.8250}, 0}, {0.13, 0.21, 0.32}, {60, 70, 80}, {0.5, 0.5, 0.5}));
    EXPECT_EQ(file_lines("popc.dat"),
              file_lines(std::string(ZU_TEST_DATA) + "/../programs/popc_p212121.expected/popc.dat"));
    EXPECT_EQ(file_lines("popc.dat").size(), 1356u);
}

TEST(FourierRuns, PopcOnTheRealDataPlacesTheRealModelAmongTheTopThree) {
    Session run;
    ASSERT_EQ(run_job(run, {"1cbs_fobs.hkl", "1cbs_real_model.pdb"},
                      {"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 8 4", "FOBS 1cbs_fobs.hkl", "COOR FO PDB",
                       "COOR IN 1cbs_real_model.pdb", "COOR RO 74.9147 77.4789 183.677", "COOR FL R", "FUNC POPC"}),
              0);
    const auto peaks = listed_peaks(run.print_file());
    ASSERT_GE(peaks.size(), 3u);
    bool found = false;
    for (std::size_t i = 0; i < 3; ++i)
        found = found || is_at(peaks[i], {0.387358, 0.437526, 0.355694}, run.state.slimtz.ngrid, {0.5, 0.5, 0.5});
    EXPECT_TRUE(found);
}

TEST(FourierRuns, EcecPlacesTheSecondCopyAgainstTheFixedFirst) {
    Session run;
    const std::string pdb = "p21_2mol_ncs2_model.pdb";
    ASSERT_EQ(run_job(run, {"p21_2mol_ncs2.hkl", pdb},
                      {"CELL 60 80 70 90 100 90", "SYMM 4", "RESO 10 4", "FOBS p21_2mol_ncs2.hkl", "COOR FO PDB",
                       "COOR IN " + pdb, "COOR RO 30 40 50", "COOR TR 3.56893 20.0 13.78731", "COOR FL T",
                       "COOR ST 2", "COOR IN " + pdb, "COOR RO 30 80 230", "COOR FL R", "FUNC ECEC"}),
              0);
    const auto peaks = listed_peaks(run.print_file());
    ASSERT_FALSE(peaks.empty());
    // The fixed copy fixes the origin: no shift allowed.
    EXPECT_TRUE(is_at(peaks[0], {0.55, 0.25, 0.55}, run.state.slimtz.ngrid, {0, 0, 0}))
        << peaks[0].x[0] << " " << peaks[0].x[1] << " " << peaks[0].x[2];
    EXPECT_TRUE(std::filesystem::exists("ecec.dat"));
}

TEST(FourierRuns, TheEcecMapStoredAndReadBackGivesTheTranslationAgain) {
    Session run;
    const std::string pdb = "p21_2mol_ncs2_model.pdb";
    const std::string map = (run.folder / "ecec.map").string();
    ASSERT_EQ(run_job(run, {"p21_2mol_ncs2.hkl", pdb},
                      {"CELL 60 80 70 90 100 90", "SYMM 4", "RESO 10 4", "FOBS p21_2mol_ncs2.hkl", "COOR FO PDB",
                       "COOR IN " + pdb, "COOR RO 30 40 50", "COOR TR 3.56893 20.0 13.78731", "COOR FL T",
                       "COOR ST 2", "COOR IN " + pdb, "COOR RO 30 80 230", "COOR FL R", "MAPF " + map, "FUNC ECEC"}),
              0)
        << run.log();
    const auto searched = listed_peaks(run.print_file());
    ASSERT_GE(searched.size(), 5u);
    ASSERT_TRUE(is_at(searched[0], {0.55, 0.25, 0.55}, run.state.slimtz.ngrid, {0, 0, 0}));

    Session again;
    ASSERT_EQ(run_job(again, {}, {"PEAK 2 20 " + map}), 0) << again.log();
    const auto read = listed_peaks(again.print_file());
    ASSERT_GE(read.size(), 5u) << again.print_file();
    // The same translation on top, with no origin shift (the fixed copy fixes the origin)...
    EXPECT_TRUE(is_at(read[0], {0.55, 0.25, 0.55}, again.state.slimtz.ngrid, {0, 0, 0}))
        << read[0].x[0] << " " << read[0].x[1] << " " << read[0].x[2];
    // ...and the leading peaks where the search listed them, their heights as stored (0.1 apart).
    for (std::size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(read[n].x, searched[n].x) << n;
        EXPECT_NEAR(read[n].height, searched[n].height, 0.1) << n;
    }
}

TEST(FourierRuns, EoecWithIndependentPhasesFindsTheTranslation) {
    // Phases computed by gemmi from the crystal content (zu/tests/data/make_eoec_phases.py).
    Session run;
    ASSERT_EQ(run_job(run, {"p212121_1mol_phased.hkl", "p212121_1mol_model.pdb"},
                      {"CELL 60 70 80", "SYMM 19", "RESO 10 4", "FOBS p212121_1mol_phased.hkl", "FORM (3i4, 3f8.2)",
                       "COOR FO PDB", "COOR IN p212121_1mol_model.pdb", "COOR RO 20 50 110", "COOR FL R",
                       "FUNC EOEC"}),
              0);
    const auto peaks = listed_peaks(run.print_file());
    ASSERT_FALSE(peaks.empty());
    // Observed phases fix the origin too.
    EXPECT_TRUE(is_at(peaks[0], {0.13, 0.21, 0.32}, run.state.slimtz.ngrid, {0, 0, 0}))
        << peaks[0].x[0] << " " << peaks[0].x[1] << " " << peaks[0].x[2];
}

TEST(FourierRuns, SameMapAndListingForOneAndThreeThreads) {
    std::string listings[2];
    for (int t = 0; t < 2; ++t) {
        Session run;
        run.state.threads = t == 0 ? 1 : 3;
        run_job(run, {"p212121_1mol.hkl", "p212121_1mol_model.pdb"},
                {"CELL 60 70 80", "SYMM 19", "RESO 10 5", "FOBS p212121_1mol.hkl", "COOR FO PDB",
                 "COOR IN p212121_1mol_model.pdb", "COOR RO 20 50 110", "COOR FL R", "FUNC POPC"});
        const std::string print = run.print_file();
        const auto from = print.find("FUNCTION POPC");
        listings[t] = print.substr(from, print.find("Listing of input commands") - from);
        listings[t] += run.log().substr(run.log().find(" FOBSIN>"));
    }
    EXPECT_EQ(listings[0], listings[1]);
}

}  // namespace
}  // namespace zu
