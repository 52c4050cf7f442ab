// Tests of the conversions between angle, matrix and vector registers, against the independent
// rotation table in data/rotation_cases.txt (SciPy, checked against scitbx) and cases whose answer
// is known by construction.
#include "merido/conversions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "session.hpp"

namespace merido {
namespace {

using foundations::at;
using testing::from_rows;
using testing::Session;

/// One line of the table: a convention, three angles, the matrix rows (five decimals) and the
/// angles derived back from the matrix.
struct TableCase {
    std::string convention;
    std::array<real, 3> angles;
    std::array<std::array<double, 3>, 3> rows;
    std::array<double, 3> derived;
};

// Each table line is parsed with one regular expression whose groups are: the convention (1), the
// angles (2 to 4), the nine matrix values row by row (5 to 13) and the derived angles (14 to 16).
// Lines that do not match are skipped. A missing file yields an empty list, which the count check
// in the first test catches.
std::vector<TableCase> table_cases() {
    std::ifstream table(std::string(SHARED_TEST_DATA) + "/rotation_cases.txt");
    // A number is an optional minus sign, then digits and points, then an optional exponent that
    // may itself be negative. The surrounding spaces are absorbed too.
    const std::string number = R"(\s*(-?[0-9.]+(?:e-?[0-9]+)?)\s*)";
    const std::regex line_pattern("^(ZYZ|ZXZ|XZK|XYK) \\(" + number + "," + number + "," + number +
                                  "\\)\\s*-> rows \\[\\[" + number + "," + number + "," + number +
                                  "\\], \\[" + number + "," + number + "," + number + "\\], \\[" + number +
                                  "," + number + "," + number + "\\]\\]\\s*derived \\(" + number + "," +
                                  number + "," + number + "\\)");
    std::vector<TableCase> cases;
    std::string line;
    std::smatch m;
    while (std::getline(table, line)) {
        if (!std::regex_search(line, m, line_pattern)) continue;
        TableCase c;
        c.convention = m[1];
        for (int k = 0; k < 3; ++k) c.angles[k] = std::stof(m[2 + k]);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) c.rows[i][j] = std::stod(m[5 + 3 * i + j]);
        for (int k = 0; k < 3; ++k) c.derived[k] = std::stod(m[14 + k]);
        cases.push_back(c);
    }
    return cases;
}

// In the table the Euler conventions start with Z and the polar ones with X, so the first letter
// decides the register type.
char type_of(const std::string& convention) {
    return convention[0] == 'Z' ? 'E' : 'P';
}

/// Difference of two angles in degrees, modulo 360.
double angle_difference(double a, double b) {
    // fabs and then fmod give a gap in 0..360, and the min with 360 - d folds it. For 359 and 1, d
    // is 358 and the result is 2.
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

TEST(AnglesToMatrix, EveryTableCaseInItsConvention) {
    const auto cases = table_cases();
    // The exact count guards against a table that failed to open or whose lines stopped matching
    // the pattern.
    ASSERT_EQ(cases.size(), 12u);
    for (const TableCase& c : cases) {
        Session run;
        run.angles(6) = c.angles;
        run.type(6) = type_of(c.convention);
        run.convention(6) = c.convention;
        angmat(run.state, 6);
        // The rows carry five decimals, so a tolerance of 6e-6 allows only their rounding.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                EXPECT_NEAR(at(run.matrix(6), i, j), c.rows[i - 1][j - 1], 6e-6)
                    << c.convention << " " << i << j;
        const std::string log = run.take();
        // The conversion may write listing lines first, so rfind picks the final "Loaded" line,
        // which must name register 6.
        EXPECT_EQ(log.substr(log.rfind(" ANGMAT> Loaded")), " ANGMAT> Loaded into matrix #  6\n");
    }
}

TEST(MatrixToAngles, EveryTableCaseComesBackAsTheCanonicalAngles) {
    for (const TableCase& c : table_cases()) {
        Session run;
        run.matrix(2) = from_rows({{{static_cast<real>(c.rows[0][0]), static_cast<real>(c.rows[0][1]),
                                     static_cast<real>(c.rows[0][2])},
                                    {static_cast<real>(c.rows[1][0]), static_cast<real>(c.rows[1][1]),
                                     static_cast<real>(c.rows[1][2])},
                                    {static_cast<real>(c.rows[2][0]), static_cast<real>(c.rows[2][1]),
                                     static_cast<real>(c.rows[2][2])}}});
        // Built from the angles rather than the rounded rows, so the check sees a true rotation.
        run.angles(1) = c.angles;
        run.type(1) = type_of(c.convention);
        run.convention(1) = c.convention;
        angmat(run.state, 1);
        run.take();
        // The angles are extracted from register 1 into register 7 in the same type and
        // convention. Each must equal the table's derived angle modulo 360 to within 0.01 degrees.
        matang(run.state, 1, type_of(c.convention), c.convention, 7);
        const std::string log = run.take();
        // No warning means the matrix rebuilt from the extracted angles agreed with the input.
        EXPECT_EQ(log.find("Warning"), std::string::npos) << c.convention << "\n" << log;
        for (int k = 0; k < 3; ++k)
            EXPECT_LT(angle_difference(run.angles(7)[k], c.derived[k]), 0.01)
                << c.convention << " angle " << k;
        EXPECT_EQ(run.type(7), type_of(c.convention));
        EXPECT_EQ(run.convention(7), c.convention);
    }
}

// A single rotation, built from ZYZ (10, 20, 30) in register 3, must come back in each convention
// to within 0.002 degrees. The listing rounds to two decimals, so 27.2732 shows as 27.27.
TEST(MatrixToAngles, OneRotationInAllFourConventions) {
    // The table: ZYZ (10, 20, 30) is ZXZ (100, 20, 300), XZK (80, 27.2732, 44.5375) and
    // XYK (275.1157, 63.1747, 44.5375).
    struct Case {
        char type;
        const char* convention;
        std::array<double, 3> angles;
        const char* listed;
    };
    const Case cases[] = {
        {'E',
         "ZYZ",
         {10, 20, 30},
         " MATANG> Extracted Euler angle, with convention ZYZ. --   10.00  20.00  30.00\n"},
        {'E',
         "ZXZ",
         {100, 20, 300},
         " MATANG> Extracted Euler angle, with convention ZXZ. --  100.00  20.00 300.00\n"},
        {'P',
         "XZK",
         {80, 27.2732, 44.5375},
         " MATANG> Extracted Polar angle, with convention XZK. --   80.00  27.27  44.54\n"},
        {'P',
         "XYK",
         {275.1157, 63.1747, 44.5375},
         " MATANG> Extracted Polar angle, with convention XYK. --  275.12  63.17  44.54\n"},
    };
    for (const Case& c : cases) {
        Session run;
        run.angles(3) = {10, 20, 30};
        run.type(3) = 'E';
        run.convention(3) = "ZYZ";
        angmat(run.state, 3);
        run.take();
        matang(run.state, 3, c.type, c.convention, 12);  // 12 falls back to register 11
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.angles(11)[k], c.angles[k], 0.002) << c.convention;
        const std::string log = run.take();
        // The log opens with the source register, lists the extracted angles and ends with the
        // register they were loaded into.
        EXPECT_EQ(log.substr(0, log.find('\n') + 1), " MATANG> Matrix #  3\n");
        EXPECT_NE(log.find(c.listed), std::string::npos) << log;
        EXPECT_EQ(log.substr(log.rfind(" MATANG> Angle")), " MATANG> Angle loaded into #11\n");
    }
}

// XZK is refused for an Euler type and ZYZ for a polar type. A blank or unknown type letter is
// refused too. Each refusal writes one line and leaves the matrix, filled with 3, untouched.
TEST(AnglesToMatrix, UnknownTypeOrConventionLeavesTheMatrix) {
    struct Case {
        char type;
        const char* convention;
        const char* message;
    };
    const Case cases[] = {
        {'E', "XZK", " ANGMAT> Unknown Euler angle convention - XZK. Angle ignored\n"},
        {'P', "ZYZ", " ANGMAT> Unknown Polar angle convention - ZYZ. Angle ignored\n"},
        {' ', "   ", " ANGMAT> Unknown angle type -  . Angle ignored\n"},
        {'Q', "ZYZ", " ANGMAT> Unknown angle type - Q. Angle ignored\n"},
    };
    for (const Case& c : cases) {
        Session run;
        run.matrix(5).fill(3);
        run.type(5) = c.type;
        run.convention(5) = c.convention;
        angmat(run.state, 5);
        EXPECT_EQ(run.take(), c.message);
        EXPECT_EQ(run.matrix(5)[0], 3.0f);
    }
}

TEST(MatrixToAngles, UnknownTypeOrConventionLeavesTheAngles) {
    Session run;
    run.matrix(1) = foundations::identity_matrix;
    run.angles(11) = {1, 2, 3};
    // matang lists the source matrix before it checks the type and convention, so the listing
    // appears even when the angles are refused and register 11 keeps 1, 2, 3.
    matang(run.state, 1, 'E', "XYZ", 11);
    EXPECT_EQ(run.take(),
              " MATANG> Matrix #  1\n"
              " MATANG>         1.000  0.000  0.000   0.000  1.000  0.000   0.000  0.000  1.000\n"
              " MATANG> Unknown Euler angle convention - XYZ. Angle ignored\n");
    EXPECT_EQ(run.angles(11), (std::array<real, 3>{1, 2, 3}));
    matang(run.state, 1, 'X', "ZYZ", 11);
    EXPECT_NE(run.take().find(" MATANG> Unknown angle type - X. Angle ignored\n"), std::string::npos);
}

TEST(MatrixToAngles, CheckUsesTheCalculatorsTighterTolerance) {
    // 0.00015 off the identity: within the batch programs' 0.0003, beyond the calculator's 0.0001.
    Session run;
    run.matrix(1) = foundations::identity_matrix;
    at(run.matrix(1), 1, 1) = 1.00015f;
    matang(run.state, 1, 'E', "ZXZ", 2);
    const std::string log = run.take();
    // The warning comes from the check that rebuilds the matrix from the extracted angles and
    // prints the rebuilt matrix.
    EXPECT_NE(log.find(" CKEUL2> *Warning* Error extracting angles from this rotation matrix\n"),
              std::string::npos);
    // The rebuilt matrix is printed like the given one, three decimals in seven columns.
    EXPECT_NE(log.find(" CKEUL2> New rotation matrix is\n"
                       " CKEUL2>     1.000  0.000  0.000    0.000  1.000  0.000    0.000  0.000  1.000\n"),
              std::string::npos);
    // The angles are stored all the same.
    EXPECT_EQ(run.type(2), 'E');
}

// A polar axis depends only on the first two angles, and kappa has no effect. In XZK, (45, 60)
// gives (sin60 cos45, sin60 sin45, cos60) = (0.612, 0.612, 0.5). In XYK, (0, 0) gives y and (90,
// 90) gives -z.
TEST(AngleToVector, AxisOfEachPolarConvention) {
    struct Case {
        const char* convention;
        std::array<real, 3> angles;
        Vector3 axis;
    };
    const Case cases[] = {
        {"XZK", {0, 90, 180}, {1, 0, 0}},  {"XZK", {90, 90, 30}, {0, 1, 0}},
        {"XZK", {0, 0, 30}, {0, 0, 1}},    {"XYK", {0, 0, 30}, {0, 1, 0}},
        {"XYK", {90, 90, 30}, {0, 0, -1}}, {"XZK", {45, 60, 120}, {0.612372f, 0.612372f, 0.5f}},
    };
    for (const Case& c : cases) {
        Session run;
        run.angles(2) = c.angles;
        run.type(2) = 'P';
        run.convention(2) = c.convention;
        angvec(run.state, 2, 3);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.vector(3)[k], c.axis[k], 1e-6) << c.convention;
    }
}

