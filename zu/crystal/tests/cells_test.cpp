// Tests of zu's cells: completion, reciprocal cells, metrics, orthogonalisation matrices, 1/d^2 and
// squared lengths, against values computed with the gemmi library (data/make_cell_cases.py).
#include "zu/crystal/cells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/matrix.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using foundations::at;
using testing::fatal_lines;
using testing::Session;

/// One block of data/cell_cases.txt: each key with its lines of numbers.
using CellCase = std::multimap<std::string, std::vector<double>>;

// Blocks are separated by blank lines; a run of blank lines opens only one new block, and an empty
// last block is dropped. When the file cannot be opened the result is empty, and the count check
// in the test fails.
std::vector<CellCase> read_cell_cases() {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/cell_cases.txt");
    std::vector<CellCase> cases(1);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) {
            if (!cases.back().empty()) cases.emplace_back();
            continue;
        }
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<double> numbers;
        for (double x = 0; words >> x;) numbers.push_back(x);
        // Keys such as resl and dist repeat within a block, hence the multimap: each line is kept
        // with its key, and every number after the key is stored.
        cases.back().emplace(key, numbers);
    }
    if (cases.back().empty()) cases.pop_back();
    return cases;
}

// Returns the numbers of the first line with this key. The key must be present in the block.
const std::vector<double>& first(const CellCase& c, const std::string& key) {
    return c.find(key)->second;
}

// Builds a command line such as "CELL 50 60 70 90 120 60". Eight significant digits keep reference
// values like 0.57735027 close enough for the tolerances used below.
std::string cell_command(const std::string& keyword, const std::vector<double>& p) {
    std::ostringstream text;
    text.precision(8);
    text << keyword;
    for (double x : p) text << ' ' << x;
    return text.str();
}

/// Relative difference, or absolute below a floor.
void expect_near(double actual, double expected, double relative, double floor, const std::string& what) {
    // The tolerance is the larger of relative times the expected value and the floor. For an
    // expected 0.0282843 with relative 1e-5 and floor 1e-4, the floor of 1e-4 applies.
    EXPECT_NEAR(actual, expected, std::max(relative * std::fabs(expected), floor)) << what;
}

TEST(Cells, CrystalAndModelCellsAgreeWithAnIndependentLibrary) {
    const auto cases = read_cell_cases();
    ASSERT_EQ(cases.size(), 4u);
    for (const auto& c : cases) {
        const auto& p = first(c, "cell");
        const std::string label = cell_command("CELL", p);
        Session run;
        // CELL and MODE get the same numbers, so the model cell must match the crystal cell, and
        // mrcell must equal rcell exactly.
        run.commands({label, cell_command("MODE", p)});
        const celdim& cells = run.state.celdim;
        expect_near(cells.volume, first(c, "volume")[0], 1e-5, 0.0, label + " volume");
        const auto& recip = first(c, "recip");
        const auto& rmet = first(c, "rmet");
        for (std::size_t k = 0; k < 6; ++k) {
            expect_near(cells.cell[k], p[k], 1e-6, 0.0, label + " cell");
            expect_near(cells.mcell[k], p[k], 1e-6, 0.0, label + " model cell");
            expect_near(cells.rcell[k], recip[k], 1e-5, 1e-4, label + " reciprocal cell");
            EXPECT_EQ(cells.mrcell[k], cells.rcell[k]) << label;
            expect_near(cells.rmet[k], rmet[k], 1e-5, 1e-6, label + " reciprocal metric");
        }
        // equal_range gives every resl line of the block; the names key and numbers hold the begin
        // and end iterators.
        for (auto [key, numbers] = c.equal_range("resl"); key != numbers; ++key) {
            const auto& v = key->second;
            // A resl line is h, k, l and the expected 1/d^2.
            const std::array<int, 3> hkl{static_cast<int>(v[0]), static_cast<int>(v[1]),
                                         static_cast<int>(v[2])};
            expect_near(gtresl(cells, hkl), v[3], 1e-5, 1e-12, label + " 1/d^2");
        }

        // dmet is filled only by set_direct_metric. Its entries are squared lengths in the
        // thousands, hence the absolute floor of 0.01.
        set_direct_metric(run.state.celdim);
        const auto& dmet = first(c, "dmet");
        for (std::size_t k = 0; k < 6; ++k)
            expect_near(cells.dmet[k], dmet[k], 1e-6, 0.01, label + " direct metric");
        for (auto [key, numbers] = c.equal_range("dist"); key != numbers; ++key) {
            const auto& v = key->second;
            const std::array<real, 3> x{static_cast<real>(v[0]), static_cast<real>(v[1]),
                                        static_cast<real>(v[2])};
            expect_near(gtdist(cells, x, 1.0e10f), v[3], 1e-5, 1e-4, label + " squared length");
        }

        // No ORTH command is given, so option 1 (crystal cell into corth) is checked against the
        // AXABZ reference. Option 2 builds morth from the model cell, which equals the crystal
        // cell here.
        gtomdm(run.state, 1);
        const auto& axabz = first(c, "axabz");
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                // The reference holds the matrix row by row, so element (i, j) sits at 3(i-1)+j-1.
                expect_near(at(cells.corth, i, j), axabz[static_cast<std::size_t>(3 * (i - 1) + j - 1)], 1e-5,
                            1e-4, label + " AXABZ");
            }
        }
        gtomdm(run.state, 2);
        EXPECT_EQ(cells.morth, cells.corth) << label;
    }
}

