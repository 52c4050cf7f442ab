// Unit cells: completion, metrics, 1/d-squared, squared lengths and orthogonalisation.
#include "foundations/crystal/cell.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {
namespace {

// The triclinic cell of data/cell_50_60_70_80_95_105.txt, whose values were computed with gemmi
// and checked against cctbx.
constexpr CellValues triclinic{50, 60, 70, 80, 95, 105};
// Reference volume of the triclinic cell; the checks below compare against it with a relative
// tolerance of 1e-5 or 1e-6, not exact equality.
constexpr double triclinic_volume = 199565.97874783707;
// The first three entries are the reciprocal edges a*, b* and c*. The last three are the
// reciprocal angles in degrees, which the checks pass through cos_deg because the routines store
// cosines.
constexpr double triclinic_reciprocal[6] = {0.020725940306075854, 0.017471321841518533, 0.014520398201382366,
                                            99.03385314229617,    87.45663367096726,    75.61779612207634};
// The first three entries are a², b² and c² (50² = 2500). The last three are twice the dot
// products b.c, a.c and a.b: for example 2·60·70·cos 80° ≈ 1458.64.
constexpr double triclinic_dmet[6] = {
    2500.0, 3600.0, 4900.0, 1458.6446924022157, -610.0901992336077, -1552.9142706151254};
// Laid out like triclinic_dmet but for the reciprocal cell: a*² = 0.0207259² ≈ 0.00042956,
// followed by the three doubled reciprocal cross terms.
constexpr double triclinic_rmet[6] = {0.0004295646015710197,  0.00030524708688992253, 0.00021084196392670825,
                                      -7.966797180930032e-05, 2.6709540244814963e-05, 0.0001798880931592877};
// 1/d² of (1, 2, 3) from triclinic_rmet. h²·0.00042956 + k²·0.00030525 + l²·0.00021084 +
// kl·(−7.967e-5) + hl·2.671e-5 + hk·1.7989e-4 ≈ 0.0035100.
constexpr double triclinic_one_over_d2_123 = 0.0035100276006683026;

// Uses a double-precision pi independent of any CellOptions, so reference angles convert the same
// way whichever option set is checked.
double cos_deg(double angle) {
    return std::cos(angle * 3.14159265358979323846 / 180.0);
}

// A cell record with the given six numbers for one crystal and the load values elsewhere.
celdim cells_with(int crystal, const CellValues& values) {
    celdim cells;
    cells.cell[static_cast<std::size_t>(crystal - 1)] = values;
    return cells;
}

// Completes one crystal with its listing thrown away.
void complete(int crystal, celdim& cells) {
    // gtcell needs a print stream and a title. Both are discarded here because only the completed
    // numbers are checked.
    std::ostringstream print;
    gtcell(crystal, cells, print, "TITLE");
}

// Returns the matrix gtomdm writes for the code. The print and terminal output, including any
// warning, is thrown away.
Matrix3 orthogonalisation(const celdim& cells, int crystal, const char* code) {
    Matrix3 m = identity_matrix;
    std::ostringstream print, terminal;
    gtomdm(crystal, cells, code, m, print, terminal);
    return m;
}

// Cofactor expansion along the first row using 1-based at(m, row, column). For an
// orthogonalisation matrix this gives the cell volume.
double determinant(const Matrix3& m) {
    return at(m, 1, 1) * (at(m, 2, 2) * at(m, 3, 3) - at(m, 2, 3) * at(m, 3, 2)) -
           at(m, 1, 2) * (at(m, 2, 1) * at(m, 3, 3) - at(m, 2, 3) * at(m, 3, 1)) +
           at(m, 1, 3) * (at(m, 2, 1) * at(m, 3, 2) - at(m, 2, 2) * at(m, 3, 1));
}

// Uses crystal 2 because only crystal B writes the volume, as ReciprocalCellInputIsExchanged
// shows. Its results therefore sit in slot 1.
TEST(Gtcell, TriclinicCellMatchesIndependentLibrary) {
    celdim cells = cells_with(2, triclinic);
    complete(2, cells);
    const CellValues& rcell = cells.rcell[1];
    // Compared relatively because the routines work in single precision while the reference values
    // are doubles.
    EXPECT_NEAR(cells.volume, triclinic_volume, 1e-5 * triclinic_volume);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(rcell[i], triclinic_reciprocal[i], 1e-5 * triclinic_reciprocal[i]) << i;
    // gtcell leaves the cosines of the reciprocal angles.
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(rcell[i], cos_deg(triclinic_reciprocal[i]), 2e-6) << i;
    for (int i = 0; i < 6; ++i) {
        // fabs keeps the tolerance positive for the negative cross terms.
        EXPECT_NEAR(cells.dmet[1][i], triclinic_dmet[i], 1e-5 * std::fabs(triclinic_dmet[i])) << i;
        EXPECT_NEAR(cells.rmet[1][i], triclinic_rmet[i], 1e-5 * std::fabs(triclinic_rmet[i])) << i;
    }
    // gtresl takes integer indices and gtdist takes real ones. Both should give the same 1/d² from
    // the reciprocal metric of crystal 2.
    EXPECT_NEAR(gtresl(1, 2, 3, 2, cells), triclinic_one_over_d2_123, 1e-5 * triclinic_one_over_d2_123);
    EXPECT_NEAR(gtdist(1.0f, 2.0f, 3.0f, 2, cells), triclinic_one_over_d2_123,
                1e-5 * triclinic_one_over_d2_123);
}

// Angle entries 0, 0 and 0.5 are taken as cosines and replaced by degrees: acos 0 = 90 and acos
// 0.5 = 60.
TEST(Gtcell, AnglesGivenAsCosines) {
    celdim cells = cells_with(1, {50, 60, 70, 0.0f, 0.0f, 0.5f});
    complete(1, cells);
    EXPECT_FLOAT_EQ(cells.cell[0][3], 90.0f);
    EXPECT_FLOAT_EQ(cells.cell[0][4], 90.0f);
    EXPECT_NEAR(cells.cell[0][5], 60.0f, 1e-5);
}

TEST(Gtcell, ReciprocalCellInputIsExchanged) {
    // These values are 1/50, 1/60 and 1/70 to seven digits. gtcell swaps them, so cell ends up
    // holding the direct edges and rcell the given values.
    const CellValues given{0.02f, 0.0166667f, 0.0142857f, 90, 90, 90};
    for (int crystal = 1; crystal <= 3; ++crystal) {
        celdim cells = cells_with(crystal, given);
        // Sentinel value: if anything other than crystal B wrote the volume, this −7 would be
        // overwritten.
        cells.volume = -7.0f;  // untouched unless crystal B
        complete(crystal, cells);
        const auto n = static_cast<std::size_t>(crystal - 1);
        EXPECT_NEAR(cells.cell[n][0], 50.0f, 1e-3) << crystal;
        EXPECT_NEAR(cells.cell[n][1], 60.0f, 1e-3) << crystal;
        EXPECT_NEAR(cells.cell[n][2], 70.0f, 1e-3) << crystal;
        EXPECT_FLOAT_EQ(cells.cell[n][3], 90.0f);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(cells.rcell[n][i], given[i]) << crystal;
        // A right angle must give a cosine of exactly 0.
        for (int i = 3; i < 6; ++i) EXPECT_EQ(cells.rcell[n][i], 0.0f) << crystal;  // cos 90
        if (crystal == 2) {
            // 50·60·70 = 210000, the volume of the recovered orthorhombic cell.
            EXPECT_NEAR(cells.volume, 210000.0f, 1.0f);
        } else {
            EXPECT_EQ(cells.volume, -7.0f);
        }
    }
}

// The default load cell {1, 1, 1, 90, 90, 90} must be kept as given and not exchanged as a
// reciprocal cell. Crystal A also leaves the volume at 0.
TEST(Gtcell, LoadValueCellIsNotReciprocal) {
    celdim cells;
    complete(1, cells);
    EXPECT_EQ(cells.cell[0], (CellValues{1, 1, 1, 90, 90, 90}));
    EXPECT_FLOAT_EQ(cells.rcell[0][0], 1.0f);
    EXPECT_EQ(cells.volume, 0.0f);
}

// With right angles every cross term must be exactly zero, not merely tiny. 1/d² then reduces to
// h²/a² + k²/b² + l²/c². For (1, −2, 3) that is 1/2500 + 4/3600 + 9/4900 ≈ 0.003348.
TEST(Gtcell, OrthorhombicCrossTermsAreExactlyZero) {
    celdim cells = cells_with(3, {50, 60, 70, 90, 90, 90});
    complete(3, cells);
    for (int i = 3; i < 6; ++i) {
        EXPECT_EQ(cells.dmet[2][i], 0.0f);
        EXPECT_EQ(cells.rmet[2][i], 0.0f);
        EXPECT_EQ(cells.rcell[2][i], 0.0f);
    }
    struct Case {
        int h, k, l;
    };
    for (const Case& r : {Case{1, 0, 0}, Case{0, 2, 0}, Case{1, -2, 3}, Case{-5, 4, -7}}) {
        const double expected = r.h * r.h / 2500.0 + r.k * r.k / 3600.0 + r.l * r.l / 4900.0;
        EXPECT_NEAR(gtresl(r.h, r.k, r.l, 3, cells), expected, 1e-6 * expected) << r.h << r.k << r.l;
    }
}

TEST(Gtcell, SmallCrossTermsBecomeZero) {
    struct Case {
        CellValues cell;
        bool reciprocal_cosine_zero, reciprocal_cross_zero, direct_cross_zero;
    };
    const Case cases[] = {
        // cos beta* ~ 1e-6 (below 0.0001); 2ac cos beta ~ 0.006 (below 0.01)
        {{50, 60, 70, 90, 90.00005f, 90}, true, true, true},
        // cos beta* ~ 0.0017 kept, but 2a*c* cos beta* ~ 3.5e-7 (below 0.000001); 2ac cos beta ~ 35 kept
        {{100, 100, 100, 90, 90.1f, 90}, false, true, false},
    };
    for (const Case& c : cases) {
        celdim cells = cells_with(1, c.cell);
        complete(1, cells);
        // Slot 4 holds the β entries: cos β* in rcell and the a–c cross terms in rmet and dmet.
        // Each has its own threshold below which it is zeroed.
        EXPECT_EQ(cells.rcell[0][4] == 0.0f, c.reciprocal_cosine_zero) << c.cell[4];
        EXPECT_EQ(cells.rmet[0][4] == 0.0f, c.reciprocal_cross_zero) << c.cell[4];
        EXPECT_EQ(cells.dmet[0][4] == 0.0f, c.direct_cross_zero) << c.cell[4];
    }
}

TEST(Gtcell, NewPageForCrystalsBAndCOnly) {
    // A new page is a blank pair, a "1" line, then the title padded with 123 spaces and three
    // newlines.
    const std::string page = "\n\n1\nTHE TITLE" + std::string(123, ' ') + "\n\n\n";
    for (int crystal = 1; crystal <= 3; ++crystal) {
        celdim cells = cells_with(crystal, triclinic);
        std::ostringstream print;
        gtcell(crystal, cells, print, "THE TITLE");
        // "?ABC"[crystal] turns 1, 2 and 3 into the crystal letter.
        const std::string heading =
            std::string("\n\n     Unit Cell Parameters for Crystal ") + "?ABC"[crystal] + "\n";
        // The heading must start the listing. It is preceded by the page text for crystals 2 and 3
        // and by nothing for crystal 1.
        EXPECT_EQ(print.str().substr(0, 200).find((crystal == 1 ? "" : page) + heading), 0u) << crystal;
    }
}

// gtrdst gives the squared length of a fractional vector from the direct metric. This must equal
// |O x|², where O is the AXABZ matrix.
TEST(Gtrdst, SquaredLengthIsThatOfTheOrthogonalVector) {
    celdim cells = cells_with(1, triclinic);
    complete(1, cells);
    const Matrix3 o = orthogonalisation(cells, 1, "AXABZ");
    const Vector3 vectors[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.25f, -0.5f, 0.75f}, {-1.5f, 2, 0.1f}};
    for (const Vector3& x : vectors) {
        Vector3 y{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) y[i - 1] += at(o, i, j) * x[j - 1];
        const double expected = y[0] * y[0] + y[1] * y[1] + y[2] * y[2];
        EXPECT_NEAR(gtrdst(x[0], x[1], x[2], 1, cells), expected, 1e-5 * expected);
    }
}