// An Euler register or source register 12 leaves the vector and writes nothing. A polar register
// with an unknown convention still writes its three lines, showing the vector unchanged.
TEST(AngleToVector, OnlyPolarRegisters) {
    Session run;
    run.angles(2) = {10, 20, 30};
    run.type(2) = 'E';
    run.convention(2) = "ZYZ";
    run.vector(11) = {7, 7, 7};
    angvec(run.state, 2, 11);
    angvec(run.state, 12, 11);
    EXPECT_EQ(run.take(), "");
    EXPECT_EQ(run.vector(11), (Vector3{7, 7, 7}));
    // A polar register of another convention writes its lines but leaves the vector.
    run.type(2) = 'P';
    run.convention(2) = "ZZZ";
    angvec(run.state, 2, 11);
    EXPECT_EQ(run.vector(11), (Vector3{7, 7, 7}));
    EXPECT_EQ(run.take(),
              " ANGVEC> Angle   10.00  20.00  30.00 P ZZZ\n"
              " ANGVEC> is converted to vector     7.000    7.000    7.000\n"
              " ANGVEC> The vector is loaded into #11\n");
}

// Only the direction is used, kappa is set to 180 and phi lies in 0..360. (0,-1,0) gives phi 270,
// and (2,2,0) points like (1,1,0), giving phi 45 and psi 90.
TEST(VectorToAngle, DirectionAnglesWithKappa180) {
    struct Case {
        Vector3 v;
        const char* convention;
        std::array<real, 3> angles;
    };
    const Case cases[] = {
        {{1, 0, 0}, "XZK", {0, 90, 180}},
        {{1, 0, 0}, "XYK", {0, 90, 180}},
        {{0, 1, 0}, "XZK", {90, 90, 180}},
        {{0, 0, -1}, "XZK", {0, 180, 180}},
        {{0, -1, 0}, "XZK", {270, 90, 180}},
        // Not unit vectors: the direction counts, not the length.
        {{0, 0, 5}, "XZK", {0, 0, 180}},
        {{2, 2, 0}, "XZK", {45, 90, 180}},
        {{0, 3, -3}, "XYK", {90, 45, 180}},
    };
    for (const Case& c : cases) {
        Session run;
        run.vector(4) = c.v;
        run.type(9) = 'P';
        run.convention(9) = c.convention;
        vecang(run.state, 4, 9);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(run.angles(9)[k], c.angles[k], 1e-4) << c.convention << " " << k;
        EXPECT_EQ(run.vector(4), c.v);  // the register itself is not normalised
    }
}

