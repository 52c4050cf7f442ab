#include "kova/grids/fourier_grids.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/tests/map_session.hpp"
#include "kova/translation/translation_functions.hpp"

namespace kova {
namespace {

using foundations::Hkl;
using test_support::fatal_lines_of;
using test_support::MapSession;
using test_support::Session;

constexpr double two_pi = 6.283185307179586;

/// A run after the first input check of the given commands (cells and symmetry in place).
struct Checked : Session {
    explicit Checked(const std::vector<std::string>& lines) {
        commands(lines);
        chekin(state, 1);
        terminal.str("");
    }
};

void set_extremes(acryst& a, const Hkl& low, const Hkl& high) {
    a.hklmm = {low, high};
}

/// Crystal B's large terms: the two index triples whose largest indices the model grid takes.
void set_large_terms(State& s, const Hkl& low, const Hkl& high) {
    kova::allocate_b_list(s.memory);
    s.memory.bhkl[0] = low;
    s.memory.bhkl[1] = high;
    s.bcryst.nbig = 2;
}

/// The terminal line that starts with `prefix` (empty when there is none).
std::string line_starting(const std::string& log, const std::string& prefix) {
    const std::size_t at = log.find(prefix);
    if (at == std::string::npos) return {};
    return log.substr(at, log.find('\n', at) - at);
}

// ---- inifft ----

TEST(Inifft, GridPerAxisFollowsTheLargestIndexAndTheLaueClass) {
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        Hkl low, high;
        const char* indices;
        const char* points;
    };
    const Case cases[] = {
        // 10 x 30 / 10 = 30; 7 gives 21, raised to 22 and then to 24 (22 has the factor 11); 0 gives 2.
        {"P1", {}, {-10, -7, 0}, {4, 3, 0}, "  10   7   0", "  30  24   2"},
        {"P3 keeps h and k apart (Laue code 7)",
         {"ASYM 143"},
         {-10, -7, 0},
         {4, 3, 0},
         "  10   7   0",
         "  30  24   2"},
        {"P4 gives x and y the larger of h and k",
         {"ASYM 75"},
         {-10, -7, 0},
         {4, 3, 0},
         "  10  10   0",
         "  30  30   2"},
        {"P622 likewise", {"ASYM 177"}, {-3, -7, -1}, {4, 3, 2}, "   7   7   2", "  24  24   6"},
        {"P23 gives all three axes the largest",
         {"ASYM 195"},
         {-3, -7, 0},
         {4, 3, 12},
         "  12  12  12",
         "  36  36  36"},
        {"GLTF samples at 40 tenths", {"GLTF"}, {-10, -7, 0}, {4, 3, 0}, "  10   7   0", "  40  30   2"},
    };
    for (const Case& c : cases) {
        Checked run(c.commands);
        set_large_terms(run.state, c.low, c.high);
        inifft(run.state);
        const std::string log = run.log();
        EXPECT_EQ(line_starting(log, " INIFFT> Maximum"),
                  std::string(" INIFFT> Maximum reflection index ") + c.indices)
            << c.what;
        EXPECT_EQ(line_starting(log, " INIFFT> Number"),
                  std::string(" INIFFT> Number of grid points in the electron density map ") + c.points)
            << c.what;
    }
}

TEST(Inifft, FewerPointsAtCoarserSamplingWithALargerBIncrement) {
    struct Case {
        int index;
        int points;  // along each axis
        real added;  // to the B increment of the resolution
    };
    // 200: 600**3 points are too many at 30 tenths, 500**3 fit at 25. 220: 720**3 and 576**3 are too
    // many, 480**3 fit at 21.
    for (const Case c : {Case{20, 60, 0}, Case{200, 500, 10}, Case{220, 480, 20}}) {
        Checked run({});
        set_large_terms(run.state, {-c.index, -c.index, 0}, {c.index, c.index, c.index});
        run.state.acryst.dmin = 2.0f;
        inifft(run.state);
        const auto& g = run.state.fft3do;
        EXPECT_EQ((std::array<int, 3>{g.nx, g.ny, g.nz}), (std::array<int, 3>{c.points, c.points, c.points}))
            << c.index;
        const real binc = static_cast<real>(0.5 * std::exp(2.1) + 2.0) + c.added;
        EXPECT_NEAR(run.state.atmdat.binc, binc, 1e-4) << c.index;
        char expected[80];
        std::snprintf(expected, sizeof expected,
                      " INIFFT> Atomic B values incremented by%6.1f for the FFT calculation",
                      static_cast<double>(binc));
        EXPECT_EQ(line_starting(run.log(), " INIFFT> Atomic"), expected) << c.index;
    }
}

// Regression: the P1 expansion of a hexagonal crystal reaches |h| + |k|, beyond the file's
// indices, and the grid chosen for the file's indices could not hold the expanded terms.
TEST(Inifft, TheGridHoldsTheHexagonalExpansionOfTheLargeTerms) {
    Checked run({"CROS T", "BCEL 63.4 63.4 83.8 90 90 120", "BSYM 169"});
    State& s = run.state;
    set_large_terms(s, {1, 2, 3}, {1, 2, 3});
    s.bcryst.nbig = 1;
    set_extremes(s.acryst, {1, 2, 3}, {1, 2, 3});
    std::ostringstream listing;
    expanb(s.bcryst, s.memory, s.spgcym, false, s.lunits.title, listing, run.terminal);
    // P61 takes (1, 2, 3) to (-2, 3, 3), (-3, 1, 3), ... (and their mates on l < 0 to nothing).
    ASSERT_EQ(s.bcryst.nbig, 6);
    run.terminal.str("");
    inifft(s);
    EXPECT_EQ(line_starting(run.log(), " INIFFT> Maximum"), " INIFFT> Maximum reflection index    3   3   3");
    for (std::size_t t = 0; t < 6; ++t) EXPECT_GE(s.memory.bhkl[t][0], 0) << t;
}

TEST(Inifft, TooManyPointsEvenAtTheCoarsestSamplingIsFatal) {
    Checked run({});
    set_large_terms(run.state, {-250, -250, 0}, {250, 250, 500});
    EXPECT_EQ(
        fatal_lines_of([&] { inifft(run.state); }),
        (std::vector<std::string>{" INIFFT> *Fatal* Program array size not big enough", " Program Abort"}));
    EXPECT_EQ(run.log(), "");
}

TEST(Inifft, PositionsAndScaleFactorOfEachLargeTerm) {
    // The scale factors take crystal B's cell volume and metric.
    Checked run({"CROS T", "ACEL 40 50 60 90 90 90", "BCEL 40 50 60 90 90 90"});
    State& s = run.state;
    // The file's extremes play no part: the grid is chosen for the terms it receives.
    set_extremes(s.acryst, {-10, -7, -3}, {10, 7, 3});
    s.acryst.dmin = 3.0f;
    kova::allocate_b_list(s.memory);
    const std::vector<Hkl> terms{{2, -1, 3}, {-2, 1, -3}, {0, 2, 1}, {0, -3, 0}, {0, 0, 0}, {-1, 0, 2}};
    for (std::size_t t = 0; t < terms.size(); ++t) s.memory.bhkl[t] = terms[t];
    s.bcryst.nbig = static_cast<int>(terms.size());
    inifft(s);

    const int nx = 6, ny = 10, nz = 10;  // 2 x 30 / 10 = 6; 3 x 30 / 10 = 9, raised to 10
    ASSERT_EQ(s.fft3do.nx, nx);
    ASSERT_EQ(s.fft3do.ny, ny);
    ASSERT_EQ(s.fft3do.nz, nz);
    struct Expected {
        Hkl turned;
        int complex_position, hermitian_position, mate_position;
    };
    // Complex: 2 (x + nx y + nx ny z) + 1; Hermitian half: nx (y + ny z) + 2h + 1; the mate of
    // (0, k, l) at y = (ny - k) mod ny, z = (nz - l) mod nz; negative k and l counted from the far end.
    const Expected expected[] = {
        {{2, -1, 3}, 2 * (2 + nx * (ny - 1) + nx * ny * 3) + 1, nx * ((ny - 1) + ny * 3) + 5, -1},
        {{2, -1, 3}, 2 * (2 + nx * (ny - 1) + nx * ny * 3) + 1, nx * ((ny - 1) + ny * 3) + 5, -1},
        {{0, 2, 1}, 2 * (nx * 2 + nx * ny * 1) + 1, nx * (2 + ny * 1) + 1, nx * ((ny - 2) + ny * 9) + 1},
        {{0, -3, 0}, 2 * (nx * (ny - 3)) + 1, nx * (ny - 3) + 1, nx * 3 + 1},
        {{0, 0, 0}, 1, 1, 1},
        {{1, 0, -2}, 2 * (1 + nx * ny * 8) + 1, nx * ny * 8 + 3, -1},
    };
    const double binc = 0.5 * std::exp(3.1) + 2.0;
    EXPECT_NEAR(s.atmdat.binc, binc, 1e-4);
    const double volume = 40.0 * 50.0 * 60.0;
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const Expected& e = expected[t];
        EXPECT_EQ(s.memory.bhkl[t], e.turned) << t;
        EXPECT_EQ(s.memory.chkl[t], (Hkl{e.complex_position, e.hermitian_position, e.mate_position})) << t;
        const auto [h, k, l] = e.turned;
        const double s2 = h * h / 1600.0 + k * k / 2500.0 + l * l / 3600.0;
        const double scale = volume / (nx * ny * nz) * std::exp(binc * s2 / 4.0);
        EXPECT_NEAR(s.memory.aphase[t], scale, 1e-5 * scale) << t;
    }
}

