// Trilinear interpolation: any trilinear function reproduced, the corners returned exactly.
#include "kova/grids/trilinear_interpolation.hpp"

#include <gtest/gtest.h>

#include <random>

namespace kova {
namespace {

// g is the general trilinear polynomial with eight random coefficients. Its eight corner values
// fix it, so inter8 must reproduce it anywhere inside the cell to within 1e-4.
TEST(TrilinearInterpolation, ReproducesAnyTrilinearFunction) {
    std::mt19937 generator(5);
    std::uniform_real_distribution<float> coefficient(-10.0f, 10.0f);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    for (int trial = 0; trial < 50; ++trial) {
        std::array<float, 8> a{};
        for (float& x : a) x = coefficient(generator);
        const auto g = [&a](float x, float y, float z) {
            return a[0] + a[1] * x + a[2] * y + a[3] * z + a[4] * x * y + a[5] * x * z + a[6] * y * z +
                   a[7] * x * y * z;
        };
        // The corners are listed in CellCorners' order.
        const CellCorners corners{g(0, 0, 0), g(1, 0, 0), g(0, 1, 0), g(0, 0, 1),
                                  g(1, 1, 0), g(1, 0, 1), g(0, 1, 1), g(1, 1, 1)};
        for (int point = 0; point < 20; ++point) {
            const std::array<real, 3> f{fraction(generator), fraction(generator), fraction(generator)};
            EXPECT_NEAR(inter8(f, corners), g(f[0], f[1], f[2]), 1.0e-4f);
        }
    }
}

// At a corner every fractional term vanishes exactly. For example, at (1,0,0) the result is c0 +
// (c1 - c0) = -7, so exact equality is required.
TEST(TrilinearInterpolation, CornersComeBackExactly) {
    const CellCorners corners{3, -7, 11, 2, 5, -13, 17, 19};
    EXPECT_EQ(inter8({0, 0, 0}, corners), 3.0f);
    EXPECT_EQ(inter8({1, 1, 1}, corners), 19.0f);
    EXPECT_EQ(inter8({1, 0, 0}, corners), -7.0f);
    EXPECT_EQ(inter8({0, 1, 1}, corners), 17.0f);
}

}  // namespace
}  // namespace kova
