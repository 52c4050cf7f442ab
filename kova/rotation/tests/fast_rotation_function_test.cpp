// The fast rotation function: the section transform against a naive DFT, the maximum of a pair of
// P1 crystals related by a known rotation, the theta2 = 0 section, the period of a two-fold about
// z, and the same map for any thread count.
#include "kova/rotation/fast_rotation_function.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "kova/rotation/bessel_expansion.hpp"
#include "kova/driver.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"

namespace kova {
namespace {

using Complex = std::complex<real>;

std::vector<Complex> random_array(int n, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<Complex> a(static_cast<std::size_t>(n * n));
    for (auto& z : a) z = Complex(value(generator), value(generator));
    return a;
}

std::complex<double> naive_dft(const std::vector<Complex>& a, int n, int k1, int k2) {
    std::complex<double> sum(0, 0);
    for (int j2 = 0; j2 < n; ++j2) {
        for (int j1 = 0; j1 < n; ++j1) {
            const double angle = -2.0 * M_PI * static_cast<double>((j1 * k1 + j2 * k2) % n) / n;
            sum += std::complex<double>(a[static_cast<std::size_t>(j1 + n * j2)]) *
                   std::complex<double>(std::cos(angle), std::sin(angle));
        }
    }
    return sum;
}

TEST(FastRotationFunction, SectionTransformIsTheTwoDimensionalDft) {
    struct Case {
        int n;
        int stride;  // every stride-th output point in each direction is checked
    };
    for (const Case& c : {Case{8, 1}, Case{32, 1}, Case{128, 9}}) {
        const std::vector<Complex> input = random_array(c.n, 7u + static_cast<unsigned>(c.n));
        std::vector<Complex> output = input;
        SectionTransform(c.n).frffft(output);
        for (int k2 = 0; k2 < c.n; k2 += c.stride) {
            for (int k1 = 0; k1 < c.n; k1 += c.stride) {
                const std::complex<double> expected = naive_dft(input, c.n, k1, k2);
                const Complex got = output[static_cast<std::size_t>(k1 + c.n * k2)];
                EXPECT_NEAR(got.real(), expected.real(), 2.0e-5 * c.n) << c.n << " " << k1 << " " << k2;
                EXPECT_NEAR(got.imag(), expected.imag(), 2.0e-5 * c.n) << c.n << " " << k1 << " " << k2;
            }
        }
    }
}

TEST(FastRotationFunction, TwoFoldAboutZInCrystalBHalvesTheThetaOnePeriod) {
    // Only even M' exist: every section repeats after 180 degrees in theta1 (64 points).
    const RunningOrder order(20, 1, 2);
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<real> clmm(2 * order.size());
    for (real& c : clmm) c = value(generator);
    std::vector<real> dlmm;
    std::vector<double> scratch;
    gtdlmm(WignerTables(order), 66.0f, scratch, dlmm);
    std::vector<Complex> fmm;
    fill_section(order, clmm, dlmm, fast_section_edge, fmm);
    SectionTransform(fast_section_edge).frffft(fmm);
    real largest = 0;
    for (const Complex& z : fmm) largest = std::max(largest, std::fabs(z.real()));
    ASSERT_GT(largest, 1.0f);
    for (int q = 0; q < 128; ++q) {
        for (int p = 0; p < 64; ++p) {
            EXPECT_NEAR(fmm[static_cast<std::size_t>(p + 128 * q)].real(),
                        fmm[static_cast<std::size_t>(p + 64 + 128 * q)].real(), 1.0e-5f * largest);
        }
    }
}

/// Two P1 crystals with cubic 40 Angstrom cells and the same random large terms, crystal B's
/// reciprocal vectors those of crystal A rotated by R (ZYZ angles given), through the fast function
/// on the whole Eulerian grid.
struct RotatedPair {
    std::ostringstream terminal;
    std::ostringstream print;
    State state{terminal};

