// The pre-rotation of a search and the update of the local-symmetry operators.
#include "foundations/crystal/pre_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/numerics/rotation.hpp"

namespace foundations {
namespace {

// A title of 132 spaces, passed as the heading to every listing call.
const std::string title(132, ' ');

// Normalizes in double precision and then stores each component back as real, so the expected
// directions are as exact as the stored type allows.
Vector3 unit(Vector3 v) {
    const double n = std::sqrt(double{v[0]} * v[0] + double{v[1]} * v[1] + double{v[2]} * v[2]);
    for (real& c : v) c = static_cast<real>(c / n);
    return v;
}

// The elements are placed so that a, b and c land on the diagonal whichever storage order Matrix3
// uses.
Matrix3 diagonal(real a, real b, real c) {
    return Matrix3{a, 0, 0, 0, b, 0, 0, 0, c};
}

// Plays the same role as the helper in the packing tests. When no error is thrown it returns the
// single line "no fatal error", so the comparison fails and shows that line.
std::vector<std::string> fatal_lines_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        return error.lines();
    }
    return {"no fatal error"};
}

TEST(Rotpre, TurnsTheADirectionOntoTheBDirection) {
    // Directions as coordinates in rectangular cells (orthogonal = fractional times the edges).
    // The last two have their rotation axis a x b within 0.05 of the pole, where forcing its
    // phi to 0 put the axis, and so the B direction, degrees off.
    struct Case {
        Vector3 a;
        Vector3 b;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},
        {{1, 1, 0}, {0, 0, 1}},
        {{1, 2, 3}, {-3, 1, 0.5f}},
        {{1, 0, 0}, {0, 1, 0.04f}},
        {{1, 0.02f, 0}, {0.01f, 1, -0.03f}},
    };
    // A's cell edges are 50, 60 and 70. B's de-orthogonalization holds reciprocal edges, so B's
    // orthogonal coordinates are its fractional ones times 80, 90 and 100.
    const Matrix3 aorth = diagonal(50, 60, 70), bdeorth = diagonal(1 / 80.0f, 1 / 90.0f, 1 / 100.0f);
    for (const Case& c : cases) {
        std::ostringstream print, terminal;
        const PreRotation p = rotpre(c.a, c.b, aorth, bdeorth, "XZK", "AXABZ", print, terminal, title);
        ASSERT_TRUE(p.done);
        // The expected unit directions are formed in orthogonal space the same way. prerot applied
        // to unit A must then land on unit B within 2e-5.
        const Vector3 a = unit({c.a[0] * 50, c.a[1] * 60, c.a[2] * 70});
        const Vector3 b = unit({c.b[0] * 80, c.b[1] * 90, c.b[2] * 100});
        Vector3 turned{};
        matvec(p.prerot, a, turned);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(turned[i], b[i], 2.0e-5) << c.b[0] << " " << i;
        // A successful pre-rotation writes nothing to the terminal stream, which is where warnings
        // go.
        EXPECT_EQ(terminal.str(), "");
    }
}

// axphi and axpsi are the polar angles of the B direction. With identity matrices, fractional and
// orthogonal coordinates coincide, so the table lists plain directions.
TEST(Rotpre, SearchAxisOfTheBDirection) {
    struct Case {
        Vector3 b;
        const char* polcon;
        real axphi;
        real axpsi;
    };
    // Under XZK, (-1, 0, 0) has phi 180 and psi 90. The same (0, 0, 1) is psi 0 under XZK but phi
    // -90 and psi 90 under XYK, where (0, 1, 0) is the pole.
    const Case cases[] = {
        {{-1, 0, 0}, "XZK", 180, 90},
        {{0, 0, 1}, "XZK", 0, 0},
        {{0, 1, 0}, "XYK", 0, 0},
        {{0, 0, 1}, "XYK", -90, 90},
        {{33, 44, 0}, "XZK", 0, 0},  // angles: phi 33, psi 44, whatever the A direction
        // Near the pole the azimuth stays: (0.04, 0.03, 1) has phi = atan2(3, 4), psi = atan(0.05).
        {{0.04f, 0.03f, 1}, "XZK", 36.869896f, 2.862405f},
    };
    for (const Case& c : cases) {
        Vector3 b = c.b;
        real axphi = c.axphi, axpsi = c.axpsi;
        // The angle case is swapped in here with a third component of -999. That marker makes
        // rotpre read the first two values as phi and psi, so they must come back as given.
        if (c.b[0] == 33) {
            b = {33, 44, -999};
            axphi = 33;
            axpsi = 44;
        }
        std::ostringstream print, terminal;
        // a is fixed at (1, 0, 0); in the angle case the result must not depend on it.
        const PreRotation p =
            rotpre({1, 0, 0}, b, identity_matrix, identity_matrix, c.polcon, "AXABZ", print, terminal, title);
        EXPECT_NEAR(p.axphi, axphi, 1.0e-4) << c.b[0] << c.b[1] << c.b[2] << c.polcon;
        EXPECT_NEAR(p.axpsi, axpsi, 1.0e-4) << c.b[0] << c.b[1] << c.b[2] << c.polcon;
    }
}

