// The kernel matrix, the four kernels and the crystal-C sum against a summation written out in
// the test, the search's tables against the cube, and the kernels at every register width
// against the narrowest.
#include "kova/rotation/rotation_kernels.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/tests/cross_rotation_setup.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"

namespace kova {
namespace {

using foundations::Hkl;
using foundations::Matrix3;
using testing::HandMadeCrystals;

constexpr double pi = 3.141592653589793;

Matrix3 rotation_zyz(real t1, real t2, real t3) {
    Matrix3 r{};
    foundations::euler1(t1, t2, t3, r);
    return r;
}

TEST(KernelMatrix, CleansNearZeroAndNearOne) {
    Matrix3 m{0.99995f, -0.00005f, 0.3f, 0.00005f, -0.99995f, 0.5f, 0.2f, 0.0002f, 1.0002f};
    const Matrix3 k = kernel_matrix(foundations::identity_matrix, m, foundations::identity_matrix);
    const Matrix3 expected{1.0f, 0.0f, 0.3f, 0.0f, -1.0f, 0.5f, 0.2f, 0.0002f, 1.0002f};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(k[i], expected[i]) << i;
}

TEST(KernelMatrix, IsDeorthogonalisationTimesRotationTimesOrthogonalisation) {
    HandMadeCrystals run({40, 50, 60, 80, 100, 110}, {45, 55, 65, 90, 95, 90});
    const Matrix3 r = rotation_zyz(20, 50, 110);
    const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth, r, run.state.miscel.aorth);
    // Written out: K(i, j) = sum over p, q of D(i, p) R(p, q) O(q, j).
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            double sum = 0;
            for (int p = 1; p <= 3; ++p) {
                for (int q = 1; q <= 3; ++q) {
                    sum += static_cast<double>(foundations::at(run.state.miscel.bdeorth, i, p)) *
                           foundations::at(r, p, q) * foundations::at(run.state.miscel.aorth, q, j);
                }
            }
            EXPECT_NEAR(foundations::at(k, i, j), sum, 1e-5);
        }
    }
}

/// A monoclinic crystal A with a dense cube, a triclinic crystal B with a dozen large terms.
struct KernelCase : HandMadeCrystals {
    KernelCase() : HandMadeCrystals({41, 47, 53, 90, 103, 90}, {44, 49, 58, 84, 96, 101}) {
        state.slimtz.radius = 18.0f;
        fill_a(9, 7);
        const Hkl terms[] = {{1, 2, 3}, {-3, 1, 2}, {4, -2, 1}, {0, 0, 5}, {2, 5, 0},  {-4, -4, 3},
                             {5, 1, 4}, {3, -5, 2}, {-1, 3, 0}, {2, 2, 2}, {-5, 0, 1}, {0, -3, 4}};
        real value = 50.0f;
        for (const Hkl& t : terms) add_b(t, value -= 3.0f);
        k = kernel_matrix(state.miscel.bdeorth, rotation_zyz(23, 61, 137), state.miscel.aorth);
    }
    Matrix3 k{};
};

