// The levels of each contour set and the choice of sections to draw.
#include "kova/plots/contour_levels.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kova {
namespace {

TEST(ContourLevels, SetsTurnIntoMapValues) {
    // The map's average is 10 and its r.m.s. deviation 2 in the first rows, 100 and 10 in the last.
    struct Case {
        std::array<real, 3> typed;
        real average;
        real deviation;
        std::array<real, 3> converted;
        int count;
    };
    const Case table[] = {
        {{1, 4, 0.5f}, 10, 2, {12, 18, 1}, 7},          // all in deviations: avg + 1 sd to avg + 4 sd
        {{100, 900, 200}, 10, 2, {100, 900, 200}, 5},   // all map values
        {{3, 200, 50}, 10, 2, {16, 216, 50}, 5},        // start in deviations; int(184/50 + 1.5) = 5
        {{5, 1, 0.005f}, 10, 2, {20, 20, 0}, 1},        // step below 0.01: one level at avg + 5 sd
        {{3, 1, -1}, 10, 2, {12, 16, 2}, 3},            // ends exchanged, negative step made positive
        {{50, 3, 10}, 100, 10, {50, 130, 10}, 9},       // avg + 3 sd lies above 50: put back in order
    };
    for (const auto& row : table) {
        std::array<real, 3> level = row.typed;
        const int count = convert_level_set(level, row.average, row.deviation);
        SCOPED_TRACE(testing::Message() << row.typed[0] << " " << row.typed[1] << " " << row.typed[2]);
        EXPECT_EQ(count, row.count);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(level[static_cast<std::size_t>(k)], row.converted[static_cast<std::size_t>(k)], 1e-4f);
    }
}

// The packed index of a grid point, written out: (k - 1) N1 N2 + (j - 1) N1 + i.
int packed(int i, int j, int k, const foundations::GridSizes& n) { return (k - 1) * n[0] * n[1] + (j - 1) * n[0] + i; }

TEST(ContourLevels, SectionsFromTheCommandTheGridOrThePeaks) {
    const foundations::GridSizes grid{4, 5, 20};
    std::vector<int> peaks;
    for (const int section : {7, 7, 3, 12, 3, 15, 9, 1, 2}) peaks.push_back(packed(2, 3, section, grid));
    const std::vector<int> three(peaks.begin(), peaks.begin() + 3);
    struct Case {
        const char* what;
        int cnts_first;
        int cnts_last;
        int sections;
        std::vector<int> peaks;
        int first;
        int last;
        int distinct;
        int examined;
        std::array<int, 5> top;
    };
    const std::vector<Case> table = {
        {"fewer than 6 sections", 0, 0, 4, peaks, 1, 4, 0, 0, {}},
        {"no peaks", 0, 0, 20, {}, 1, 5, 0, 0, {}},
        {"top peaks", 0, 0, 20, peaks, -1, 20, 5, 7, {7, 3, 12, 15, 9}},
        {"peaks run out", 0, 0, 20, three, -1, 20, 2, 3, {7, 3, 0, 0, 0}},
        {"CNTS 3 50 of 10", 3, 50, 10, peaks, 3, 10, 0, 0, {}},
        {"CNTS 2 4", 2, 4, 20, peaks, 2, 4, 0, 0, {}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.what);
        const SectionChoice choice = choose_sections(row.cnts_first, row.cnts_last, row.sections, row.peaks, grid, 3);
        EXPECT_EQ(choice.first, row.first);
        EXPECT_EQ(choice.last, row.last);
        EXPECT_EQ(choice.distinct, row.distinct);
        EXPECT_EQ(choice.peaks_examined, row.examined);
        EXPECT_EQ(choice.top_sections, row.top);
    }
}

TEST(ContourLevels, SectionAxisPicksTheIndexOfThePeak) {
    const foundations::GridSizes grid{8, 9, 10};
    const std::vector<int> peaks = {packed(6, 2, 3, grid)};
    EXPECT_EQ(choose_sections(0, 0, 8, peaks, grid, 1).top_sections[0], 6);
    EXPECT_EQ(choose_sections(0, 0, 9, peaks, grid, 2).top_sections[0], 2);
    EXPECT_EQ(choose_sections(0, 0, 10, peaks, grid, 3).top_sections[0], 3);
}

}  // namespace
}  // namespace kova
