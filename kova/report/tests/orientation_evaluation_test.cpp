// Evaluation at given orientations: the MATR term listing on a hand-made cubic crystal, the LOCR
// operators of a self and a cross search against matrices computed here, the flags afterwards,
// the warning of LOCR without local symmetry, and whole runs on the two-copy P21 crystal.
#include "kova/report/orientation_evaluation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using foundations::Hkl;
using foundations::Matrix3;

std::vector<std::string> lines_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

double field(const std::string& line, std::size_t start, std::size_t width) {
    return std::stod(line.substr(start, width));
}

/// A cubic P1 pair of crystals with a random crystal A and a few B terms, G on its grid.
struct CubicCrystals : testing::HandMadeCrystals {
    CubicCrystals() : HandMadeCrystals({40, 40, 40, 90, 90, 90}, {40, 40, 40, 90, 90, 90}) {
        state.slimtz.radius = 12.0f;
        state.geegee.gtype = 2;
        fill_a(9, 17);
        const Hkl terms[] = {{1, 2, 3}, {-2, 1, 0}, {3, -1, 2}, {0, 0, 4}, {2, 2, -1}, {-3, 0, 1}, {1, -4, 2}};
        real value = 0.9f;
        for (const Hkl& h : terms) {
            add_b(h, value);
            value = -value * 0.8f;  // contributions of both signs
        }
        std::ostringstream ignored;
        static_cast<std::ostream&>(state.print).rdbuf(ignored.rdbuf());
        gtggrd(state);
        static_cast<std::ostream&>(state.print).rdbuf(print.rdbuf());
    }
    Matrix3 euler_zyz(real t1, real t2, real t3) {
        Matrix3 r{};
        foundations::euler1(t1, t2, t3, r);
        return r;
    }
};

TEST(Rotfn2, ListsEveryTermOfAShortListInBothOrdersWithTheRotatedIndices) {
    // R = Rz(90) in a cubic cell: K = R, and K transposed (h, k, l) = (k, -h, l).
    CubicCrystals c;
    const Matrix3 k = c.euler_zyz(90, 0, 0);
    const real value = rotfn2(c.state, k);
    const auto lines = lines_of(c.print.str());
    std::size_t first = 0;
    while (first < lines.size() && lines[first].find("Listing of the top and the bottom") == std::string::npos) ++first;
    ASSERT_LT(first, lines.size());
    EXPECT_EQ(lines[first], "          Listing of the top and the bottom   7 (out of the     7 total) large terms ");
    std::vector<double> top, bottom;
    double sum = 0;
    for (std::size_t j = 0; j < 7; ++j) {
        const std::string& row = lines[first + 3 + j];
        // (10x, 3i5, f10.3, 2x, 3i5, 10x, 3i5, f10.3, 2x, 3i5)
        const int h = std::stoi(row.substr(10, 5)), kk = std::stoi(row.substr(15, 5)), l = std::stoi(row.substr(20, 5));
        EXPECT_EQ(std::stoi(row.substr(37, 5)), kk) << row;
        EXPECT_EQ(std::stoi(row.substr(42, 5)), -h) << row;
        EXPECT_EQ(std::stoi(row.substr(47, 5)), l) << row;
        const int hb = std::stoi(row.substr(62, 5));
        EXPECT_EQ(std::stoi(row.substr(89, 5)), std::stoi(row.substr(67, 5))) << row;
        EXPECT_EQ(std::stoi(row.substr(94, 5)), -hb) << row;
        top.push_back(field(row, 25, 10));
        bottom.push_back(field(row, 79, 10));
        sum += top.back();
    }
    for (std::size_t j = 0; j < 7; ++j) {
        EXPECT_DOUBLE_EQ(top[j], bottom[6 - j]);
        if (j > 0) {
            EXPECT_GE(top[j - 1], top[j]);
        }
    }
    EXPECT_LT(top.back(), 0.0);
    EXPECT_GT(top.front(), 0.0);
    // The contributions add up to the total, which is the kernel over the whole list.
    const double total = field(lines[first + 3 + 7 + 1], 25, 10);
    EXPECT_NEAR(total, value, 0.0005);
    EXPECT_NEAR(sum, total, 0.004);
    EXPECT_FLOAT_EQ(value, rotfu2(c.state, k));
    // The independent sum with G in closed form agrees within the grid's interpolation.
    const double independent =
        c.independent_sum(k, [&c](const std::array<double, 3>& d, const Hkl& e) {
            return c.g_of({d[0] + e[0], d[1] + e[1], d[2] + e[2]}, 0.001);
        });
    EXPECT_NEAR(value, independent, 0.05 * std::fabs(independent) + 0.01);
    // The list is left as it was.
    EXPECT_EQ(c.state.bcryst.nbig, 7);
    EXPECT_EQ(c.state.memory.bhkl[0], (Hkl{1, 2, 3}));
}