// Both a parallel and a nearly antiparallel B direction count as co-linear. No matrix is made,
// done is false, prerot stays all zero, and only the warning reaches the terminal stream.
TEST(Rotpre, CoLinearDirectionsSkipThePreRotation) {
    for (const Vector3 b : {Vector3{2, 0, 0}, Vector3{-1, 0.01f, 0}}) {
        std::ostringstream print, terminal;
        const PreRotation p = rotpre({1, 0, 0}, b, diagonal(50, 50, 50), diagonal(0.02f, 0.02f, 0.02f), "XZK",
                                     "AXABZ", print, terminal, title);
        EXPECT_FALSE(p.done);
        EXPECT_EQ(p.prerot, Matrix3{});
        EXPECT_EQ(print.str(), "");
        EXPECT_EQ(terminal.str(),
                  " ROTPRE> *Warning* The two input directions are co-linear. PREROT will not be done\n");
    }
}

// Both directions come from angles: phi 0, psi 90 points along x, and phi 90, psi 90 along y. The
// unit vectors reported are those directions as scaled for each cell.
TEST(Rotpre, DirectionsFromAnglesAreListedScaled) {
    // In a 2000 A cubic cell 100 u has fractional components of at most 0.05: divided by 9999.
    // In a 50 A cell the components 2, 0, 0 divide by 2.
    std::ostringstream print, terminal;
    const PreRotation large =
        rotpre({0, 90, -999}, {90, 90, -999}, diagonal(2000, 2000, 2000), diagonal(0.0005f, 0.0005f, 0.0005f),
               "XZK", "AXABZ", print, terminal, title);
    // In each cell only the leading component of each direction is checked, and small.unitb[0]
    // confirms that the y direction has no x part.
    EXPECT_NEAR(large.unita[0], 0.05f / 9999, 1.0e-9);
    EXPECT_NEAR(large.unitb[1], 0.05f / 9999, 1.0e-9);
    const PreRotation small = rotpre({0, 90, -999}, {90, 90, -999}, diagonal(50, 50, 50),
                                     diagonal(0.02f, 0.02f, 0.02f), "XZK", "AXABZ", print, terminal, title);
    EXPECT_NEAR(small.unita[0], 1.0f, 1.0e-6);
    EXPECT_NEAR(small.unitb[1], 1.0f, 1.0e-6);
    EXPECT_NEAR(small.unitb[0], 0.0f, 1.0e-6);
}