// For each code and each reference cell the test checks four things: O^T O is the metric, O times
// its inverse is the identity, the determinant equals the volume, and the axes lie where the code
// puts them.
TEST(Cells, EveryOrthogonalisationReproducesTheMetricAndPutsTheAxesWhereItsCodeSays) {
    struct Code {
        const char* name;
        int along;       // the cell edge (1 a, 2 b, 3 c) that lies along an orthogonal axis
        int axis;        // that orthogonal axis (1 x, 2 y, 3 z)
        int reciprocal;  // the orthogonal axis that lies along a reciprocal axis of the same number
    };
    // AXABZ puts a along x and z along the third reciprocal axis; BYBCX and CZBCX put b along y or
    // c along z, with x along the first reciprocal axis.
    const Code codes[] = {{"AXABZ", 1, 1, 3}, {"BYBCX", 2, 2, 1}, {"CZBCX", 3, 3, 1}};
    for (const auto& c : read_cell_cases()) {
        for (const auto& code : codes) {
            const std::string label = cell_command("CELL", first(c, "cell")) + " " + code.name;
            Session run;
            run.commands({std::string("ORTH ") + code.name, cell_command("CELL", first(c, "cell"))});
            gtomdm(run.state, 1);
            set_direct_metric(run.state.celdim);
            const Matrix3& o = run.state.celdim.corth;
            const Matrix3& inverse = run.state.celdim.cdeorth;
            const auto& dmet = first(c, "dmet");
            // O^T O is the metric tensor G (diagonal a^2, b^2, c^2; off-diagonal the halves of dmet).
            const double g[3][3] = {{dmet[0], dmet[5] / 2, dmet[4] / 2},
                                    {dmet[5] / 2, dmet[1], dmet[3] / 2},
                                    {dmet[4] / 2, dmet[3] / 2, dmet[2]}};
            for (int i = 1; i <= 3; ++i) {
                for (int j = 1; j <= 3; ++j) {
                    double dot = 0;
                    double identity = 0;
                    for (int k = 1; k <= 3; ++k) {
                        // Column i dotted with column j gives (O^T O)(i, j); at(o, i, k) times
                        // at(inverse, k, j) gives (O O^-1)(i, j).
                        dot += double{at(o, k, i)} * at(o, k, j);
                        identity += double{at(o, i, k)} * at(inverse, k, j);
                    }
                    expect_near(dot, g[i - 1][j - 1], 1e-5, 1e-2, label + " O^T O");
                    EXPECT_NEAR(identity, i == j ? 1.0 : 0.0, 1e-5) << label << " O O^-1";
                }
            }
            // Cofactor expansion along the first row. A positive determinant equal to the volume
            // also shows that the frame is right-handed.
            const double det = at(o, 1, 1) * (at(o, 2, 2) * at(o, 3, 3) - at(o, 2, 3) * at(o, 3, 2)) -
                               at(o, 1, 2) * (at(o, 2, 1) * at(o, 3, 3) - at(o, 2, 3) * at(o, 3, 1)) +
                               at(o, 1, 3) * (at(o, 2, 1) * at(o, 3, 2) - at(o, 2, 2) * at(o, 3, 1));
            expect_near(det, first(c, "volume")[0], 1e-5, 0.0, label + " volume");
            // The named edge is a column with one non-zero element; the reciprocal axis is a row
            // with one non-zero element (that orthogonal coordinate depends on one fraction).
            for (int i = 1; i <= 3; ++i) {
                // The edge named by the code (column along) may have a non-zero element only in
                // the row of its orthogonal axis.
                if (i != code.axis) {
                    EXPECT_EQ(at(o, i, code.along), 0.0f) << label;
                }
                // The row of the orthogonal axis that lies along the reciprocal axis may be
                // non-zero only in its own column, so that coordinate depends on one fraction.
                if (i != code.reciprocal) {
                    EXPECT_EQ(at(o, code.reciprocal, i), 0.0f) << label;
                }
            }
            EXPECT_GT(at(o, code.axis, code.along), 0.0f) << label;
        }
    }
}

