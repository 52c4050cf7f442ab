// The locked translation function: its values against an independent calculation, the direct and
// transform paths against each other, the same maps for 1 and 3 threads, the box, the shell and
// packing tests, the peak search and listing, and the written copies. The whole task is tested in
// gltf_task_test.cpp.
#include "kova/model/locked_translation.hpp"
#include "kova/model/locked_translation_task.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <sstream>

#include "foundations/crystal/cell.hpp"
#include "kova/grids/fourier_grids.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/records/records.hpp"
#include "kova/tests/command_session.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using test_support::Session;
using test_support::WholeRun;

/// The twelve atoms (x, y, z, B, type) of the small case; the same table is in
/// kova/tests/data/make_ltf_heights.py.
constexpr std::array<std::array<real, 5>, 12> small_atoms{{
    {1.2f, 0.3f, -0.8f, 20, 1}, {2.5f, 1.1f, 0.4f, 25, 1},   {3.9f, -0.2f, 1.0f, 22, 2},
    {-1.4f, 2.2f, 0.6f, 30, 3}, {-2.8f, 0.9f, -1.7f, 18, 1}, {0.4f, -2.6f, 2.3f, 27, 2},
    {-0.9f, -1.3f, -2.9f, 24, 1}, {4.4f, 2.8f, -2.0f, 21, 3}, {-3.6f, -2.4f, 1.5f, 26, 1},
    {1.9f, 3.7f, 2.9f, 23, 1},  {-4.1f, 3.3f, -0.3f, 29, 2}, {0.0f, 0.5f, 4.2f, 19, 3},
}};

/// The three-fold (x, y, z) -> (z, x, y) as a column-major matrix, and the two-fold about z.
constexpr Matrix3 three_fold{0, 1, 0, 0, 0, 1, 1, 0, 0};
constexpr Matrix3 two_fold_z{-1, 0, 0, 0, -1, 0, 0, 0, 1};

Matrix3 square(const Matrix3& m) {
    Matrix3 r{};
    foundations::matmpy(m, m, r);
    return r;
}

/// The small case: crystal B P1 20 x 22.5 x 25, the twelve atoms, the terms 0 <= h <= 5,
/// |k|, |l| <= 5 (one of each Friedel pair) with I = 1 + (3h + 5k + 7l) mod 11, the orientation
/// ZYZ (20, 50, 110) as the one saved peak, and the given local-symmetry operators.
struct SmallCase : Session {
    foundations::GridFftPlan* plan = nullptr;
    std::unique_ptr<foundations::GridFftPlan> owned_plan;
    std::vector<real> grid;
    LockedTranslationTerms terms;

    explicit SmallCase(const std::vector<Matrix3>& operators, int threads = 1) {
        state.threads = threads;
        state.print.open("small.prt");
        commands({"BCEL 20 22.5 25 90 90 90", "BSYM P1", "ASYM P1", "CROS T", "GLTF", "RESO 20 4"});
        chekin(state, 1);
        state.miscel.bdeorth = {1 / 20.0f, 0, 0, 0, 1 / 22.5f, 0, 0, 0, 1 / 25.0f};
        state.loksym.nloc = static_cast<int>(operators.size());
        for (std::size_t m = 0; m < operators.size(); ++m) state.loksym.locrot[m] = operators[m];

        atmdat& model = state.atmdat;
        for (const auto& a : small_atoms) {
            model.xyzb.push_back({a[0], a[1], a[2], a[3]});
            model.itype.push_back(static_cast<int>(a[4]));
            model.aname.push_back({"CA  ", "ALA ", "1   "});
            model.chain.push_back('A');
            model.icode.push_back(' ');
            model.igroup.push_back(0);
        }
        model.natom = static_cast<int>(small_atoms.size());

        allocate_b_list(state.memory);
        int count = 0;
        for (int h = 0; h <= 5; ++h)
            for (int k = -5; k <= 5; ++k)
                for (int l = -5; l <= 5; ++l) {
                    if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
                    state.memory.bhkl[static_cast<std::size_t>(count)] = {h, k, l};
                    const int mod = ((3 * h + 5 * k + 7 * l) % 11 + 11) % 11;
                    state.memory.bint[static_cast<std::size_t>(count)] = static_cast<real>(1 + mod);
                    ++count;
                }
        state.bcryst.nbig = count;
        state.acryst.hklmm = {{{-5, -5, -5}, {5, 5, 5}}};
        // RESO's limit: the terms reach 4 A along the axes (the sampling of the grid follows it).
        state.acryst.dmin = 4.0f;
        inifft(state);

        state.slimtz.ngrid = {1, 1, 1};
        state.slimtz.slim = {{{20, 20, 0}, {50, 50, 0}, {110, 110, 0}}};
        state.svpeak.npeak = 1;
        state.svpeak.ipeak[0] = 1;
        owned_plan = std::make_unique<foundations::GridFftPlan>(state.fft3do);
        plan = owned_plan.get();
        ltfset(state, 1, true, *plan, grid, terms);
    }

