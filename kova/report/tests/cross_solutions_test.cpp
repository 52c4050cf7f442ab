// Cross- and self-rotation relations: every row against matrices computed here, the edge cases of
// one solution, two identical P1 solutions and no B data, the identity guard of crystal B's
// scale, and a whole run relating the two copies of the two-copy P21 crystal.
#include "kova/report/cross_solutions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using foundations::Matrix3;
using test_support::rotation_distance;
using test_support::zyz_rotation;

std::vector<std::string> rows_of(const std::string& listing) {
    std::istringstream in(listing);
    std::vector<std::string> rows;
    std::string line;
    // Rows: (15x, 2i5, 3x, 3f10.3, 3x, 3f10.3, 3x, f8.2).
    while (std::getline(in, line)) {
        // A kept row is exactly 102 characters (15 + 2·5 + 3 + 30 + 3 + 30 + 3 + 8), starts with
        // 15 spaces and has a digit at column 19, the last of the first i5. This drops headings
        // and blank lines.
        if (line.size() == 102 && line.rfind(std::string(15, ' '), 0) == 0 && line[19] != ' ') rows.push_back(line);
    }
    return rows;
}

// The offsets follow the row format: the first angles start at 28 (15 + 10 + 3), the second at 61
// (58 + 3) and the scale at 94 (91 + 3).
double field(const std::string& line, std::size_t start, std::size_t width) {
    return std::stod(line.substr(start, width));
}

/// The XZK polar rotation: kappa about (sin psi cos phi, sin psi sin phi, cos psi), by Rodrigues.
Matrix3 polar_xzk(double phi, double psi, double kappa) {
    const double d = std::acos(-1.0) / 180.0;
    const double u[3] = {std::sin(psi * d) * std::cos(phi * d), std::sin(psi * d) * std::sin(phi * d),
                         std::cos(psi * d)};
    const double c = std::cos(kappa * d), s = std::sin(kappa * d);
    Matrix3 m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // This is Rodrigues' formula: c I + (1 − c) u uᵀ, with s [u]× added for off-diagonal
            // entries.
            double v = (1 - c) * u[i] * u[j] + (i == j ? c : 0.0);
            if (i != j) {
                // k is the remaining index, since the three indices sum to 3.
                const int k = 3 - i - j;
                // For i = 0, j = 1, (0 + 1) % 3 == 1 gives −s u_z, the (0, 1) entry of the
                // cross-product matrix.
                const double sign = ((i + 1) % 3 == j) ? -1.0 : 1.0;  // the cross-product matrix of u
                v += sign * s * u[k];
            }
            // Entries are stored at i + 3j, the same layout used by times and transpose.
            m[static_cast<std::size_t>(i + 3 * j)] = static_cast<float>(v);
        }
    }
    return m;
}

Matrix3 times(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int m = 0; m < 3; ++m) c[i + 3 * j] += a[i + 3 * m] * b[m + 3 * j];
    return c;
}

Matrix3 transpose(const Matrix3& a) {
    Matrix3 t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i + 3 * j] = a[j + 3 * i];
    return t;
}

/// Crystal A in P1, crystal B in P21 (b along y, so its two-fold is diag(-1, 1, -1) in the
/// orthogonal frame), both cells complete, and an ANGL list of ZYZ orientations.
struct Relations : testing::HandMadeCrystals {
    // By default crystal B has both operators. Passing 1 leaves only the identity, as in the P1
    // test.
    explicit Relations(int b_operators = 2)
        : HandMadeCrystals({80, 80, 80, 90, 90, 90}, {60, 80, 70, 90, 100, 90}) {
        state.cntrol.iself = 0;
        state.cntrol.icros = 1;
        state.cntrol.iaobs = 0;
        auto& s = state.spgcym;
        s.nsym = {1, b_operators, 0};
        s.irot[0][0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        s.irot[1][0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        s.irot[1][1] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    }
    void angle(real t1, real t2, real t3) {
        shouit& l = state.shouit;
        // nangl is read and then incremented, so each call appends a new orientation after the
        // previous ones.
        const auto n = static_cast<std::size_t>(l.nangl++);
        l.cdangl[n] = "EZYZ";
        l.anangl[n] = {t1, t2, t3};
        l.rmangl[n] = zyz_rotation(t1, t2, t3);
    }
};

TEST(Xscorr, EveryRowMatchesTheMateAndSelfRotationComputedHere) {
    Relations r;
    const Triple given[] = {{30, 40, 50}, {30, 80, 230}, {100, 70, 10}};
    for (const Triple& a : given) r.angle(a[0], a[1], a[2]);
    xscorr(r.state);
    const auto rows = rows_of(r.print.str());
    // Three solutions give 3 pairs (i < j), times 1 A operator and 2 B operators, which makes 6
    // rows.
    ASSERT_EQ(rows.size(), 6u) << r.print.str();  // 3 pairs x 1 x 2 operators
    const Matrix3 two_fold{-1, 0, 0, 0, 1, 0, 0, 0, -1};
    std::size_t q = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            // q advances with sb, so rows are expected pair by pair, with the identity before the
            // two-fold in each pair.
            for (int sb = 1; sb <= 2; ++sb, ++q) {
                const std::string& row = rows[q];
                EXPECT_EQ(std::stoi(row.substr(15, 5)), 1);
                EXPECT_EQ(std::stoi(row.substr(20, 5)), sb);
                const Matrix3 rj = zyz_rotation(given[j][0], given[j][1], given[j][2]);
                const Matrix3 ri = zyz_rotation(given[i][0], given[i][1], given[i][2]);
                // The mate is the second solution moved by B's operator: unchanged for the
                // identity, two-fold × Rj otherwise.
                const Matrix3 mate = sb == 1 ? rj : times(two_fold, rj);
                const Matrix3 listed_mate = zyz_rotation(field(row, 28, 10), field(row, 38, 10), field(row, 48, 10));
                EXPECT_LT(rotation_distance(listed_mate, mate), 0.01) << row;
                // The self rotation takes solution i to the mate: mate × Riᵀ, since Ri is
                // orthogonal.
                const Matrix3 self = times(mate, transpose(ri));
                const Matrix3 listed_self = polar_xzk(field(row, 61, 10), field(row, 71, 10), field(row, 81, 10));
                EXPECT_LT(rotation_distance(listed_self, self), 0.01) << row;
                // iaobs is 0, so there is no self function to score, and the last column is 0.00.
                EXPECT_EQ(row.substr(94), "    0.00");  // no B data
            }
        }
    }
    EXPECT_EQ(r.print.str().find("Scale factor"), std::string::npos);
    EXPECT_NE(r.terminal.str().find(" XSCORR> Correlating XRF and SRF for  3 angles"), std::string::npos);
    EXPECT_EQ(r.state.shouit.nxcor, 3);
    // The test also checks the state that xscorr leaves behind: the solution count, gtype and
    // iorig.
    EXPECT_EQ(r.state.geegee.gtype, 2);
    EXPECT_EQ(r.state.cntrol.iorig, 1);
}

