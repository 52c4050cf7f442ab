// The real-space rotation function: the value on hand-made phased data against a sum written out
// here (no centres), invariance under lattice shifts of the centres, the amplitude threshold,
// indices beyond the cube; whole searches on two P1 crystals of one model (fixture made by
// kova/tests/data/make_real_space_fixture.py) that find the true rotation R (not its transpose)
// and the true centres, the same map for one and three threads, and the fatal end without data.
#include "kova/rotation/real_space_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using foundations::Hkl;
using foundations::Matrix3;

// Tests build crystal A as phased terms through PhasedCrystals, whose constructor makes the G grid
// before any term is set, and compare rsrf02 against plain_value, which sums the same terms from
// the test's own tables. The PhasedTerms passed to rsrf02 is built only after every A and B term
// is in place, since it is made from the state. Whole searches go through real_space_run, which
// copies the two fixture reflection files into the run and adds the search commands to one fixed
// job. top_peak_value turns the first peak's packed index back into search values.
constexpr double pi = 3.141592653589793;

/// Phased crystal A (random values and phases near the origin) and a few phased B terms.
struct PhasedCrystals : testing::HandMadeCrystals {
    // Keyed like a_values and filled only for the indices set here, which fill_phased_a keeps to l
    // >= 0; b_phases is pushed by the test itself, one entry per add_phased_b in the same order,
    // because plain_value reads it by term number.
    std::map<Hkl, real> a_phases;
    std::vector<real> b_phases;

    // The radius is set before gtggrd builds the G grid. Its printout goes to a local stream that
    // is dropped, and the state is pointed back at the fixture's print buffer before that local
    // dies.
    PhasedCrystals() : HandMadeCrystals({41, 47, 53, 90, 90, 90}, {41, 47, 53, 90, 90, 90}) {
        state.slimtz.radius = 12.0f;
        std::ostringstream ignored;
        static_cast<std::ostream&>(state.print).rdbuf(ignored.rdbuf());
        gtggrd(state);
        static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf());
    }
    void set_phased_a(const Hkl& hkl, real value, real phase) {
        state.xxpand.set(hkl[0], hkl[1], hkl[2], value, &phase);
        a_values[hkl] = value;
        a_phases[hkl] = phase;
    }
    // Only l from 0 up is filled, so each term is one Friedel half; reach 8 gives 9 x 17 x 17 =
    // 2601 terms, the same for the same seed.
    void fill_phased_a(int reach, unsigned seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> value(1.0f, 100.0f), phase(-180.0f, 180.0f);
        for (int l = 0; l <= reach; ++l)
            for (int k = -reach; k <= reach; ++k)
                for (int h = -reach; h <= reach; ++h) set_phased_a({h, k, l}, value(random), phase(random));
    }
    void add_phased_b(const Hkl& hkl, real value, real phase) {
        // The phase is written at slot nbig as it stands before add_b, so this line has to come
        // first for the phase to sit beside its term.
        state.memory.bphase[static_cast<std::size_t>(state.bcryst.nbig)] = phase;
        add_b(hkl, value);
    }
    /// F exp(i phi) of any index from the test's own tables (Friedel mate: conjugate).
    std::complex<double> a_complex(const Hkl& hkl) const {
        // A negative l is read from its Friedel mate with the phase negated: (1, 2, -3) reads (-1,
        // -2, 3) at -phi. An index never set counts 0.
        const bool folded = hkl[2] < 0;
        const Hkl index = folded ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
        const auto found = a_values.find(index);
        if (found == a_values.end()) return 0.0;
        const double phi = a_phases.at(index) * pi / 180.0;
        return std::polar(double{found->second}, folded ? -phi : phi);
    }
};

