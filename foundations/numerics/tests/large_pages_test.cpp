// Tests of the storage of large work arrays.
#include "foundations/numerics/large_pages.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace foundations {
namespace {

TEST(LargePages, ArraysFromHalfAPageOnStartOnAPageAndKeepTheirValuesAsTheyGrow) {
    // Below the threshold an array is ordinary storage; from it on, its start lies on a large
    // page. Growing across the threshold moves the values with the storage.
    struct Case {
        std::size_t floats;
        bool on_large_pages;
    };
    const Case cases[] = {
        {1, false},
        {large_page_threshold / sizeof(float) - 1, false},
        {large_page_threshold / sizeof(float), true},
        {3 * large_page_bytes / sizeof(float) + 5, true},
    };
    std::vector<float, LargePageAllocator<float>> grown;
    for (const Case& c : cases) {
        std::vector<float, LargePageAllocator<float>> values(c.floats);
        std::iota(values.begin(), values.end(), 0.0f);
        EXPECT_EQ(values.back(), static_cast<float>(c.floats - 1)) << c.floats;
        const auto start = reinterpret_cast<std::uintptr_t>(values.data());
        if (c.on_large_pages) {
            EXPECT_EQ(start % large_page_bytes, 0u) << c.floats;
        }

        const std::size_t kept = grown.size();
        grown.resize(c.floats);
        for (std::size_t i = kept; i < grown.size(); ++i) grown[i] = static_cast<float>(i);
        for (std::size_t i = 0; i < grown.size(); i += 4099) {
            ASSERT_EQ(grown[i], static_cast<float>(i)) << c.floats;
        }
    }
}

}  // namespace
}  // namespace foundations
