// Tests of the packed reflection and grid indices.
#include "foundations/crystal/packed_indices.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

// Runs the call and returns the lines of the FatalError it throws, also checking that the error is
// of the terminate kind. If nothing is thrown it records a test failure and returns an empty list,
// so any comparison with expected lines fails too.
std::vector<std::string> fatal_lines_of(auto&& call) {
    try {
        call();
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        return error.lines();
    }
    ADD_FAILURE() << "no fatal error";
    return {};
}

TEST(PackedReflectionIndex, HandValuesAndRoundTripsAtTheExtremes) {
    // One packing case: the input indices, the packed value they must give, and the indices that
    // unpacking that value must yield. When l was negative, those are the Friedel mate.
    struct Case {
        Hkl hkl;
        int index;
        Hkl unpacked;
    };
    // index = l*251001 + (k+250)*501 + (h+250), a negative l folded to the Friedel mate first.
    const Case cases[] = {
        {{1, 2, -3}, 877500, {-1, -2, 3}},
        {{-1, -2, 3}, 877500, {-1, -2, 3}},
        {{250, 250, 500}, 125751500, {250, 250, 500}},
        {{-250, -250, -500}, 125751500, {250, 250, 500}},
        {{-250, 250, 500}, 125751000, {-250, 250, 500}},
        {{250, -250, 0}, 500, {250, -250, 0}},
        {{-249, -250, 0}, 1, {-249, -250, 0}},
        {{0, 0, 0}, 125500, {0, 0, 0}},
        // (h, k, 0) and (-h, -k, 0) keep their signs and differ.
        {{3, 4, 0}, 254 * 501 + 253, {3, 4, 0}},
        {{-3, -4, 0}, 246 * 501 + 247, {-3, -4, 0}},
        {{7, -250, -500}, 500 * 251001 + 500 * 501 + 243, {-7, 250, 500}},
    };
    // Worked case from the table: (1, 2, -3) folds to (-1, -2, 3), so the index is 3*251001 +
    // 248*501 + 249 = 753003 + 124248 + 249 = 877500.
    for (const Case& c : cases) {
        EXPECT_EQ(pakhkl(c.hkl), c.index) << c.hkl[0] << ' ' << c.hkl[1] << ' ' << c.hkl[2];
        EXPECT_EQ(unpack_hkl(c.index), c.unpacked) << c.index;
    }
}

// In each pair the index of highest rank that differs decides the order. The packed order must
// therefore follow l first, then k, then h, whatever the lower indices are.
TEST(PackedReflectionIndex, SortsByLThenKThenH) {
    EXPECT_LT(pakhkl({250, 250, 0}), pakhkl({-250, -250, 1}));
    EXPECT_LT(pakhkl({250, 3, 5}), pakhkl({-250, 4, 5}));
    EXPECT_LT(pakhkl({-2, 4, 5}), pakhkl({-1, 4, 5}));
}

// An h or k beyond 250, or an l beyond 500, checked after folding, raises a fatal error. Its
// message shows the folded triple and then the limits.
TEST(PackedReflectionIndex, RefusesIndicesBeyondTheLimits) {
    const std::vector<std::string> cannot_pack_tail = {
        " PAKHKL> MAXH, K, and/or L may be too small",
        " PAKHKL> Current maximum H, K, L     250  250  500",
        " PROGRAM ABORT",
    };
    struct Case {
        Hkl hkl;
        std::string shown;  // the index after folding
    };
    const Case cases[] = {
        {{251, 0, 0}, "  251    0    0"},
        {{0, -251, 2}, "    0 -251    2"},
        {{1, 1, -501}, "   -1   -1  501"},
        // An l this large would overflow the 32-bit index without the limit.
        {{0, 0, 9000}, "    0    0 9000"},
    };
    for (const Case& c : cases) {
        // Each expected message is an empty line, then the fatal line naming the folded indices,
        // then the shared tail.
        std::vector<std::string> expected = {"", " PAKHKL> *Fatal* Can not pack this index - " + c.shown};
        expected.insert(expected.end(), cannot_pack_tail.begin(), cannot_pack_tail.end());
        EXPECT_EQ(fatal_lines_of([&] { pakhkl(c.hkl); }), expected);
    }
    // (-250, -250, 0) is inside the limits but packs to 0, and a packed value that is not positive
    // is refused with its own message.
    EXPECT_EQ(
        fatal_lines_of([] {
            pakhkl({-250, -250, 0});
        }),
        (std::vector<std::string>{"", " PAKHKL> *Fatal* Packed index [    0    0    0           0] is .le. 0",
                                  " PROGRAM ABORT"}));
}

// Grid points are 1-based and packed with the first coordinate fastest: index = (p3-1)*nx*ny +
// (p2-1)*nx + p1. In a 10 by 20 by 4 grid, (3, 7, 2) gives 200 + 60 + 3 = 263.
TEST(PackedGridIndex, PacksAndUnpacksTheCornersOfPlanesAndRows) {
    const GridSizes grid{10, 20, 4};
    struct Case {
        GridPoint point;
        int index;
    };
    const Case cases[] = {
        {{10, 20, 3}, 600}, {{1, 1, 4}, 601},   {{10, 1, 1}, 10}, {{1, 1, 1}, 1},
        {{3, 7, 2}, 263},   {{10, 20, 4}, 800}, {{1, 2, 1}, 11},
    };
    // Each case is checked both ways: the point is packed, and the index is unpacked through the
    // int overload of pakind.
    for (const Case& c : cases) {
        EXPECT_EQ(pakind(c.point, grid), c.index);
        EXPECT_EQ(pakind(c.index, grid), c.point) << c.index;
    }
    // The caller's index is never changed by unpacking.
    const int stored = 600;
    EXPECT_EQ(pakind(stored, grid), (GridPoint{10, 20, 3}));
    EXPECT_EQ(stored, 600);
}