    std::vector<std::array<int, 2>> positions() const {
        std::vector<std::array<int, 2>> p;
        for (int k = 0; k < state.bcryst.nbig; ++k)
            p.push_back({state.memory.chkl[static_cast<std::size_t>(k)][1], state.memory.chkl[static_cast<std::size_t>(k)][2]});
        return p;
    }
    std::vector<Matrix3> local() const {
        return {state.loksym.locrot.begin(), state.loksym.locrot.begin() + state.loksym.nloc};
    }
};

/// A search of the box -6..6 in steps of 2 A (7 points a side), shell 1..30 A, no packing test.
LockedSearch small_search(int threads) {
    LockedSearch search;
    search.box.start = {-6, -6, -6};
    search.box.step = {2, 2, 2};
    search.box.points = {7, 7, 7};
    search.rmin = 1.0f;
    search.rmax = 30.0f;
    search.threads = threads;
    return search;
}

std::vector<real> direct_map(SmallCase& c, const LockedSearch& search) {
    std::vector<real> map(static_cast<std::size_t>(search.box.size()), ltf_not_computed);
    std::ostringstream progress;
    gltfun(c.terms, search, map, progress);
    return map;
}

std::vector<real> transform_map(SmallCase& c, const LockedSearch& search) {
    std::vector<real> map(static_cast<std::size_t>(search.box.size()));
    std::ostringstream progress;
    ltffft(c.terms, search, c.positions(), c.state.miscel.bdeorth, c.local(), *c.plan, c.grid, map, progress);
    return map;
}

TEST(Ltfsum, HeightsAgreeWithAnIndependentSumOverTheModelsStructureFactors) {
    // kova/tests/data/ltf_heights.txt: 1000 T(t) / T(t_1) from structure factors summed over the
    // atoms (make_ltf_heights.py); kova's come from the model density on the transform grid.
    SmallCase c({foundations::identity_matrix, three_fold, square(three_fold)});
    std::ifstream in(std::string(KOVA_TEST_DATA) + "/ltf_heights.txt");
    std::vector<std::pair<Triple, double>> expected;
    real x, y, z;
    double height;
    while (in >> x >> y >> z >> height) expected.push_back({{x, y, z}, height});
    ASSERT_EQ(expected.size(), 16u);
    const double top = ltfsum(c.terms, expected.front().first);
    ASSERT_GT(top, 0);
    for (const auto& [t, value] : expected)
        EXPECT_NEAR(1000 * ltfsum(c.terms, t) / top, value, 10.0) << t[0] << " " << t[1] << " " << t[2];
}

TEST(Ltfsum, WithTwoOperatorsTheFunctionIsConstantAlongTheAxis) {
    SmallCase c({foundations::identity_matrix, two_fold_z});
    for (const Triple& t : {Triple{3, -2, 0}, Triple{-5, 1, 4}, Triple{0.5f, 4, -7}}) {
        const double base = ltfsum(c.terms, t);
        for (const real along : {-9.0f, 2.5f, 13.0f}) {
            const double moved = ltfsum(c.terms, {t[0], t[1], t[2] + along});
            EXPECT_NEAR(moved, base, 1e-6 * std::fabs(base) + 1e-9);
        }
    }
}

TEST(LockedTranslation, DirectAndTransformPathsAgree) {
    // The transform path holds twice the direct sum, within the trilinear interpolation's error;
    // two operators take the direct path's one-phase-per-term form, three the general one.
    const std::vector<std::vector<Matrix3>> cases{{foundations::identity_matrix, two_fold_z},
                                                  {foundations::identity_matrix, three_fold, square(three_fold)}};
    for (const auto& operators : cases) {
        SmallCase c(operators);
        const LockedSearch search = small_search(1);
        const std::vector<real> direct = direct_map(c, search);
        const std::vector<real> transform = transform_map(c, search);
        real top = 0;
        for (const real v : direct) top = std::max(top, std::fabs(v));
        ASSERT_GT(top, 0);
        for (std::size_t p = 0; p < direct.size(); ++p) {
            if (direct[p] < ltf_excluded_below) {
                EXPECT_EQ(transform[p], direct[p]);
            } else {
                EXPECT_NEAR(transform[p] / 2, direct[p], 0.02 * top) << operators.size() << " " << p;
            }
        }
        // The row's turned phases agree with phases computed afresh at each point.
        for (std::size_t p = 0; p < direct.size(); p += 5) {
            if (direct[p] < ltf_excluded_below) continue;
            EXPECT_NEAR(direct[p], ltfsum(c.terms, search.box.position(static_cast<std::int64_t>(p))), 1e-5 * top);
        }
    }
}