TEST(Rotfn2, ListsFiftyEachWayOfALongList) {
    CubicCrystals c;
    for (int n = 0; n < 60; ++n) c.add_b({n % 7 - 3, n / 7 - 4, n % 5}, 0.01f * static_cast<real>(n + 1));
    rotfn2(c.state, c.euler_zyz(0, 0, 0));
    const std::string listing = c.print.str();
    EXPECT_NE(listing.find("Listing of the top and the bottom  50 (out of the    67 total) large terms"),
              std::string::npos);
    const auto lines = lines_of(listing);
    std::size_t first = 0;
    while (lines[first].find("Listing of the top") == std::string::npos) ++first;
    EXPECT_TRUE(lines[first + 3 + 50].find_first_not_of(' ') == std::string::npos);
}

TEST(Showit, MatrWithBToCRelationshipsListsTheRotationOfEachCrystal) {
    // Crystal C related to B by a two-fold about z: its rotation is that two-fold times R.
    CubicCrystals c;
    c.state.ccryst.nbtoc = 1;
    c.state.ccryst.rotmat[0] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
    c.state.shouit.nmatr = 1;
    c.state.shouit.cdmatr[0] = "EZYZ";
    c.state.shouit.anmatr[0] = {30, 40, 50};
    c.state.shouit.rmmatr[0] = c.euler_zyz(30, 40, 50);
    showit(c.state);
    const std::string listing = c.print.str();
    EXPECT_NE(listing.find("Listing of the B crystal rho matrix and the  1 C crystal matrices (Angle type : E, "
                           "Convention : ZYZ)"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("               B crystal :    30.00   40.00   50.00"), std::string::npos) << listing;
    EXPECT_NE(listing.find("               C crystal :   210.00   40.00   50.00"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Listing of the top and the bottom"), std::string::npos);
}

/// The local-symmetry set-up: the identity and a two-fold about z.
void two_operators(State& state) {
    state.loksym.nloc = 2;
    state.loksym.locrot[0] = foundations::identity_matrix;
    state.loksym.locrot[1] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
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

/// The operator lines (k = 1, 2) and the average line of the LOCR listing.
struct LocrLines {
    std::vector<std::string> operators;
    std::string average;
};

LocrLines locr_lines(const std::string& listing) {
    const auto lines = lines_of(listing);
    std::size_t first = 0;
    while (first < lines.size() && lines[first].find("New matrix for the   2 local") == std::string::npos) ++first;
    LocrLines found;
    if (first + 5 > lines.size()) return found;
    found.operators = {lines[first + 2], lines[first + 3]};
    found.average = lines[first + 4];
    return found;
}

TEST(Showit, LocalOperatorsOfSelfAndCrossSearchesMatchMatricesComputedHere) {
    struct Case {
        bool cross;
    };
    for (const Case kase : {Case{false}, Case{true}}) {
        CubicCrystals c;
        two_operators(c.state);
        c.state.cntrol.iself = kase.cross ? 0 : 1;
        c.state.cntrol.icros = kase.cross ? 1 : 0;
        c.state.cntrol.ibobs = kase.cross ? 1 : 0;  // a cross listing has crystal B's file too
        c.state.shouit.nlocr = 1;
        c.state.shouit.cdlocr[0] = "EZYZ";
        c.state.shouit.anlocr[0] = {30, 60, 0};
        const Matrix3 r = c.euler_zyz(30, 60, 0);
        c.state.shouit.rmlocr[0] = r;
        const Matrix3& l = c.state.loksym.locrot[1];
        // Self: R L R^T; cross without LOCU: L R.
        const Matrix3 expected = kase.cross ? times(l, r) : times(times(r, l), transpose(r));
        std::vector<std::string> fatal;
        try {
            showit(c.state);
        } catch (const foundations::FatalError& error) {
            fatal = error.lines();
        }
        EXPECT_TRUE(fatal.empty());
        // The stereogram follows the listing of a self search only.
        EXPECT_EQ(std::filesystem::exists("stereo.ps"), !kase.cross);
        std::filesystem::remove("stereo.ps");
        const LocrLines found = locr_lines(c.print.str());
        ASSERT_EQ(found.operators.size(), 2u) << c.print.str();
        const std::string& line = found.operators[1];
        EXPECT_EQ(line.substr(7, 3), "  2");
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                const double listed = field(line, 38 + 27 * static_cast<std::size_t>(i) + 3 + 8 * static_cast<std::size_t>(j), 8);
                EXPECT_NEAR(listed, expected[i + 3 * j], 0.00006) << kase.cross << " " << i << j;
            }
        }
        const double v1 = field(found.operators[0], 121, 9);
        const double v2 = field(line, 121, 9);
        const double average = field(found.average, 121, 9);
        // The self average leaves the identity out: with two operators it is line 2's value.
        EXPECT_NEAR(average, kase.cross ? std::round(500.0 * (v1 + v2)) / 1000.0 : v2, 0.0011);
        EXPECT_EQ(c.state.cntrol.iself, 0);
        EXPECT_EQ(c.state.cntrol.icros, 0);
        // The cross header names the rotation applied, the identity without LOCU.
        if (kase.cross) {
            EXPECT_NE(c.print.str().find("          The corresponding rotation matrix\n"
                                         "                 1.0000  0.0000  0.0000      0.0000  1.0000  0.0000 "
                                         "     0.0000  0.0000  1.0000"),
                      std::string::npos)
                << c.print.str();
        }
    }
}

TEST(Showit, LocrWithoutLocalSymmetryWarnsAndMarksTheRunAsProducingNothing) {
    CubicCrystals c;
    c.state.shouit.nlocr = 1;
    c.state.shouit.rmlocr[0] = foundations::identity_matrix;
    showit(c.state);
    EXPECT_TRUE(c.state.task_produced_nothing);
    EXPECT_NE(c.terminal.str().find(" SHOWIT> *Warning* LOCR orientations given without local symmetry"),
              std::string::npos);
}

TEST(Showit, LocrWithoutLocalSymmetryEndsWithStatusOneUnlessMatrListedSomething) {
    struct Case {
        std::vector<std::string> entries;
        int status;
    };
    const Case cases[] = {{{"LOCR 40 60 100 E"}, 1}, {{"MATR 0 0 0 E", "LOCR 40 60 100 E"}, 0}};
    for (const Case& c : cases) {
        auto owned = std::make_unique<test_support::WholeRun>();
        std::vector<std::string> job{"TITL LOCR without local symmetry", "ACEL 64 64 64 90 90 90"};
        job.insert(job.end(), c.entries.begin(), c.entries.end());
        job.push_back("STOP");
        EXPECT_EQ(owned->run(job), c.status) << c.entries.size();
        EXPECT_NE(owned->terminal.str().find(" SHOWIT> *Warning* LOCR orientations given without local symmetry"),
                  std::string::npos);
        EXPECT_EQ(owned->terminal.str().find("Program finished successfully") != std::string::npos, c.status == 0);
    }
}

/// The two-copy P21 crystal of kova/tests/data (NCS two-fold at polar XZK (30, 60, 180)).
std::vector<std::string> ncs_job(const std::vector<std::string>& task) {
    std::vector<std::string> job{"TITL Evaluation on the two-copy P21 crystal", "ACEL 60 80 70 90 100 90",
                                 "ASYM P21", "RESO 10 4", "RADI 25", "AOBS @ncs.hkl", "AFOR (3I4, 2F8.2)"};
    job.insert(job.end(), task.begin(), task.end());
    job.push_back("STOP");
    return job;
}

TEST(Showit, IdentityOfASelfRunIsAThousandAndListsTheExpandedTermCount) {
    auto owned = std::make_unique<test_support::WholeRun>();
    test_support::WholeRun& run = *owned;
    run.copy_in(test_support::kova_test_data() / "p21_2mol_ncs2.hkl", "ncs.hkl");
    ASSERT_EQ(run.run(ncs_job({"MATR 0 0 0 E"})), 0) << run.terminal.str();
    const std::string listing = run.listing();
    std::ostringstream count;
    count << "(out of the " << std::setw(5) << run.state.bcryst.nbig << " total) large terms";
    EXPECT_NE(listing.find(count.str()), std::string::npos);
    EXPECT_NE(listing.find("\n\n                           1000.000\n"), std::string::npos);
}

TEST(Showit, SelfLocrOnTheNcsAxisFindsTheTwoFoldAboveAnotherOrientation) {
    // LOCS two-fold along z; ZYZ (30, 60, 0) turns z onto the NCS axis, (60, 30, 0) elsewhere.
    auto owned = std::make_unique<test_support::WholeRun>();
    test_support::WholeRun& run = *owned;
    run.copy_in(test_support::kova_test_data() / "p21_2mol_ncs2.hkl", "ncs.hkl");
    ASSERT_EQ(run.run(ncs_job({"LOCS 0 0 180 2", "LOCR 30 60 0 E", "LOCR 60 30 0 E"})), 0);
    const auto lines = lines_of(run.listing());
    std::vector<std::string> second;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].rfind("         2", 0) == 0 && lines[i].size() >= 130) second.push_back(lines[i]);
    }
    ASSERT_EQ(second.size(), 2u);
    // Operator 2 at the NCS orientation is the two-fold at polar (30, 60, 180).
    EXPECT_NEAR(field(second[0], 10, 8), 30.0, 0.02);
    EXPECT_NEAR(field(second[0], 18, 8), 60.0, 0.02);
    EXPECT_NEAR(field(second[0], 26, 8), 180.0, 0.02);
    const double on_axis = field(second[0], 121, 9);
    const double elsewhere = field(second[1], 121, 9);
    EXPECT_GT(on_axis, 300.0);
    EXPECT_GT(on_axis, 3.0 * elsewhere);
    // One stereogram page per orientation.
    std::ifstream stereogram("stereo.ps");
    const std::string drawn((std::istreambuf_iterator<char>(stereogram)), std::istreambuf_iterator<char>());
    std::size_t pages = 0;
    for (std::size_t at = drawn.find("showpage"); at != std::string::npos; at = drawn.find("showpage", at + 1)) ++pages;
    EXPECT_EQ(pages, 2u);
}

}  // namespace
}  // namespace kova