// ---- the coefficient map, and chkfft (a translation search's) that reports it ----

struct Coefficient {
    Hkl hkl;
    real first;   // real part
    real second;  // imaginary part
};

/// A translation-search run whose coefficient list holds `list`, with crystal A's index extremes
/// those of the list, as the coefficient routines leave them.
struct CoefficientRun : MapSession {
    explicit CoefficientRun(const std::vector<Coefficient>& list) {
        state.tfuncn.tftype = 1;
        kova::allocate_a_list(state.memory);
        Hkl low{9999, 9999, 9999}, high{-999, -999, -999};
        for (std::size_t c = 0; c < list.size(); ++c) {
            state.memory.apack[c] = foundations::pakhkl(list[c].hkl);
            state.memory.aint[c] = list[c].first;
            state.memory.aphase[c] = list[c].second;
            for (std::size_t m = 0; m < 3; ++m) {
                low[m] = std::min(low[m], list[c].hkl[m]);
                high[m] = std::max(high[m], list[c].hkl[m]);
            }
        }
        state.tfuncn.ntfref = static_cast<int>(list.size());
        set_extremes(state.acryst, low, high);
    }
    /// The map value at grid point (x, y, z), each from 0.
    real map(int x, int y, int z) {
        const auto& g = state.fft3do;
        return state.xxpand.grid()[1 + static_cast<std::size_t>(x + g.nx * (y + g.ny * z))];
    }
};

