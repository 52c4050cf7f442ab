// Tests of the 3x3 matrix tools: products, inversion and its fatal errors, the same-rotation test.
#include "foundations/numerics/matrix.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

// Builds a column-major matrix from its rows as written on paper.
Matrix3 from_rows(std::array<std::array<real, 3>, 3> rows) {
    // Starts all zero; i and j run from 1 to 3 as passed to at, so each paper row is read at i - 1
    // and column at j - 1.
    Matrix3 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            at(m, i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    return m;
}

// A counter-clockwise turn of the x-y plane. The sine and cosine are taken in double and then
// narrowed to real, so at 90 degrees c is a tiny residue rather than exactly 0; the tests allow
// 1e-7 for that.
Matrix3 rotation_about_z(double degrees) {
    const auto c = static_cast<real>(std::cos(degrees * M_PI / 180));
    const auto s = static_cast<real>(std::sin(degrees * M_PI / 180));
    return from_rows({{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}});
}

// Same construction in the y-z plane: at 90 degrees the y axis goes to z and z goes to minus y.
Matrix3 rotation_about_x(double degrees) {
    const auto c = static_cast<real>(std::cos(degrees * M_PI / 180));
    const auto s = static_cast<real>(std::sin(degrees * M_PI / 180));
    return from_rows({{{1, 0, 0}, {0, c, -s}, {0, s, c}}});
}

// Absolute tolerance per element. Tests with integer entries pass 0, which demands exact equality
// and is met because small integer sums are exact in floating point.
void expect_matrix_near(const Matrix3& actual, const Matrix3& expected, real tolerance) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(at(actual, i, j), at(expected, i, j), tolerance)
                << "element (" << i << ", " << j << ")";
}

// The caller must expect matinv to fail. On a FatalError the kind must be terminate and its lines
// are returned. If matinv returns normally, a failure is recorded and the empty vector returned
// also makes the caller's equality check fail.
std::vector<std::string> fatal_lines_of(const Matrix3& a, const MatinvOptions& options = {}) {
    Matrix3 b{};
    try {
        matinv(a, b, options);
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        return error.lines();
    }
    ADD_FAILURE() << "matinv did not raise a fatal error";
    return {};
}

// Row 2 traced: (4, 5, 6) against the columns of b gives 8 + 5 = 13, 15 + 6 = 21 and 4 + 24 = 28.
TEST(Matmpy, MultipliesRowsByColumnsInOrder) {
    const Matrix3 a = from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}});
    const Matrix3 b = from_rows({{{2, 0, 1}, {1, 3, 0}, {0, 1, 4}}});
    Matrix3 c{};
    matmpy(a, b, c);
    // By hand: row 1 of a times the columns of b is (2 + 2, 6 + 3, 1 + 12), and so on.
    expect_matrix_near(c, from_rows({{{4, 9, 13}, {13, 21, 28}, {22, 34, 47}}}), 0);
    // Reversing the operands changes the result (row 1 of b against column 1 of a is 2 + 7 = 9),
    // so swapped arguments would be caught.
    matmpy(b, a, c);
    expect_matrix_near(c, from_rows({{{9, 12, 16}, {13, 17, 21}, {32, 37, 46}}}), 0);
}

TEST(Matmpy, ComposesRotationsRightToLeft) {
    // Rz(90) after Rx(90) takes y to z and then z stays: the product maps (0, 1, 0) to (0, 0, 1).
    Matrix3 c{};
    // c = a b, so a vector passed through c is turned by Rx first and by Rz last.
    matmpy(rotation_about_z(90), rotation_about_x(90), c);
    Vector3 y{};
    matvec(c, {0, 1, 0}, y);
    EXPECT_NEAR(y[0], 0, 1e-7);
    EXPECT_NEAR(y[1], 0, 1e-7);
    EXPECT_NEAR(y[2], 1, 1e-7);
    matvec(c, {1, 0, 0}, y);  // x is fixed by Rx and turned to y by Rz
    EXPECT_NEAR(y[0], 0, 1e-7);
    EXPECT_NEAR(y[1], 1, 1e-7);
    EXPECT_NEAR(y[2], 0, 1e-7);
}

// Row 3 traced: 7 - 8 + 20 = 19.
TEST(Matvec, MultipliesMatrixByColumnVector) {
    const Matrix3 a = from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}});
    Vector3 y{};
    matvec(a, {1, -1, 2}, y);
    EXPECT_EQ(y, (Vector3{5, 11, 19}));
}

