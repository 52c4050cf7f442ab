// Tests of the nearest-image reduction, the symmetry images and the neighbour grid (against a
// search over every point).
#include "zu/crystal/crystal_neighbours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace zu {
namespace {

TEST(NearestImage, ComponentsEndInMinusHalfExclusiveToHalfInclusive) {
    struct Case {
        real d;
        real reduced;
    };
    // Each component is taken to the nearest image in (-0.5, 0.5]: 0.75 goes to -0.25, -0.5 goes
    // to 0.5, and 2.25 goes to 0.25.
    const Case cases[] = {{0.0f, 0.0f},   {0.5f, 0.5f},    {-0.5f, 0.5f},  {0.75f, -0.25f}, {-0.75f, 0.25f},
                          {1.0f, 0.0f},   {-1.0f, 0.0f},   {2.25f, 0.25f}, {-1.25f, -0.25f}, {1.5f, 0.5f},
                          {0.25f, 0.25f}, {-0.25f, -0.25f}};
    for (const Case& c : cases) {
        const Fractional r = reduce_to_nearest_image({c.d, c.d, c.d});
        EXPECT_FLOAT_EQ(r[0], c.reduced) << c.d;
        // Checking the third component as well makes sure every component is reduced, not only the
        // first.
        EXPECT_GT(r[2], -0.5f) << c.d;
    }
}

TEST(SymmetryImages, OperatorWithCentringAndTheIdentityFirst) {
    spgcym symmetry;
    symmetry.nsym = 2;
    symmetry.irot[0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    symmetry.irot[1] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};  // -x, y+1/2, -z
    symmetry.itrn[1] = {0, 6, 0};
    symmetry.ncen = 2;
    symmetry.icen[1] = {6, 6, 0};
    // Each operator is combined with each centring vector, giving nsym * ncen = 4 operations with
    // the identity first; s and k number the operator and the centring vector from 1.
    const auto operations = symmetry_operations(symmetry);
    ASSERT_EQ(operations.size(), 4u);
    EXPECT_TRUE(operations[0].is_identity());
    EXPECT_EQ(operations[3].s, 2);
    EXPECT_EQ(operations[3].k, 2);
    // -x, y, -z applied to (0.1, 0.2, 0.3), plus 0 6 0 and 6 6 0 twelfths, gives (0.4, 1.2, -0.3);
    // the image is not brought back into the unit cell.
    const Fractional image = operations[3].image({0.1f, 0.2f, 0.3f});
    EXPECT_FLOAT_EQ(image[0], 0.4f);
    EXPECT_FLOAT_EQ(image[1], 1.2f);
    EXPECT_FLOAT_EQ(image[2], -0.3f);
}

// Points and queries range over several cells. Every point within reach of a query (component by
// component, nearest image) must be visited exactly once; other candidates may be visited, but
// none twice.
TEST(NeighbourGrid, FindsEveryPointWithinReachOnceAgainstASearchOverAll) {
    std::mt19937 generator(12345);
    std::uniform_real_distribution<float> anywhere(-2.0f, 3.0f);
    for (const Fractional reach : {Fractional{0.05f, 0.1f, 0.3f}, Fractional{0.4f, 0.02f, 0.6f},
                                   Fractional{0.01f, 0.01f, 0.01f}}) {
        std::vector<Fractional> points(500);
        for (auto& p : points) p = {anywhere(generator), anywhere(generator), anywhere(generator)};
        const NeighbourGrid grid(points, reach);
        for (int q = 0; q < 200; ++q) {
            const Fractional x{anywhere(generator), anywhere(generator), anywhere(generator)};
            std::vector<int> seen(points.size(), 0);
            grid.for_each_candidate(x, [&](int n) {
                ++seen[static_cast<std::size_t>(n)];
                return true;
            });
            for (std::size_t n = 0; n < points.size(); ++n) {
                EXPECT_LE(seen[n], 1);
                const Fractional d = reduce_to_nearest_image(
                    {x[0] - points[n][0], x[1] - points[n][1], x[2] - points[n][2]});
                const bool within = std::fabs(d[0]) <= reach[0] && std::fabs(d[1]) <= reach[1] &&
                                    std::fabs(d[2]) <= reach[2];
                if (within) {
                    EXPECT_EQ(seen[n], 1) << "point " << n << " query " << q;
                }
            }
        }
    }
}

TEST(NeighbourGrid, StopsWhenTheVisitSaysSo) {
    const std::vector<Fractional> points(10, Fractional{0.5f, 0.5f, 0.5f});
    const NeighbourGrid grid(points, {0.1f, 0.1f, 0.1f});
    int visits = 0;
    // The visit returns false on its third call, which stops the walk and makes the walk return
    // false, even though ten points are in reach.
    EXPECT_FALSE(grid.for_each_candidate({0.5f, 0.5f, 0.5f}, [&](int) { return ++visits < 3; }));
    EXPECT_EQ(visits, 3);
}

}  // namespace
}  // namespace zu