/// rho(x, y, z) = sum over the full sphere of F(h) e^(-2 pi i h.x), the list holding one of each
/// Friedel pair: F(0, 0, 0) counts once (its real part), every other term twice.
double naive_map(const std::vector<Coefficient>& list, const foundations::fft3do& g, int x, int y, int z) {
    double rho = 0;
    for (const Coefficient& c : list) {
        const auto [h, k, l] = c.hkl;
        if (h == 0 && k == 0 && l == 0) {
            rho += c.first;
            continue;
        }
        const double angle = two_pi * (double(h) * x / g.nx + double(k) * y / g.ny + double(l) * z / g.nz);
        rho += 2.0 * (c.first * std::cos(angle) + c.second * std::sin(angle));
    }
    return rho;
}

TEST(CoefficientMap, SingleTermsGiveTheirHandValues) {
    struct Case {
        const char* what;
        Coefficient term;
        double (*value)(int x, int y, int nx, int ny);
    };
    const Case cases[] = {
        {"F(0,0,0) = c is c everywhere", {{0, 0, 0}, 2.5f, 0.0f}, [](int, int, int, int) { return 2.5; }},
        // F(0,0,0) is its own mate: an imaginary part must not leak into the map.
        {"an imaginary part of F(0,0,0) is dropped",
         {{0, 0, 0}, 2.5f, 1.0f},
         [](int, int, int, int) { return 2.5; }},
        {"F(1,0,0) = 1 is 2 cos(2 pi x / nx)",
         {{1, 0, 0}, 1.0f, 0.0f},
         [](int x, int, int nx, int) { return 2.0 * std::cos(two_pi * x / nx); }},
        // F(0,1,0) = i is stored with its mate F(0,-1,0) = -i: i e^(-i a) - i e^(i a) = 2 sin a.
        {"F(0,1,0) = i is 2 sin(2 pi y / ny)",
         {{0, 1, 0}, 0.0f, 1.0f},
         [](int, int y, int, int ny) { return 2.0 * std::sin(two_pi * y / ny); }},
    };
    for (const Case& c : cases) {
        CoefficientRun run({c.term});
        ASSERT_TRUE(compute_coefficient_map(run.state)) << c.what;
        const auto& g = run.state.fft3do;
        for (int z = 0; z < g.nz; ++z)
            for (int y = 0; y < g.ny; ++y)
                for (int x = 0; x < g.nx; ++x)
                    ASSERT_NEAR(run.map(x, y, z), c.value(x, y, g.nx, g.ny), 1e-5)
                        << c.what << " at " << x << " " << y << " " << z;
    }
}