TEST(VectorToAngle, ListingOfAUnitVector) {
    Session run;
    run.vector(1) = {0, 1, 0};
    run.type(11) = 'P';
    run.convention(11) = "XZK";
    // A target of 0 falls back to register 11, whose type and convention decide the conversion.
    vecang(run.state, 1, 0);
    EXPECT_EQ(run.take(),
              " ANGVEC> Vector     0.000    1.000    0.000\n"
              " ANGVEC> is converted to angle   90.00  90.00 180.00 P XZK\n"
              " ANGVEC> The angle is loaded into #11\n");
}

TEST(VectorToAngle, ZeroVectorIsRefused) {
    Session run;
    run.type(11) = 'P';
    run.convention(11) = "XZK";
    run.angles(11) = {1, 2, 3};
    // Register 6 is all zeros, too short to give a direction, so the angles in register 11 stay as
    // they were.
    vecang(run.state, 6, 11);
    EXPECT_EQ(run.take(), " ANGVEC> *Warning* Vector # 6 is too short to give a direction. Angle ignored\n");
    EXPECT_EQ(run.angles(11), (std::array<real, 3>{1, 2, 3}));
}

TEST(VectorToAngle, OtherConventionsKeepTheirFirstTwoAngles) {
    Session run;
    run.vector(1) = {1, 0, 0};
    run.type(2) = 'P';
    run.convention(2) = "ABC";
    run.angles(2) = {11, 22, 33};
    // A polar register with an unknown convention gets only kappa set to 180. An Euler register or
    // source 12 then changes nothing.
    vecang(run.state, 1, 2);
    EXPECT_EQ(run.angles(2), (std::array<real, 3>{11, 22, 180}));
    run.type(2) = 'E';
    vecang(run.state, 1, 2);
    vecang(run.state, 12, 2);
    EXPECT_EQ(run.angles(2), (std::array<real, 3>{11, 22, 180}));
}

