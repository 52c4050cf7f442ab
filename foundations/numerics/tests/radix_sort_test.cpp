#include "foundations/numerics/radix_sort.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace {

struct Entry {
    std::uint32_t key = 0;
    int number = 0;  // place on entry: tells equal keys apart
};

// Lists of every length class the sort meets (none, one, a few, long), with keys drawn from a
// narrow range (many equal keys, digits above the first the same everywhere: skipped passes) and
// from the whole 32 bits: the order is that of std::stable_sort by key.
TEST(RadixSort, GivesTheOrderOfAStableSortByKey) {
    struct Case {
        std::size_t n;
        std::uint32_t key_limit;
    };
    for (const Case& c : {Case{0, 10}, Case{1, 10}, Case{7, 3}, Case{5000, 17}, Case{5000, 1u << 20},
                          Case{20000, 0xffffffffu}}) {
        std::mt19937 random(static_cast<unsigned>(c.n) + c.key_limit);
        std::uniform_int_distribution<std::uint32_t> draw(0, c.key_limit);
        std::vector<Entry> entries(c.n);
        for (std::size_t i = 0; i < c.n; ++i) entries[i] = {draw(random), static_cast<int>(i)};
        std::vector<Entry> expected = entries;
        std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        std::vector<Entry> buffer(c.n);
        foundations::stable_radix_sort(entries.data(), buffer.data(), c.n, [](const Entry& e) { return e.key; });
        for (std::size_t i = 0; i < c.n; ++i) {
            ASSERT_EQ(entries[i].key, expected[i].key) << "n " << c.n << " at " << i;
            ASSERT_EQ(entries[i].number, expected[i].number) << "n " << c.n << " at " << i;
        }
    }
}

}  // namespace