// Each case pairs a code with a cell and with the matrix elements that code's frame forces to
// zero.
struct OrthogonalisationCase {
    const char* code;
    CellValues cell;
    // Elements that the frame of the code makes zero, as (row, column).
    std::vector<std::pair<int, int>> zeros;
};

// Columns are the cell edges: "AXABZ" a along X, c* along Z; "BYBCX" b along Y, a* along X;
// "CZBCX" c along Z, a* along X; "CXCAZ" c along X, b* along Z; "Y3XYC" the three-fold along Y
// (x and z of a + b + c vanish) and c in the XY plane.
const OrthogonalisationCase orthogonalisation_cases[] = {
    {"AXABZ", triclinic, {{2, 1}, {3, 1}, {3, 2}}}, {"BYBCX", triclinic, {{1, 2}, {3, 2}, {1, 3}}},
    {"CZBCX", triclinic, {{1, 3}, {2, 3}, {1, 2}}}, {"CXCAZ", triclinic, {{2, 3}, {3, 3}, {3, 1}}},
    {"Y3XYC", {40, 40, 40, 75, 75, 75}, {{3, 3}}},
};

// For every code, the columns of O are the cell edges in Cartesian space. So OᵀO must reproduce
// the direct metric and det O the volume.
TEST(Gtomdm, EveryCodeReproducesTheMetricAndVolume) {
    for (const OrthogonalisationCase& c : orthogonalisation_cases) {
        celdim cells = cells_with(1, c.cell);
        complete(1, cells);
        const Matrix3 o = orthogonalisation(cells, 1, c.code);
        // O^T O is the metric: a.a = a^2, b.c = dmet/2, ...
        const CellValues& dmet = cells.dmet[0];
        // Rebuilds the symmetric metric G from dmet by halving its doubled cross terms: G[0][1] =
        // a.b = dmet[5]/2, G[0][2] = a.c = dmet[4]/2, G[1][2] = b.c = dmet[3]/2.
        const double g[3][3] = {{dmet[0], dmet[5] / 2, dmet[4] / 2},
                                {dmet[5] / 2, dmet[1], dmet[3] / 2},
                                {dmet[4] / 2, dmet[3] / 2, dmet[2]}};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                double product = 0;
                for (int k = 1; k <= 3; ++k) product += at(o, k, i) * at(o, k, j);
                // Tolerance scales with a² so the same relative error is allowed for every cell.
                EXPECT_NEAR(product, g[i - 1][j - 1], 1e-4 * dmet[0]) << c.code << " " << i << j;
            }
        // Only two cells appear among the cases. b = 60 picks the triclinic one, and otherwise the
        // 40/75 rhombohedral volume is used.
        const double volume = c.cell[1] == 60 ? triclinic_volume : 58437.05678840635;  // gemmi's volumes
        EXPECT_NEAR(determinant(o), volume, 1e-5 * volume) << c.code;
        for (const auto& [row, column] : c.zeros)
            EXPECT_NEAR(at(o, row, column), 0.0f, 1e-4) << c.code << row << column;
        // Row sums of O are the x, y and z of a + b + c. For Y3XYC the three-fold runs along +Y,
        // so the x and z sums vanish and the y sum is positive.
        if (std::string(c.code) == "Y3XYC") {
            EXPECT_NEAR(at(o, 1, 1) + at(o, 1, 2) + at(o, 1, 3), 0.0f, 1e-4);
            EXPECT_NEAR(at(o, 3, 1) + at(o, 3, 2) + at(o, 3, 3), 0.0f, 1e-4);
            EXPECT_GT(at(o, 2, 1) + at(o, 2, 2) + at(o, 2, 3), 0.0f);
        }
    }
}