TEST(CoefficientMap, ListsTheGridAndMatchesTheNaiveSum) {
    // One of each Friedel pair as the coefficient routines keep them: l > 0, or l = 0 and k > 0, or
    // k = l = 0 and h >= 0; terms with h < 0 are placed as their mates, terms with h = 0 with theirs.
    std::mt19937 random(8142);
    std::uniform_real_distribution<double> value(-3.0, 3.0);
    std::vector<Coefficient> list{{{0, 0, 0}, 4.0f, 0.0f}};
    for (int l = 0; l <= 3; ++l)
        for (int k = -4; k <= 4; ++k)
            for (int h = -5; h <= 5; ++h) {
                const bool first_half = l > 0 || k > 0 || (k == 0 && h > 0);
                if (first_half && (h + 2 * k + l) % 3 == 0)
                    list.push_back(
                        {{h, k, l}, static_cast<real>(value(random)), static_cast<real>(value(random))});
            }
    CoefficientRun run(list);
    ASSERT_TRUE(compute_coefficient_map(run.state));
    // 5, 4 and 3 at 30 tenths: 15 raised to 16, 12, 9 raised to 10.
    EXPECT_EQ(run.log(),
              " CHKFFT> Maximum h, k, l index    5   4   3\n"
              " CHKFFT> Number of grid points in the Fourier transform   16  12  10\n");
    const auto& g = run.state.fft3do;
    ASSERT_EQ((std::array<int, 6>{g.nx, g.ny, g.nz, g.hmax, g.kmax, g.lmax}),
              (std::array<int, 6>{16, 12, 10, 5, 4, 3}));
    for (int z = 0; z < g.nz; ++z)
        for (int y = 0; y < g.ny; ++y)
            for (int x = 0; x < g.nx; ++x)
                ASSERT_NEAR(run.map(x, y, z), naive_map(list, g, x, y, z), 2e-3) << x << " " << y << " " << z;
    // The list keeps its values: turning an index is done on the way into the grid only.
    for (std::size_t c = 0; c < list.size(); ++c) {
        EXPECT_EQ(foundations::unpack_hkl(run.state.memory.apack[c]), list[c].hkl);
        EXPECT_EQ(run.state.memory.aphase[c], list[c].second);
    }
}