TEST(LockedTranslation, SameMapsForOneAndThreeThreads) {
    SmallCase c({foundations::identity_matrix, three_fold, square(three_fold)});
    const LockedSearch one = small_search(1);
    const LockedSearch three = small_search(3);
    EXPECT_EQ(direct_map(c, one), direct_map(c, three));
    EXPECT_EQ(transform_map(c, one), transform_map(c, three));
}

TEST(LockedTranslation, TheShellExcludesPointsAtBothRadiiAndProgressReachesTheEnd) {
    SmallCase c({foundations::identity_matrix, two_fold_z});
    LockedSearch search = small_search(1);
    // Points at 2 A (0, 0, +-2 ...) and at 6 A (on the axes' ends) lie on the radii.
    search.rmin = 2.0f;
    search.rmax = 6.0f;
    std::vector<real> map(static_cast<std::size_t>(search.box.size()), ltf_not_computed);
    std::ostringstream progress;
    gltfun(c.terms, search, map, progress);
    const auto at = [&](int i, int j, int k) { return map[static_cast<std::size_t>(i + 7 * (j + 7 * k))]; };
    EXPECT_EQ(at(3, 3, 4), ltf_outside_shell);  // |t| = 2
    EXPECT_EQ(at(6, 3, 3), ltf_outside_shell);  // |t| = 6
    EXPECT_EQ(at(3, 3, 3), ltf_outside_shell);  // the origin
    EXPECT_GT(at(4, 4, 3), ltf_excluded_below);  // |t| = 2.83
    const std::string lines = progress.str();
    // 343 points in steps of int(34.3 + 0.5): the last line comes at 340.
    EXPECT_NE(lines.find(" GLTFUN> Completed  99.1% of the search.\n"), std::string::npos) << lines;

    // Fewer than ten points still show progress and complete.
    LockedSearch tiny = small_search(1);
    tiny.box.points = {2, 2, 1};
    std::vector<real> small_map(4);
    std::ostringstream tiny_progress;
    ltffft(c.terms, tiny, c.positions(), c.state.miscel.bdeorth, c.local(), *c.plan, c.grid, small_map, tiny_progress);
    EXPECT_EQ(tiny_progress.str(),
              " LTFFFT> Calculating FFTs for NCS pairs...\n LTFFFT> Beginning the NCS summation...\n"
              " LTFFFT> Completed  25.0% of the search\n LTFFFT> Completed  50.0% of the search\n"
              " LTFFFT> Completed  75.0% of the search\n LTFFFT> Completed 100.0% of the search\n");
}

TEST(Ltffft, ACoordinateReducedToTheCellEdgeReadsTheFirstGridPoint) {
    // At t = (1e-20, 0, 0) the pair's fractional coordinate -1e-21 reduces to exactly 1.0 in
    // double: its grid index is taken modulo the grid, not one past its end.
    SmallCase c({foundations::identity_matrix, two_fold_z});
    LockedSearch search = small_search(1);
    search.box.points = {1, 1, 1};
    search.rmin = 0;
    std::vector<real> edge(1), inside(1);
    std::ostringstream progress;
    search.box.start = {1.0e-20f, 0, 0};
    ltffft(c.terms, search, c.positions(), c.state.miscel.bdeorth, c.local(), *c.plan, c.grid, edge, progress);
    search.box.start = {-1.0e-20f, 0, 0};
    ltffft(c.terms, search, c.positions(), c.state.miscel.bdeorth, c.local(), *c.plan, c.grid, inside, progress);
    EXPECT_NEAR(edge[0], inside[0], 1e-5f * std::fabs(inside[0]));
    EXPECT_NEAR(edge[0] / 2, ltfsum(c.terms, {0, 0, 0}), 1e-5 * std::fabs(inside[0]));
}