TEST(Kernels, AgreeWithAnIndependentSummation) {
    KernelCase run;
    // Formula: G of d + e with no distance limit.
    const double formula = run.independent_sum(run.k, [&](const std::array<double, 3>& d, const Hkl& e) {
        return run.g_of({d[0] + e[0], d[1] + e[1], d[2] + e[2]}, 0.01);
    });
    EXPECT_NEAR(rotfu4(run.state, run.k), formula, 1e-4 * std::fabs(formula));
    // Box: G at the integer offset only.
    filbox(run.state);
    const double box = run.independent_sum(run.k, [&](const std::array<double, 3>&, const Hkl& e) {
        return run.g_of({static_cast<double>(e[0]), static_cast<double>(e[1]), static_cast<double>(e[2])},
                        0.01);
    });
    EXPECT_NEAR(rotfu3(run.state, run.k), box, 1e-4 * std::fabs(box));
    // Grid: G at the grid point (tenths of an index) nearest to d, plus e.
    gtggrd(run.state);
    const double grid = run.independent_sum(run.k, [&](const std::array<double, 3>& d, const Hkl& e) {
        return run.g_of({std::round(d[0] * 10) / 10 + e[0], std::round(d[1] * 10) / 10 + e[1],
                         std::round(d[2] * 10) / 10 + e[2]},
                        0.001);
    });
    EXPECT_NEAR(rotfu2(run.state, run.k), grid, 1e-4 * std::fabs(grid));
    gtgfun(run.state);
    const double step = run.state.geegee.gstep;
    // Table: G at the entry below H squared (its closed form at entry x gstep), nothing from H R = 2 on.
    const double table = run.independent_sum(run.k, [&](const std::array<double, 3>& d, const Hkl& e) {
        const double h2 = run.h_squared({d[0] + e[0], d[1] + e[1], d[2] + e[2]});
        const double entry = std::floor(h2 / step);
        if (entry >= 400) return 0.0;
        const double x = 2 * pi * run.state.slimtz.radius * std::sqrt(entry * step);
        return entry == 0 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    });
    EXPECT_NEAR(rotfu1(run.state, run.k), table, 1e-4 * std::fabs(table));
    // The dispatcher follows gtype.
    run.state.geegee.gtype = 3;
    EXPECT_EQ(kernel_value(run.state, run.k), rotfu3(run.state, run.k));
}

TEST(Kernels, IdentityMeetsTheFriedelMateWithWeightOne) {
    HandMadeCrystals run({50, 50, 50, 90, 90, 90}, {50, 50, 50, 90, 90, 90});
    run.state.slimtz.boxs = {1, 1, 1};
    run.fill_a(4, 3);
    run.add_b({1, 2, 3}, 2.0f);
    run.add_b({-2, 0, 1}, 5.0f);
    const double expected = run.a_value({-1, -2, -3}) * 2.0 + run.a_value({2, 0, -1}) * 5.0;
    gtggrd(run.state);
    EXPECT_NEAR(rotfu2(run.state, foundations::identity_matrix), expected, 1e-5 * expected);
    filbox(run.state);
    EXPECT_NEAR(rotfu3(run.state, foundations::identity_matrix), expected, 1e-5 * expected);
}

TEST(Kernels, HalvesRoundAwayFromZero) {
    HandMadeCrystals run({50, 50, 50, 90, 90, 90}, {50, 50, 50, 90, 90, 90});
    run.state.slimtz.boxs = {1, 1, 1};
    filbox(run.state);
    run.set_a({3, 0, 0}, 10.0f);   // nearest to -h' = 2.5 away from zero
    run.set_a({2, 0, 0}, 100.0f);  // the other neighbour
    run.set_a({-3, 0, 0}, 20.0f);  // on the plane l = 0 both Friedel mates are held
    run.set_a({-2, 0, 0}, 200.0f);
    const Matrix3 half{-0.5f, 0, 0, 0, 1, 0, 0, 0, 1};
    run.add_b({5, 0, 0}, 1.0f);  // h' = -2.5, -h' = 2.5: c = 3
    EXPECT_FLOAT_EQ(rotfu3(run.state, half), 10.0f);
    run.state.bcryst.nbig = 0;
    run.add_b({-5, 0, 0}, 1.0f);  // -h' = -2.5: c = -3
    EXPECT_FLOAT_EQ(rotfu3(run.state, half), 20.0f);
}

TEST(Kernels, EmptyNeighbourhoodsAndListsAddNothing) {
    HandMadeCrystals run({50, 50, 50, 90, 90, 90}, {50, 50, 50, 90, 90, 90});
    gtggrd(run.state);
    filbox(run.state);
    gtgfun(run.state);
    run.set_a({20, 0, 0}, 10.0f);
    for (int type = 1; type <= 4; ++type) {
        run.state.geegee.gtype = type;
        run.state.bcryst.nbig = 0;
        EXPECT_EQ(kernel_value(run.state, foundations::identity_matrix), 0.0f) << type;
        run.add_b({1, 2, 3}, 7.0f);
        EXPECT_EQ(kernel_value(run.state, foundations::identity_matrix), 0.0f) << type;
    }
}