    RotatedPair(real t1, real t2, real t3, bool self, int threads) {
        static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf());
        state.threads = threads;
        state.slimtz.radius = 20.0f;
        state.acryst.dmin = 3.0f;
        state.cntrol.ifast = 1;
        state.cntrol.iself = self ? 1 : 0;
        state.cntrol.icros = self ? 0 : 1;
        // The reflection files of the crystals whose coefficients are set below.
        state.cntrol.iaobs = 1;
        state.cntrol.ibobs = self ? 0 : 1;
        state.spgcym.nsym = {1, 1, 1};
        for (auto& rotation : state.spgcym.irot) rotation[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        state.miscel.aorth = {40, 0, 0, 0, 40, 0, 0, 0, 40};
        // s_B(h) = R s_A(h): crystal B's de-orthogonalisation is D_A R^T with D_A = I / 40.
        Matrix3 r{};
        foundations::euler1(t1, t2, t3, r);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                foundations::at(state.miscel.bdeorth, i, j) = foundations::at(r, j, i) / 40.0f;
        chkfrf(state);
        kova::allocate_b_list(state.memory);
        std::mt19937 generator(11);
        std::uniform_int_distribution<int> index(-12, 12);
        std::uniform_int_distribution<int> l_index(0, 12);
        std::uniform_real_distribution<float> intensity(0.5f, 10.0f);
        int count = 0;
        while (count < 300) {
            const foundations::Hkl h{index(generator), index(generator), l_index(generator)};
            if (h[0] * h[0] + h[1] * h[1] + h[2] * h[2] > 169 || h == foundations::Hkl{0, 0, 0}) continue;
            state.memory.bhkl[static_cast<std::size_t>(count)] = h;
            state.memory.bint[static_cast<std::size_t>(count)] = intensity(generator);
            count += 1;
        }
        state.bcryst.nbig = count;
        gtalmn(state, 1);
        if (!self) gtalmn(state, 2);
        state.slimtz.slim = {{{0, 360, 0}, {0, 180, 3}, {0, 360, 0}}};
        frfsum(state);
    }
    real map(int i, int j, int k) const {
        const auto& n = state.slimtz.ngrid;
        return state.memory.rfmap[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))];
    }
    std::array<int, 3> maximum() const {
        const auto& n = state.slimtz.ngrid;
        std::array<int, 3> best{1, 1, 1};
        for (int k = 1; k <= n[2]; ++k)
            for (int j = 1; j <= n[1]; ++j)
                for (int i = 1; i <= n[0]; ++i)
                    if (map(i, j, k) > map(best[0], best[1], best[2])) best = {i, j, k};
        return best;
    }
};

TEST(FastRotationFunction, MaximumAtTheGridPointNearestTheRotationOfTheTwoCrystals) {
    struct Case {
        std::array<real, 3> angles;
        std::array<int, 3> nearest;  // grid indices: theta1, theta3 2.8125 apart, theta2 3 apart
    };
    const Case cases[] = {
        {{50.9f, 59.4f, 199.4f}, {19, 21, 72}},
        {{300.2f, 121.1f, 33.5f}, {108, 41, 13}},
    };
    for (const Case& c : cases) {
        const RotatedPair run(c.angles[0], c.angles[1], c.angles[2], false, 1);
        EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{128, 61, 128}));
        EXPECT_EQ(run.maximum(), c.nearest) << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];
    }
}

TEST(FastRotationFunction, SectionAtZeroDependsOnlyOnTheSumOfThetaOneAndThree) {
    const RotatedPair run(0, 0, 0, true, 1);
    real largest = 0;
    for (int i = 1; i <= 128; ++i) largest = std::max(largest, std::fabs(run.map(i, 1, 1)));
    for (int k = 1; k <= 128; k += 5) {
        for (int i = 1; i <= 128; ++i) {
            const int sum = (i - 1 + k - 1) % 128;
            EXPECT_NEAR(run.map(i, 1, k), run.map(sum + 1, 1, 1), 1.0e-4f * largest) << i << " " << k;
        }
    }
    // A self function peaks at theta1 + theta3 = 0 on that section.
    real peak = run.map(1, 1, 1);
    for (int i = 2; i <= 128; ++i) EXPECT_GT(peak, run.map(i, 1, 1)) << i;
}