TEST(Ltffft, RowsLongerThanOnePassGiveEachPointItsOwnValue) {
    // The transform path reads each row in passes of a few tens of points, from the first to the
    // last point inside the shell: rows of 148 points, the middle ones cut by rmin, hold at every
    // point what a box of that one point gives, and the markers elsewhere.
    SmallCase c({foundations::identity_matrix, three_fold, square(three_fold)});
    LockedSearch search = small_search(1);
    search.box.start = {-29.4f, -0.5f, -0.5f};
    search.box.step = {0.4f, 1.0f, 1.0f};
    search.box.points = {148, 2, 2};
    search.rmin = 3.0f;
    search.rmax = 25.0f;
    const std::vector<real> rows = transform_map(c, search);
    real top = 0;
    int inside = 0;
    for (const real v : rows) {
        if (v < ltf_excluded_below) continue;
        top = std::max(top, std::fabs(v));
        ++inside;
    }
    ASSERT_GT(top, 0);
    // Per row x from -24.6 to 24.6 (124 points), less the 14 within 3 A of the axis's foot.
    EXPECT_EQ(inside, 4 * (124 - 14));
    LockedSearch one = search;
    one.box.points = {1, 1, 1};
    for (std::size_t p = 0; p < rows.size(); p += 3) {
        const Triple t = search.box.position(static_cast<std::int64_t>(p));
        one.box.start = {t[0], t[1], t[2]};
        const real alone = transform_map(c, one)[0];
        if (alone < ltf_excluded_below) {
            EXPECT_EQ(rows[p], alone) << p;
        } else {
            EXPECT_NEAR(rows[p], alone, 1e-5 * top) << p;
        }
    }
}

TEST(Ltffft, ABoxFarBeyondAnyCellStillReadsInsideTheGrid) {
    // Positions of 1e30 A have no fractional part left in double; the map must still be read
    // inside its grid (formerly the index ran off the grid) and give finite values.
    SmallCase c({foundations::identity_matrix, two_fold_z});
    LockedSearch search = small_search(1);
    search.box.start = {1.0e30f, -1.0e30f, 2.0e30f};
    search.box.step = {1.0e29f, 1.0f, 1.0f};
    search.box.points = {3, 1, 1};
    search.rmin = 0;
    search.rmax = 3.0e38f;
    const std::vector<real> map = transform_map(c, search);
    for (const real v : map) EXPECT_TRUE(std::isfinite(v)) << v;
}

TEST(SearchBox, DefaultsStepsAndSinglePoints) {
    struct Case {
        const char* what;
        Triple limits;
        real rmax;
        int points;
        real end;
    };
    const Case cases[] = {
        {"not given, RADI 30: -30..30 in 1.5", {0, 0, -9999.0f}, 30, 41, 30},
        {"step 0.3: one point at the start", {-4, 8, 0.3f}, 30, 1, -4},
        {"reversed limits and a negative step", {10, -10, -2.5f}, 30, 9, 10},
        {"the end moved to the last point", {0, 10, 3}, 30, 4, 9},
    };
    for (const Case& c : cases) {
        glpctf settings;
        settings.rmax = c.rmax;
        settings.gslim = {c.limits, c.limits, c.limits};
        const SearchBox box = search_box(settings);
        EXPECT_EQ(box.points[0], c.points) << c.what;
        EXPECT_EQ(settings.ngltf[2], c.points) << c.what;
        EXPECT_FLOAT_EQ(settings.gslim[0][1], c.end) << c.what;
    }
}

/// A packing test of two copies (identity and the two-fold about z) of the given atoms in a cubic
/// cell of edge `edge`.
PackingTest two_copies(const std::vector<Triple>& atoms, real edge, int novmax = 0) {
    PackingTest test;
    test.copies = 2;
    test.atoms = static_cast<int>(atoms.size());
    test.local = {foundations::identity_matrix, two_fold_z};
    for (const Matrix3& l : test.local)
        for (const Triple& a : atoms) {
            Triple y{};
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) y[static_cast<std::size_t>(i)] += l[static_cast<std::size_t>(i + 3 * j)] * a[static_cast<std::size_t>(j)];
            test.turned.push_back(y);
        }
    std::size_t u = 0;
    for (int a = -1; a <= 1; ++a)
        for (int b = -1; b <= 1; ++b)
            for (int c = -1; c <= 1; ++c)
                if (a != 0 || b != 0 || c != 0) test.lattice[u++] = {edge * a, edge * b, edge * c};
    test.novmax = novmax;
    return test;
}

