// Maps derived from a stored ordinary map: its storage, scaling and statistics, the interpolation
// across the theta1 seam and at theta2 = 180, the polar map of a known stored function, the skipped
// locked point, the fatal ends, and the same map for one and three threads.
#include "kova/rotation/locked_interpolation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "kova/rotation/direct_search.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/grids/search_region.hpp"
#include "kova/tests/command_session.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"

namespace kova {
namespace {

using testing::fatal_lines;

std::size_t stored_index(int i, int j, int k) {
    return static_cast<std::size_t>(i - 1) + 128u * static_cast<std::size_t>(j - 1) +
           7808u * static_cast<std::size_t>(k - 1);
}

/// A state holding an ordinary map on the fixed grid, every value given by `value(i, j, k)`.
struct StoredRun : test_support::Session {
    std::ostringstream print;
    template <class Value>
    explicit StoredRun(Value value, int threads = 1) {
        static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf());
        state.threads = threads;
        kova::allocate_map(state.memory);
        for (int k = 1; k <= 128; ++k)
            for (int j = 1; j <= 61; ++j)
                for (int i = 1; i <= 128; ++i) state.memory.rfmap[stored_index(i, j, k)] = value(i, j, k);
    }
};

TEST(LockedInterpolation, StoredMapStatisticsScaleAndCutoff) {
    // Every value 2 except one 4 and one 0, and two skipped points: average 2, s.d. sqrt(8 / n).
    const auto value = [](int i, int j, int k) -> real {
        if (i == 5 && j == 6 && k == 7) return 4.0f;
        if (i == 9 && j == 1 && k == 2) return 0.0f;
        if (k == 128 && j == 61 && i > 126) return foundations::skipped_by_cutoff;
        return 2.0f;
    };
    struct Case {
        int fast;
        int cross;
        real scale;
    };
    for (const Case& c : {Case{0, 0, 1.0f}, Case{1, 0, 250.0f}, Case{0, 1, 250.0f}}) {
        StoredRun run(value);
        run.state.cntrol.ifast = c.fast;
        run.state.cntrol.icros = c.cross;
        run.state.cntrol.iself = 1 - c.cross;
        run.state.slimtz.rcutlo = 123.0f;  // as RCUT would have given it: replaced
        std::vector<real> copy;
        orfsto(run.state, copy);
        const double n = 999424.0 - 2.0;
        const double spread = std::sqrt(8.0 / n) * c.scale;
        EXPECT_FLOAT_EQ(copy[stored_index(5, 6, 7)], 4.0f * c.scale);
        EXPECT_EQ(copy[stored_index(128, 61, 128)], foundations::skipped_by_cutoff);
        EXPECT_NEAR(run.state.slimtz.rcutlo, 2.0 * c.scale - spread, 1.0e-3 * c.scale);
        for (const real v : run.state.memory.rfmap) ASSERT_EQ(v, foundations::not_computed);
        std::ostringstream expected;
        if (c.scale != 1.0f)
            expected << " ORFSTO> Scale factor applied to rotation function values   0.2500E+03\n";
        char line[200];
        std::snprintf(line, sizeof line,
                      " ORFSTO> Rotation function maximum %8.2f, minimum %8.2f\n"
                      " ORFSTO> Rotation function average %8.2f, standard deviation %8.2f\n"
                      " ORFSTO> Rotation function value cut-off (RCUTLO) %8.2f\n",
                      4.0 * c.scale, 0.0, 2.0 * c.scale, spread, 2.0 * c.scale - spread);
        expected << line;
        EXPECT_EQ(run.messages(), expected.str());
        EXPECT_NE(run.print.str().find("          Statistics of the ordinary rotation function\n"),
                  std::string::npos);
    }
}

TEST(LockedInterpolation, MaximumNotAboveZeroEndsTheRun) {
    StoredRun run([](int, int, int) { return -1.0f; });
    std::vector<real> copy;
    EXPECT_EQ(fatal_lines([&] { orfsto(run.state, copy); }),
              (std::vector<std::string>{" ORFSTO> *Fatal* Rotation function maximum is not greater than 0",
                                        " Program Abort"}));
}

TEST(LockedInterpolation, AValueFarBelowATinyMaximumIsNotTakenForASkippedPoint) {
    // Regression: scaled by 1000 / 1.0E-12, the value -1 became -1.0E15, the skipped marker, and
    // the interpolation passed over the orientations around it.
    StoredRun run([](int i, int j, int k) { return i == 5 && j == 6 && k == 7 ? 1.0e-12f : -1.0f; });
    run.state.cntrol.icros = 1;
    run.state.cntrol.iself = 0;
    std::vector<real> copy;
    orfsto(run.state, copy);
    EXPECT_FLOAT_EQ(copy[stored_index(5, 6, 7)], 1000.0f);
    EXPECT_EQ(copy[stored_index(1, 1, 1)], -foundations::largest_map_value);
    EXPECT_FALSE(foundations::is_skipped(copy[stored_index(1, 1, 1)]));
}

Matrix3 zyz(real t1, real t2, real t3) {
    Matrix3 r{};
    foundations::euler1(t1, t2, t3, r);
    return r;
}

TEST(LockedInterpolation, AcrossTheSeamAndFlatAtTheHalfTurn) {
    // Values that change along every axis: theta1 index i, theta2 index j, theta3 index k.
    const auto value = [](int i, int j, int k) { return static_cast<real>(i + 1000 * j + 100 * k); };
    std::vector<real> copy(999424);
    for (int k = 1; k <= 128; ++k)
        for (int j = 1; j <= 61; ++j)
            for (int i = 1; i <= 128; ++i) copy[stored_index(i, j, k)] = value(i, j, k);
    // theta1 = 359 lies between index 128 (357.1875) and index 1 (0 = 360).
    const real f = (359.0f - 357.1875f) / 2.8125f;
    const real expected = (1 - f) * value(128, 21, 11) + f * value(1, 21, 11);
    EXPECT_NEAR(*interpolate_stored_map(copy, zyz(359.0f, 60.0f, 28.125f)), expected, 0.05f);
    // theta2 = 180 reads index 61 for both corners along theta2 (theta3 is 0 there).
    const real at_half_turn = *interpolate_stored_map(copy, zyz(100.0f, 180.0f, 0.0f));
    const real g = (100.0f - 35 * 2.8125f) / 2.8125f;
    EXPECT_NEAR(at_half_turn, (1 - g) * value(36, 61, 1) + g * value(37, 61, 1), 0.05f);
    // A skipped corner fails the interpolation.
    copy[stored_index(1, 21, 11)] = foundations::skipped_by_cutoff;
    EXPECT_FALSE(interpolate_stored_map(copy, zyz(359.0f, 60.0f, 28.125f)).has_value());
}

TEST(LockedInterpolation, AgreesWithAnIndependentEvaluationOnTheHalfTurnsOfAThreeDegreeGrid) {
    // The locked self value R L R' (L the two-fold along z) at orientations of a 3-degree grid
    // whose half-turns fall on grid lines of the stored map (theta1 and theta3 at 0 or 180, theta2
    // a multiple of 6), at the two-fold (330, 60, 0) between grid lines, and the plain value at
    // the seam and near both poles. Values from /usr/bin/python3 with SciPy (ZYZ angles of the
    // matrix by Rotation.as_euler, corners wrapped modulo 360 and clamped at theta2 = 180):
    //   value(i, j, k) = 100 + 10 sin(0.3 i) + 20 cos(0.17 j) + 5 sin(0.23 k + 0.1 i)
    //   a, b, c = Rotation.from_matrix(m).as_euler('ZYZ', degrees=True); a %= 360; c %= 360
    //   x, y, z = a / 2.8125, b / 3, c / 2.8125; i0, j0, k0 = floor(x), floor(y), floor(z)
    //   sum over di, dj, dk of the weights (u or 1 - u) ... times
    //       value((i0 + di) % 128 + 1, min(j0 + dj, 60) + 1, (k0 + dk) % 128 + 1)
    const auto value = [](int i, int j, int k) {
        return static_cast<real>(100 + 10 * std::sin(0.3 * i) + 20 * std::cos(0.17 * j) +
                                 5 * std::sin(0.23 * k + 0.1 * i));
    };
    std::vector<real> copy(999424);
    for (int k = 1; k <= 128; ++k)
        for (int j = 1; j <= 61; ++j)
            for (int i = 1; i <= 128; ++i) copy[stored_index(i, j, k)] = value(i, j, k);
    struct Case {
        bool locked;
        std::array<real, 3> angles;
        double expected;
    };
    const Case cases[] = {
        {true, {0, 12, 0}, 106.8284},    {true, {180, 168, 0}, 106.8284},
        {true, {0, 57, 0}, 124.8219},    {true, {180, 33, 0}, 93.8355},
        {true, {330, 60, 0}, 103.3834},  {true, {0, 15, 0}, 100.1175},
        {true, {3, 66, 0}, 113.4113},    {false, {359, 60, 28.125f}, 88.2384},
        {false, {0, 24, 180}, 106.8284}, {false, {357.1875f, 177, 357.1875f}, 87.2370},
        {false, {10, 179.5f, 20}, 101.1876}, {false, {1, 0.5f, 2}, 125.9890},
    };
    const Matrix3 two_fold{-1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (const Case& c : cases) {
        const Matrix3 r = zyz(c.angles[0], c.angles[1], c.angles[2]);
        Matrix3 m = r;
        if (c.locked) {
            Matrix3 rl{}, rt{};
            foundations::matmpy(r, two_fold, rl);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) foundations::at(rt, i, j) = foundations::at(r, j, i);
            foundations::matmpy(rl, rt, m);
        }
        const std::optional<real> v = interpolate_stored_map(copy, m);
        ASSERT_TRUE(v.has_value()) << c.angles[0] << " " << c.angles[1];
        EXPECT_NEAR(*v, c.expected, 2e-3) << c.angles[0] << " " << c.angles[1] << " " << c.angles[2];
    }
}

/// A polar kappa = 180 map derived from a stored map whose value is 1 + theta2 / 3.
struct PolarRun : StoredRun {
    explicit PolarRun(int threads)
        : StoredRun([](int, int j, int) { return static_cast<real>(j); }, threads) {
        state.cntrol.ifast = 1;
        state.angtyp.srchty.assign(1, 'P');
        state.slimtz.slim = {{{0, 350, 10}, {5, 175, 10}, {180, 180, 0}}};
        orflrf(state);
    }
};

TEST(LockedInterpolation, PolarMapOfAKnownStoredFunction) {
    const PolarRun run(1);
    const auto& n = run.state.slimtz.ngrid;
    ASSERT_EQ(n, (std::array<int, 3>{36, 18, 1}));
    for (int j = 1; j <= n[1]; ++j) {
        const double psi = (5.0 + 10.0 * (j - 1)) * M_PI / 180.0;
        // A half-turn about an axis at psi from z: R33 = 2 cos^2 psi - 1, so theta2 = 2 psi (or 360 - 2 psi).
        const double theta2 = std::acos(2 * std::cos(psi) * std::cos(psi) - 1) * 180.0 / M_PI;
        const double expected = (1.0 + theta2 / 3.0) * 1000.0 / 61.0;
        for (int i = 1; i <= n[0]; ++i) {
            EXPECT_NEAR(run.state.memory.rfmap[static_cast<std::size_t>(i - 1 + n[0] * (j - 1))], expected,
                        0.2)
                << i << " " << j;
        }
    }
}

TEST(LockedInterpolation, SameMapAndLinesForOneAndThreeThreads) {
    const PolarRun one(1);
    const PolarRun three(3);
    EXPECT_EQ(one.state.memory.rfmap, three.state.memory.rfmap);
    EXPECT_EQ(one.log(), three.log());
    EXPECT_NE(one.log().find(" ORFLRF> Completed  10.0% of the search.\n"), std::string::npos);
}

TEST(LockedInterpolation, LockedPointOfCrystalSymmetryOnlyIsSkipped) {
    // Crystal A has a two-fold along y; the one local operator is that two-fold: at R = identity,
    // R L R' is crystal symmetry and the point has nothing to average.
    StoredRun run([](int, int, int) { return 5.0f; });
    State& s = run.state;
    s.spgcym.nsym[0] = 2;
    s.spgcym.irot[0][0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    s.spgcym.irot[0][1] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    s.slimtz.rcuthi = 20.0f;
    s.loksym.nloc = 2;
    s.loksym.locrot[0] = foundations::identity_matrix;
    s.loksym.locrot[1] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    s.cntrol.iself = 1;
    s.cntrol.iloci = 1;
    s.slimtz.slim = {{{0, 0, 0}, {0, 0, 0}, {0, 90, 90}}};
    orflrf(s);
    EXPECT_EQ(s.memory.rfmap[0], foundations::skipped_by_cutoff);
    // At theta3 = 90 the operator turns into the two-fold along x, not crystal symmetry: averaged.
    EXPECT_NEAR(s.memory.rfmap[1], 5.0f, 1.0e-4f);
}

TEST(LockedInterpolation, UnknownAnglesEndTheRun) {
    struct Case {
        const char* type;
        const char* euler;
        const char* polar;
        const char* line;
    };
    const Case cases[] = {
        {"E", "ZZY", "XZK", " ORFLRF> *Fatal* Unknown Euler angle type ZZY"},
        {"P", "ZYZ", "XXK", " ORFLRF> *Fatal* Unknown Polar angle type XXK"},
        {"Q", "ZYZ", "XZK", " ORFLRF> *Fatal* Unknown search angle Q"},
    };
    for (const Case& c : cases) {
        StoredRun run([](int, int, int) { return 1.0f; });
        run.state.angtyp.srchty = c.type;
        run.state.angtyp.eulcon = c.euler;
        run.state.angtyp.polcon = c.polar;
        run.state.slimtz.slim = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
        EXPECT_EQ(fatal_lines([&] { orflrf(run.state); }),
                  (std::vector<std::string>{"", c.line, " PROGRAM ABORT"}))
            << c.type;
    }
}

/// A locked self search on hand-made data (a triclinic cell, one two-fold along z), by the
/// direct search at every point or (LOCI) from the ordinary map on the fixed grid.
struct LockedSearch : testing::HandMadeCrystals {
    explicit LockedSearch(bool from_stored_map)
        : HandMadeCrystals({31, 37, 43, 84, 96, 101}, {31, 37, 43, 84, 96, 101}) {
        state.slimtz.radius = 15.0f;
        fill_a(6, 11);
        const foundations::Hkl terms[] = {{1, 2, 3}, {-3, 1, 2}, {4, -2, 1},
                                          {0, 0, 5}, {2, 5, 0},  {-4, -4, 3}};
        for (const foundations::Hkl& t : terms) add_b(t, static_cast<real>(a_value(t)) * 0.001f);
        gtggrd(state);
        state.slimtz.rcutlo = -1.0e9f;
        state.slimtz.rcuthi = 20.0f;
        state.spgcym.nsym[0] = 1;
        state.spgcym.irot[0][0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        state.cntrol.iself = 1;
        state.cntrol.iloci = from_stored_map ? 1 : 0;
        state.loksym.nloc = 2;
        state.loksym.locrot[0] = foundations::identity_matrix;
        state.loksym.locrot[1] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
        state.slimtz.slim = {{{0, 350, 10}, {10, 170, 20}, {0, 0, 0}}};
        search(state, [](State& s) { cklmts(s, 1); });
    }
    real map(int i, int j) const {
        return state.memory.rfmap[static_cast<std::size_t>(i - 1 + 36 * (j - 1))];
    }
};

TEST(LockedInterpolation, LockedMapFromTheStoredMapAgreesWithTheDirectSearch) {
    const LockedSearch direct(false);
    const LockedSearch stored(true);
    ASSERT_EQ(stored.state.slimtz.ngrid, (std::array<int, 3>{36, 9, 1}));
    real low = 1.0e30f;
    real high = -1.0e30f;
    std::array<int, 2> best_direct{1, 1};
    for (int j = 1; j <= 9; ++j) {
        for (int i = 1; i <= 36; ++i) {
            low = std::min(low, direct.map(i, j));
            high = std::max(high, direct.map(i, j));
            if (direct.map(i, j) > direct.map(best_direct[0], best_direct[1])) best_direct = {i, j};
        }
    }
    int compared = 0;
    for (int j = 1; j <= 9; ++j) {
        for (int i = 1; i <= 36; ++i) {
            const real v = stored.map(i, j);
            // A value below the stored map's average less its s.d. is skipped.
            if (v == foundations::skipped_by_cutoff) continue;
            EXPECT_NEAR(v, direct.map(i, j), 0.05f * (high - low)) << i << " " << j;
            compared += 1;
        }
    }
    EXPECT_GT(compared, 100);
    EXPECT_NEAR(stored.map(best_direct[0], best_direct[1]), high, 0.05f * (high - low));
    EXPECT_NE(stored.terminal.str().find(" ORFSTO> Rotation function value cut-off (RCUTLO)"),
              std::string::npos);
}

}  // namespace
}  // namespace kova
