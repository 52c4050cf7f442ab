// The factorisation of transform lengths into stage radices and permutation digits.
#include "foundations/numerics/fourier_plan.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundations {
namespace {

// Each row pins the lists srfp returns for one length, using the same factor limits as the refusal
// tests. The entries of factors multiply to n, as do those of symmetric: for 60, 2*3*5*2 and
// 2*15*2.
TEST(Srfp, FactorListsOfTable) {
    // psym is the product of the symmetric entries before the middle. For 36, {3,2,2,3} gives 3*2
    // = 6. For 60, the middle 15 is the product of the unpaired 3 and 5, and psym is 2.
    struct Case {
        int n;
        std::vector<int> factors, symmetric;
        int psym;
        std::vector<int> unpaired;
    };
    // Length 1 gives empty lists and psym 1. The rows for 73728 and 2*3^14 each have fifteen
    // symmetric entries.
    const Case cases[] = {
        {1, {}, {}, 1, {}},
        {2, {2}, {}, 1, {}},
        {7, {7}, {}, 1, {}},
        {128, {1, 1, 8, 1, 1, 8, 2}, {2, 2, 2, 2, 2, 2, 2}, 8, {}},
        {60, {2, 3, 5, 2}, {2, 15, 2}, 2, {3, 5}},
        {36, {3, 1, 4, 3}, {3, 2, 2, 3}, 6, {}},
        {1001, {7, 11, 13}, {}, 1, {7, 11, 13}},
        {96, {1, 1, 8, 3, 1, 4}, {2, 2, 6, 2, 2}, 4, {2, 3}},
        {16384,
         {1, 1, 8, 1, 1, 8, 1, 1, 8, 1, 1, 8, 1, 4},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
         128,
         {}},
        {73728,
         {3, 1, 1, 8, 1, 1, 8, 1, 1, 8, 1, 1, 8, 2, 3},
         {3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3},
         192,
         {}},
        {2 * 4782969,
         {3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3},
         {3, 3, 3, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 3},
         2187,
         {}},
    };
    for (const Case& c : cases) {
        // All rows share one test, so the trace names the length of any row that fails.
        SCOPED_TRACE("n = " + std::to_string(c.n));
        const FactorLists lists = srfp(c.n, largest_prime_factor, largest_two_radix);
        EXPECT_FALSE(lists.error);
        EXPECT_EQ(lists.factors, c.factors);
        EXPECT_EQ(lists.symmetric, c.symmetric);
        EXPECT_EQ(lists.psym, c.psym);
        EXPECT_EQ(lists.unpaired, c.unpaired);
    }
}

}  // namespace
}  // namespace foundations