TEST(Gtomdm, TriclinicMatricesMatchIndependentLibrary) {
    // Rows of the matrices in data/cell_50_60_70_80_95_105.txt.
    struct Case {
        const char* code;
        double rows[3][3];
    };
    // Reference rows given to about eight digits, hence the 2e-4 absolute tolerance below.
    const Case cases[] = {
        {"AXABZ",
         {{50.0, -15.52914271, -6.10090199}, {0.0, 57.95554958, 10.94943579}, {0.0, 0.0, 68.86863474}}},
        {"BYBCX", {{48.248716, 0.0, 0.0}, {-12.940952, 60.0, 12.155372}, {-2.143174, 0.0, 68.936543}}},
        {"CZBCX", {{48.248716, 0.0, 0.0}, {-12.372192, 59.088465, 0.0}, {-4.357787, 10.418891, 70.0}}},
        {"CXCAZ", {{-4.357787, 10.418891, 70.0}, {49.809735, -14.676927, 0.0}, {0.0, 57.236654, 0.0}}},
    };
    celdim cells = cells_with(1, triclinic);
    complete(1, cells);
    for (const Case& c : cases) {
        const Matrix3 o = orthogonalisation(cells, 1, c.code);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(at(o, i, j), c.rows[i - 1][j - 1], 2e-4) << c.code << i << j;
    }
}

