// Tests of the rotation-matrix derivatives: against central differences of the matrices, and the
// special angles where blocks coincide or vanish.
#include "foundations/numerics/rotation_derivatives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "foundations/numerics/rotation.hpp"

namespace foundations {
namespace {

using Derive = void (*)(real, real, real, RotationDerivatives&);
using Convert = void (*)(real&, real&, real&, Matrix3&);

struct Convention {
    const char* code;
    Derive derivatives;
    Convert matrix;
};

const Convention conventions[] = {
    {"ZYZ", euled1, euler1},
    {"ZXZ", euled2, euler2},
    {"XZK", polad1, polar1},
    {"XYK", polad2, polar2},
};

// Central difference of the matrix along angle k with a step of about h radians, in double from
// single-precision matrices, divided by the step the single-precision angles actually make.
Matrix3 central_difference(const Convention& c, const real angles[3], int k, double h) {
    real plus[3] = {angles[0], angles[1], angles[2]};
    real minus[3] = {angles[0], angles[1], angles[2]};
    const double step_degrees = h / static_cast<double>(degrees_to_radians);
    plus[k - 1] = static_cast<real>(angles[k - 1] + step_degrees);
    minus[k - 1] = static_cast<real>(angles[k - 1] - step_degrees);
    const double step = (static_cast<double>(plus[k - 1]) - minus[k - 1]) * degrees_to_radians;
    auto matrix = [&c](const real a[3]) {
        real a1 = a[0], a2 = a[1], a3 = a[2];
        Matrix3 r{};
        c.matrix(a1, a2, a3, r);
        return r;
    };
    const Matrix3 high = matrix(plus), low = matrix(minus);
    Matrix3 difference{};
    for (std::size_t n = 0; n < difference.size(); ++n)
        difference[n] = static_cast<real>((static_cast<double>(high[n]) - low[n]) / step);
    return difference;
}

TEST(RotationDerivatives, AgreeWithCentralDifferences) {
    std::mt19937 generator(17);
    std::uniform_real_distribution<double> uniform(0, 1);
    for (const auto& c : conventions) {
        SCOPED_TRACE(c.code);
        for (int n = 0; n < 200; ++n) {
            const real angles[3] = {static_cast<real>(360 * uniform(generator)),
                                    static_cast<real>(180 * uniform(generator)),
                                    static_cast<real>(360 * uniform(generator))};
            RotationDerivatives d{};
            d.fill(99);
            c.derivatives(angles[0], angles[1], angles[2], d);
            for (int k = 1; k <= 3; ++k) {
                // Richardson: (4 D(h/2) - D(h)) / 3 cancels the h^2 term of the central difference; what
                // remains is the rounding of single-precision matrices, about 1e-5.
                const Matrix3 coarse = central_difference(c, angles, k, 0.1);
                const Matrix3 fine = central_difference(c, angles, k, 0.05);
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) {
                        const double expected = (4.0 * at(fine, i, j) - at(coarse, i, j)) / 3;
                        ASSERT_NEAR(at(d, i, j, k), expected, 2e-5)
                            << "angles " << angles[0] << " " << angles[1] << " " << angles[2] << ", element ("
                            << i << ", " << j << ", " << k << ")";
                    }
            }
        }
    }
}

TEST(RotationDerivatives, HandValuesOfZyz) {
    const double t1 = 20 * M_PI / 180, t2 = 50 * M_PI / 180, t3 = 110 * M_PI / 180;
    RotationDerivatives d{};
    euled1(20, 50, 110, d);
    // R(3,3) = cos t2: derivatives 0, -sin t2, 0.
    EXPECT_EQ(at(d, 3, 3, 1), 0.0f);
    EXPECT_NEAR(at(d, 3, 3, 2), -std::sin(t2), 1e-6);
    EXPECT_EQ(at(d, 3, 3, 3), 0.0f);
    // R(1,1) = cos t1 cos t2 cos t3 - sin t1 sin t3.
    EXPECT_NEAR(at(d, 1, 1, 1), -std::sin(t1) * std::cos(t2) * std::cos(t3) - std::cos(t1) * std::sin(t3),
                1e-6);
    EXPECT_NEAR(at(d, 1, 1, 2), -std::cos(t1) * std::sin(t2) * std::cos(t3), 1e-6);
    EXPECT_NEAR(at(d, 1, 1, 3), -std::cos(t1) * std::cos(t2) * std::sin(t3) - std::sin(t1) * std::cos(t3),
                1e-6);
    // The first angle turns about the fixed z: third row zero; the last about the body z: third column zero.
    for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(at(d, 3, j, 1), 0.0f);
        EXPECT_EQ(at(d, j, 3, 3), 0.0f);
    }
}

TEST(RotationDerivatives, FirstAndLastAngleCoincideWhenTheMiddleIsZero) {
    for (auto derivatives : {euled1, euled2}) {
        RotationDerivatives d{};
        derivatives(35, 0, 250, d);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(d, i, j, 1), at(d, i, j, 3), 1e-6);
    }
}

TEST(RotationDerivatives, AtNoRotationOnlyKappaMovesTheMatrix) {
    struct Case {
        Derive derivatives;
        Vector3 axis;  // the axis of (phi, psi) = (30, 60) in the convention
    };
    const double sin60 = std::sqrt(3.0) / 2;
    const Case cases[] = {
        {polad1, {static_cast<real>(sin60 * sin60), static_cast<real>(sin60 / 2), 0.5f}},
        {polad2, {static_cast<real>(sin60 * sin60), 0.5f, static_cast<real>(-sin60 / 2)}},
    };
    for (const auto& k : cases) {
        RotationDerivatives d{};
        d.fill(99);
        k.derivatives(30, 60, 0, d);
        for (int n = 0; n < 18; ++n) EXPECT_EQ(d[static_cast<std::size_t>(n)], 0.0f) << n;
        // dR/dkappa at kappa = 0 is [l]: (1,2) = -l3, (2,1) = l3, (1,3) = l2, (3,1) = -l2, (2,3) = -l1, (3,2)
        // = l1.
        const auto& l = k.axis;
        const real expected[3][3] = {{0, -l[2], l[1]}, {l[2], 0, -l[0]}, {-l[1], l[0], 0}};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_NEAR(at(d, i, j, 3), expected[i - 1][j - 1], 1e-6);
    }
}

TEST(RotationDerivatives, PolarAngleLeavesTheElementAlongThePolarAxis) {
    RotationDerivatives d{};
    polad1(75, 40, 130, d);
    EXPECT_EQ(at(d, 3, 3, 1), 0.0f);  // "XZK": R(3,3) does not depend on phi
    polad2(75, 40, 130, d);
    EXPECT_EQ(at(d, 2, 2, 1), 0.0f);  // "XYK": R(2,2) does not depend on phi
}

}  // namespace
}  // namespace foundations
