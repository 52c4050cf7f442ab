// The line searches: brackets and minima of a parabola and a cosine, from either side.
#include "kova/model/line_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kova {
namespace {

// Each case is first bracketed by mnbrak from the function's value alone, then refined by dbrent,
// which also uses the slope, at the fractional tolerance 0.0005.
TEST(LineSearch, BracketsAndFindsTheMinimaOfAParabolaAndACosine) {
    struct Case {
        const char* name;
        std::function<ValueAndSlope(double)> f;
        // ax and bx are the two starting abscissas; minimum and value are the expected minimizer
        // and its function value. The parabola behind has its minimum at -5, below both starts 0
        // and 2.
        double ax, bx, minimum, value;
    };
    const double pi = std::numbers::pi;
    const Case cases[] = {
        {"parabola ahead", [](double x) { return ValueAndSlope{(x - 1.3) * (x - 1.3) + 4, 2 * (x - 1.3)}; }, 0, 2, 1.3, 4},
        {"parabola far ahead", [](double x) { return ValueAndSlope{(x - 37) * (x - 37), 2 * (x - 37)}; }, 0, 2, 37, 0},
        {"parabola behind", [](double x) { return ValueAndSlope{3 * (x + 5) * (x + 5) - 1, 6 * (x + 5)}; }, 0, 2, -5, -1},
        {"cosine", [](double x) { return ValueAndSlope{std::cos(x), -std::sin(x)}; }, 0, 2, pi, -1},
        {"cosine backwards", [](double x) { return ValueAndSlope{-std::cos(x - 0.4), std::sin(x - 0.4)}; }, 2, 0, 0.4, -1},
    };
    for (const auto& c : cases) {
        const Bracket br = mnbrak([&](double x) { return c.f(x).value; }, c.ax, c.bx);
        // The bracket must straddle the minimum, with its middle point no higher than either end.
        EXPECT_LT(std::min(br.a, br.c), c.minimum) << c.name;
        EXPECT_GT(std::max(br.a, br.c), c.minimum) << c.name;
        EXPECT_LE(br.fb, br.fa) << c.name;
        EXPECT_LE(br.fb, br.fc) << c.name;
        const LineMinimum m = dbrent(c.f, br, 0.0005);
        // The allowed error is twice the tolerance scaled by |minimum|, plus 1e-6. For 37 this is
        // 2·(0.0185 + 0.000001) ≈ 0.037, and for pi it is about 0.0031.
        EXPECT_NEAR(m.x, c.minimum, 2 * (0.0005 * std::fabs(c.minimum) + 1e-6) + 1e-9) << c.name;
        EXPECT_NEAR(m.value, c.value, 1e-6) << c.name;
    }
}

}  // namespace
}  // namespace kova