// Crystals B and C get the de-orthogonalisation matrix. With the same cell completed for all three
// crystals, D·O must be the identity for each code.
TEST(Gtomdm, CrystalsBAndCGetTheInverse) {
    for (const OrthogonalisationCase& c : orthogonalisation_cases) {
        celdim cells;
        for (int crystal = 1; crystal <= 3; ++crystal) {
            cells.cell[static_cast<std::size_t>(crystal - 1)] = c.cell;
            // Each crystal must be completed before gtomdm reads its metric. Crystal 2's
            // completion also writes the volume.
            complete(crystal, cells);
        }
        const Matrix3 o = orthogonalisation(cells, 1, c.code);
        for (int crystal = 2; crystal <= 3; ++crystal) {
            const Matrix3 d = orthogonalisation(cells, crystal, c.code);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) {
                    double product = 0;
                    for (int k = 1; k <= 3; ++k) product += at(d, i, k) * at(o, k, j);
                    EXPECT_NEAR(product, i == j ? 1.0 : 0.0, 1e-5) << c.code << crystal << i << j;
                }
        }
    }
}

TEST(Gtomdm, OrthorhombicAxabzIsDiagonal) {
    celdim cells;
    cells.cell[0] = {50, 60, 70, 90, 90, 90};
    cells.cell[1] = {50, 60, 70, 90, 90, 90};
    complete(1, cells);
    complete(2, cells);
    // For right angles AXABZ is exactly diag(a, b, c), so exact equality is expected.
    EXPECT_EQ(orthogonalisation(cells, 1, "AXABZ"), (Matrix3{50, 0, 0, 0, 60, 0, 0, 0, 70}));
    const Matrix3 d = orthogonalisation(cells, 2, "AXABZ");
    // The inverse diag(1/a, 1/b, 1/c) is compared within 1e-7 because 1/60 and 1/70 are not exact
    // in single precision.
    const Matrix3 expected{1.0f / 50, 0, 0, 0, 1.0f / 60, 0, 0, 0, 1.0f / 70};
    for (std::size_t i = 0; i < 9; ++i) EXPECT_NEAR(d[i], expected[i], 1e-7) << i;
}