TEST(Ltfpak, CountsContactsBetweenCopiesAndWithLatticeNeighbours) {
    std::vector<Triple> scratch;
    // One atom at the origin: at t = (1, 0, 0) the copies lie at (1, 0, 0) and (-1, 0, 0), 2 A apart.
    PackingTest near = two_copies({{0, 0, 0}}, 100);
    EXPECT_EQ(ltfpak(near, {1, 0, 0}, 1, scratch).ncont, 1);
    PackingResult counts = ltfpak(near, {1, 0, 0}, 2, scratch);
    EXPECT_EQ(counts.ncont, 1);
    EXPECT_EQ(counts.lattice, 0);
    // 3.1 A apart: no contact at the default 3 A.
    EXPECT_EQ(ltfpak(near, {1.55f, 0, 0}, 1, scratch).ncont, 0);
    // In a cell of 12 A the copies at (5, 0, 0) and (-5, 0, 0) are 2 A apart across the cell edge.
    PackingTest cell = two_copies({{0, 0, 0}}, 12);
    counts = ltfpak(cell, {5, 0, 0}, 2, scratch);
    EXPECT_EQ(counts.ncont, 0);
    EXPECT_EQ(counts.lattice, 1);
    EXPECT_EQ(ltfpak(cell, {5, 0, 0}, 1, scratch).ncont, 0);
    EXPECT_EQ(ltfpak(cell, {5, 0, 0}, 3, scratch).ncont, 1);
    // A model without CA or P atoms never clashes.
    PackingTest none = two_copies({}, 12);
    EXPECT_EQ(ltfpak(none, {0, 0, 0}, 3, scratch).ncont, 0);
}