TEST(Kernels, TableStopsAtHRTwoWhileTheFormulaGoesOn) {
    // a = 10: the neighbour one index along h lies at H R = 30/10 = 3, beyond the table.
    HandMadeCrystals run({10, 50, 50, 90, 90, 90}, {10, 50, 50, 90, 90, 90});
    gtgfun(run.state);
    run.set_a({-1, 0, 1}, 4.0f);
    run.add_b({0, 0, -1}, 1.0f);  // meets (0, 0, 1), which holds nothing; (-1, 0, 1) is the offset (-1, 0, 0)
    EXPECT_EQ(rotfu1(run.state, foundations::identity_matrix), 0.0f);
    const double g = run.g_of({1, 0, 0}, 0.01);
    EXPECT_NEAR(rotfu4(run.state, foundations::identity_matrix), 4.0 * g, 1e-6);
}

TEST(Kernels, IndexBeyondTheCubeEndsTheRun) {
    HandMadeCrystals run({50, 50, 50, 90, 90, 90}, {50, 50, 50, 90, 90, 90});
    gtggrd(run.state);
    run.set_a({1, 0, 0}, 1.0f);
    run.add_b({3, 0, 0}, 1.0f);
    const Matrix3 large{100, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(testing::fatal_lines([&] { rotfu2(run.state, large); }),
              (std::vector<std::string>{" CKBHKL> *Fatal* MAXH too small",
                                        " CKBHKL> Increase it in kova and recompile program"}));
}

TEST(Kernels, BoxesAcrossThePlaneLZeroFoldToFriedelMates) {
    KernelCase run;
    gtggrd(run.state);
    // A rotation about z keeps l: terms with l = 0 or 1 have boxes on both sides of l = 0.
    const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth, rotation_zyz(35, 0, 0), run.state.miscel.aorth);
    const double grid = run.independent_sum(k, [&](const std::array<double, 3>& d, const Hkl& e) {
        return run.g_of({std::round(d[0] * 10) / 10 + e[0], std::round(d[1] * 10) / 10 + e[1],
                         std::round(d[2] * 10) / 10 + e[2]},
                        0.001);
    });
    EXPECT_NEAR(rotfu2(run.state, k), grid, 1e-4 * std::fabs(grid));
}

TEST(Kernels, CrystalCSumsOverTheRelationships) {
    KernelCase run;
    gtggrd(run.state);
    // Crystal C the same as crystal B, two relationships: the identity and a rotation T.
    for (int n = 0; n < run.state.bcryst.nbig; ++n) {
        run.add_c(run.state.memory.bhkl[static_cast<std::size_t>(n)],
                  run.state.memory.bint[static_cast<std::size_t>(n)]);
    }
    run.state.ccryst.deorth = run.state.miscel.bdeorth;
    run.state.ccryst.nbtoc = 2;
    run.state.ccryst.rotmat[0] = foundations::identity_matrix;
    run.state.ccryst.rotmat[1] = rotation_zyz(10, 20, 30);
    const Matrix3 r = rotation_zyz(23, 61, 137);
    Matrix3 tr{};
    foundations::matmpy(run.state.ccryst.rotmat[1], r, tr);
    const double expected =
        rotfu2(run.state, kernel_matrix(run.state.miscel.bdeorth, r, run.state.miscel.aorth)) +
        rotfu2(run.state, kernel_matrix(run.state.miscel.bdeorth, tr, run.state.miscel.aorth));
    EXPECT_NEAR(gtcsum(run.state, r), expected, 1e-5 * std::fabs(expected));
    EXPECT_EQ(rotfu6(run.state, run.k), rotfu2(run.state, run.k));
}