// With all angles 90 the rhombohedral frame must still give three mutually orthogonal edges of
// length 40, so OᵀO = 1600·I.
TEST(Gtomdm, RhombohedralRightAnglesGiveOrthogonalEdgesOfLengthA) {
    celdim cells = cells_with(1, {40, 40, 40, 90, 90, 90});
    complete(1, cells);
    const Matrix3 o = orthogonalisation(cells, 1, "Y3XYC");
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            double product = 0;
            for (int k = 1; k <= 3; ++k) product += at(o, k, i) * at(o, k, j);
            EXPECT_NEAR(product, i == j ? 1600.0 : 0.0, 1e-3) << i << j;
        }
}

TEST(Gtomdm, RhombohedralCodeWarnsForAnotherCell) {
    struct Case {
        CellValues cell;
        bool warns;
    };
    // Only the first cell has a = b = c and α = β = γ. Each other case changes one edge or one
    // angle by one unit.
    const Case cases[] = {
        {{40, 40, 40, 75, 75, 75}, false}, {{40, 40, 41, 75, 75, 75}, true}, {{40, 40, 40, 75, 75, 76}, true},
        {{40, 41, 40, 75, 75, 75}, true},  {{40, 40, 40, 75, 74, 75}, true},
    };
    for (const Case& c : cases) {
        celdim cells = cells_with(1, c.cell);
        complete(1, cells);
        Matrix3 m{};
        std::ostringstream print, terminal;
        gtomdm(1, cells, "Y3XYC", m, print, terminal);
        // The warning goes to the terminal stream only, and a rhombohedral cell leaves that stream
        // empty.
        EXPECT_EQ(terminal.str().empty(), !c.warns) << c.cell[2] << " " << c.cell[5];
        if (c.warns) {
            EXPECT_EQ(
                terminal.str(),
                " GTOMDM> *Warning* The cell is not rhombohedral; Y3XYC uses only a and alpha of crystal A\n");
        }
    }
}