/// The value written out plainly, for centres at the origin: sum over B terms of
/// IB |F| cos(psi + phiB), F the G-weighted sum of crystal A around the rotated index.
double plain_value(const PhasedCrystals& c, const Matrix3& k) {
    double total = 0;
    const auto& boxs = c.state.slimtz.boxs;
    for (int n = 0; n < c.state.bcryst.nbig; ++n) {
        const Hkl hb = c.state.memory.bhkl[static_cast<std::size_t>(n)];
        std::array<double, 3> d{};
        Hkl centre{};
        for (int i = 0; i < 3; ++i) {
            double rotated = 0;
            // Row i of k times hB. The centre is the nearest integer to minus that sum, and d is
            // what is left over: a sum of 2.3 gives centre -2 and d = 0.3, so each d lies within
            // half an index.
            for (int j = 0; j < 3; ++j) rotated += hb[j] * static_cast<double>(k[j + 3 * i]);
            centre[i] = static_cast<int>(std::round(-rotated));
            d[i] = centre[i] + rotated;
        }
        std::complex<double> f = 0;
        // The box reaches boxs / 2 each way from the centre: a box of 3 gives offsets -1, 0 and 1,
        // 27 points in all.
        for (int e1 = -boxs[0] / 2; e1 <= boxs[0] / 2; ++e1)
            for (int e2 = -boxs[1] / 2; e2 <= boxs[1] / 2; ++e2)
                for (int e3 = -boxs[2] / 2; e3 <= boxs[2] / 2; ++e3) {
                    const double g = c.g_of({d[0] + e1, d[1] + e2, d[2] + e3}, 0.001);
                    f += g * c.a_complex({centre[0] + e1, centre[1] + e2, centre[2] + e3});
                }
        // |F| squared at most 0.01, that is |F| at most 0.1, drops the term; the threshold test
        // below probes both sides of this.
        if (std::norm(f) <= 0.01) continue;
        const double phi_b = c.b_phases[static_cast<std::size_t>(n)] * pi / 180.0;
        total += c.state.memory.bint[static_cast<std::size_t>(n)] * std::abs(f) * std::cos(std::arg(f) + phi_b);
    }
    return total;
}

Matrix3 zyz(real t1, real t2, real t3) {
    return test_support::zyz_rotation(t1, t2, t3);
}

TEST(Rsrf02, WithoutCentresIsTheSumOfTermsTimesTheirNeighbourhoodAmplitudes) {
    PhasedCrystals c;
    c.fill_phased_a(8, 5);
    const Hkl terms[] = {{1, 2, 3}, {-2, 1, 0}, {3, -1, 2}, {0, 0, 4}, {2, 2, -1}, {-3, 0, 1}};
    real phase = -150.0f;
    for (const Hkl& h : terms) {
        c.add_phased_b(h, 1.0f + 0.1f * static_cast<real>(h[0] + h[1]), phase);
        c.b_phases.push_back(phase);
        phase += 47.0f;
    }
    const PhasedTerms a(c.state, 12);
    for (const Matrix3& k : {foundations::identity_matrix, zyz(17, 33, 71)}) {
        const double expected = plain_value(c, k);
        const real value = rsrf02(c.state, a, k, {0, 0, 0}, {0, 0, 0});
        // The allowed difference is 2% of the expected value plus 0.5, so a sum near zero is not
        // held to a relative bound alone.
        EXPECT_NEAR(value, expected, 0.02 * std::fabs(expected) + 0.5);
    }
}

TEST(Rsrf02, ALatticeShiftOfEitherCentreLeavesTheValue) {
    PhasedCrystals c;
    c.fill_phased_a(8, 9);
    const Hkl terms[] = {{1, 2, 3}, {-2, 1, 0}, {3, -1, 2}, {2, 2, -1}};
    for (const Hkl& h : terms) c.add_phased_b(h, 2.0f, 30.0f * static_cast<real>(h[0] - h[2]));
    const PhasedTerms a(c.state, 12);
    const Matrix3 k = zyz(25, 40, 65);
    const Triple ca{0.13f, 0.27f, 0.41f}, cb{0.31f, 0.07f, 0.59f};
    const real value = rsrf02(c.state, a, k, ca, cb);
    // With the centres making a difference, the shifts below test something; equal values here
    // would let any shift pass.
    EXPECT_NE(value, rsrf02(c.state, a, k, {0, 0, 0}, {0, 0, 0}));
    // A whole cell along a for crystal A's centre, then -1 and +2 cells for B's: each must leave
    // the value within a thousandth.
    EXPECT_NEAR(rsrf02(c.state, a, k, {ca[0] + 1, ca[1], ca[2]}, cb), value, 1e-3 * std::fabs(value) + 1e-3);
    EXPECT_NEAR(rsrf02(c.state, a, k, ca, {cb[0], cb[1] - 1, cb[2] + 2}), value, 1e-3 * std::fabs(value) + 1e-3);
}

TEST(Rsrf02, ANeighbourhoodAmplitudeSquaredOfAtMostAHundredthAddsNothing) {
    // A box of one point on an integer index: the neighbourhood sum is crystal A's term at
    // c = -K^T hB itself.
    struct Case {
        real amplitude;
        bool adds;
    };
    // Just below 0.1 the amplitude squared falls under 0.01 and is dropped; 0.10001 lies just
    // above and counts; zero adds nothing.
    const Case cases[] = {{std::nextafter(0.1f, 0.0f), false}, {0.10001f, true}, {0.0f, false}};
    for (const Case& kase : cases) {
        PhasedCrystals c;
        c.state.slimtz.boxs = {1, 1, 1};
        // B at (1, 0, 0) under the identity has centre -1, so the one-point box reads A's (-1, 0,
        // 0). Both phases are 0, so cos is 1 and the value is 5 times the amplitude.
        c.set_phased_a({-1, 0, 0}, kase.amplitude, 0.0f);
        c.add_phased_b({1, 0, 0}, 5.0f, 0.0f);
        const PhasedTerms a(c.state, 4);
        const real value = rsrf02(c.state, a, foundations::identity_matrix, {0, 0, 0}, {0, 0, 0});
        if (kase.adds) {
            EXPECT_NEAR(value, 5.0f * kase.amplitude, 1e-5f) << kase.amplitude;
        } else {
            EXPECT_EQ(value, 0.0f) << kase.amplitude;
        }
    }
}