// The kernel as it was first written, kept as the reference: one term after the other, the 27 (or
// 125) products of a term added in double one after the other, no tables.
double serial_double_sum(const State& state, const Matrix3& k, bool grid) {
    const geegee& g = state.geegee;
    const auto& boxs = state.slimtz.boxs;
    const std::array<int, 3> half{boxs[0] / 2, boxs[1] / 2, boxs[2] / 2};
    double total = 0;
    for (int n = 0; n < state.bcryst.nbig; ++n) {
        const Hkl& hb = state.memory.bhkl[static_cast<std::size_t>(n)];
        Hkl c{};
        std::array<real, 3> d{};
        std::array<int, 3> nearest{};
        for (std::size_t i = 0; i < 3; ++i) {
            const real rotated = static_cast<real>(hb[0]) * k[3 * i] + static_cast<real>(hb[1]) * k[3 * i + 1] +
                                 static_cast<real>(hb[2]) * k[3 * i + 2];
            c[i] = static_cast<int>(std::lround(-rotated));
            d[i] = static_cast<real>(c[i]) + rotated;
            nearest[i] = static_cast<int>((d[i] - g.gorig[i]) / 0.1f + 1.5f);
        }
        double term = 0;
        for (int e1 = -half[0]; e1 <= half[0]; ++e1) {
            for (int e2 = -half[1]; e2 <= half[1]; ++e2) {
                for (int e3 = -half[2]; e3 <= half[2]; ++e3) {
                    Hkl index{c[0] + e1, c[1] + e2, c[2] + e3};
                    if (index[2] < 0) index = {-index[0], -index[1], -index[2]};
                    const real ia = state.xxpand.xpval(index[0], index[1], index[2]);
                    const real gv = grid ? ggrid_at(g, nearest[0] + 10 * e1, nearest[1] + 10 * e2, nearest[2] + 10 * e3)
                                         : gbox_at(g, e1 + half[0] + 1, e2 + half[1] + 1, e3 + half[2] + 1);
                    term += static_cast<double>(ia) * gv;
                }
            }
        }
        total += static_cast<double>(state.memory.bint[static_cast<std::size_t>(n)]) * term;
    }
    return total;
}

TEST(Kernels, TablesAndLanesStayWithinRoundingOfTheSerialDoubleSum) {
    // Random orientations; every value within a thousandth of the largest in size (one unit of a
    // map scaled to 1000), with and without the search's tables, and the two the same.
    struct Case {
        std::array<int, 3> boxs;
        bool grid;
    };
    const Case cases[] = {
        {{3, 3, 3}, true},   // the usual box, rows unrolled
        {{5, 5, 5}, true},   // eight lanes
        {{3, 1, 5}, true},   // rows in a loop
        {{1, 3, 3}, true},   // a single cell along h
        {{3, 3, 3}, false},  // G at the integer offsets
        {{5, 3, 1}, false},
    };
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    for (const Case& c : cases) {
        KernelCase run;
        // Terms reaching past the filled part of the cube and across the plane l = 0.
        for (const Hkl& t : {Hkl{9, 1, 0}, Hkl{-8, 7, 1}, Hkl{2, -9, -1}, Hkl{12, 0, 3}}) run.add_b(t, 11.0f);
        run.state.slimtz.boxs = c.boxs;
        run.state.geegee.gtype = c.grid ? 2 : 3;
        gtggrd(run.state);
        filbox(run.state);
        const KernelTables tables = make_kernel_tables(run.state);
        std::vector<double> serial;
        std::vector<real> with_tables;
        for (int n = 0; n < 40; ++n) {
            const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth,
                                            rotation_zyz(angle(random), angle(random) / 2, angle(random)),
                                            run.state.miscel.aorth);
            serial.push_back(serial_double_sum(run.state, k, c.grid));
            with_tables.push_back(kernel_value(run.state, tables, k));
            EXPECT_EQ(with_tables.back(), c.grid ? rotfu2(run.state, k) : rotfu3(run.state, k));
        }
        double largest = 0;
        for (const double v : serial) largest = std::max(largest, std::fabs(v));
        ASSERT_GT(largest, 0);
        for (std::size_t n = 0; n < serial.size(); ++n) {
            EXPECT_NEAR(with_tables[n], serial[n], largest / 1000) << c.boxs[0] << c.boxs[1] << c.boxs[2] << " " << n;
        }
    }
}

