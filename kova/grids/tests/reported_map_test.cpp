// The rescaling of a reported map's values to their target maximum.
#include "kova/grids/reported_map.hpp"

#include <gtest/gtest.h>

namespace kova {
namespace {

TEST(RescalingTo, MultipliesAPositiveMaximumAndShiftsAnyOther) {
    struct Case {
        real minimum, maximum;
        real offset, factor;
    };
    const Case cases[] = {
        {-5, 250, 0, 4},          // a factor brings 250 to 1000
        {-40, -10, 40, 1000.0f / 30},  // -40..-10 runs from 0 to 1000
        {-7, 0, 7, 1000.0f / 7},  // a maximum of zero
        {-3, -3, 1003, 1},        // flat: only shifted to the target
        // Regression: a maximum too small for a factor (1000 / 1E-38 overflows) gave an infinite
        // factor, infinite values and NaN for zeros; it is shifted as a maximum of zero is.
        {-5, 1e-38f, 5, 200},
        {0, 1e-38f, 1000, 1},     // neither factor is finite: only shifted to the target
    };
    for (const Case& c : cases) {
        const Rescaling r = rescaling_to(1000, c.minimum, c.maximum);
        EXPECT_FLOAT_EQ(r.offset, c.offset) << c.maximum;
        EXPECT_FLOAT_EQ(r.factor, c.factor) << c.maximum;
        EXPECT_NEAR(r.applied_to(c.maximum), 1000.0f, 1e-3) << c.maximum;
    }
}

}  // namespace
}  // namespace kova