TEST(Rsrf02, RotatedIndicesBeyondTheCubeContributeNothing) {
    PhasedCrystals c;
    c.set_phased_a({-249, 0, 0}, 50.0f, 0.0f);
    c.add_phased_b({130, 0, 0}, 5.0f, 0.0f);  // K = 2 along h: rotated to 260, beyond the cube
    const PhasedTerms a(c.state, 4);
    Matrix3 k = foundations::identity_matrix;
    // The first diagonal entry is 2, so h = 130 turns into 260, past the index range that the A
    // term at -249 still lies within.
    k[0] = 2.0f;
    EXPECT_EQ(rsrf02(c.state, a, k, {0, 0, 0}, {0, 0, 0}), 0.0f);
    // Inside the cube but beyond the table, the cube itself is read.
    c.add_phased_b({249, 0, 0}, 1.0f, 0.0f);
    c.state.slimtz.boxs = {1, 1, 1};
    const PhasedTerms both(c.state, 4);  // B's phases are gathered with crystal A's terms
    // The B term at 130 still reads nothing and the one at 249 reads A's -249: value 1 times 50.
    EXPECT_NEAR(rsrf02(c.state, both, foundations::identity_matrix, {0, 0, 0}, {0, 0, 0}), 50.0f, 1e-3f);
}

/// The two P1 crystals of the fixture (truth: kova/tests/data/real_space_truth.txt).
std::vector<std::string> real_space_job(const std::vector<std::string>& search) {
    // The search commands come after the fixed crystal and resolution lines and before STOP.
    std::vector<std::string> job{"TITL Real-space rotation function", "CROS T", "ACEL 64 64 64 90 90 90",
                                 "ASYM P1", "AOBS @a.hkl", "AFOR (3I4, 3F8.2)", "BCEL 70 66 74 90 90 90",
                                 "BSYM P1", "BOBS @b.hkl", "BFOR (3I4, 3F8.2)", "RESO 20 5", "RADI 20", "PEAK 3 10"};
    job.insert(job.end(), search.begin(), search.end());
    job.push_back("STOP");
    return job;
}

std::unique_ptr<test_support::WholeRun> real_space_run(const std::vector<std::string>& search, int threads = 1) {
    auto run = std::make_unique<test_support::WholeRun>();
    // Copied under the names the job reads through "@a.hkl" and "@b.hkl".
    run->copy_in(test_support::kova_test_data() / "real_space_a.hkl", "a.hkl");
    run->copy_in(test_support::kova_test_data() / "real_space_b.hkl", "b.hkl");
    run->run(real_space_job(search), threads);
    return run;
}

Triple top_peak_value(const test_support::WholeRun& run) {
    const State& s = run.state;
    EXPECT_GE(s.svpeak.npeak, 1);
    // pakind gives the peak's 1-based grid indices.
    const foundations::GridPoint p = foundations::pakind(s.svpeak.ipeak[0], s.slimtz.ngrid);
    const std::array<int, 3> index{p.i, p.j, p.k};
    const Triple& base = s.miscel.rsrfv[static_cast<std::size_t>(s.miscel.rsrfty - 1)];
    Triple v{};
    for (std::size_t m = 0; m < 3; ++m)
        v[m] = s.slimtz.slim[m][0] + static_cast<real>(index[m] - 1) * s.slimtz.slim[m][2] + base[m];
    return v;
}