TEST(Kernels, EvenBoxesMeetNothingBeyondTheGGrid) {
    // An even box size reaches half a cell past the G grid (which spans the box size itself): G
    // counts 0 there instead of being read from outside the grid.
    for (const std::array<int, 3> boxs : {std::array<int, 3>{2, 2, 2}, std::array<int, 3>{4, 3, 2}}) {
        KernelCase run;
        run.state.slimtz.boxs = boxs;
        gtggrd(run.state);
        const double grid = run.independent_sum(run.k, [&](const std::array<double, 3>& d, const Hkl& e) {
            std::array<double, 3> x{};
            for (std::size_t i = 0; i < 3; ++i) {
                x[i] = std::round(d[i] * 10) / 10 + e[i];
                if (std::fabs(x[i]) > boxs[i] / 2.0 + 1e-6) return 0.0;
            }
            return run.g_of(x, 0.001);
        });
        EXPECT_NEAR(rotfu2(run.state, run.k), grid, 1e-4 * std::fabs(grid)) << boxs[0] << boxs[1] << boxs[2];
        EXPECT_EQ(kernel_value(run.state, make_kernel_tables(run.state), run.k), rotfu2(run.state, run.k));
    }
}

TEST(Kernels, TablesOfAnotherCubeAreNotUsed) {
    KernelCase run;
    gtggrd(run.state);
    const KernelTables tables = make_kernel_tables(run.state);
    const real before = kernel_value(run.state, tables, run.k);
    EXPECT_EQ(before, rotfu2(run.state, run.k));
    // A changed cell: the tables no longer hold the cube, and the kernel reads the cube itself.
    for (const Hkl& t : {Hkl{1, 2, 3}, Hkl{-3, 1, 2}, Hkl{4, -2, 1}}) {
        for (int e = -1; e <= 1; ++e) run.set_a({-t[0] + e, -t[1], std::abs(t[2])}, 5000.0f);
    }
    const real after = rotfu2(run.state, run.k);
    EXPECT_NE(after, before);
    EXPECT_EQ(kernel_value(run.state, tables, run.k), after);
    // Other box sizes: the same.
    run.state.slimtz.boxs = {1, 1, 1};
    gtggrd(run.state);
    EXPECT_EQ(kernel_value(run.state, tables, run.k), rotfu2(run.state, run.k));
}

/// 1CBS: the observed data against the model's box, 1,371 terms at 10 to 3.5 Angstrom, radius 25.
testing::CrossRotationRun real_1cbs_run() {
    return testing::CrossRotationRun(
        {std::filesystem::path(KOVA_TEST_DATA) / "1cbs_model_p1box.hkl", {80, 80, 80, 90, 90, 90}, "P1"},
        {std::filesystem::path(FOUNDATIONS_TEST_DATA) / "1cbs_fobs.hkl", {45.65f, 47.56f, 77.61f, 90, 90, 90},
         "P212121"},
        10.0f, 3.5f, 25.0f);
}

TEST(Kernels, SearchTablesOfTheRealCrossRunMatchTheSerialSum) {
    testing::CrossRotationRun run = real_1cbs_run();
    const KernelTables tables = make_kernel_tables(run.state);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::vector<double> serial;
    std::vector<real> fast;
    for (int n = 0; n < 30; ++n) {
        const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth,
                                        rotation_zyz(angle(random), angle(random) / 2, angle(random)),
                                        run.state.miscel.aorth);
        serial.push_back(serial_double_sum(run.state, k, true));
        fast.push_back(kernel_value(run.state, tables, k));
    }
    double largest = 0;
    for (const double v : serial) largest = std::max(largest, std::fabs(v));
    for (std::size_t n = 0; n < serial.size(); ++n) EXPECT_NEAR(fast[n], serial[n], largest / 1000) << n;
}

TEST(Kernels, SearchTablesAreTheSameOnOneAndThreeThreads) {
    // The copy of crystal A's values is made plane by plane on the run's threads, and G by
    // sub-grid position beside it.
    testing::CrossRotationRun run = real_1cbs_run();
    run.state.threads = 1;
    const KernelTables one = make_kernel_tables(run.state);
    run.state.threads = 3;
    const KernelTables three = make_kernel_tables(run.state);
    ASSERT_FALSE(one.cube.empty());
    EXPECT_EQ(one.low, three.low);
    EXPECT_EQ(one.row, three.row);
    EXPECT_EQ(one.plane, three.plane);
    EXPECT_EQ(one.reach, three.reach);
    ASSERT_EQ(one.cube.size(), three.cube.size());
    EXPECT_EQ(std::memcmp(one.cube.data(), three.cube.data(), one.cube.size() * sizeof(real)), 0);
    EXPECT_TRUE(std::any_of(one.cube.begin(), one.cube.end(), [](real v) { return v != 0.0f; }));
    ASSERT_FALSE(one.grid_values.empty());
    ASSERT_EQ(one.grid_values.size(), three.grid_values.size());
    EXPECT_EQ(std::memcmp(one.grid_values.data(), three.grid_values.data(), one.grid_values.size() * sizeof(real)),
              0);
}

