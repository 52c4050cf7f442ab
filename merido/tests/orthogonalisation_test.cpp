// Tests of the calculator's orthogonalisation matrices: an independent fixture for a triclinic
// cell, the metric-tensor identity, the cubic cell, the codes it refuses and cells that cannot close.
#include "merido/orthogonalisation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "session.hpp"

namespace merido {
namespace {

using foundations::at;
using testing::Session;

/// The matrix listed for `code` in the fixture cell_50_60_70_80_95_105.txt (made with gemmi and
/// cctbx for the cell 50 60 70 80 95 105 and checked there against a Gram-Schmidt construction):
/// the three row lines after the line "CODE det ...".
std::array<std::array<double, 3>, 3> fixture_matrix(const std::string& code) {
    std::ifstream table(std::string(SHARED_TEST_DATA) + "/cell_50_60_70_80_95_105.txt");
    std::string line;
    while (std::getline(table, line)) {
        if (line.rfind(code + " det", 0) == 0) break;
    }
    std::array<std::array<double, 3>, 3> rows{};
    for (auto& row : rows) {
        std::getline(table, line);
        for (char& c : line)
            if (c == '[' || c == ']') c = ' ';
        std::istringstream numbers(line);
        numbers >> row[0] >> row[1] >> row[2];
        EXPECT_TRUE(numbers) << "fixture row for " << code << ": " << line;
    }
    return rows;
}

TEST(Orthogonalisation, TriclinicCellMatchesTheIndependentFixture) {
    const std::array<real, 6> cell{50, 60, 70, 80, 95, 105};
    for (const std::string code : {"AXABZ", "BYBCX", "CZBCX"}) {
        const auto expected = fixture_matrix(code);
        const auto m = orthogonalisation_matrix(cell, code);
        ASSERT_TRUE(m.has_value()) << code;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(at(*m, i, j), expected[i - 1][j - 1], 2e-5)
                    << code << " (" << i << ", " << j << ")";
    }
}

/// The metric tensor of the columns of m: G(i, j) = a_i . a_j.
double metric(const Matrix3& m, int i, int j) {
    double sum = 0;
    for (int k = 1; k <= 3; ++k) sum += static_cast<double>(at(m, k, i)) * at(m, k, j);
    return sum;
}

TEST(Orthogonalisation, ColumnsAreTheCellAxesForEveryCode) {
    struct Case {
        std::array<real, 6> cell;
        const char* code;
    };
    const Case cases[] = {
        {{50, 60, 70, 80, 95, 105}, "AXABZ"},   {{50, 60, 70, 80, 95, 105}, "BYBCX"},
        {{50, 60, 70, 80, 95, 105}, "CZBCX"},   {{40, 40, 40, 75, 75, 75}, "Y3XYC"},
        {{40, 40, 40, 110, 110, 110}, "Y3XYC"}, {{81.2f, 81.2f, 33.5f, 90, 90, 120}, "BYBCX"},
    };
    for (const Case& c : cases) {
        const auto m = orthogonalisation_matrix(c.cell, c.code);
        ASSERT_TRUE(m.has_value()) << c.code;
        const double cosines[3] = {std::cos(c.cell[3] * std::numbers::pi / 180),
                                   std::cos(c.cell[4] * std::numbers::pi / 180),
                                   std::cos(c.cell[5] * std::numbers::pi / 180)};
        // G = (aa, ab cos gamma, ac cos beta; ..., bc cos alpha; ...).
        for (int i = 1; i <= 3; ++i) {
            EXPECT_NEAR(metric(*m, i, i), c.cell[i - 1] * c.cell[i - 1], 0.02) << c.code;
            for (int j = i + 1; j <= 3; ++j) {
                const int k = 6 - i - j;  // the angle between axes i and j is the one of axis k
                EXPECT_NEAR(metric(*m, i, j), c.cell[i - 1] * c.cell[j - 1] * cosines[k - 1], 0.02)
                    << c.code << " axes " << i << ", " << j;
            }
        }
    }
}

TEST(Orthogonalisation, CubicCellGivesTenTimesTheIdentityExceptRhombohedral) {
    const std::array<real, 6> cell{10, 10, 10, 90, 90, 90};
    for (const char* code : {"AXABZ", "BYBCX", "CZBCX"}) {
        const auto m = orthogonalisation_matrix(cell, code);
        ASSERT_TRUE(m.has_value());
        // Right angles give exact zeros.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(at(*m, i, j), i == j ? 10.0f : 0.0f) << code;
    }
    // The rhombohedral frame puts the three-fold axis along z: column sum (10, 10, 10) maps to z.
    const auto m = orthogonalisation_matrix(cell, "Y3XYC");
    ASSERT_TRUE(m.has_value());
    EXPECT_NEAR(at(*m, 1, 1) + at(*m, 1, 2) + at(*m, 1, 3), 0, 1e-5);
    EXPECT_NEAR(at(*m, 3, 1) + at(*m, 3, 2) + at(*m, 3, 3), 0, 1e-5);
    EXPECT_NEAR(at(*m, 2, 1) + at(*m, 2, 2) + at(*m, 2, 3), 10 * std::sqrt(3.0), 1e-4);
}

TEST(Orthogonalisation, CellsThatCannotCloseAreRefused) {
    struct Case {
        std::array<real, 6> cell;
        const char* code;
    };
    const Case cases[] = {
        {{10, 10, 10, 30, 30, 100}, "AXABZ"},  // gamma > alpha + beta
        {{10, 10, 10, 30, 30, 100}, "BYBCX"},
        {{10, 10, 10, 30, 30, 100}, "CZBCX"},
        {{10, 10, 10, 130, 130, 130}, "Y3XYC"},  // a rhombohedral angle above 120
    };
    for (const Case& c : cases) EXPECT_FALSE(orthogonalisation_matrix(c.cell, c.code).has_value()) << c.code;
}

TEST(Gtomdm, ListsTheCellAndTheMatrix) {
    Session run;
    run.state.pointz.cell = {10, 10, 10, 90, 90, 90};
    gtomdm(run.state, 4);
    EXPECT_EQ(run.take(),
              " GTOMDM> Unit cell parameters \n"
              " GTOMDM>           10.000    10.000    10.000    90.000    90.000    90.000\n"
              " GTOMDM> The ortho. matrix (convention BYBCX) is saved in matrix # 4\n"
              " GTOMDM>                 10.000000       0.000000       0.000000\n"
              " GTOMDM>                  0.000000      10.000000       0.000000\n"
              " GTOMDM>                  0.000000       0.000000      10.000000\n");
    EXPECT_EQ(run.matrix(4), (Matrix3{10, 0, 0, 0, 10, 0, 0, 0, 10}));
}

TEST(Gtomdm, InitialCellStoresTheZeroMatrix) {
    Session run;
    run.matrix(11).fill(5);
    gtomdm(run.state, 11);
    EXPECT_EQ(run.matrix(11), Matrix3{});
}

TEST(Gtomdm, RefusedCellLeavesTheRegister) {
    Session run;
    run.state.pointz.cell = {10, 10, 10, 30, 30, 100};
    run.matrix(2).fill(5);
    gtomdm(run.state, 2);
    const std::string log = run.take();
    EXPECT_EQ(log.substr(log.find("*Warning*") - 9),
              " GTOMDM> *Warning* This cell cannot close; no ortho. matrix (convention BYBCX) is saved\n");
    EXPECT_EQ(log.find("NaN"), std::string::npos);
    EXPECT_EQ(run.matrix(2)[0], 5.0f);
}

TEST(Gtomdm, UnknownCodesEndTheRun) {
    for (const char* code : {"CXCAZ", "AXAB ", "XXXXX"}) {
        Session run;
        run.state.pointz.code = code;
        try {
            gtomdm(run.state, 1);
            ADD_FAILURE() << code << " was accepted";
        } catch (const foundations::FatalError& error) {
            EXPECT_EQ(error.lines(),
                      (std::vector<std::string>{
                          "", std::string(" GTOMDM> *Fatal* Unknown orthogonalization code ") + code,
                          " PROGRAM ABORT"}));
        }
        EXPECT_EQ(run.take(), "");
    }
}

TEST(Gtomdm, OutOfRangeRegisterDoesNothing) {
    Session run;
    run.state.pointz.code = "CXCAZ";  // not even the code is looked at
    gtomdm(run.state, 12);
    EXPECT_EQ(run.take(), "");
}

}  // namespace
}  // namespace merido