TEST(Cells, OrthorhombicCellsGiveDiagonalMatricesForEveryCode) {
    for (const char* code : {"AXABZ", "BYBCX", "CZBCX"}) {
        Session run;
        // Angles within 0.0004 degrees of 90 must still give exact zeros off the diagonal, not
        // tiny values, for every code.
        run.commands({std::string("ORTH ") + code, "CELL 40 50 60 90.0004 89.9996 90"});
        gtomdm(run.state, 1);
        const Matrix3& o = run.state.celdim.corth;
        EXPECT_EQ(o, (Matrix3{40, 0, 0, 0, 50, 0, 0, 0, 60})) << code;
        const Matrix3 inverse{1 / 40.0f, 0, 0, 0, 1 / 50.0f, 0, 0, 0, 1 / 60.0f};
        for (std::size_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(run.state.celdim.cdeorth[k], inverse[k]) << code;
    }
}

// The default cell is a 90 A cube: the volume is 90^3 = 729000, and for 0 0 9 the value is 81/8100
// = 0.01.
TEST(Cells, DefaultCellsAreCompleteWithoutCellOrMode) {
    Session run;
    gtomdm(run.state, 1);
    gtomdm(run.state, 2);
    EXPECT_EQ(run.state.celdim.corth, (Matrix3{90, 0, 0, 0, 90, 0, 0, 0, 90}));
    EXPECT_EQ(run.state.celdim.morth, (Matrix3{90, 0, 0, 0, 90, 0, 0, 0, 90}));
    EXPECT_FLOAT_EQ(run.state.celdim.volume, 729000.0f);
    EXPECT_FLOAT_EQ(gtresl(run.state.celdim, {0, 0, 9}), 0.01f);
    EXPECT_EQ(run.print_file(), "");  // completed silently
}

TEST(Cells, AnglesGivenAsCosinesAndAnglesLeftAsTheyWere) {
    Session run;
    // Angle values between -1 and 1 are read as cosines: -0.5 becomes 120 and 0.5 becomes 60,
    // while 90 is kept as degrees.
    run.commands({"CELL 50 60 70 90 -0.5 0.5"});
    EXPECT_EQ(run.state.celdim.cell, (std::array<float, 6>{50, 60, 70, 90, 120, 60}));
    // The zero and negative lengths keep the previous b and c (60 and 70); beta becomes 100, and
    // gamma, which is not given, stays 60.
    run.commands({"CELL 51 0 -5 0 100"});
    EXPECT_EQ(run.state.celdim.cell, (std::array<float, 6>{51, 60, 70, 90, 100, 60}));
}

TEST(Cells, ReciprocalCellGivenInPlaceOfTheDirectOne) {
    for (const auto& c : read_cell_cases()) {
        const auto& recip = first(c, "recip");
        std::vector<double> given(recip.begin(), recip.begin() + 3);
        // recip[3..5] are cosines of the reciprocal angles, as in the listing, and are turned into
        // degrees here so that CELL receives a reciprocal cell. The direct cell must be recovered
        // from it.
        for (int k = 3; k < 6; ++k)
            given.push_back(std::acos(recip[static_cast<std::size_t>(k)]) * 180.0 / std::numbers::pi);
        Session run;
        run.commands({cell_command("CELL", given), cell_command("MODE", given)});
        const auto& p = first(c, "cell");
        for (std::size_t k = 0; k < 6; ++k) {
            expect_near(run.state.celdim.cell[k], p[k], 1e-5, 0.0, "direct cell");
            expect_near(run.state.celdim.mcell[k], p[k], 1e-5, 0.0, "direct model cell");
            expect_near(run.state.celdim.rcell[k], recip[k], 1e-5, 1e-4, "reciprocal cell");
        }
        expect_near(run.state.celdim.volume, first(c, "volume")[0], 1e-4, 0.0, "volume of the direct cell");
    }
}

TEST(Cells, ImpossibleAnglesAreFatal) {
    struct Case {
        std::string line;
        std::string message;
    };
    // The rejected cases are: three angles summing to 360, 30 + 30 below 90, angles of 200, -100
    // and 180, and a MODE angle of 1 read as the cosine 1, which is listed as 0 degrees.
    const Case cases[] = {
        {"CELL 50 50 50 120 120 120",
         " GTCELL> *Fatal* Impossible cell angles    120.000   120.000   120.000"},
        {"CELL 50 50 50 30 30 90", " GTCELL> *Fatal* Impossible cell angles     30.000    30.000    90.000"},
        {"CELL 50 50 50 200 90 90", " GTCELL> *Fatal* Impossible cell angles    200.000    90.000    90.000"},
        {"CELL 50 50 50 -100 90 90",
         " GTCELL> *Fatal* Impossible cell angles   -100.000    90.000    90.000"},
        {"MODE 30 30 30 1 90 90", " GTCELL> *Fatal* Impossible cell angles      0.000    90.000    90.000"},
        {"CELL 50 50 50 180 90 90", " GTCELL> *Fatal* Impossible cell angles    180.000    90.000    90.000"},
    };
    for (const auto& c : cases) {
        Session run;
        EXPECT_EQ(fatal_lines([&] { run.commands({c.line}); }),
                  (std::vector<std::string>{c.message, " PROGRAM ABORT"}))
            << c.line;
    }
}

TEST(Cells, ResolutionAndLengthByHand) {
    Session run;
    // An orthogonal 50 60 70 cell makes 1/d^2 = h^2/2500 + k^2/3600 + l^2/4900, so 1 0 0 gives
    // 0.0004.
    run.commands({"CELL 50 60 70"});
    set_direct_metric(run.state.celdim);
    const celdim& cells = run.state.celdim;
    EXPECT_EQ(gtresl(cells, {0, 0, 0}), 0.0f);
    EXPECT_FLOAT_EQ(gtresl(cells, {1, 0, 0}), 0.0004f);
    EXPECT_FLOAT_EQ(gtresl(cells, {-2, 3, 1}), 4.0f / 2500 + 9.0f / 3600 + 1.0f / 4900);
    // The squared length of a fractional vector: (0.1*50)^2 + (0.2*60)^2 + (0.3*70)^2 = 25 + 144 +
    // 441.
    EXPECT_FLOAT_EQ(gtdist(cells, {0.1f, -0.2f, 0.3f}, 1000.0f), 25.0f + 144.0f + 441.0f);
    // Early exit: the x term alone is above the bound, y and z are not added.
    EXPECT_FLOAT_EQ(gtdist(cells, {0.5f, 0.5f, 0.5f}, 100.0f), 625.0f);
    // The x term of 25 is within the bound of 100, the y term adds 900, and the sum of 925 exceeds
    // the bound, so z is not added.
    EXPECT_FLOAT_EQ(gtdist(cells, {0.1f, 0.5f, 0.5f}, 100.0f), 25.0f + 900.0f);
    EXPECT_FLOAT_EQ(gtdist(cells, {0.1f, 0.1f, 0.5f}, 100.0f), 25.0f + 36.0f + 1225.0f);
    // 0.2 * 50 = 10 gives exactly 100, which is above 99.99, so the result only has to exceed the
    // bound.
    EXPECT_GT(gtdist(cells, {0.2f, 0.0f, 0.0f}, 99.99f), 99.99f);
}

TEST(Cells, OrthogonalisationCodesOfOtherProgramsAreFatalWhenAMatrixIsNeeded) {
    for (const std::string code : {"CXCAZ", "Y3XYC", "ABCDE"}) {
        Session run;
        // The ORTH command itself accepts any code; only building a matrix with gtomdm rejects
        // codes other than the three known ones.
        run.commands({"ORTH " + code, "CELL 50 60 70"});
        EXPECT_EQ(fatal_lines([&] { gtomdm(run.state, 1); }),
                  (std::vector<std::string>{" GTOMDM> *Fatal* Unknown orthogonalization code " + code,
                                            " PROGRAM ABORT"}));
    }
}

TEST(Cells, UnknownOptionNumbers) {
    Session run;
    EXPECT_EQ(fatal_lines([&] { gtomdm(run.state, 3); }),
              (std::vector<std::string>{" GTOMDM> *Fatal* Unknown Option Number    3", " PROGRAM ABORT"}));
    // gtcell and recell write their option messages to the print file and do not raise, so
    // fatal_lines sees nothing; gtomdm's message is raised.
    EXPECT_TRUE(fatal_lines([&] { gtcell(run.state, 0); }).empty());
    EXPECT_TRUE(fatal_lines([&] { recell(run.state, 4); }).empty());
    EXPECT_EQ(run.print_file(),
              " GTCELL> *Fatal* Unknow Option Number   0\n PROGRAM ABORT\n"
              " RECELL> *Fatal* Unknown Option Number    4\n PROGRAM ABORT\n");
}

TEST(Cells, ListingOfACell) {
    Session run;
    run.commands({"TITL Cell listing", "CELL 50 60 70 90 -0.5 0.5"});
    // The page title is 132 columns: a time stamp, the centred title and the program banner, as
    // the page header writes it.
    const std::string title = " 14-Dec-26 15:41:19" + std::string(40, ' ') + "Cell listing" +
                              std::string(39, ' ') + "ZU  -  V4.2  -  11/03 ";
    ASSERT_EQ(title.size(), 132u);
    EXPECT_EQ(
        run.print_file(),
        "\n\n1\n" + title +
            "\n\n\n"
            "\n\n     Crystal Unit Cell Parameters \n"
            "\n\n         Unit       Cell Dimensions :       50.000      60.000      70.000      90.000     120.000"
            "      60.000\n"
            "\n         Reciprocal Cell Dimensions :    0.0282843   0.0204124   0.0174964    -0.33333     0.57735"
            "    -0.57735\n"
            "\n         Reciprocal Cell Squared    :   0.00080000  0.00041667  0.00030612 -0.00023810  0.00057143"
            " -0.00066667\n");
}

}  // namespace
}  // namespace zu
