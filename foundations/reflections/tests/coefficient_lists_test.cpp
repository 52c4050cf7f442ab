// Tests of the sorting and merging of coefficient lists.
#include "foundations/reflections/coefficient_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "foundations/reflections/tests/list_columns.hpp"

namespace foundations {
namespace {

using testing::ReflectionColumns;

// One row of a list: the packed index, then the value column (`first`) and the phase column
// (`second`).
struct Entry {
    int index;
    real first;
    real second;
};

// Fills only the first entries.size() slots of the columns, whose area defaults to 500000; `count`
// stays 0 until the refsrt or refsum wrapper below sets it.
ReflectionColumns list_of(const std::vector<Entry>& entries) {
    ReflectionColumns work;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        work.packed[i] = entries[i].index;
        work.values[i] = entries[i].first;
        work.phases[i] = entries[i].second;
    }
    return work;
}

// Reads back the first n rows, whatever `count` holds.
std::vector<Entry> entries_of(const ReflectionColumns& work, int n) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
        entries.push_back({work.packed[i], work.values[i], work.phases[i]});
    return entries;
}

/// refsrt on the first n entries.
void refsrt(ReflectionColumns& work, int n, int tftype) {
    // `count` is set before taking the view, because the view carries `count` as the number of
    // entries in use.
    work.count = n;
    foundations::refsrt(work.view(), tftype);
}

/// refsum on the first n entries; n becomes the number of distinct indices.
void refsum(ReflectionColumns& work, int& n, int tftype) {
    work.count = n;
    // The returned count replaces n, so the caller reads only the merged rows.
    n = foundations::refsum(work.view(), tftype);
}

void expect_entries(const std::vector<Entry>& actual, const std::vector<Entry>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].index, expected[i].index) << "entry " << i + 1;
        EXPECT_FLOAT_EQ(actual[i].first, expected[i].first) << "entry " << i + 1;
        EXPECT_FLOAT_EQ(actual[i].second, expected[i].second) << "entry " << i + 1;
    }
}

TEST(CoefficientLists, MergesEqualIndicesInAscendingOrder) {
    // Index 3 gathers 2+4=6 and 20+40=60, index 7 gathers 1+3=4 and 10+30=40, and 5 stays alone,
    // giving three rows in ascending index order.
    ReflectionColumns work = list_of({{7, 1, 10}, {3, 2, 20}, {7, 3, 30}, {3, 4, 40}, {5, 5, 50}});
    int n = 5;
    refsum(work, n, 2);
    EXPECT_EQ(n, 3);
    expect_entries(entries_of(work, 3), {{3, 6, 60}, {5, 5, 50}, {7, 4, 40}});
}

TEST(CoefficientLists, TypeOneLeavesTheSecondColumnAlone) {
    ReflectionColumns work = list_of({{7, 1, 10}, {3, 2, 20}, {7, 3, 30}, {3, 4, 40}, {5, 5, 50}});
    int n = 5;
    // With type 1 the second column is neither summed nor moved, so rows 4 and 5 past the merged
    // count still hold 40 and 50.
    refsum(work, n, 1);
    EXPECT_EQ(n, 3);
    // Merged entries hold the sums of the first values; the second column is where it was.
    expect_entries(entries_of(work, 3), {{3, 6, 10}, {5, 5, 20}, {7, 4, 30}});
    EXPECT_FLOAT_EQ(work.phases[3], 40);
    EXPECT_FLOAT_EQ(work.phases[4], 50);
}

TEST(CoefficientLists, OneEntryStaysAndEqualIndicesBecomeOne) {
    ReflectionColumns single = list_of({{42, 1.5f, 2.5f}});
    int n = 1;
    refsum(single, n, 3);
    EXPECT_EQ(n, 1);
    expect_entries(entries_of(single, 1), {{42, 1.5f, 2.5f}});

    // Four rows of index 9 merge into one holding 1+2+3+4=10 and -10.
    ReflectionColumns same = list_of({{9, 1, -1}, {9, 2, -2}, {9, 3, -3}, {9, 4, -4}});
    n = 4;
    refsum(same, n, 2);
    EXPECT_EQ(n, 1);
    expect_entries(entries_of(same, 1), {{9, 10, -10}});
}

TEST(CoefficientLists, HeapSortMatchesAnIndependentSortOnARandomList) {
    // The fixed seed gives the same list on each run; 5000 entries over only 400 indices make many
    // duplicates.
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> index(1, 400);
    std::vector<Entry> entries;
    for (int i = 0; i < 5000; ++i)
        entries.push_back({index(random), static_cast<real>(i), static_cast<real>(-i)});
    ReflectionColumns work = list_of(entries);
    refsrt(work, 5000, 2);
    const auto sorted = entries_of(work, 5000);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                               [](const Entry& a, const Entry& b) { return a.index < b.index; }));
    // Every entry keeps its values: the same multiset of (index, first, second).
    auto key = [](const Entry& e) { return std::tuple(e.index, e.first, e.second); };
    // Sorting both tuple lists compares them as multisets, so the check holds whatever order
    // entries of equal index end up in, while still catching a value carried to the wrong row.
    std::vector<std::tuple<int, real, real>> before, after;
    for (const auto& e : entries) before.push_back(key(e));
    for (const auto& e : sorted) after.push_back(key(e));
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);

    // The merge gives one entry per distinct index with the sums of its values.
    ReflectionColumns merged = list_of(entries);
    int n = 5000;
    refsum(merged, n, 2);
    // A std::map iterates its keys in ascending order, which matches the ascending order the merge
    // leaves, so the rows can be compared position by position.
    std::map<int, std::pair<double, double>> sums;
    for (const auto& e : entries) {
        sums[e.index].first += e.first;
        sums[e.index].second += e.second;
    }
    ASSERT_EQ(n, static_cast<int>(sums.size()));
    std::size_t i = 0;
    for (const auto& [idx, s] : sums) {
        EXPECT_EQ(merged.packed[i], idx);
        // The sums are taken in double and the merge sums in real, in another order, so they are
        // compared with EXPECT_FLOAT_EQ's tolerance rather than exactly.
        EXPECT_FLOAT_EQ(merged.values[i], static_cast<real>(s.first));
        EXPECT_FLOAT_EQ(merged.phases[i], static_cast<real>(s.second));
        ++i;
    }
}

}  // namespace
}  // namespace foundations