TEST(Xscorr, OneSolutionWritesNothing) {
    Relations r;
    r.angle(30, 40, 50);
    xscorr(r.state);
    // One solution forms no pair, so no row or message is written, though nxcor is still set to 1.
    EXPECT_TRUE(r.print.str().empty());
    EXPECT_TRUE(r.terminal.str().empty());
    EXPECT_EQ(r.state.shouit.nxcor, 1);
}

TEST(Xscorr, TwoIdenticalP1SolutionsGiveOneRowWithoutRotation) {
    Relations r(1);
    r.angle(30, 40, 50);
    r.angle(30, 40, 50);
    xscorr(r.state);
    const auto rows = rows_of(r.print.str());
    ASSERT_EQ(rows.size(), 1u);
    // The mate equals the solution and the self rotation is the identity, listed as polar angles
    // 0, 0, 0.
    EXPECT_EQ(rows[0].substr(15), "    1    1       30.000    40.000    50.000        0.000     0.000     0.000       0.00");
}

TEST(Xscorr, NothingForSelfFunctionsOrLocalSymmetry) {
    for (int variant = 0; variant < 2; ++variant) {
        Relations r;
        r.angle(30, 40, 50);
        r.angle(30, 80, 230);
        if (variant == 0) {
            r.state.cntrol.iself = 1;
        } else {
            r.state.loksym.nloc = 2;
        }
        xscorr(r.state);
        EXPECT_TRUE(r.print.str().empty()) << variant;
    }
}

TEST(SelfRotationFactor, IsAThousandOverTheOriginValueOrZeroWithAWarning) {
    std::ostringstream terminal;
    // 1000 / 250 gives 4.
    EXPECT_FLOAT_EQ(self_rotation_factor(250.0f, terminal), 4.0f);
    EXPECT_TRUE(terminal.str().empty());
    // Both a zero and a negative origin value return 0 and warn.
    for (const real v : {0.0f, -3.0f}) {
        std::ostringstream warned;
        EXPECT_EQ(self_rotation_factor(v, warned), 0.0f);
        EXPECT_NE(warned.str().find(" XSCORR> *Warning* Self rotation function of crystal B is not positive"),
                  std::string::npos);
    }
}

TEST(Xscorr, TheTwoCopiesOfTheP21CrystalImplyItsNcsTwoFoldWithAHighSelfFunction) {
    // Crystal A the model's box, crystal B the two-copy P21 crystal; copies ZYZ (30, 40, 50) and
    // (30, 80, 230), related by the two-fold at polar XZK (30, 60, 180); a wrong third solution.
    auto owned = std::make_unique<test_support::WholeRun>();
    test_support::WholeRun& run = *owned;
    run.copy_in(test_support::kova_test_data() / "1cbs_model_p1box.hkl", "box.hkl");
    run.copy_in(test_support::kova_test_data() / "p21_2mol_ncs2.hkl", "ncs.hkl");
    ASSERT_EQ(run.run({"TITL Relations of the two copies", "ACEL 80 80 80 90 90 90", "ASYM P1", "AOBS @box.hkl",
                       "AFOR (3I4, 2F8.2)", "BCEL 60 80 70 90 100 90", "BSYM P21", "BOBS @ncs.hkl",
                       "BFOR (3I4, 2F8.2)", "RESO 10 4", "RADI 25", "XCOR T", "ANGL 30 40 50 E",
                       "ANGL 30 80 230 E", "ANGL 100 70 10 E", "STOP"}),
              0)
        << run.terminal.str();
    const auto rows = rows_of(run.listing());
    ASSERT_EQ(rows.size(), 6u);
    // Pair (1, 2), no operator: the NCS two-fold.
    EXPECT_NEAR(field(rows[0], 61, 10), 30.0, 0.01);
    EXPECT_NEAR(field(rows[0], 71, 10), 60.0, 0.01);
    EXPECT_NEAR(field(rows[0], 81, 10), 180.0, 0.05);
    const double ncs = field(rows[0], 94, 8);
    EXPECT_GT(ncs, 300.0);
    // Rows 2 to 5 are the pairs involving the wrong third solution. Each must score below a
    // quarter of the NCS row.
    for (std::size_t q = 2; q < 6; ++q) EXPECT_LT(field(rows[q], 94, 8), ncs / 4) << rows[q];
    EXPECT_NE(run.listing().find("          Reflection data have been supplied\n"), std::string::npos);
}

}  // namespace
}  // namespace kova
