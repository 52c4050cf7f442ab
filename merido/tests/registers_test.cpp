// Tests of the register operations: copies, transpose, product, matrix times point, inversion,
// printing, normalising and the angle between two vectors.
#include "merido/registers.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundations/text/fatal.hpp"
#include "session.hpp"

namespace merido {
namespace {

using foundations::at;
using testing::from_rows;
using testing::Session;

// A rotation of 90 degrees about z: x goes to y.
const Matrix3 quarter_turn_z = from_rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});

// Each case fills register k with the value k, so one element shows which register was copied
// where; e.g. {3, 12, 3, 11}: a source of 0 or 12 falls back to register 11, so register 3 ends up
// holding 11. A target of 0 or 12 changes nothing and writes nothing.
TEST(Copies, RangesAndFallbackToTheWorkingRegister) {
    struct Case {
        int to, from;
        int target, source;  // registers actually used; target 0: nothing happens
        const char* message;
    };
    const Case cases[] = {
        {3, 5, 3, 5, " MATEQU> Matrix # 3 is set equal to # 5\n"},
        {3, 0, 3, 11, " MATEQU> Matrix # 3 is set equal to #11\n"},
        {3, 12, 3, 11, " MATEQU> Matrix # 3 is set equal to #11\n"},
        {11, 2, 11, 2, " MATEQU> Matrix #11 is set equal to # 2\n"},
        {0, 2, 0, 0, ""},
        {12, 2, 0, 0, ""},
    };
    for (const Case& c : cases) {
        Session run;
        // All nine elements are equal, so element [4] below stands for the whole matrix.
        for (int k = 1; k <= 11; ++k) run.matrix(k).fill(static_cast<real>(k));
        matequ(run.state, c.to, c.from);
        EXPECT_EQ(run.take(), c.message) << c.to << " " << c.from;
        for (int k = 1; k <= 11; ++k) {
            // Only the target register may change, and it must hold the source register's number;
            // every other register must still hold its own.
            const real expected = static_cast<real>(k == c.target ? c.source : k);
            EXPECT_EQ(run.matrix(k)[4], expected) << "register " << k;
        }
    }
}

// angequ copies the type letter and the convention along with the three angles. vecequ with source
// 0 reads register 11, as its log line "#11" shows.
TEST(Copies, AnglesCarryTypeAndConventionAndVectorsTheirComponents) {
    Session run;
    run.angles(4) = {10, 20, 30};
    run.type(4) = 'P';
    run.convention(4) = "XYK";
    angequ(run.state, 2, 4);
    EXPECT_EQ(run.angles(2), (std::array<real, 3>{10, 20, 30}));
    EXPECT_EQ(run.type(2), 'P');
    EXPECT_EQ(run.convention(2), "XYK");
    run.vector(11) = {1, 2, 3};
    vecequ(run.state, 1, 0);
    EXPECT_EQ(run.vector(1), (Vector3{1, 2, 3}));
    EXPECT_EQ(run.take(),
              " ANGEQU> angle # 2 is set equal to # 4\n"
              " VECEQU> vector # 1 is set equal to #11\n");
}