// An unknown code is not silently ignored. It throws FatalError of kind terminate with a blank
// line, the message naming the code, and the abort line.
TEST(Gtomdm, UnknownCodeIsFatalWithTheCode) {
    celdim cells = cells_with(1, triclinic);
    complete(1, cells);
    Matrix3 m{};
    std::ostringstream print, terminal;
    try {
        gtomdm(1, cells, "XYZAB", m, print, terminal);
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        EXPECT_EQ(error.lines(),
                  (std::vector<std::string>{"", " GTOMDM> *Fatal* Unknown orthogonalization code XYZAB",
                                            " PROGRAM ABORT"}));
    }
}

// Every routine rejects crystal numbers outside 1 to 3 (4, 0, −1 and 5 here). The numbers are
// printed right-aligned in a width of five.
TEST(CellRoutines, UnknownCrystalNumberIsFatal) {
    struct Case {
        const char* routine;
        std::function<void(celdim&)> call;
        std::vector<std::string> lines;
    };
    // One stream serves as both print and terminal for gtomdm, since only the thrown lines are
    // checked.
    std::ostringstream sink;
    const Case cases[] = {
        {"recell",
         [](celdim& c) { recell(4, c); },
         {"", " RECELL> *Fatal* Unknown Crystal Number    4", " PROGRAM ABORT"}},
        {"gtresl",
         [](celdim& c) { gtresl(1, 1, 1, 0, c); },
         {"", " GTRESL> *Fatal* Unknown crystal number    0", " PROGRAM ABORT"}},
        {"gtdist",
         [](celdim& c) { gtdist(1, 1, 1, -1, c); },
         {"", " GTDIST> *Fatal* Unknown crystal number   -1", " PROGRAM ABORT"}},
        {"gtrdst",
         [](celdim& c) { gtrdst(1, 1, 1, 5, c); },
         {"", " GTRDST> *Fatal* Unknown crystal number    5", " PROGRAM ABORT"}},
        {"gtomdm",
         [&sink](celdim& c) {
             Matrix3 m{};
             gtomdm(0, c, "AXABZ", m, sink, sink);
         },
         {"", " GTOMDM> *Fatal* Unknown Crystal Number    0", " PROGRAM ABORT"}},
    };
    for (const Case& c : cases) {
        // A fresh default celdim per case, so no routine depends on a previous case's completion.
        celdim cells;
        try {
            c.call(cells);
            // ADD_FAILURE rather than FAIL keeps the loop going, so every routine is checked even
            // if one does not throw.
            ADD_FAILURE() << c.routine << ": no fatal error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.kind(), FatalKind::terminate) << c.routine;
            EXPECT_EQ(error.lines(), c.lines) << c.routine;
        }
    }
}

// gtcell writes its fatal text to the print stream before throwing. The text is matched character
// for character.
TEST(Gtcell, UnknownCrystalNumberIsReportedOnThePrintFile) {
    celdim cells;
    std::ostringstream print;
    EXPECT_THROW(gtcell(4, cells, print, "TITLE"), FatalError);
    EXPECT_EQ(print.str(), "\n GTCELL> *Fatal* Unknow Crystal Number   4\n PROGRAM ABORT\n");
}

// gtcell completes the cell and lists it in one call. The reciprocal angles appear as cosines, for
// example cos 99.034° ≈ −0.15702.
TEST(Gtcell, Listing) {
    celdim cells = cells_with(1, triclinic);
    std::ostringstream print;
    gtcell(1, cells, print, "TITLE");
    EXPECT_EQ(
        print.str(),
        "\n\n     Unit Cell Parameters for Crystal A\n"
        "\n\n         Unit       Cell Dimensions :       50.000      60.000      70.000      80.000      95.000     105.000\n"
        "\n         Reciprocal Cell Dimensions :    0.0207259   0.0174713   0.0145204    -0.15702     0.04438     0.24839\n"
        "\n         Reciprocal Cell Squared    :   0.00042956  0.00030525  0.00021084 -0.00007967  0.00002671  0.00017989\n");
}