// The listing's opening depends on the title, so only its tail is compared. The tail covers the
// inputs, the matrices, the fractional directions, the polar angles (0, 0, 90) that turn x onto y,
// and the resulting matrix.
TEST(Rotpre, Listing) {
    std::ostringstream print, terminal;
    rotpre({1, 0, 0}, {0, 1, 0}, diagonal(50, 60, 70), diagonal(0.0125f, 0.02f, 0.01f), "XZK", "AXABZ", print,
           terminal, title);
    // B's orthogonalization is listed as the inverse of the given de-orthogonalization: 1/0.0125 =
    // 80, 1/0.02 = 50 and 1/0.01 = 100.
    const std::string expected =
        "     Calculating a Pre-rotation Matrix -- \n\n\n"
        "          Input A Crystal Direction :     1.0000    0.0000    0.0000\n"
        "          Input B Crystal Direction :     0.0000    1.0000    0.0000\n\n\n"
        "          Orthogonalization Convention : AXABZ\n\n"
        "          A crystal   ortho- Matrix :   50.0000   0.0000   0.0000     0.0000  60.0000   0.0000"
        "     0.0000   0.0000  70.0000\n"
        "          A crystal deortho- Matrix :    0.0200   0.0000   0.0000     0.0000   0.0167   0.0000"
        "     0.0000   0.0000   0.0143\n"
        "          B crystal   ortho- Matrix :   80.0000   0.0000   0.0000     0.0000  50.0000   0.0000"
        "     0.0000   0.0000 100.0000\n"
        "          B crystal deortho- Matrix :    0.0125   0.0000   0.0000     0.0000   0.0200   0.0000"
        "     0.0000   0.0000   0.0100\n\n\n"
        "          Input Directions in Fractional De-orthogonalized Coordinates\n\n"
        "          A Crystal :     1.0000    0.0000    0.0000\n"
        "          B Crystal :     0.0000    1.0000    0.0000\n\n\n"
        "          Polar angle (XZK convention) to rotate direction A to B      0.000     0.000    90.000\n\n\n"
        "          The Pre-Rotation Matrix :    0.0000  -1.0000   0.0000     1.0000   0.0000   0.0000"
        "     0.0000   0.0000   1.0000\n\n\n"
        "          Further rotation should be carried out around Polar angle (XZK convention)  Phi =   90.000, Psi "
        "=   90.000\n";
    const std::string listing = print.str();
    // The size check keeps substr from being asked for more characters than the listing holds.
    ASSERT_GT(listing.size(), expected.size());
    EXPECT_EQ(listing.substr(listing.size() - expected.size()), expected);
}

// An unknown polar convention is fatal. A zero vector in either the A or the B place gives the
// same norm message.
TEST(Rotpre, Fatal) {
    std::ostringstream print, terminal;
    EXPECT_EQ(fatal_lines_of([&] {
                  rotpre({1, 0, 0}, {10, 20, -999}, identity_matrix, identity_matrix, "ABC", "AXABZ", print,
                         terminal, title);
              }),
              (std::vector<std::string>{"", " ROTPRE> *Fatal* Unrecognized Polar angle convention > ABC",
                                        " PROGRAM ABORT"}));
    const std::vector<std::string> zero{"", " ROTPRE> *Fatal* Vector norm is 0.0", " PROGRAM ABORT"};
    EXPECT_EQ(fatal_lines_of([&] {
                  rotpre({1, 0, 0}, {0, 0, 0}, identity_matrix, identity_matrix, "XZK", "AXABZ", print,
                         terminal, title);
              }),
              zero);
    EXPECT_EQ(fatal_lines_of([&] {
                  rotpre({0, 0, 0}, {1, 0, 0}, identity_matrix, identity_matrix, "XZK", "AXABZ", print,
                         terminal, title);
              }),
              zero);
}

// Builds the rotation for the given polar angles by passing a zeroed matrix to polar1.
Matrix3 polar_matrix(real phi, real psi, real kappa) {
    Matrix3 r{};
    polar1(phi, psi, kappa, r);
    return r;
}

// The update rotation is the identity, from Euler ZYZ angles (0, 0, 0), so each operator is
// unchanged. locang receives each operator's XZK polar angles, and the third gives back 100, 40,
// 120.
TEST(Locupd, IdentityLeavesTheOperators) {
    std::vector<Matrix3> locrot{identity_matrix, polar_matrix(30, 60, 180), polar_matrix(100, 40, 120)};
    const auto before = locrot;
    std::vector<std::array<real, 3>> locang(3);
    std::ostringstream print;
    // The listing shows "E" as the angle type and "ZYZ" as the convention, both taken from the
    // first argument; the count 3 sets how many operators are updated.
    locupd("EZYZ", {0, 0, 0}, identity_matrix, "XZK", 3, locang, locrot, print, title);
    EXPECT_EQ(locrot, before);
    EXPECT_EQ(locang[0], (std::array<real, 3>{0, 0, 0}));
    EXPECT_NEAR(locang[2][0], 100, 1.0e-3);
    EXPECT_NEAR(locang[2][1], 40, 1.0e-3);
    EXPECT_NEAR(locang[2][2], 120, 1.0e-3);
    const std::string listing = print.str();
    // The first listed operator, the identity, shows angles 0, 0, 0 followed by its nine elements.
    EXPECT_NE(
        listing.find("\n     Updating the Local Symmetry Matrices Based on Input Angles\n\n"
                     "          Input Angle Type : E, Convention : ZYZ, Angle Values :      0.000     0.000"
                     "     0.000\n\n\n"
                     "          Updated matrices follow (Polar Angle Convention : XZK)  -- \n\n\n"
                     "         1    0.00    0.00    0.00         1.0000  0.0000  0.0000     "
                     "0.0000  1.0000  0.0000     0.0000  0.0000  1.0000\n"),
        std::string::npos)
        << listing;
}