TEST(Veccrs, GivesRightHandedVectorProduct) {
    Vector3 c{};
    veccrs({1, 0, 0}, {0, 1, 0}, c);
    EXPECT_EQ(c, (Vector3{0, 0, 1}));
    // Swapping the operands flips the sign; the last call checks that parallel vectors give zero.
    veccrs({0, 1, 0}, {1, 0, 0}, c);
    EXPECT_EQ(c, (Vector3{0, 0, -1}));
    veccrs({1, 2, 3}, {4, 5, 6}, c);  // by hand: (12 - 15, 12 - 6, 5 - 8)
    EXPECT_EQ(c, (Vector3{-3, 6, -3}));
    veccrs({2, -1, 4}, {2, -1, 4}, c);
    EXPECT_EQ(c, (Vector3{0, 0, 0}));
}

// The rotation case uses the transpose as the inverse, with cos 30 = 0.8660254, within 1e-6.
TEST(Matinv, InvertsHandExamples) {
    struct Case {
        const char* name;
        Matrix3 a;
        Matrix3 inverse;
    };
    const Case cases[] = {
        {"uniform diagonal", from_rows({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}),
         from_rows({{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}})},
        {"shear", from_rows({{{1, 2, 0}, {0, 1, 0}, {0, 0, 4}}}),
         from_rows({{{1, -2, 0}, {0, 1, 0}, {0, 0, 0.25f}}})},
        // det = 1; inverse by hand from the cofactors.
        {"integer unimodular", from_rows({{{2, 1, 1}, {1, 1, 0}, {1, 0, 2}}}),
         from_rows({{{2, -2, -1}, {-2, 3, 1}, {-1, 1, 1}}})},
        {"rotation", rotation_about_z(30),
         from_rows({{{0.8660254f, 0.5f, 0}, {-0.5f, 0.8660254f, 0}, {0, 0, 1}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 b{};
        matinv(c.a, b);
        expect_matrix_near(b, c.inverse, 1e-6f);
    }
}

// The base has largest element 1 and determinant 0.72. At scale 1e-3 its raw determinant is
// 7.2e-10, yet after division by the largest element it stays 0.72, so every scale must invert.
TEST(Matinv, ProductWithInverseIsIdentityAtAnyScale) {
    // An orthogonalisation-like matrix at the scale of a unit cell and of its reciprocal.
    const Matrix3 base = from_rows({{{1, 0.3f, -0.2f}, {0, 0.9f, 0.4f}, {0, 0, 0.8f}}});
    for (real scale : {1e-3f, 1.0f, 60.0f, 1e4f}) {
        SCOPED_TRACE(scale);
        Matrix3 a = base;
        for (real& element : a) element *= scale;
        Matrix3 b{};
        matinv(a, b);
        Matrix3 product{};
        matmpy(a, b, product);
        expect_matrix_near(product, identity_matrix, 2e-6f);
        matmpy(b, a, product);
        expect_matrix_near(product, identity_matrix, 2e-6f);
    }
}

// The input and output alias each other. The result must still equal the separate inverse bit for
// bit.
TEST(Matinv, MayWriteTheInverseOverItsInput) {
    const Matrix3 original = from_rows({{{4, 1, 0}, {2, 3, 1}, {0, 1, 5}}});
    Matrix3 separate{};
    matinv(original, separate);
    Matrix3 in_place = original;
    matinv(in_place, in_place);
    expect_matrix_near(in_place, separate, 0);
    Matrix3 product{};
    matmpy(original, in_place, product);
    expect_matrix_near(product, identity_matrix, 1e-6f);
}

// A zero matrix stops at the largest-element check, before any determinant is formed. The default
// options put an empty line before the message.
TEST(Matinv, ZeroMatrixIsFatalOnTheLargestElement) {
    EXPECT_EQ(fatal_lines_of(Matrix3{}),
              (std::vector<std::string>{"", " MATINV> *Fatal* Maximum element of the matrix is 0 ",
                                        " PROGRAM ABORT"}));
}

TEST(Matinv, SingularMatricesAreFatalOnTheDeterminant) {
    const std::vector<std::string> expected{"", " MATINV> *Fatal* Determinant of the matrix is 0 ",
                                            " PROGRAM ABORT"};
    struct Case {
        const char* name;
        Matrix3 a;
    };
    const Case cases[] = {
        {"two equal rows", from_rows({{{1, 2, 3}, {1, 2, 3}, {4, 0, 1}}})},
        // det = 500 but det(a / 1000) = 5e-4: the test is relative to the largest element.
        {"relatively singular", from_rows({{{1000, 0, 0}, {0, 1000, 0}, {0, 0, 0.5f}}})},
        {"rank one", from_rows({{{1, 2, 3}, {2, 4, 6}, {3, 6, 9}}})},
        {"not a number", from_rows({{{1, 0, 0}, {0, std::numeric_limits<real>::quiet_NaN(), 0}, {0, 0, 1}}})},
    };
    // Every case expects the same three lines. The NaN case, too, ends on the determinant message,
    // not the largest-element one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fatal_lines_of(c.a), expected);
    }
}

TEST(Matinv, JustAboveTheRelativeThresholdInverts) {
    // det(a / s) = 0.002 passes the 0.001 test.
    const Matrix3 a = from_rows({{{1000, 0, 0}, {0, 1000, 0}, {0, 0, 2}}});
    Matrix3 b{};
    // The largest element is 1000, so det(a / 1000) = 1 * 1 * 0.002 = 0.002.
    matinv(a, b);
    expect_matrix_near(b, from_rows({{{0.001f, 0, 0}, {0, 0.001f, 0}, {0, 0, 0.5f}}}), 1e-8f);
}

// Only the leading empty line goes; the message and abort lines are unchanged for both kinds of
// failure.
TEST(Matinv, WithoutEmptyLineOptionDropsTheLeadingLine) {
    const MatinvOptions options{.empty_line_before = false};
    EXPECT_EQ(
        fatal_lines_of(Matrix3{}, options),
        (std::vector<std::string>{" MATINV> *Fatal* Maximum element of the matrix is 0 ", " PROGRAM ABORT"}));
    EXPECT_EQ(
        fatal_lines_of(from_rows({{{1, 2, 3}, {1, 2, 3}, {4, 0, 1}}}), options),
        (std::vector<std::string>{" MATINV> *Fatal* Determinant of the matrix is 0 ", " PROGRAM ABORT"}));
}

// The flag is both input and output: on entry it selects the tolerance, on exit it holds 1 for a
// match and 0 otherwise. From the cases, flags 0 and 1 accept 5.5 degrees (sine 0.096) but not 6,
// while -1 accepts 2.5 but not 4. At 180 degrees the off-diagonal sines are near 0, yet the result
// is 0, so the comparison also looks beyond the off-diagonal elements.
TEST(Smmatx, ToleranceDependsOnTheEntryFlag) {
    struct Case {
        double degrees;  // rotation about z compared with the identity
        int flag_on_entry;
        int expected;
    };
    // The off-diagonal test binds: sin 4 = 0.070, sin 2.5 = 0.044, sin 6 = 0.105.
    const Case cases[] = {
        {0, 0, 1}, {4, 0, 1},  {4, 1, 1},   {4, -1, 0}, {2.5, -1, 1}, {2.5, 0, 1},
        {6, 0, 0}, {6, -5, 0}, {5.5, 0, 1}, {-4, 0, 1}, {-4, -1, 0},  {180, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, flag " << c.flag_on_entry);
        // The flag is reset from the case each time, because smmatx overwrites it.
        int flag = c.flag_on_entry;
        smmatx(rotation_about_z(c.degrees), identity_matrix, flag);
        EXPECT_EQ(flag, c.expected);
    }
}

TEST(Smmatx, ComparesTwoRotationsNotARotationAndItsInverse) {
    const Matrix3 r = [] {
        Matrix3 m{};
        matmpy(rotation_about_z(50), rotation_about_x(70), m);
        return m;
    }();
    int flag = 0;
    // A matrix compared with itself must match at the default tolerance.
    smmatx(r, r, flag);
    EXPECT_EQ(flag, 1);

    Matrix3 inverse{};
    matinv(r, inverse);
    flag = 0;
    // For these angles the inverse (the transpose) lies far from r, so the flag must come back 0.
    smmatx(r, inverse, flag);
    EXPECT_EQ(flag, 0);

    // Close but distinct: a further 3.5 degrees about z applied after r, so that a b^T = Rz(-3.5) whose
    // off-diagonal sin 3.5 = 0.061 passes at 0.1 and fails at 0.05.
    Matrix3 nearby{};
    matmpy(rotation_about_z(3.5), r, nearby);
    // The flag is reset before each call, since the previous result left in it would otherwise
    // choose the tolerance.
    flag = 0;
    smmatx(r, nearby, flag);
    EXPECT_EQ(flag, 1);
    flag = -1;
    smmatx(r, nearby, flag);
    EXPECT_EQ(flag, 0);
}

}  // namespace
}  // namespace foundations