// Crystal A lists its matrix under an orthogonalization heading and crystal B its inverse under a
// de-orthogonalization heading. All nine elements are printed on one line, row by row, and nothing
// goes to the terminal.
TEST(Gtomdm, Listing) {
    celdim cells;
    cells.cell[0] = {50, 60, 70, 90, 90, 90};
    cells.cell[1] = {50, 60, 70, 90, 90, 90};
    complete(1, cells);
    complete(2, cells);
    Matrix3 m{};
    std::ostringstream print, terminal;
    gtomdm(1, cells, "AXABZ", m, print, terminal);
    gtomdm(2, cells, "AXABZ", m, print, terminal);
    EXPECT_EQ(
        print.str(),
        "\n\n     Orthogonalization Matrix for Crystal A (Convention : AXABZ)\n"
        "\n\n            50.000000   0.000000   0.000000      0.000000  60.000000   0.000000      0.000000   0.000000  70.000000\n"
        "\n\n     De-orthogonalization Matrix for Crystal B (Convention : AXABZ)\n"
        "\n\n             0.020000   0.000000   0.000000      0.000000   0.016667   0.000000      0.000000   0.000000   0.014286\n");
    EXPECT_EQ(terminal.str(), "");
}

// The neutral routines under both programs' options.

TEST(CompleteCell, TriclinicCellMatchesIndependentLibraryWithEitherRadians) {
    // The two option sets differ in the degrees-to-radians factor. Only the one whose radians
    // field is exact is flagged, which loosens or tightens some tolerances below.
    for (const CellOptions& options : {kova_cells, zu_cells}) {
        const bool exact = options.radians == CellOptions::Radians::exact;
        // complete_cell returns the input cell unchanged together with the volume, the reciprocal
        // cell with cosines, and both metrics.
        const CompletedCell c = complete_cell(triclinic, options);
        EXPECT_EQ(c.cell, triclinic) << exact;
        EXPECT_NEAR(c.volume, triclinic_volume, triclinic_volume * 1e-6) << exact;
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(c.reciprocal[i], triclinic_reciprocal[i], 1e-8) << exact << i;
            EXPECT_NEAR(c.reciprocal[i + 3], cos_deg(triclinic_reciprocal[i + 3]), 1e-6) << exact << i;
        }
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_NEAR(c.direct_metric[i], triclinic_dmet[i], std::fabs(triclinic_dmet[i]) * 1e-6) << exact << i;
            EXPECT_NEAR(c.reciprocal_metric[i], triclinic_rmet[i], std::fabs(triclinic_rmet[i]) * 1e-5)
                << exact << i;
        }
        // The quadratic form of the reciprocal metric is 1/d², and that of the direct metric on
        // (0, 0, 1) is c² = 70² = 4900.
        EXPECT_NEAR(metric_length_squared(c.reciprocal_metric, 1, 2, 3), triclinic_one_over_d2_123, 1e-9) << exact;
        // The squared length of a cell edge is the edge squared.
        EXPECT_NEAR(metric_length_squared(c.direct_metric, 0, 0, 1), 4900.0, 1e-3) << exact;

        // The reciprocal cell given in place of the direct one gives the same cell back.
        double volume = 0;
        // reciprocal_cell reports the direct volume through its out parameter. Completing the
        // reciprocal cell as if it were direct must give back the original cell.
        const CompletedCell back = complete_cell(reciprocal_cell(triclinic, options, volume), options);
        EXPECT_NEAR(volume, triclinic_volume, triclinic_volume * (exact ? 1e-12 : 1e-8)) << exact;
        for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(back.cell[i], triclinic[i], 1e-3) << exact << i;
        EXPECT_NEAR(back.volume, triclinic_volume, triclinic_volume * 1e-5) << exact;
    }
}

// angles_from_cosines turns the three angle entries from cosines into degrees. It leaves the edges
// as they are, and cos 0 becomes exactly 90.
TEST(CompleteCell, AnglesGivenAsCosinesBecomeDegrees) {
    for (const CellOptions& options : {kova_cells, zu_cells}) {
        CellValues cell{50, 60, 70, static_cast<real>(cos_deg(80)), 0, -0.5f};
        angles_from_cosines(cell, options);
        EXPECT_NEAR(cell[3], 80.0, 1e-4);
        EXPECT_EQ(cell[4], 90.0f);
        EXPECT_NEAR(cell[5], 120.0, 1e-4);
        EXPECT_EQ(cell[0], 50.0f);  // edges are never cosines
    }
}