TEST(Realrf, FindsTheTrueRotationNotItsTransposeAndTheTrueCentres) {
    struct Case {
        const char* name;
        std::vector<std::string> search;
        Triple truth;
        real tolerance;
    };
    // R = ZYZ (40, 60, 100); its transpose (80, 60, 140) lies on the same grid.
    const std::vector<Case> cases{
        {"rotation",
         {"RSRF R 0 0 0 S", "RSRF A 0.25 0.30 0.35", "RSRF B 0.60 0.45 0.20", "SLIM 1 0 180 10", "SLIM 2 60 60 10",
          "SLIM 3 0 180 10"},
         {40, 60, 100},
         0.01f},
        {"A centre",
         {"RSRF R 40 60 100", "RSRF A 0.2 0.2 0.2 S", "RSRF B 0.60 0.45 0.20", "SLIM 1 0 0.2 0.025",
          "SLIM 2 0 0.2 0.025", "SLIM 3 0 0.2 0.025"},
         {0.25f, 0.30f, 0.35f},
         0.001f},
        {"B centre",
         {"RSRF R 40 60 100", "RSRF A 0.25 0.30 0.35", "RSRF B 0.5 0.35 0.1 S", "SLIM 1 0 0.2 0.05",
          "SLIM 2 0 0.2 0.05", "SLIM 3 0 0.2 0.05"},
         {0.60f, 0.45f, 0.20f},
         0.001f},
    };
    // Each case makes a fresh run, so nothing carries over from one search to the next.
    for (const Case& c : cases) {
        const auto run = real_space_run(c.search);
        ASSERT_EQ(run->status, 0) << c.name << run->terminal.str();
        const Triple found = top_peak_value(*run);
        for (std::size_t m = 0; m < 3; ++m) EXPECT_NEAR(found[m], c.truth[m], c.tolerance) << c.name << " " << m;
        EXPECT_NE(run->terminal.str().find(" REALRF> Completed "), std::string::npos);
    }
}

TEST(Realrf, OneAndThreeThreadsGiveTheSameMapListingAndProgress) {
    const std::vector<std::string> search{"RSRF R 0 0 0 S", "RSRF A 0.25 0.30 0.35", "RSRF B 0.60 0.45 0.20",
                                          "SLIM 1 0 180 20", "SLIM 2 40 80 20", "SLIM 3 0 180 20"};
    const auto one = real_space_run(search, 1);
    const auto three = real_space_run(search, 3);
    ASSERT_EQ(one->status, 0);
    ASSERT_EQ(three->status, 0);
    const auto& n = one->state.slimtz.ngrid;
    // Only the searched points are compared; anything in rfmap past them is left out.
    const auto points = static_cast<std::ptrdiff_t>(n[0] * n[1] * n[2]);
    const auto& a = one->state.memory.rfmap;
    const auto& b = three->state.memory.rfmap;
    EXPECT_TRUE(std::equal(a.begin(), a.begin() + points, b.begin()));
    EXPECT_EQ(one->listing_section("Statistics of the", "Listing of input commands"),
              three->listing_section("Statistics of the", "Listing of input commands"));
    // Both logs are cut at the first " FOBSIN>" line, and only what follows it is compared.
    const auto after_commands = [](const std::string& log) { return log.substr(log.find(" FOBSIN>")); };
    EXPECT_EQ(after_commands(one->terminal.str()), after_commands(three->terminal.str()));
}

TEST(Realrf, UnknownAngleTypesAndConventionsEndTheRun) {
    struct Case {
        std::vector<std::string> settings;
        const char* message;
    };
    const Case cases[] = {
        {{"EULE XYZ"}, " REALRF> *Fatal* Unknown Euler angle type XYZ"},
        {{"SANG Q"}, " REALRF> *Fatal* Unknown search angle Q"},
        {{"SANG P", "POLA ABC"}, " REALRF> *Fatal* Unknown Polar angle type ABC"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> search = c.settings;
        // Each case's settings come first, then the same rotation search over a small grid.
        for (const char* line : {"RSRF R 0 0 0 S", "SLIM 1 0 20 10", "SLIM 2 0 20 10", "SLIM 3 0 20 10"})
            search.emplace_back(line);
        const auto run = real_space_run(search);
        EXPECT_EQ(run->status, 1) << c.message;
        // The fatal line must be followed at once by the abort line.
        EXPECT_NE(run->terminal.str().find(std::string(c.message) + "\n PROGRAM ABORT\n"), std::string::npos)
            << run->terminal.str();
    }
}

TEST(Realrf, WithoutCrystalAsDataTheRunEndsWithTheFatal) {
    auto run = std::make_unique<test_support::WholeRun>();
    run->copy_in(test_support::kova_test_data() / "real_space_b.hkl", "b.hkl");
    // There is no ASYM or AOBS line, so crystal A has no reflection file and the run must end with
    // status 1.
    EXPECT_EQ(run->run({"TITL No crystal A data", "CROS T", "ACEL 64 64 64 90 90 90", "BCEL 70 66 74 90 90 90",
                        "BOBS @b.hkl", "BFOR (3I4, 3F8.2)", "RESO 20 5", "RSRF R 0 0 0 S", "SLIM 1 0 20 10",
                        "SLIM 2 0 20 10", "SLIM 3 0 20 10", "STOP"}),
              1);
    EXPECT_NE(run->terminal.str().find(" REALRF> *Fatal* No reflection file has been specified for Crystal A"),
              std::string::npos)
        << run->terminal.str();
}

}  // namespace
}  // namespace kova