TEST(Locupd, TwoFoldFollowsTheOrientation) {
    // A two-fold about l becomes a two-fold about U l.
    const Matrix3 u = polar_matrix(20, 70, 50);
    const Vector3 l = {std::sin(0.6f) * std::cos(0.3f), std::sin(0.6f) * std::sin(0.3f), std::cos(0.6f)};
    Vector3 ul{};
    matvec(u, l, ul);
    std::vector<Matrix3> locrot{identity_matrix, Matrix3{}};
    // at() indexes from 1, and (i == j) subtracts the identity on the diagonal.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            at(locrot[1], i, j) =
                2 * l[static_cast<std::size_t>(i - 1)] * l[static_cast<std::size_t>(j - 1)] - (i == j);
    std::vector<std::array<real, 3>> locang(2);
    std::ostringstream print;
    // Updating by U must turn the two-fold into 2 (U l)(U l)^T - I, checked element by element to
    // 1e-5.
    locupd("PXZK", {20, 70, 50}, u, "XYK", 2, locang, locrot, print, title);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            EXPECT_NEAR(
                at(locrot[1], i, j),
                2 * ul[static_cast<std::size_t>(i - 1)] * ul[static_cast<std::size_t>(j - 1)] - (i == j),
                1.0e-5);
    // The operator's own rotation angle, kappa, stays 180 in the new XYK listing.
    EXPECT_NEAR(locang[1][2], 180, 1.0e-2);
}

TEST(Locupd, UnknownConventionIsFatalAfterTheFirstOperator) {
    const Matrix3 u = polar_matrix(0, 0, 90);
    // Polar angles (0, 90, 180) give a two-fold about x, and U is a quarter turn about the pole.
    std::vector<Matrix3> locrot{polar_matrix(0, 90, 180), identity_matrix};
    std::vector<std::array<real, 3>> locang(2);
    std::ostringstream print;
    EXPECT_EQ(
        fatal_lines_of([&] {
            // The first operator is updated before the unknown convention ZZZ is rejected, so the
            // fatal error leaves it already changed.
            locupd("PXZK", {0, 0, 90}, u, "ZZZ", 2, locang, locrot, print, title);
        }),
        (std::vector<std::string>{"", " LOCUPD> *Fatal* Unknown Polar Angle Type <ZZZ>", " PROGRAM ABORT"}));
    // the first operator, a two-fold about x, is already a two-fold about y
    EXPECT_NEAR(at(locrot[0], 2, 2), 1.0f, 1.0e-6);
    // A two-fold about x has diagonal (1, -1, -1) and one about y has (-1, 1, -1), so elements (1,
    // 1) and (2, 2) show the change.
    EXPECT_NEAR(at(locrot[0], 1, 1), -1.0f, 1.0e-6);
}

TEST(Locupd, NoOperatorsListsOnlyTheHeading) {
    std::vector<Matrix3> locrot;
    std::vector<std::array<real, 3>> locang;
    std::ostringstream print;
    // With a count of 0 no operator is touched, and the listing still holds the heading, which the
    // test looks for.
    locupd("EZYZ", {1, 2, 3}, identity_matrix, "XZK", 0, locang, locrot, print, title);
    EXPECT_NE(print.str().find("Updated matrices follow"), std::string::npos);
}

}  // namespace
}  // namespace foundations