// A cross function without crystal B's file (or A's) once ended by a signal in the sums over
// coefficients never computed: it ends by a fatal message naming the crystal.
TEST(FastRotationFunction, MissingReflectionFileEndsNamingTheCrystal) {
    const struct {
        int aobs;
        int bobs;
        char switched_off_for;  // the crystal the input check found without data
        const char* crystal;
    } cases[] = {{1, 0, 0, "B"}, {0, 0, 'B', "B"}, {0, 1, 0, "A"}, {0, 0, 'A', "A"}};
    for (const auto& c : cases) {
        std::ostringstream terminal;
        State state(terminal);
        state.cntrol.ifast = 1;
        state.cntrol.iself = 0;
        state.cntrol.icros = 1;
        state.cntrol.iaobs = c.aobs;
        state.cntrol.ibobs = c.bobs;
        state.cross_data_missing = c.switched_off_for;
        const std::string message = " FRFSUM> *Fatal* No reflection file has been specified for Crystal ";
        const std::vector<std::string> expected{"", message + c.crystal, " PROGRAM ABORT"};
        EXPECT_EQ(kova::testing::fatal_lines([&] { frfsum(state); }), expected) << c.crystal;
    }
}

TEST(FastRotationFunction, SameMapAndLinesForOneAndThreeThreads) {
    const RotatedPair one(300.2f, 121.1f, 33.5f, false, 1);
    const RotatedPair three(300.2f, 121.1f, 33.5f, false, 3);
    EXPECT_EQ(one.state.memory.rfmap, three.state.memory.rfmap);
    EXPECT_EQ(one.terminal.str(), three.terminal.str());
    EXPECT_NE(one.terminal.str().find(" FRFSUM> Number of sections in theta_2    61\n"
                                      " FRFSUM> Completed 10 sections\n"),
              std::string::npos);
    EXPECT_NE(one.terminal.str().find(" FRFSUM> Completed 60 sections\n"), std::string::npos);
}

/// What a whole run wrote: the terminal, the print file and the map file.
struct RunOutput {
    std::string terminal;
    std::string print;
    std::string map;
    int status = 0;
};

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The job run in a fresh folder of its own (removed afterwards) with the two-copy P21 data.
RunOutput run_job(const std::string& job, int threads) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kova_fast_XXXXXX").string();
    const std::filesystem::path folder = mkdtemp(pattern.data());
    std::filesystem::copy_file(std::filesystem::path(KOVA_TEST_DATA) / "p21_2mol_ncs2.hkl",
                               folder / "ncs.hkl");
    const auto back = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    std::ostringstream terminal;
    RunOutput output;
    {
        State state(terminal);
        state.threads = threads;
        std::istringstream input(job);
        output.status = run_kova(state, input);
    }
    std::filesystem::current_path(back);
    output.terminal = terminal.str();
    output.print = file_text(folder / "kova.prt");
    output.map = file_text(folder / "polar.map");
    std::filesystem::remove_all(folder);
    return output;
}

TEST(FastRotationFunction, WholeRunWritesTheSameListingAndFilesForOneAndThreeThreads) {
    // The polar map is interpolated from the full fast map: both parallel loops run.
    const std::string job =
        "FAST T\nACEL 60 80 70 90 100 90\nASYM P21\nRESO 10 3\nRADI 20\nAOBS ncs.hkl\nAFOR (3I4, 2F8.2)\n"
        "SANG P\nSLIM 1 0 355 5\nSLIM 2 0 90 5\nSLIM 3 180 180 5\nPEAK 3 10\nMAPF polar.map\nSTOP\n";
    const RunOutput one = run_job(job, 1);
    const RunOutput three = run_job(job, 3);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(three.status, 0);
    EXPECT_NE(one.terminal.find(" FRFSUM> Completed 60 sections"), std::string::npos);
    EXPECT_NE(one.terminal.find(" ORFLRF> Completed  90.1% of the search."), std::string::npos);
    EXPECT_GT(one.map.size(), 1000u);
    EXPECT_EQ(one.terminal, three.terminal);
    EXPECT_EQ(one.print, three.print);
    EXPECT_EQ(one.map, three.map);
}

}  // namespace
}  // namespace kova