TEST(RotationFromVector, AxisAlongZWithAnyLength) {
    Session run;
    // The axis (0,0,2) is normalised, so a 90-degree turn about z gives the quarter-turn matrix
    // exactly.
    vecmat(run.state, 0, 0, 2, 90, 4);
    EXPECT_EQ(run.matrix(4), from_rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}));
    EXPECT_EQ(run.take(),
              " VECMAT> VM input     0.0000    0.0000    2.0000   90.0000 is converted to a rotation matrix\n"
              " VECMAT>                  0.000000      -1.000000       0.000000\n"
              " VECMAT>                  1.000000       0.000000       0.000000\n"
              " VECMAT>                  0.000000       0.000000       1.000000\n"
              " VECMAT> Loaded into # 4\n");
}

TEST(RotationFromVector, GeneralAxisMatchesThePolarTableCase) {
    // The table: XZK (45, 60, 120); its axis is (0.612372, 0.612372, 0.5), any length.
    Session run;
    // The axis is twice the table's, so normalisation must cancel the factor of 2.
    vecmat(run.state, 1.224745f, 1.224745f, 1.0f, 120, 1);
    const Matrix3 expected = from_rows(
        {{{0.0625f, 0.12949f, 0.98961f}, {0.99551f, 0.0625f, -0.07105f}, {-0.07105f, 0.98961f, -0.125f}}});
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(run.matrix(1)[k], expected[k], 2e-5);
}