/// gltfpk on a given map of a box of `n` points along x, listing on a print file of its own.
struct PeakCase : Session {
    LockedSearch search;
    std::vector<real> map;
    explicit PeakCase(std::vector<real> values) : map(std::move(values)) {
        state.print.open("peaks.prt");
        search.box.start = {0, 0, 0};
        search.box.step = {1, 1, 1};
        search.box.points = {static_cast<int>(map.size()), 1, 1};
    }
    std::string listing() {
        state.print.flush();
        std::ifstream in("peaks.prt");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST(Gltfpk, AMapOfEqualValuesGivesTheFirstTenPointsWithZeroSigmas) {
    PeakCase c(std::vector<real>(14, 5.0f));
    gltfpk(c.state, c.search, c.map);
    EXPECT_EQ(c.state.glpctf.nltfpk, 10);
    for (int q = 0; q < 10; ++q) {
        EXPECT_EQ(c.state.glpctf.ltfpk[static_cast<std::size_t>(q)][0], q + 1);
        EXPECT_FLOAT_EQ(c.state.glpctf.ltfht[static_cast<std::size_t>(q)], 1000.0f);
    }
    const std::string text = c.listing();
    EXPECT_NE(text.find("Peak height cut-off  300.0"), std::string::npos);
    EXPECT_NE(text.find("              1    1    1    1       0.00    0.00    0.00     1000.00     0.00     0       0"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Inf"), std::string::npos);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
}

TEST(Gltfpk, AMapOfZerosAndAMapWithoutAvailablePointsHaveNoPeaks) {
    {
        PeakCase c({0, 0, ltf_outside_shell, 0});
        gltfpk(c.state, c.search, c.map);
        EXPECT_EQ(c.state.glpctf.nltfpk, 0);
        EXPECT_NE(c.log().find(" GLTFPK> *Warning* Maximum value of the locked TF is zero: no peaks"),
                  std::string::npos);
    }
    {
        PeakCase c({ltf_outside_shell, ltf_packing_clash});
        gltfpk(c.state, c.search, c.map);
        EXPECT_EQ(c.state.glpctf.nltfpk, 0);
        EXPECT_NE(c.log().find(" GLTFPK> *Warning* No grid points available"), std::string::npos);
    }
}

TEST(Gltfpk, AZeroOrNegativeMaximumIsShiftedAndTheHighestPointIsTheTopPeak) {
    // Regression: a negative maximum was scaled to -1000, so no value reached the cut-off of 300 and
    // the orientation had no peak; a maximum of 0 gave no peak at all. Shifted to run from 0 to
    // 1000, (v - minimum) x 1000 / (maximum - minimum), the map keeps its order.
    struct Case {
        const char* what;
        std::vector<real> values;
        const char* warning;
        const char* constants;
        std::vector<real> expected;  // the rescaled map, markers untouched
        std::vector<int> peaks;      // grid indices of the peaks, highest first
    };
    const std::vector<Case> cases = {
        {"all negative",
         {-4, -2, -8, ltf_packing_clash, -3, -6, ltf_outside_shell},
         " GLTFPK> *Warning* Maximum value of the locked TF is less than zero\n",
         "          The maximum value of the GLTF   -0.20000E+01\n"
         "          The minimum value of the GLTF   -0.80000E+01\n"
         "          A constant of  0.80000E+01 will be added and the sums multiplied by  0.16667E+03\n"
         "          to make the minimum    0.0 and the maximum 1000.0\n",
         {4000.0f / 6, 1000, 0, ltf_packing_clash, 5000.0f / 6, 2000.0f / 6, ltf_outside_shell},
         {2, 5}},
        {"maximum zero",
         {-1, 0, -3, -2, -4, -1.5f},
         " GLTFPK> *Warning* Maximum value of the locked TF is zero\n",
         "          The maximum value of the GLTF    0.00000E+00\n"
         "          The minimum value of the GLTF   -0.40000E+01\n"
         "          A constant of  0.40000E+01 will be added and the sums multiplied by  0.25000E+03\n"
         "          to make the minimum    0.0 and the maximum 1000.0\n",
         {750, 1000, 250, 500, 0, 625},
         {2, 6, 4}},
    };
    for (const Case& t : cases) {
        PeakCase c(t.values);
        gltfpk(c.state, c.search, c.map);
        const std::string log = c.log();
        EXPECT_NE(log.find(std::string(t.warning) +
                           " GLTFPK> The map is shifted and scaled to run from    0.0 to 1000.0\n"),
                  std::string::npos)
            << t.what << "\n"
            << log;
        const std::string text = c.listing();
        EXPECT_NE(text.find(t.constants), std::string::npos) << t.what << "\n" << text;
        EXPECT_NE(text.find("          The minimum of the GLTF is     0.00\n"), std::string::npos) << t.what;
        EXPECT_EQ(text.find("-1000"), std::string::npos) << t.what;
        ASSERT_EQ(c.map.size(), t.expected.size());
        for (std::size_t p = 0; p < c.map.size(); ++p) EXPECT_FLOAT_EQ(c.map[p], t.expected[p]) << t.what << p;
        ASSERT_EQ(c.state.glpctf.nltfpk, static_cast<int>(t.peaks.size())) << t.what << "\n" << text;
        for (std::size_t q = 0; q < t.peaks.size(); ++q)
            EXPECT_EQ(c.state.glpctf.ltfpk[q][0], t.peaks[q]) << t.what << q;
        EXPECT_FLOAT_EQ(c.state.glpctf.ltfht[0], 1000.0f) << t.what;
    }
}

TEST(Gltfpk, AFlatNegativeMapIsShiftedTo1000LikeAnyMapOfEqualValues) {
    PeakCase c(std::vector<real>(3, -7.0f));
    gltfpk(c.state, c.search, c.map);
    EXPECT_NE(c.log().find(" GLTFPK> The map is shifted and scaled to run from 1000.0 to 1000.0\n"),
              std::string::npos)
        << c.log();
    EXPECT_EQ(c.state.glpctf.nltfpk, 3);
    for (real v : c.map) EXPECT_FLOAT_EQ(v, 1000.0f);
}

TEST(Gltfpk, AValueFarBelowASmallMaximumIsNotTakenForAnExcludedPoint) {
    // 1000 / 1.0e-6 = 1.0e9: the value -5 would become -5.0e9, below the exclusion bound.
    PeakCase c({1.0e-6f, -5, 0});
    gltfpk(c.state, c.search, c.map);
    EXPECT_FLOAT_EQ(c.map[0], 1000.0f);
    EXPECT_EQ(c.map[1], lowest_rescaled_ltf);
    EXPECT_GT(c.map[1], ltf_excluded_below);
    EXPECT_EQ(c.log().find("*Warning*"), std::string::npos) << c.log();
    ASSERT_GE(c.state.glpctf.nltfpk, 1);
    EXPECT_EQ(c.state.glpctf.ltfpk[0][0], 1);
}

TEST(Gltfpc, KeepsTheTenHighestLocalMaximaInOrder) {
    // Maxima at every second point of a line, heights rising and then one tie.
    std::vector<real> values;
    for (int p = 0; p < 12; ++p) {
        values.push_back(static_cast<real>(400 + 10 * p));
        values.push_back(0);
    }
    values.push_back(500);  // ties the peak of height 500: after it
    PeakCase c(values);
    gltfpc(c.state.glpctf, c.search, c.map, 300);
    ASSERT_EQ(c.state.glpctf.nltfpk, 10);
    EXPECT_FLOAT_EQ(c.state.glpctf.ltfht[0], 510);
    EXPECT_EQ(c.state.glpctf.ltfpk[0][0], 23);
    EXPECT_FLOAT_EQ(c.state.glpctf.ltfht[1], 500);
    EXPECT_EQ(c.state.glpctf.ltfpk[1][0], 21);
    EXPECT_EQ(c.state.glpctf.ltfpk[2][0], 25);
    EXPECT_FLOAT_EQ(c.state.glpctf.ltfht[9], 430);
}

TEST(KeepPackingAtoms, ThinsFromThreeHundredAndLowersTheAllowedContacts) {
    struct Case {
        int ca_atoms;
        int kept;
        int novmax;
        const char* warning;
    };
    const Case cases[] = {
        {299, 299, 20, nullptr},
        {300, 150, 13, " PCGLTF> *Warning* Too many Ca or P atoms. Every second one will be kept"},
        {500, 166, 10, " PCGLTF> *Warning* Too many Ca or P atoms. Every third one will be kept"},
        {0, 0, 20, nullptr},
    };
    for (const Case& c : cases) {
        Session run;
        atmdat& model = run.state.atmdat;
        for (int i = 0; i < c.ca_atoms; ++i) {
            // Each CA between an N and a C; the kept ones are the CA atoms f, 2f, ...
            for (const char* name : {"N   ", "CA  ", "C   "}) {
                model.xyzb.push_back({static_cast<real>(i), 0, 0, 20});
                model.aname.push_back({name, "ALA ", "1   "});
            }
        }
        model.natom = static_cast<int>(model.xyzb.size());
        keep_packing_atoms(run.state);
        EXPECT_EQ(model.nca, c.kept) << c.ca_atoms;
        EXPECT_EQ(static_cast<int>(model.atwork.size()), c.kept) << c.ca_atoms;
        EXPECT_EQ(run.state.glpctf.novmax, c.novmax) << c.ca_atoms;
        EXPECT_EQ(run.log().find("Too many Ca") != std::string::npos, c.warning != nullptr) << c.ca_atoms;
        if (c.warning != nullptr) {
            EXPECT_NE(run.log().find(c.warning), std::string::npos);
        }
        if (c.kept == 150) {
            EXPECT_FLOAT_EQ(model.atwork[0][0], 1.0f);  // the second CA
        }
    }
}

TEST(SelectGridPoints, HighestFirstLaterBeforeEqualAndNeverTheSkippedMarker) {
    Session run;
    run.commands({"GLTF RFPE -0.5"});
    EXPECT_EQ(run.state.glpctf.nrfpe, 2150);
    State& state = run.state;
    state.slimtz.ngrid = {6, 1, 1};
    allocate_map(state.memory);
    const std::array<real, 6> values{-999.0f, 300, -998.0f, 1000, 300, -400};
    std::copy(values.begin(), values.end(), state.memory.rfmap.begin());
    state.miscel.mapmax = 1000;
    select_grid_points(state, -0.5f);  // above -500
    ASSERT_EQ(state.svpeak.npeak, 4);
    EXPECT_EQ((std::array<int, 4>{state.svpeak.ipeak[0], state.svpeak.ipeak[1], state.svpeak.ipeak[2],
                                  state.svpeak.ipeak[3]}),
              (std::array<int, 4>{4, 5, 2, 6}));
    EXPECT_EQ(state.svpeak.ipeak[4], -1);
    select_grid_points(state, -1.0f);  // above -1000: the floor -998 but not the skipped -999
    EXPECT_EQ(state.svpeak.npeak, 5);
    EXPECT_EQ(state.svpeak.ipeak[4], 3);
}

TEST(Pcgltf, EndsWithoutACalculationWhereThereIsNothingToPlace) {
    struct Case {
        const char* what;
        std::function<void(State&)> set;
        const char* warning;
    };
    const char* not_cross = " PCGLTF> *Warning* GLTF follows a cross-rotation function search only: no GLTF calculation";
    const Case cases[] = {
        {"a self-rotation function", [](State& s) { s.cntrol.icros = 0; }, not_cross},
        {"a real-space search", [](State& s) { s.miscel.rsrfty = 1; }, not_cross},
        {"a translation search", [](State& s) { s.tfuncn.tftype = 1; }, not_cross},
        {"a pre-rotation", [](State& s) { s.cntrol.iprer = 1; }, not_cross},
        {"a map read from its file", [](State& s) { s.cntrol.imapin = 1; }, not_cross},
        {"one local-symmetry operator", [](State& s) { s.loksym.nloc = 1; },
         " PCGLTF> *Warning* Fewer than two local symmetry operators: no GLTF calculation"},
        {"no saved peak", [](State& s) { s.svpeak.npeak = 0; },
         " PCGLTF> *Warning* No rotation function peaks: no GLTF calculation"},
    };
    for (const Case& c : cases) {
        Session run;
        State& state = run.state;
        state.cntrol.iself = 0;
        state.cntrol.icros = 1;
        state.cntrol.igltf = 1;
        state.loksym.nloc = 2;
        state.svpeak.npeak = 1;
        c.set(state);
        pcgltf(state);
        EXPECT_TRUE(state.task_produced_nothing) << c.what;
        EXPECT_EQ(run.log(), std::string(c.warning) + "\n") << c.what;
    }
}

TEST(Ltfout, CopiesAreMovedAndTheirChainsStepAlongTheCycle) {
    Session run;
    State& state = run.state;
    atmdat& model = state.atmdat;
    const struct {
        const char* name;
        char chain;
    } atoms[] = {{"CA  ", 'Z'}, {"N   ", '9'}, {"CA  ", ' '}, {"P   ", 'a'}};
    for (const auto& a : atoms) {
        model.xyzb.push_back({1, 0, 0, 25});
        model.itype.push_back(1);
        model.aname.push_back({a.name, "GLY ", "7   "});
        model.chain.push_back(a.chain);
        model.icode.push_back(' ');
    }
    model.natom = 4;
    state.loksym.nloc = 3;
    state.loksym.locrot[0] = foundations::identity_matrix;
    state.loksym.locrot[1] = three_fold;
    state.loksym.locrot[2] = square(three_fold);
    glpctf& settings = state.glpctf;
    settings.nltfpk = 2;
    settings.ltfpk[0] = {2, 1, 1};
    settings.ltfpk[1] = {1, 1, 1};
    settings.noutpk = 1;
    settings.ioutp = 2;
    LockedSearch search;
    search.box.start = {0, 2, 3};
    search.box.step = {1, 1, 1};
    search.box.points = {2, 1, 1};
    std::ostringstream out;
    ltfout(state, search, foundations::identity_matrix, out);
    // R x + t = (2, 2, 3); the three-fold sends it to (3, 2, 2) and then (2, 3, 2). A chain not
    // in the cycle (lower-case a) counts as the blank; copy m moves m - 1 places on.
    EXPECT_EQ(out.str(),
              "REMARK Coordinates for locked TF peak #      1\n"
              "ATOM      1  CA  GLY Z   7       2.000   2.000   3.000  1.00 25.00\n"
              "ATOM      3  CA  GLY     7       2.000   2.000   3.000  1.00 25.00\n"
              "ATOM      4  P   GLY     7       2.000   2.000   3.000  1.00 25.00\n"
              "ATOM      5  CA  GLY 0   7       3.000   2.000   2.000  1.00 25.00\n"
              "ATOM      7  CA  GLY A   7       3.000   2.000   2.000  1.00 25.00\n"
              "ATOM      8  P   GLY A   7       3.000   2.000   2.000  1.00 25.00\n"
              "ATOM      9  CA  GLY 1   7       2.000   3.000   2.000  1.00 25.00\n"
              "ATOM     11  CA  GLY B   7       2.000   3.000   2.000  1.00 25.00\n"
              "ATOM     12  P   GLY B   7       2.000   3.000   2.000  1.00 25.00\n"
              "TER\n");
    EXPECT_FALSE(ltfout(state, search, foundations::identity_matrix, out).has_value());
    // Placed 20000 A along y, the first copy's first atom has a y that F8.3 cannot hold: it is
    // named, and the caller writes nothing of the orientation's copies.
    search.box.start = {0, 20000, 3};
    std::ostringstream far;
    const auto unfit = ltfout(state, search, foundations::identity_matrix, far);
    ASSERT_TRUE(unfit.has_value());
    EXPECT_EQ(unfit->serial, 1);
    EXPECT_STREQ(unfit->what, "y coordinate");
    EXPECT_EQ(unfit->value, 20000.0f);
    settings.nltfpk = 0;
    std::ostringstream none;
    ltfout(state, search, foundations::identity_matrix, none);
    EXPECT_EQ(none.str(), "REMARK No peaks found in the locked TF\nTER\n");
}

}  // namespace
}  // namespace kova