TEST(CoefficientMap, EarlierContentsOfTheGridAreCleared) {
    CoefficientRun run({{{1, 0, 0}, 1.0f, 0.0f}});
    const auto words = run.state.xxpand.grid();
    std::fill_n(words.begin(), 100, 7.0f);
    ASSERT_TRUE(compute_coefficient_map(run.state));
    EXPECT_NEAR(run.map(0, 1, 1), 2.0, 1e-5);
    EXPECT_NEAR(run.map(1, 1, 0), 2.0 * std::cos(two_pi / 4), 1e-5);
}

TEST(Chkfft, TooManyGridPointsWarnsOnTerminalAndPrintFileAndMakesNoMap) {
    CoefficientRun run({{{250, 250, 500}, 1.0f, 0.0f}, {{-250, -249, 0}, 1.0f, 0.0f}});
    run.state.slimtz.ngrid = {1, 1, 1};
    chkfft(run.state);
    const std::string warning =
        " CHKFFT> Maximum h, k, l index  250 250 500\n"
        " CHKFFT> *Warning* Too many grid points in map\n"
        " CHKFFT> FFT will not be carried out\n";
    EXPECT_EQ(run.log(), warning);
    EXPECT_EQ(run.listing(), warning);
    EXPECT_EQ(run.state.fft3do.nx, 0);
    EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{1, 1, 1}));
    EXPECT_FALSE(run.state.xxpand.is_allocated());
}

TEST(Chkfft, TheMapBecomesTheSearchGridAndIsReported) {
    std::vector<Coefficient> list;
    for (int l = 0; l <= 2; ++l)
        for (int k = -2; k <= 2; ++k)
            for (int h = -2; h <= 2; ++h)
                if (l > 0 || k > 0 || (k == 0 && h >= 0)) list.push_back({{h, k, l}, 1.0f, 0.0f});
    CoefficientRun run(list);
    chkfft(run.state);
    const State& s = run.state;
    ASSERT_EQ(s.slimtz.ngrid, (std::array<int, 3>{6, 6, 6}));
    for (const auto& axis : s.slimtz.slim) {
        EXPECT_EQ(axis[0], 0.0f);
        EXPECT_FLOAT_EQ(axis[1], 5.0f / 6.0f);
        EXPECT_FLOAT_EQ(axis[2], 1.0f / 6.0f);
    }
    // The full sphere of 125 unit terms peaks at the origin with 125; the report rescales it to 1000.
    EXPECT_FLOAT_EQ(s.miscel.mapmax, 1000.0f);
    const real scale = 1000.0f / 125.0f;
    for (const auto& p : std::vector<std::array<int, 3>>{{0, 0, 0}, {1, 0, 0}, {3, 2, 5}}) {
        const double expected = naive_map(list, s.fft3do, p[0], p[1], p[2]) * scale;
        if (expected > 800.0) {
            EXPECT_NEAR(run.map(p[0], p[1], p[2]), expected, 1e-2);
        } else {
            EXPECT_NEAR(run.map(p[0], p[1], p[2]), std::max(expected, -998.0), 1e-2);
        }
    }
    EXPECT_GT(s.miscel.across + s.miscel.down + s.miscel.sectax, 0);
    const std::string listing = run.listing();
    EXPECT_NE(listing.find("Statistics of the Specialized Translation Function Map"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("The maximum of the map is    1000.00"), std::string::npos) << listing;
}

}  // namespace
}  // namespace kova