std::uint32_t bits_of(real value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Kernels, SearchTablesHoldEveryCellOfTheLookUpCube) {
    // The copy reads the look-up cube only inside the box of the written cells: every cell of the
    // copy, margins and Friedel mates included, is still the cube's cell of its folded index (0
    // outside the cube).
    testing::CrossRotationRun run = real_1cbs_run();
    const KernelTables tables = make_kernel_tables(run.state);
    ASSERT_GT(tables.row, 0);
    ASSERT_GT(tables.plane, 0);
    const xxpand& cube = run.state.xxpand;
    std::size_t differing = 0;
    std::size_t terms = 0;
    for (std::size_t at = 0; at < tables.cube.size(); ++at) {
        const auto offset = static_cast<std::ptrdiff_t>(at);
        Hkl index{tables.low[0] + static_cast<int>(offset % tables.row),
                  tables.low[1] + static_cast<int>(offset % tables.plane / tables.row),
                  tables.low[2] + static_cast<int>(offset / tables.plane)};
        if (index[2] < 0) index = {-index[0], -index[1], -index[2]};
        const real expected =
            xxpand::is_inside(index[0], index[1], index[2]) ? cube.xpval(index[0], index[1], index[2]) : 0.0f;
        if (bits_of(tables.cube[at]) != bits_of(expected)) differing += 1;
        if (expected != 0.0f) terms += 1;
    }
    EXPECT_EQ(differing, 0u);
    // Each of the 23,632 terms of crystal A is held twice, once for each Friedel half (the plane
    // l = 0 holds both halves once).
    EXPECT_GT(terms, std::size_t{23632});
}

TEST(Kernels, EveryRegisterWidthGivesTheSameBits) {
    // The kernels run at the widest register width of the machine; each value must come out bit
    // for bit as at the narrowest width, with and without the search's tables, so that maps and
    // listings do not depend on the machine.
    const std::vector<int> widths = kernel_register_widths();
    ASSERT_FALSE(widths.empty());
    if (widths.size() == 1) GTEST_SKIP() << "one register width on this machine";
    std::mt19937 random(31);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    auto expect_same_bits = [&](const State& state, const KernelTables& tables, const std::string& name) {
        for (int n = 0; n < 12; ++n) {
            const Matrix3 k = kernel_matrix(state.miscel.bdeorth,
                                            rotation_zyz(angle(random), angle(random) / 2, angle(random)),
                                            state.miscel.aorth);
            for (const KernelTables* t : {&tables, static_cast<const KernelTables*>(nullptr)}) {
                const real narrowest = kernel_value_at_width(state, t, k, widths.front());
                for (const int width : widths) {
                    EXPECT_EQ(bits_of(kernel_value_at_width(state, t, k, width)), bits_of(narrowest))
                        << name << " width " << width << (t == nullptr ? " without" : " with") << " tables";
                }
            }
        }
    };
    // 1CBS at 10 to 3.5 Angstrom: 1,371 terms, full batches and a short last one.
    testing::CrossRotationRun cross(
        {std::filesystem::path(KOVA_TEST_DATA) / "1cbs_model_p1box.hkl", {80, 80, 80, 90, 90, 90}, "P1"},
        {std::filesystem::path(FOUNDATIONS_TEST_DATA) / "1cbs_fobs.hkl", {45.65f, 47.56f, 77.61f, 90, 90, 90},
         "P212121"},
        10.0f, 3.5f, 25.0f);
    expect_same_bits(cross.state, make_kernel_tables(cross.state), "1cbs");
    // Hand-made terms reaching past the cube and across the plane l = 0, at each box shape.
    struct Case {
        std::array<int, 3> boxs;
        bool grid;
    };
    const Case cases[] = {
        {{3, 3, 3}, true}, {{5, 5, 5}, true}, {{3, 1, 5}, true}, {{3, 3, 3}, false}, {{5, 3, 1}, false},
    };
    for (const Case& c : cases) {
        KernelCase run;
        for (const Hkl& t : {Hkl{9, 1, 0}, Hkl{-8, 7, 1}, Hkl{2, -9, -1}, Hkl{12, 0, 3}, Hkl{1, 2, 3},
                             Hkl{-3, 1, 2}, Hkl{4, -2, 1}, Hkl{0, 5, -4}, Hkl{6, 6, 2}, Hkl{-1, -1, 5}}) {
            run.add_b(t, 11.0f);
        }
        run.state.slimtz.boxs = c.boxs;
        run.state.geegee.gtype = c.grid ? 2 : 3;
        gtggrd(run.state);
        filbox(run.state);
        expect_same_bits(run.state, make_kernel_tables(run.state),
                         std::to_string(c.boxs[0]) + std::to_string(c.boxs[1]) + std::to_string(c.boxs[2]));
    }
    EXPECT_THROW(kernel_value_at_width(cross.state, nullptr, foundations::identity_matrix, 3),
                 std::invalid_argument);
}

