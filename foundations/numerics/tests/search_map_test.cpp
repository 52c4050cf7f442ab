// Tests of the search-map accessor and the map markers.
#include "foundations/numerics/search_map.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace foundations {
namespace {

// The position is column-major and counted from zero. For example, (2, 3, 1) gives (2 - 1) + 4·(3
// - 1) + 12·0 = 1 + 8 = 9, and the corner (4, 3, 2) gives 3 + 8 + 12 = 23, the last of the 24
// points.
TEST(SearchMap, PositionsAndBoundsOfAGrid) {
    const MapLayout layout{{4, 3, 2}};
    EXPECT_EQ(layout.points(), 24);
    // By hand: (i - 1) + 4 (j - 1) + 12 (k - 1).
    struct Case {
        int i, j, k;
        std::int64_t position;
    };
    for (const Case& c : {Case{1, 1, 1, 0}, Case{4, 1, 1, 3}, Case{1, 2, 1, 4}, Case{1, 1, 2, 12},
                          Case{4, 3, 2, 23}, Case{2, 3, 1, 9}}) {
        EXPECT_TRUE(layout.is_inside(c.i, c.j, c.k));
        EXPECT_EQ(layout.position(c.i, c.j, c.k), c.position) << c.i << " " << c.j << " " << c.k;
    }
    // Each case steps one past an edge, below 1 or above the count, on exactly one axis. The
    // position member is not used here.
    for (const Case& c : {Case{0, 1, 1, 0}, Case{5, 1, 1, 0}, Case{1, 0, 1, 0}, Case{1, 4, 1, 0},
                          Case{1, 1, 0, 0}, Case{1, 1, 3, 0}}) {
        EXPECT_FALSE(layout.is_inside(c.i, c.j, c.k)) << c.i << " " << c.j << " " << c.k;
    }
    // Positions of large grids are counted in 64 bits.
    const MapLayout large{{2000, 2000, 1000}};
    // 2000·2000·1000 = 4·10⁹, which is beyond the 2³¹ - 1 a 32-bit count can hold. The last point
    // sits at 4·10⁹ - 1.
    EXPECT_EQ(large.points(), 4000000000LL);
    EXPECT_EQ(large.position(2000, 2000, 1000), 3999999999LL);
}

TEST(SearchMap, ViewReadsAndWritesEveryPointOnce) {
    std::vector<real> values(30, 0.0f);
    const MapView map(values, {2, 3, 4});
    EXPECT_TRUE(map.holds_grid());
    // The loop adds to zeros rather than assigning. A point reached twice would therefore show a
    // doubled value, and a point never reached would stay 0.
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 2; ++i) map(i, j, k) += static_cast<real>(100 * k + 10 * j + i);
    EXPECT_EQ(values[0], 111.0f);
    EXPECT_EQ(values[1], 112.0f);
    // values[2] is (1, 2, 1), position 0 + 2·1. The value at 23 is (2, 3, 4), position 1 + 2·2 +
    // 6·3.
    EXPECT_EQ(values[2], 121.0f);
    EXPECT_EQ(values[23], 432.0f);
    EXPECT_EQ(values[24], 0.0f);  // beyond the grid
    const ConstMapView read(values, {2, 3, 4});
    EXPECT_EQ(read(2, 3, 4), 432.0f);

    EXPECT_FALSE(MapView(values, {2, 3, 6}).holds_grid());  // 36 points in 30 values
    EXPECT_FALSE(MapView(values, {0, 3, 4}).holds_grid());  // a grid never set
}

// The table places the thresholds. At +1e15 a value counts as not computed, and at -1e15 or below
// it counts as skipped. The values ±9.9e14 and 0 count as neither. A symmetry-redundant value
// counts as both skipped and redundant.
TEST(SearchMap, MarkerPredicates) {
    struct Case {
        real value;
        bool not_computed, skipped, redundant;
    };
    for (const Case& c : {Case{not_computed, true, false, false},
                          Case{skipped_by_cutoff, false, true, false},
                          Case{symmetry_redundant, false, true, true},
                          Case{1.0e15f, true, false, false},
                          Case{-1.0e15f, false, true, false},
                          Case{9.9e14f, false, false, false},
                          Case{-9.9e14f, false, false, false},
                          Case{0.0f, false, false, false},
                          Case{-2.0e20f, false, true, false}}) {
        // This makes any failing expectation report the value being tested.
        SCOPED_TRACE(c.value);
        EXPECT_EQ(is_not_computed(c.value), c.not_computed);
        EXPECT_EQ(is_skipped(c.value), c.skipped);
        EXPECT_EQ(is_redundant(c.value), c.redundant);
    }
}

}  // namespace
}  // namespace foundations
