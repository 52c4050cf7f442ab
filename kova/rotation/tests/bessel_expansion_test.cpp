// The Fourier-Bessel expansion: Bessel zeros and table against independent values, the set-up's
// radius check and orders, the normalised Legendre values, and the coefficients of hand-made terms.
#include "kova/rotation/bessel_expansion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/p1_expansion.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"

namespace kova {
namespace {

using testing::fatal_lines;

/// A state whose print file is kept in memory.
struct FastState {
    // The terminal stream is declared before `state` because `state{terminal}` binds to it during
    // construction. Members are built in declaration order, so reordering these fields would hand
    // `State` an unconstructed stream.
    std::ostringstream terminal;
    std::ostringstream print;
    State state{terminal};
    // Points `state.print` at the in-memory buffer so tests can read the print file with
    // `print.str()`. The cast to `std::ostream&` reaches the stream base's two-argument-free
    // `rdbuf(streambuf*)` setter, which a derived file stream's own `rdbuf()` would hide.
    FastState() { static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf()); }
};

// Opens a file under `KOVA_TEST_DATA`. A missing file is recorded as a non-fatal failure. The
// returned stream is then in a failed state, so the callers' read loops end at once and their
// count checks fail too.
std::ifstream reference(const char* name) {
    std::ifstream in(std::string(KOVA_TEST_DATA) + "/" + name);
    EXPECT_TRUE(in.good()) << name;
    return in;
}

TEST(BesselExpansion, ZerosLieWithinHalfAStepOfIndependentZeros) {
    // bessel_reference.txt: made by make_fast_rotation_fixtures.py (mpmath).
    FastState run;
    // `gtzero` fills the zero table and prints the one terminal line checked at the end of this
    // test.
    gtzero(run.state);
    std::ifstream in = reference("bessel_reference.txt");
    std::string kind;
    int count = 0;
    // Each record starts with a kind word. Only `zero` records (order, n, value) are read here;
    // every other record has the rest of its line discarded.
    while (in >> kind) {
        if (kind == "zero") {
            int order = 0;
            int n = 0;
            double x = 0;
            in >> order >> n >> x;
            // `besszr_at` takes half the even order, so order 2 is index 1. The tolerance is half
            // a 0.01 step plus slack. For example, the stored 5.765 against the exact 5.7635
            // differs by 0.0015.
            EXPECT_NEAR(run.state.frfdat.besszr_at(order / 2, n), x, 0.005 + 1.0e-5) << order << " " << n;
            count += 1;
        } else {
            std::string rest;
            std::getline(in, rest);
        }
    }
    // Exactly 900 zero records are expected, so a truncated or changed reference file fails here.
    EXPECT_EQ(count, 900);
    EXPECT_FLOAT_EQ(run.state.frfdat.besszr_at(1, 1), 5.765f);  // the exact zero is 5.7635
    EXPECT_EQ(run.terminal.str(), " GTZERO> Calculating Bessel function zeros\n");
}

TEST(BesselExpansion, TableMatchesIndependentSphericalBesselFunctions) {
    FastState run;
    // `lbmax` must be set before `sphbes` so the table has rows for every even order up to 60 that
    // the reference lists.
    run.state.frfdat.lbmax = 60;
    sphbes(run.state, 91.0);
    std::ifstream in = reference("bessel_reference.txt");
    std::string kind;
    int count = 0;
    while (in >> kind) {
        if (kind == "value") {
            int order = 0;
            double x = 0;
            double j = 0;
            in >> order >> x >> j;
            // Samples are 0.2 apart, with x = 0 as sample 1. For example, x = 1.0 gives lround(5)
            // + 1 = 6.
            const int sample = static_cast<int>(std::lround(x / 0.2)) + 1;
            // The table is row-major: row `order/2 - 1` holds `bessel_samples` values, both
            // zero-based. So order 2, x = 1.0 reads index 5 of row 0.
            const real table =
                run.state.frfdat.bestbl[static_cast<std::size_t>(order / 2 - 1) * bessel_samples +
                                        static_cast<std::size_t>(sample - 1)];
            // Below the cut of 1.0e-7 the table holds zeros.
            EXPECT_NEAR(table, j, 1.0e-4 * std::fabs(j) + 1.2e-7) << order << " " << x;
            // The upward recurrence holds from x = L up (below, only the table's cut protects it).
            if (x >= order) {
                // `gtbess` is checked directly only from x = L up, the range the comment above
                // says its recurrence holds in.
                EXPECT_NEAR(gtbess(order, x), j, 1.0e-9) << order << " " << x;
            }
            count += 1;
        } else {
            std::string rest;
            std::getline(in, rest);
        }
    }
    EXPECT_GT(count, 1000);
}

TEST(BesselExpansion, SetUpChoosesRadiusOrdersAndZeros) {
    struct Case {
        real radius;
        real dmin;
        real final_radius;
        int lbmax;
        std::vector<int> zeros;
        bool warned;
    };
    // With dmin 3.5, radius 30 is kept and gives lbmax 46. Radius 50 is cut to 37 with the
    // warning, giving lbmax 58; its zero counts are not compared.
    const Case cases[] = {
        {30.0f,
         3.5f,
         30.0f,
         46,
         {16, 15, 14, 13, 12, 11, 10, 9, 9, 8, 7, 6, 6, 5, 4, 4, 3, 3, 2, 2, 1, 1, 1},
         false},
        {50.0f, 3.5f, 37.0f, 58, {}, true},
    };
    for (const Case& c : cases) {
        FastState run;
        run.state.slimtz.radius = c.radius;
        run.state.acryst.dmin = c.dmin;
        chkfrf(run.state);
        const frfdat& fast = run.state.frfdat;
        EXPECT_EQ(run.state.slimtz.radius, c.final_radius);
        EXPECT_EQ(fast.lbmax, c.lbmax);
        EXPECT_EQ(fast.maxord, 60);
        EXPECT_EQ(fast.frstep, 2.8125f);
        // `nbzero` is indexed by `order/2 - 1`. The first case's 23 entries cover L = 2 to 46.
        for (std::size_t k = 0; k < c.zeros.size(); ++k) EXPECT_EQ(fast.nbzero[k], c.zeros[k]) << k;
        // Each of the first 30 orders uses at most 30 zeros.
        for (std::size_t k = 0; k < 30; ++k) EXPECT_LE(fast.nbzero[k], 30);
        const std::string warning =
            " CHKFRF> *Warning* The input radius is too large for the data resolution\n"
            " CHKFRF> The radius has been reduced to  37.0\n";
        EXPECT_EQ(run.terminal.str().find(warning) != std::string::npos, c.warned) << run.terminal.str();
        // Zeros used are divided by the final radius.
        EXPECT_NEAR(fast.besszr_at(1, 1), 5.765f / c.final_radius, 1.0e-6);
    }
}

TEST(BesselExpansion, ThePageGivesTheSetUpsOrderAndLastFirstZero) {
    // The fast function's page: the first zero of j_60 (the independent value of
    // bessel_reference.txt, to two places) and the highest order chkfrf takes for R = 30, dmin 3.5.
    double first_zero_60 = 0;
    std::ifstream in = reference("bessel_reference.txt");
    // Scans for the record of order 60, n = 1. The `kind == "zero"` test short-circuits, so other
    // records never have their fields read as integers; their lines are discarded instead.
    for (std::string kind; in >> kind;) {
        int order = 0;
        int n = 0;
        if (kind == "zero" && in >> order >> n >> first_zero_60 && order == 60 && n == 1) break;
        std::string rest;
        std::getline(in, rest);
    }
    FastState run;
    run.state.slimtz.radius = 30.0f;
    run.state.acryst.dmin = 3.5f;
    chkfrf(run.state);
    std::ifstream page_file(KOVA_DOCS "/kova-fast-rotation-function.md");
    ASSERT_TRUE(page_file.good());
    std::string page;
    // The page is joined into single-space-separated words, so phrases match whatever the page's
    // line breaks and spacing are.
    for (std::string word; page_file >> word;) page += (page.empty() ? "" : " ") + word;
    char zero[16];
    std::snprintf(zero, sizeof zero, "%.2f", first_zero_60);
    // The warning of a radius the resolution cannot support, as chkfrf prints it for the page's
    // radius and resolution (its two lines, each run of blanks made one, as the page is read).
    FastState reduced;
    reduced.state.slimtz.radius = 50.0f;
    reduced.state.acryst.dmin = 3.5f;
    chkfrf(reduced.state);
    const std::string terminal = reduced.terminal.str();
    const auto warned = terminal.find("CHKFRF> *Warning*");
    const auto reduced_to = terminal.find("CHKFRF> The radius has been reduced to");
    ASSERT_NE(warned, std::string::npos) << terminal;
    ASSERT_NE(reduced_to, std::string::npos) << terminal;
    // Takes the text from the warning's start to the end of the "reduced to" line, covering both
    // lines and the indentation between them.
    std::istringstream warning_lines(terminal.substr(warned, terminal.find('\n', reduced_to) - warned));
    std::string warning;
    // Each word gets a leading blank, so the joined warning starts with a space and fits between
    // "```" and " ```" in the phrase below.
    for (std::string word; warning_lines >> word;) warning += " " + word;
    for (const std::string& phrase :
         {"the first zero of j_60 (about " + std::string(zero) + ")",
          "For R = 30 and dmin = 3.5, lbmax is " + std::to_string(run.state.frfdat.lbmax) + ".",
          "the terminal then shows (`RADI 50` with data to 3.5 A) ```" + warning + " ```"})
        EXPECT_NE(page.find(phrase), std::string::npos) << "the page does not say \"" << phrase << "\"";
}

TEST(BesselExpansion, SetUpListing) {
    FastState run;
    run.state.acryst.dmin = 3.5f;
    chkfrf(run.state);
    const std::string print = run.print.str();
    // The radius is left at the state's starting value, which the listing prints as 30.0. The
    // matching lbmax 46 and zero counts are those of the first set-up case.
    const std::string expected =
        "     The fast rotation function will be used in the calculation -- \n\n\n\n"
        "          The integration radius  30.0\n\n"
        "             The maximum Bessel function order 46\n\n"
        "             Maximum N for even L\n"
        "                16 15 14 13 12 11 10  9  9  8  7  6  6  5  4  4  3  3  2  2  1  1  1\n\n\n"
        "          The first zeros of the even-order Bessel functions (L = 2 - 46)\n\n"
        "                 5.765    8.185   10.515   12.795   15.035   17.255   19.445   21.625   23.795   25.955\n\n"
        "                28.105   30.245   32.375   34.505   36.625   38.745   40.855   42.965   45.075   47.175\n\n"
        "                49.275   51.365   53.465\n\n"
        "          Rotational symmetry around Z for crystal A is 1-fold, for crystal B is 1-fold\n";
    EXPECT_NE(print.find(expected), std::string::npos) << print;
    EXPECT_NE(run.terminal.str().find(" CHKFRF> Maximum Bessel function order 46\n"), std::string::npos);
}

TEST(BesselExpansion, NoOrderEndsTheRun) {
    FastState run;
    run.state.slimtz.radius = 3.0f;
    run.state.acryst.dmin = 3.5f;
    // A radius of 3 with dmin 3.5 leaves no usable Bessel order, and `chkfrf` ends the run with
    // these two lines.
    EXPECT_EQ(fatal_lines([&] { chkfrf(run.state); }),
              (std::vector<std::string>{" CHKFRF> *Fatal* Bessel function order is 0", " PROGRAM ABORT"}));
}

TEST(BesselExpansion, OrdersAboutZAreOneWithSpecialOrthogonalisation) {
    struct Case {
        const char* orthcd;
        const char* line;
    };
    for (const Case& c :
         {Case{"AXABZ", "Rotational symmetry around Z for crystal A is 4-fold, for crystal B is 4-fold"},
          Case{"CXCAZ", "Rotational symmetry around Z for crystal A is 1-fold, for crystal B is 1-fold"}}) {
        FastState run;
        run.state.acryst.dmin = 3.5f;
        // The same P4 symmetry gives a 4-fold about Z for one orthogonalisation code and 1-fold
        // for the other.
        run.state.angtyp.orthcd = c.orthcd;
        auto table = std::make_unique<foundations::symspg>();
        foundations::inispg(*table);
        run.state.spgcym.sgnum[0] = 75;  // P4
        std::ostringstream listing;
        // `spgsym` loads the space group's operators into `spgcym`. This must happen before
        // `chkfrf`, which derives the Z-fold from them.
        foundations::spgsym(1, *table, run.state.spgcym, listing, listing);
        chkfrf(run.state);
        EXPECT_NE(run.print.str().find(c.line), std::string::npos) << c.orthcd;
    }
}

TEST(BesselExpansion, LegendreValuesMatchAnIndependentEvaluation) {
    // legendre_reference.txt: made by make_fast_rotation_fixtures.py (mpmath, 150 digits).
    std::ifstream in = reference("legendre_reference.txt");
    int order = 0;
    int m = 0;
    double x = 0;
    double p = 0;
    int count = 0;
    std::vector<double> values;
    while (in >> order >> m >> x >> p) {
        // x is the cosine. `normalised_legendre` is given the cotangent x/sine and the sine, not x
        // itself.
        const double sine = std::sqrt((1.0 - x) * (1.0 + x));
        normalised_legendre(order, x / sine, sine, values);
        // The tolerance is absolute for |p| ≤ 1 and relative above that.
        EXPECT_NEAR(values[static_cast<std::size_t>(m)], p, 1.0e-12 * std::max(1.0, std::fabs(p)))
            << order << " " << m << " " << x;
        count += 1;
    }
    EXPECT_GT(count, 1000);
    // Along z only M = 0 survives, at its value on the axis.
    normalised_legendre(60, 0.0, 0.0, values);
    // On the axis, the M = 0 value is sqrt(L + 1/2), so for L = 60 it is sqrt(60.5).
    EXPECT_DOUBLE_EQ(values[0], std::sqrt(60.5));
    for (int k = 1; k <= 60; ++k) EXPECT_EQ(values[static_cast<std::size_t>(k)], 0.0) << k;
}

/// A P1 crystal A with a cubic 40 Angstrom cell and the given large terms, the fast set-up done.
struct CoefficientRun : FastState {
    // The set-up runs with the default radius 20 and dmin 3, then the B list is allocated and
    // filled. Terms are written only after `allocate_b_list`, and `nbig` tells the coefficient
    // code how many entries are live.
    explicit CoefficientRun(const std::vector<std::pair<foundations::Hkl, real>>& terms,
                            real radius = 20.0f) {
        state.slimtz.radius = radius;
        state.acryst.dmin = 3.0f;
        state.spgcym.nsym = {1, 1, 1};
        for (auto& rotation : state.spgcym.irot) rotation[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        state.miscel.aorth = {40, 0, 0, 0, 40, 0, 0, 0, 40};
        chkfrf(state);
        kova::allocate_b_list(state.memory);
        for (std::size_t t = 0; t < terms.size(); ++t) {
            state.memory.bhkl[t] = terms[t].first;
            state.memory.bint[t] = terms[t].second;
        }
        state.bcryst.nbig = static_cast<int>(terms.size());
    }
    // `almn_index(1, …)` selects crystal A's coefficients for order L, M and zero number n.
    double re(int order, int m, int n) const { return state.frfdat.almnre[almn_index(1, order, m, n)]; }
    double im(int order, int m, int n) const { return state.frfdat.almnim[almn_index(1, order, m, n)]; }
};

TEST(BesselExpansion, TermAlongZFeedsOnlyMZeroWithItsClosedForm) {
    // Exactly along z, and 5.0e-5 / Angstrom off it (a sheared orthogonalisation): the second
    // once fed every M as if it lay on the equator.
    for (const real shear : {0.0f, 0.016f}) {
        CoefficientRun run({{{0, 0, 5}, 2.0f}});
        // The shear is set after `chkfrf` has run in the constructor, so it changes only the
        // term's direction as `gtalmn` sees it.
        run.state.miscel.aorth = {40, 0, shear, 0, 40, 0, 0, 0, 40};
        gtalmn(run.state, 1);
        const frfdat& fast = run.state.frfdat;
        const double length = 5.0 / 40.0;
        // length = 5/40 = 0.125 per Angstrom, so x = 2π · 0.125 · 20 ≈ 15.71, the Bessel argument
        // at the radius.
        const double x = 2 * M_PI * length * 20.0;
        for (int order = 2; order <= fast.lbmax; order += 2) {
            for (int n = 1; n <= fast.nbzero[static_cast<std::size_t>(order / 2 - 1)]; ++n) {
                // The zero is already divided by the radius, as the set-up test checks.
                const double k = fast.besszr_at(order / 2, n);
                // Both (0, 0, 5) and its Friedel mate (0, 0, -5) fold to the same index: one term.
                const double factor = 2.0 * k / (4 * M_PI * M_PI * length * length - k * k) *
                                      std::sqrt(order + 0.5) * ((order / 2) % 2 == 0 ? 1.0 : -1.0);
                // Linear interpolation in the table 0.2 apart: within 0.2^2/8 max|j''| <= 0.005.
                EXPECT_NEAR(run.re(order, 0, n), factor * gtbess(order, x), 0.005 * std::fabs(factor))
                    << shear << " " << order << " " << n;
                // Every M ≥ 1 must be exactly zero, as must the imaginary part of M = 0 below.
                for (int m = 1; m <= order; ++m) {
                    EXPECT_EQ(run.re(order, m, n), 0.0) << shear << " " << order << " " << m;
                    EXPECT_EQ(run.im(order, m, n), 0.0) << shear << " " << order << " " << m;
                }
                EXPECT_EQ(run.im(order, 0, n), 0.0);
            }
        }
    }
}

TEST(BesselExpansion, FourFoldAboutZKeepsOnlyMultiplesOfFour) {
    CoefficientRun run({{{3, 1, 2}, 1.0f}, {{-2, 4, 1}, 3.0f}, {{1, 1, 6}, 2.0f}});
    // A four-fold about Z is set directly for both crystals after set-up, so `gtalmn` applies it
    // without any space-group input.
    run.state.frfdat.nzsym = {4, 4};
    gtalmn(run.state, 1);
    const frfdat& fast = run.state.frfdat;
    int non_zero = 0;
    for (int order = 2; order <= fast.lbmax; order += 2) {
        for (int m = 0; m <= order; ++m) {
            const double size = std::fabs(run.re(order, m, 1)) + std::fabs(run.im(order, m, 1));
            if (m % 4 != 0) {
                EXPECT_EQ(size, 0.0) << order << " " << m;
            }
            // At least 21 nonzero multiples of four ensure the zeros above are not merely an empty
            // result.
            if (m % 4 == 0 && size > 0) non_zero += 1;
        }
    }
    EXPECT_GT(non_zero, 20);
}

TEST(BesselExpansion, CoefficientListingShowsOneOrder) {
    struct Case {
        real radius;
        int lbmax;
        const char* first_line;
    };
    // With dmin 3: R = 18 gives lbmax 30 (listed L 16), R = 17 lbmax 28 (listed L 14, 28/2 raised
    // to the next even order).
    for (const Case& c :
         {Case{18.0f, 30, "          L=16, M= 0, N=1, 5"}, Case{17.0f, 28, "          L=14, M= 0, N=1, 5"}}) {
        CoefficientRun run({{{3, 1, 2}, 1.0f}}, c.radius);
        ASSERT_EQ(run.state.frfdat.lbmax, c.lbmax);
        // The print buffer is cleared after set-up, so the listing checked starts with `gtalmn`'s
        // own header. `rfind(…, 0) == 0` tests that the text begins with that header.
        run.print.str("");
        gtalmn(run.state, 1);
        const std::string print = run.print.str();
        EXPECT_EQ(print.rfind("\n\n     The Spherical Bessel Function Coefficients for Crystal A --\n", 0),
                  0u)
            << print;
        EXPECT_NE(print.find(std::string("\n") + c.first_line + "\n\n             "), std::string::npos)
            << print;
        // The last `GTALMN>` terminal line must be exactly this progress message.
        EXPECT_EQ(run.terminal.str().substr(run.terminal.str().rfind(" GTALMN>")),
                  " GTALMN> Calculating Almn coefficients for crystal A\n");
    }
}

}  // namespace
}  // namespace kova