TEST(CompleteCell, RadiansOfEachProgramAsItsListingShows) {
    // A monoclinic cell whose a* rounds apart in the seventh decimal with the two factors: why the
    // factor is an option (each program lists its own).
    const CellValues monoclinic{100.1f, 60.2f, 70.3f, 90, 117, 90};
    // The Fortran-style format (f12.7) gives twelve columns with seven decimals plus a newline.
    static const Format listed("(f12.7)");
    EXPECT_EQ(listed.render({complete_cell(monoclinic, kova_cells).reciprocal[0]}), "   0.0112120\n");
    EXPECT_EQ(listed.render({complete_cell(monoclinic, zu_cells).reciprocal[0]}), "   0.0112121\n");
}

TEST(CellTrigonometry, RightAnglesAreExactAndArcCosinesStayInRange) {
    struct Case {
        double angle, cosine, sine;
    };
    // Includes negative angles and 450° to show that exactness holds at every multiple of 90, not
    // just in 0–360.
    const Case cases[] = {{0, 1, 0},     {90, 0, 1},      {180, -1, 0}, {270, 0, -1},
                          {-90, 0, -1},  {-180, -1, 0},   {-270, 0, 1}, {450, 0, 1}};
    for (const CellOptions& options : {kova_cells, zu_cells}) {
        for (const Case& c : cases) {
            EXPECT_EQ(cos_degrees(c.angle, options), c.cosine) << c.angle;
            EXPECT_EQ(sin_degrees(c.angle, options), c.sine) << c.angle;
        }
        EXPECT_NEAR(cos_degrees(60, options), 0.5, 1e-7);
        EXPECT_NEAR(sin_degrees(30, options), 0.5, 1e-7);
        EXPECT_NEAR(acos_degrees(0.5, options), 60.0, 1e-5);
        // Arguments just outside [−1, 1] are clamped instead of giving NaN: 1 + 1e-12 gives
        // exactly 0 and −1 − 1e-12 gives 180.
        EXPECT_EQ(acos_degrees(1.0 + 1e-12, options), 0.0);
        EXPECT_NEAR(acos_degrees(-1.0 - 1e-12, options), 180.0, 1e-5);
    }
    // Only zu's factor is pi/180 to double precision.
    EXPECT_NEAR(cos_degrees(60, zu_cells), 0.5, 1e-15);
    EXPECT_NEAR(acos_degrees(-1.0, zu_cells), 180.0, 1e-12);
}

// This function reports an unknown or empty code by returning no value, where gtomdm throws a
// fatal error.
TEST(OrthogonalisationMatrix, EdgesOfTheTriclinicCellAndNothingForAnUnknownCode) {
    const CompletedCell c = complete_cell(triclinic, zu_cells);
    const std::optional<Matrix3> o = orthogonalisation_matrix(c, "AXABZ", zu_cells);
    ASSERT_TRUE(o.has_value());
    // Rows of the AXABZ matrix in data/cell_50_60_70_80_95_105.txt.
    const double rows[3][3] = {
        {50.0, -15.52914271, -6.10090199}, {0.0, 57.95554958, 10.94943579}, {0.0, 0.0, 68.86863474}};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(*o, i, j), rows[i - 1][j - 1], 2e-4) << i << j;
    // Both an unknown five-letter code and an empty code yield an empty optional under either
    // option set.
    EXPECT_FALSE(orthogonalisation_matrix(c, "ABCDE", zu_cells).has_value());
    EXPECT_FALSE(orthogonalisation_matrix(c, "", kova_cells).has_value());
}

TEST(OrthogonalisationMatrix, RhombohedralCellIsKnown) {
    // Rhombohedral means all three edges equal and all three angles equal. Changing c or γ by one
    // breaks it, and so does the triclinic cell.
    EXPECT_TRUE(is_rhombohedral({40, 40, 40, 75, 75, 75}));
    EXPECT_FALSE(is_rhombohedral({40, 40, 41, 75, 75, 75}));
    EXPECT_FALSE(is_rhombohedral({40, 40, 40, 75, 75, 76}));
    EXPECT_FALSE(is_rhombohedral(triclinic));
}

}  // namespace
}  // namespace foundations
