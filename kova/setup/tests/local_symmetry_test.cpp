// Local-symmetry operators from LOCS axes: group sizes, the identity first, fold checks, the sort
// and the fatal ends.
#include "kova/setup/local_symmetry.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/numerics/rotation.hpp"

namespace kova {
namespace {

using foundations::Matrix3;

// The polar angles in degrees and the stated fold of one LOCS axis.
struct Axis {
    real phi, psi, kappa;
    int fold;
};

// Runs locsym once, in its constructor, on the given axes. A FatalError therefore leaves the
// constructor and reaches the caller.
struct LocsymRun {
    locaxs axes;
    int nloc = 0;
    std::array<std::array<real, 3>, MAXLOC> locang{};
    std::array<Matrix3, MAXLOC> locrot{};
    std::ostringstream print, terminal;

    LocsymRun(const std::vector<Axis>& given, int iloce) {
        axes.naxis = static_cast<int>(given.size());
        for (std::size_t i = 0; i < given.size(); ++i) {
            real phi = given[i].phi, psi = given[i].psi, kappa = given[i].kappa;
            // polar1 turns the three angles into the axis's rotation in locrot[i], the slot where
            // locsym expects input axis i.
            foundations::polar1(phi, psi, kappa, locrot[i]);
            axes.axfold[i] = given[i].fold;
        }
        // Polar convention "XZK", with the title given as 132 blanks.
        locsym(axes, iloce, "XZK", nloc, locang, locrot, print, terminal, std::string(132, ' '));
    }
};

// Degrees between a five-fold axis (0, 1, g) and a three-fold axis (1, 1, 1) of the icosahedron,
// g the golden ratio: cos = (1 + g) / (sqrt(1 + g^2) sqrt(3)), about 37.38.
const double golden = (1.0 + std::sqrt(5.0)) / 2.0;
// About 37.38 degrees. It is used as psi for the three-fold in the 532 case so that the five-fold
// and the three-fold meet at the icosahedral angle.
const real five_three =
    static_cast<real>(std::acos((1.0 + golden) / (std::sqrt(1.0 + golden * golden) * std::sqrt(3.0))) *
                      180.0 / 3.141592653589793);

// Expanding with iloce = 1 must close the axes into groups of order 2, 3, 4, 6, 24 and 60.
TEST(Locsym, GroupsFromAxes) {
    struct Case {
        const char* name;
        std::vector<Axis> axes;
        int operators;
    };
    // acos(1/sqrt(3)) is about 54.74 degrees, the angle between a body diagonal and a cube axis.
    const real body_diagonal = static_cast<real>(std::acos(1.0 / std::sqrt(3.0)) * 180.0 / 3.141592653589793);
    const Case cases[] = {
        {"2", {{0, 90, 180, 2}}, 2},
        {"3", {{30, 40, 120, 3}}, 3},
        {"222", {{0, 90, 180, 2}, {90, 90, 180, 2}}, 4},
        {"32", {{0, 0, 120, 3}, {0, 90, 180, 2}}, 6},
        {"432", {{0, 0, 90, 4}, {45, body_diagonal, 120, 3}}, 24},
        {"532", {{0, 0, 72, 5}, {0, five_three, 120, 3}}, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocsymRun run(c.axes, 1);
        EXPECT_EQ(run.nloc, c.operators) << c.name;
        EXPECT_EQ(run.locrot[0], foundations::identity_matrix) << c.name;
        EXPECT_EQ(run.locang[0], (std::array<real, 3>{0, 0, 0})) << c.name;
        // A group: every product of two operators is one of them, and kappa never decreases.
        for (int j = 0; j < run.nloc; ++j) {
            if (j > 0) {
                // kappa may fall by less than one degree from one operator to the next before the
                // test fails.
                EXPECT_GE(run.locang[j][2], run.locang[j - 1][2] - 1.0f) << c.name;
            }
            for (int k = 0; k < run.nloc; ++k) {
                Matrix3 p{};
                foundations::matmpy(run.locrot[j], run.locrot[k], p);
                bool found = false;
                // smmatx compares the product with operator m and leaves flag at 1 on a match.
                for (int m = 0; m < run.nloc && !found; ++m) {
                    int flag = 1;
                    foundations::smmatx(p, run.locrot[m], flag);
                    found = flag == 1;
                }
                EXPECT_TRUE(found) << c.name << " " << j << " " << k;
            }
        }
        EXPECT_EQ(run.terminal.str().find("Warning"), std::string::npos) << c.name << run.terminal.str();
        // The count is right-aligned in three places: "  2" for 2 operators, " 24" for 24.
        EXPECT_NE(
            run.terminal.str().find(" LOCSYM> Number of local symmetry operators " +
                                    std::string(c.operators < 10 ? "  " : " ") + std::to_string(c.operators)),
            std::string::npos);
    }
}

// With no axes, nloc is 0 and neither stream receives any text.
TEST(Locsym, NoAxesWritesNothing) {
    LocsymRun run({}, 1);
    EXPECT_EQ(run.nloc, 0);
    EXPECT_EQ(run.print.str(), "");
    EXPECT_EQ(run.terminal.str(), "");
}

// With iloce = 0 no products are formed. The single two-fold is kept, and the identity is added in
// front of it.
TEST(Locsym, WithoutExpansionTheIdentityIsInserted) {
    LocsymRun run({{0, 90, 180, 2}}, 0);
    EXPECT_EQ(run.nloc, 2);
    EXPECT_EQ(run.terminal.str(),
              " LOCSYM> *Warning* No identity operation found in the local symmetry\n"
              " LOCSYM> One will be inserted as the first operation\n"
              " LOCSYM> Number of local symmetry operators   2\n");
    EXPECT_EQ(run.locrot[0], foundations::identity_matrix);
    EXPECT_NEAR(run.locang[1][2], 180.0f, 1.0e-3f);
}

// The stated fold is 2 but kappa is 120. The fold is taken as 3, and expanding gives three
// operators.
TEST(Locsym, FoldFollowsTheRotation) {
    // The listing of the input axes shows the fold taken from the rotation.
    LocsymRun three({{10, 20, 120, 2}}, 1);
    EXPECT_NE(three.print.str().find("  120.00   3   "), std::string::npos) << three.print.str();
    EXPECT_EQ(three.nloc, 3);
    EXPECT_NE(
        three.terminal.str().find(" CKAXIS> *Warning* Input rotation has  3 fold symmetry, rather than that "
                                  "of  2 as input.\n CKAXIS>  3 fold symmetry will be used\n"),
        std::string::npos);
    // With iloce = 0 a kappa of 100 is listed with fold 4 and nothing is fatal. With iloce = 1 the
    // same axis is fatal (see FatalEnds).
    LocsymRun hundred({{10, 20, 100, 2}}, 0);
    EXPECT_NE(hundred.print.str().find("  100.00   4   "), std::string::npos) << hundred.print.str();
}

// Returns the lines of the FatalError, or one marker line, so a run that does not throw shows up
// in the comparison.
std::vector<std::string> fatal_lines(const std::vector<Axis>& axes, int iloce) {
    try {
        LocsymRun run(axes, iloce);
    } catch (const foundations::FatalError& error) {
        return error.lines();
    }
    return {"no fatal error"};
}

TEST(Locsym, FatalEnds) {
    EXPECT_EQ(fatal_lines({{10, 20, 100, 2}}, 1),
              (std::vector<std::string>{
                  "",
                  " CKAXIS> *Fatal* Input axis has rotation of 100.0 degrees -- Not divisible "
                  "to 360.0",
                  " PROGRAM ABORT"}));
    // Two five-folds 30 degrees apart generate no finite group.
    const auto lines = fatal_lines({{0, 0, 72, 5}, {0, 30, 72, 5}}, 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " LOCSYM> *Fatal* Number of operators exceeds the maximum [100]");
}

// With iloce = 0 the result is the identity followed by the three two-folds. The loop starts at 2
// because index 0 is the identity, and it checks the order kappa, then psi, then phi.
TEST(Locsym, NearlyEqualAxesSortToAnEnd) {
    // Regression: two operators within 1 degree in all three angles were exchanged for ever. They
    // now go by their exact angles: kappa, then psi, then phi.
    LocsymRun run({{10.5f, 40.3f, 180, 2}, {10, 40, 180, 2}, {10.2f, 40.6f, 180, 2}}, 0);
    ASSERT_EQ(run.nloc, 4);
    for (int k = 2; k < run.nloc; ++k) {
        const auto& a = run.locang[static_cast<std::size_t>(k - 1)];
        const auto& b = run.locang[static_cast<std::size_t>(k)];
        EXPECT_TRUE(std::tie(a[2], a[1], a[0]) <= std::tie(b[2], b[1], b[0])) << k;
    }
    // Sorted, the phi values must be the three given, so each axis survives with its own angles.
    std::vector<real> phis{run.locang[1][0], run.locang[2][0], run.locang[3][0]};
    std::sort(phis.begin(), phis.end());
    EXPECT_NEAR(phis[0], 10.0f, 1.0e-3f);
    EXPECT_NEAR(phis[1], 10.2f, 1.0e-3f);
    EXPECT_NEAR(phis[2], 10.5f, 1.0e-3f);
}

}  // namespace
}  // namespace kova