// An axis about 0.007 long is refused, as is target register 12, and neither call writes anything.
TEST(RotationFromVector, ShortAxisDoesNothing) {
    Session run;
    vecmat(run.state, 0.005f, 0, 0.005f, 90, 4);
    vecmat(run.state, 0, 0, 1, 90, 12);
    EXPECT_EQ(run.take(), "");
    EXPECT_EQ(run.matrix(4), Matrix3{});
}

TEST(RotationAxis, OfAMatrixAndOfARelativeRotation) {
    Session run;
    // The table: ZYZ (10, 20, 30) turns 44.5375 degrees about (0.079571, 0.451272, 0.888832).
    run.angles(1) = {10, 20, 30};
    run.type(1) = 'E';
    run.convention(1) = "ZYZ";
    angmat(run.state, 1);
    run.take();
    // With 0 as the second register, eigmat gives the rotation axis of a single matrix in vector
    // 11 and stores no matrix.
    eigmat(run.state, 1, 0);
    const Vector3 expected{0.079571f, 0.451272f, 0.888832f};
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.vector(11)[k], expected[k], 5e-5);
    EXPECT_EQ(run.take(), " EIGMAT> Eigenvector is     0.0796    0.4513    0.8888. Loaded into #11\n");
    EXPECT_EQ(run.matrix(11), Matrix3{});  // nothing stored without a second matrix

    // Matrix 2 = matrix 1 times a quarter turn about x: the rotation from 1 to 2 is that turn.
    const Matrix3 quarter_x = from_rows({{{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}});
    foundations::matmpy(run.matrix(1), quarter_x, run.matrix(2));
    // With a second register, eigmat stores in matrix 11 the rotation taking matrix 1 to matrix 2.
    // Here that rotation is quarter_x, so its axis is x.
    eigmat(run.state, 2, 1);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(run.matrix(11)[k], quarter_x[k], 1e-5);
    EXPECT_NEAR(run.vector(11)[0], 1, 1e-5);
    EXPECT_NEAR(run.vector(11)[1], 0, 1e-5);
    EXPECT_NEAR(run.vector(11)[2], 0, 1e-5);
    const std::string log = run.take();
    EXPECT_EQ(log.substr(0, log.find('\n') + 1), " EIGMAT> The product matrix is loaded into #11\n");
}

}  // namespace
}  // namespace merido