TEST(Kernels, TermListsOfEveryLengthGiveTheSameBitsWithAndWithoutTables) {
    // The kernels locate a run of terms before they sum it, and take a batch from the tables only
    // when every term of it lies within their reach (two such batches side by side). Lists of
    // every length around the batch and the run, with terms beyond the tables at chosen places
    // (a batch, a run, the last term), must give, bit for bit at every width, the value summed
    // term by term without the tables at the narrowest width.
    struct Case {
        int count;
        std::vector<int> beyond;  // places of the terms beyond the tables' reach
    };
    const Case cases[] = {{1, {}},      {7, {}},      {8, {3}},          {9, {}},         {16, {}},
                          {17, {8}},    {24, {15}},   {63, {}},          {64, {0, 40}},   {65, {64}},
                          {72, {}},     {130, {9, 100}}, {200, {}},      {257, {128, 255}}};
    const std::vector<int> widths = kernel_register_widths();
    std::mt19937 random(43);
    std::uniform_int_distribution<int> index(-5, 5);
    for (const bool grid : {true, false}) {
        for (const Case& c : cases) {
            HandMadeCrystals run({41, 47, 53, 90, 103, 90}, {44, 49, 58, 84, 96, 101});
            run.state.slimtz.radius = 18.0f;
            run.fill_a(9, 7);
            for (int n = 0; n < c.count; ++n) {
                const bool far = std::find(c.beyond.begin(), c.beyond.end(), n) != c.beyond.end();
                run.add_b(far ? Hkl{16, index(random), 2} : Hkl{index(random), index(random), index(random)},
                          1.0f + static_cast<real>(n % 17));
            }
            run.state.geegee.gtype = grid ? 2 : 3;
            gtggrd(run.state);
            filbox(run.state);
            const KernelTables tables = make_kernel_tables(run.state);
            for (const real angle : {0.0f, 37.0f, 151.0f}) {
                const Matrix3 k = kernel_matrix(run.state.miscel.bdeorth, rotation_zyz(angle, angle / 2, 90 - angle),
                                                run.state.miscel.aorth);
                const real term_by_term = kernel_value_at_width(run.state, nullptr, k, widths.front());
                EXPECT_NE(term_by_term, 0.0f);
                for (const int width : widths) {
                    EXPECT_EQ(bits_of(kernel_value_at_width(run.state, &tables, k, width)), bits_of(term_by_term))
                        << (grid ? "grid" : "box") << " count " << c.count << " width " << width << " angle "
                        << angle;
                    EXPECT_EQ(bits_of(kernel_value_at_width(run.state, nullptr, k, width)), bits_of(term_by_term));
                }
            }
        }
    }
}

}  // namespace
}  // namespace kova