// Transposing twice must give back the original matrix. The take() between the calls empties the
// log, so the empty log afterwards shows that register 12 is rejected without a message.
TEST(Transpose, TwiceRestoresAndOutOfRangeDoesNothing) {
    Session run;
    const Matrix3 m = from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
    run.matrix(6) = m;
    trnmat(run.state, 6);
    EXPECT_EQ(run.matrix(6), from_rows({{{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}}));
    trnmat(run.state, 6);
    EXPECT_EQ(run.matrix(6), m);
    EXPECT_EQ(run.take(), " TRNMAT> Matrix #  6 is transposed\n TRNMAT> Matrix #  6 is transposed\n");
    trnmat(run.state, 12);
    EXPECT_EQ(run.take(), "");
}

// Rows of quarter_turn_z times diag(2, 3, 4): (0, -1, 0) gives (0, -3, 0), (1, 0, 0) gives (2, 0,
// 0) and (0, 0, 1) gives (0, 0, 4). This checks that the product is formed before the first factor
// is overwritten.
TEST(Product, StoredIntoOneOfItsFactors) {
    Session run;
    run.matrix(1) = quarter_turn_z;
    run.matrix(2) = from_rows({{{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}});
    matmat(run.state, 1, 2, 1);  // the product replaces its first factor
    EXPECT_EQ(run.matrix(1), from_rows({{{0, -3, 0}, {2, 0, 0}, {0, 0, 4}}}));
    // The first line shows matrix 1 as it is after the store, as the listing always has.
    EXPECT_EQ(run.take(),
              " MATMAT> Matrix  0.000 -3.000  0.000   2.000  0.000  0.000   0.000  0.000  4.000\n"
              " MATMAT> Post-multiplied by\n"
              " MATMAT> Matrix  2.000  0.000  0.000   0.000  3.000  0.000   0.000  0.000  4.000\n"
              " MATMAT> The product matrix is loaded into matrix #  1\n"
              " MATMAT> Matrix  0.000 -3.000  0.000   2.000  0.000  0.000   0.000  0.000  4.000\n");
}

// Register 11 already holds a quarter turn, so finding a half turn there afterwards shows that the
// target 0 fell back to 11. The earlier call with factor 12 must write nothing.
TEST(Product, OutOfRangeFactorsDoNothingAndTargetFallsBack) {
    Session run;
    run.matrix(3) = quarter_turn_z;
    run.matrix(11) = quarter_turn_z;
    matmat(run.state, 3, 12, 1);
    EXPECT_EQ(run.take(), "");
    matmat(run.state, 3, 3, 0);
    // Two quarter turns: a half turn about z, in register 11.
    EXPECT_EQ(run.matrix(11), from_rows({{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}));
}

// The quarter turn sends (x, y, z) to (-y, x, z), so (1, 2, 3) becomes (-2, 1, 3). The matrix and
// the input point are listed before the result.
TEST(MatrixTimesPoint, ResultMayReplaceItsPoint) {
    Session run;
    run.matrix(2) = quarter_turn_z;
    run.vector(5) = {1, 2, 3};
    matvec(run.state, 2, 5, 5);
    EXPECT_EQ(run.vector(5), (Vector3{-2, 1, 3}));
    EXPECT_EQ(run.take(),
              " MATVEC> Matrix # 2\n"
              " MATVEC>                  0.000000      -1.000000       0.000000\n"
              " MATVEC>                  1.000000       0.000000       0.000000\n"
              " MATVEC>                  0.000000       0.000000       1.000000\n"
              " MATVEC> applied to point # 5\n"
              " MATVEC>                  1.000000       2.000000       3.000000\n"
              " MATVEC> The result is loaded into point # 5\n"
              " MATVEC>                 -2.000000       1.000000       3.000000\n");
}

// A permutation matrix is orthogonal, so its inverse is its transpose. The comparison allows for
// rounding in the inversion. The first listed row, (0, 1, 0), is the first row of the transpose.
TEST(Inversion, RotationGivesItsTranspose) {
    Session run;
    // Rotation of 120 degrees about (1, 1, 1): a cyclic permutation of the axes.
    const Matrix3 r = from_rows({{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}});
    run.matrix(4) = r;
    matinv(run.state, 4);
    Matrix3 transposed{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(transposed, i, j) = at(r, j, i);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(run.matrix(4)[k], transposed[k], 1e-6);
    const std::string log = run.take();
    EXPECT_EQ(log.substr(0, log.find('\n')), " MATINV> Inverting matrix # 4");
    EXPECT_NE(log.find(" MATINV> The inverse is saved in matrix # 4\n"
                       " MATINV>                  0.000000       1.000000       0.000000\n"),
              std::string::npos);
}

// m times the computed inverse, formed with foundations::matmpy, must be the identity to within
// 1e-6.
TEST(Inversion, GeneralMatrixTimesItsInverseIsTheIdentity) {
    Session run;
    const Matrix3 m = from_rows({{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}});
    run.matrix(1) = m;
    matinv(run.state, 1);
    Matrix3 product{};
    foundations::matmpy(m, run.matrix(1), product);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(product, i, j), i == j ? 1.0f : 0.0f, 1e-6);
}

// Three matrices that must end the run. The zero matrix is caught by its largest element. Two
// equal rows give a zero determinant. The diagonal (1000, 1000, 0.5), whose determinant is 500000,
// is expected to give the same determinant message.
TEST(Inversion, ZeroAndSingularMatricesEndTheRun) {
    struct Case {
        Matrix3 m;
        const char* message;
    };
    const Case cases[] = {
        {Matrix3{}, " MATINV> *Fatal* Maximum element of the matrix is 0 "},
        {from_rows({{{1, 2, 3}, {1, 2, 3}, {0, 0, 1}}}), " MATINV> *Fatal* Determinant of the matrix is 0 "},
        {from_rows({{{1000, 0, 0}, {0, 1000, 0}, {0, 0, 0.5f}}}),
         " MATINV> *Fatal* Determinant of the matrix is 0 "},
    };
    // Each case gets a fresh session, and reaching the line after matinv counts as a failure. The
    // first 30 characters are exactly the heading line with its newline.
    for (const Case& c : cases) {
        Session run;
        run.matrix(7) = c.m;
        try {
            matinv(run.state, 7);
            ADD_FAILURE() << "no fatal error for " << c.message;
        } catch (const foundations::FatalError& error) {
            // No empty line before the calculator's messages.
            EXPECT_EQ(error.lines(), (std::vector<std::string>{c.message, " PROGRAM ABORT"}));
        }
        // The matrix is listed before the message.
        EXPECT_EQ(run.take().substr(0, 30), " MATINV> Inverting matrix # 7\n");
    }
}

// pmpapv takes one register each for matrices, angles and vectors. Here -1 skips that kind of
// register and 0 dumps every register of that kind.
TEST(Printing, AllOneOrNothingPerBank) {
    Session run;
    run.matrix(2) = quarter_turn_z;
    run.angles(3) = {10, 20, 30};
    run.type(3) = 'E';
    run.convention(3) = "ZXZ";
    run.vector(1) = {1, -2, 0.5f};

    pmpapv(run.state, 2, 3, 1);
    EXPECT_EQ(run.take(),
              " PMPAPV> Dumping matrix # 2\n"
              " PMPAPV> # 2    0.000 -1.000  0.000   1.000  0.000  0.000   0.000  0.000  1.000\n"
              " PMPAPV> Dumping angle # 3\n"
              " PMPAPV> # 3    10.00  20.00  30.00  E  ZXZ\n"
              " PMPAPV> Dumping vector # 1\n"
              " PMPAPV> # 1    1.000 -2.000  0.500\n");

    pmpapv(run.state, -1, -1, -1);
    EXPECT_EQ(run.take(), "");

    // Dumping all angles writes one heading and one line for each of the eleven registers: 12
    // lines.
    pmpapv(run.state, -1, 0, -1);
    const std::string all = run.take();
    int lines = 0;
    for (char c : all) lines += c == '\n';
    EXPECT_EQ(lines, 12);
    EXPECT_EQ(all.substr(0, all.find('\n')), " PMPAPV> Dumping all angles");
    // A register never filled has a blank type and convention.
    EXPECT_NE(all.find(" PMPAPV> #11     0.00   0.00   0.00        \n"), std::string::npos);
}

// (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). A vector about 0.0071 long and the zero vector
// are left as they are. Every case still writes the "normalized" heading; the 33rd character is
// the space that starts the next line.
TEST(Normalising, ShortVectorsStayAndAreStillReported) {
    struct Case {
        Vector3 v, expected;
    };
    const Case cases[] = {
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{0.005f, 0.005f, 0}, {0.005f, 0.005f, 0}},  // 0.0071 long: unchanged
        {{0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Session run;
        run.vector(9) = c.v;
        vecnrm(run.state, 9);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(run.vector(9)[k], c.expected[k], 1e-7);
        EXPECT_EQ(run.take().substr(0, 33), " VECNRM> Vector # 9 normalized.\n ");
    }
}

// The "Product value" is the dot product of the normalised vectors, and the angle is its arc
// cosine in degrees. For example (1, 0, 0) and (1, 1, 0) give 1/√2 = 0.707 and 45 degrees.
TEST(AngleBetweenVectors, PerpendicularParallelAndOpposite) {
    struct Case {
        Vector3 a, b;
        const char* values;
    };
    const Case cases[] = {
        {{2, 0, 0}, {0, 0, 5}, " VECVEC> Product value      0.000, Angle     90.000\n"},
        {{0, 0, 2}, {0, 0, 7}, " VECVEC> Product value      1.000, Angle      0.000\n"},
        {{0, 1, 0}, {0, -3, 0}, " VECVEC> Product value     -1.000, Angle    180.000\n"},
        {{1, 0, 0}, {1, 1, 0}, " VECVEC> Product value      0.707, Angle     45.000\n"},
    };
    for (const Case& c : cases) {
        Session run;
        run.vector(1) = c.a;
        run.vector(2) = c.b;
        vecvec(run.state, 1, 2);
        const std::string log = run.take();
        EXPECT_NE(log.find(" VECVEC> Dot product between vector # 1 and # 2\n"), std::string::npos);
        EXPECT_EQ(log.substr(log.rfind(" VECVEC> Product")), c.values);
    }
}

// vecvec normalises both registers in place: (0, 4, 3) divided by 5 gives (0, 0.8, 0.6).
TEST(AngleBetweenVectors, LeavesBothNormalised) {
    Session run;
    run.vector(3) = {0, 4, 3};
    run.vector(4) = {10, 0, 0};
    vecvec(run.state, 3, 4);
    EXPECT_EQ(run.vector(3), (Vector3{0, 0.8f, 0.6f}));
    EXPECT_EQ(run.vector(4), (Vector3{1, 0, 0}));
}

TEST(AngleBetweenVectors, ProductRoundedAboveOneStillGivesAnAngle) {
    // (1, 0, 3) normalised in single precision has a self dot product of 1.00000004; its arc
    // cosine used to be "NaN".
    Session run;
    // Both operands are register 5, so it is normalised twice. The expected log shows the second
    // pass leaves 1/√10 = 0.3162 and 3/√10 = 0.9487 unchanged.
    run.vector(5) = {1, 0, 3};
    vecvec(run.state, 5, 5);
    const std::string log = run.take();
    EXPECT_EQ(log.substr(log.rfind(" VECVEC> Product")),
              " VECVEC> Product value      1.000, Angle      0.000\n");
    // Normalised twice (once per vecnrm call), with the same result.
    EXPECT_EQ(
        log.find(
            " VECNRM> Vector # 5 normalized.\n VECNRM> Vector          0.3162      0.0000      0.9487\n"
            " VECNRM> Vector # 5 normalized.\n VECNRM> Vector          0.3162      0.0000      0.9487\n"),
        0u);
}

// With register 12 or 0, nothing is written and register 1 is not normalised, still (3, 0, 0).
TEST(AngleBetweenVectors, OutOfRangeDoesNothing) {
    Session run;
    run.vector(1) = {3, 0, 0};
    vecvec(run.state, 1, 12);
    vecvec(run.state, 0, 1);
    EXPECT_EQ(run.take(), "");
    EXPECT_EQ(run.vector(1), (Vector3{3, 0, 0}));
}

}  // namespace
}  // namespace merido