TEST(PackedGridIndex, RefusesIndicesOutsideTheGrid) {
    const GridSizes grid{10, 20, 4};
    // A third coordinate of 0 packs to (0-1)*200 + 0 + 1 = -199, which is refused as not positive.
    EXPECT_EQ(fatal_lines_of([&] {
                  pakind(GridPoint{1, 1, 0}, grid);
              }),
              (std::vector<std::string>{"", " PAKIND> *Fatal* Packed index [   1   1   0    -199] is .le. 0",
                                        " PROGRAM ABORT"}));
    // Beyond the last plane, and a grid never set: no point to unpack to.
    EXPECT_EQ(fatal_lines_of([&] { pakind(801, grid); }),
              (std::vector<std::string>{"", " PAKIND> *Fatal* Error unpacking      1     1   1   5",
                                        " PROGRAM ABORT"}));
    // 801 unpacks to (1, 1, 5), past the fourth plane. Index 0 and a grid of zero sizes also give
    // no point, and for them only the message line is compared.
    EXPECT_EQ(fatal_lines_of([&] { pakind(0, grid); }).at(1),
              " PAKIND> *Fatal* Error unpacking      0     0   0   0");
    EXPECT_EQ(fatal_lines_of([] {
                  pakind(5, GridSizes{0, 0, 0});
              }).at(1),
              " PAKIND> *Fatal* Error unpacking      5     0   0   0");
    // The translation-function program's layout has no empty line before the message.
    EXPECT_EQ(fatal_lines_of([&] { pakind(801, grid, {.empty_line_before = false}); }).at(0),
              " PAKIND> *Fatal* Error unpacking      1     1   1   5");
}

// check_grid_index turns a 1-based packed index into a 0-based offset, so 1 gives 0 and 800 gives
// 799. It refuses values below 1, values beyond the grid and values beyond the given area size.
TEST(PackedGridIndex, MapAccessIsCheckedAgainstGridAndArea) {
    const GridSizes grid{10, 20, 4};
    EXPECT_EQ(check_grid_index(1, grid, 800), 0u);
    EXPECT_EQ(check_grid_index(800, grid, 800), 799u);
    for (int index : {0, -3, 801}) {
        EXPECT_THROW(check_grid_index(index, grid, 800), FatalError) << index;
    }
    // 700 lies inside the 800-point grid but not inside the 600-point area, and the message still
    // lists the grid sizes.
    EXPECT_EQ(fatal_lines_of([&] { check_grid_index(700, grid, 600); }),
              (std::vector<std::string>{
                  "", " PAKIND> *Fatal* Packed index          700 lies outside the grid     10    20     4",
                  " PROGRAM ABORT"}));
}

// cvindx reorders a point in place into the order set by the across and down axis numbers. In the
// table, repeated or out-of-range numbers such as (2, 2) and (0, 4) leave the point as it was.
TEST(SectionOrder, PermutesIntoSearchAxisOrder) {
    const GridSizes grid{9, 9, 9};
    struct Case {
        int across;
        int down;
        GridPoint expected;
    };
    const Case cases[] = {
        {1, 2, {5, 6, 7}}, {1, 3, {5, 7, 6}}, {2, 1, {6, 5, 7}}, {2, 3, {7, 5, 6}},
        {3, 1, {6, 7, 5}}, {3, 2, {7, 6, 5}}, {2, 2, {5, 6, 7}}, {0, 4, {5, 6, 7}},
    };
    for (const Case& c : cases) {
        GridPoint point{5, 6, 7};
        // The point is taken by reference and changed in place, so each case starts from a fresh
        // copy.
        cvindx(point, c.across, c.down, grid);
        EXPECT_EQ(point, c.expected) << c.across << ' ' << c.down;
    }
}

// With axes (3, 1) the point's second slot becomes 7, which is above the grid's second size of 6
// and therefore fatal.
TEST(SectionOrder, RefusesCoordinatesBeyondTheGrid) {
    GridPoint point{5, 6, 7};
    EXPECT_EQ(fatal_lines_of([&] {
                  cvindx(point, 3, 1, GridSizes{9, 6, 9});
              }),
              (std::vector<std::string>{"", " CVINDX> *Fatal* Error converting J coordinate    7   6",
                                        " PROGRAM ABORT"}));
    // Values below 1 are left for the packing to refuse.
    GridPoint low{0, -1, 1};
    // No upper bound is crossed here, so the zero and negative values pass through the (1, 2)
    // ordering unchanged without a fatal error.
    cvindx(low, 1, 2, GridSizes{9, 9, 9});
    EXPECT_EQ(low, (GridPoint{0, -1, 1}));
}

}  // namespace
}  // namespace foundations
