// Tests of the ranges a number read from a file must keep to, at their edges.
#include "foundations/text/read_limits.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace foundations {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

TEST(ReadLimits, EachRangeAtItsEdges) {
    struct Case {
        bool (*test)(double);
        double value;
        bool within;
    };
    const Case cases[] = {
        // The largest float whose float square is finite, 1.8446742974197924E+19 (0x5F7FFFFF), and
        // the next, 2**64, whose square 2**128 rounds to infinity (python3: struct.pack('f', ...)).
        {has_single_precision_square, 1.8446742974197924e19, true},
        {has_single_precision_square, -1.8446742974197924e19, true},
        {has_single_precision_square, 18446744073709551616.0, false},
        {has_single_precision_square, -18446744073709551616.0, false},
        {has_single_precision_square, 1.0e30, false},
        {has_single_precision_square, 1.0e300, false},
        {has_single_precision_square, 0.0, true},
        {has_single_precision_square, 1.0e-45, true},
        {has_single_precision_square, infinity, false},
        {has_single_precision_square, not_a_number, false},
        // Intensities squared and summed: up to about 3.4E+38 (the largest float) they fit.
        {has_single_precision_sum_of_squares, 3.0e38, true},
        {has_single_precision_sum_of_squares, 3.5e38, false},
        {has_single_precision_sum_of_squares, 0.0, true},
        {has_single_precision_sum_of_squares, infinity, false},
        {has_single_precision_sum_of_squares, not_a_number, false},
        // Truncated towards zero, the index and its negative fit an int.
        {is_within_integer_range, 2147483647.0, true},
        {is_within_integer_range, 2147483647.9, true},
        {is_within_integer_range, -2147483647.9, true},
        {is_within_integer_range, 2147483648.0, false},
        {is_within_integer_range, -2147483648.0, false},
        {is_within_integer_range, 3.0e22, false},
        {is_within_integer_range, not_a_number, false},
        {is_within_coordinate_range, 100000.0, true},
        {is_within_coordinate_range, -100000.0, true},
        {is_within_coordinate_range, 100000.01, false},
        {is_within_coordinate_range, -1.0e308, false},
        {is_within_coordinate_range, infinity, false},
        {is_within_coordinate_range, not_a_number, false},
        {is_within_phase_range, 100000.0, true},
        {is_within_phase_range, -100000.0, true},
        {is_within_phase_range, 100000.01, false},
        {is_within_phase_range, 1.0e30, false},
        {is_within_phase_range, infinity, false},
        {is_within_phase_range, not_a_number, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(c.value), c.within) << c.value;
}

TEST(ReadLimits, TheProblemOfCoordinatesNamesTheRecordAndTheFirstAxisBeyond) {
    EXPECT_FALSE(find_coordinate_problem({1.0, -99999.0, 100000.0}, 3));
    EXPECT_EQ(find_coordinate_problem({1.0, -1.0e6, 1.0e308}, 12),
              "Record 12: the y coordinate lies beyond any crystal (larger than 100000)");
    EXPECT_EQ(find_coordinate_problem({std::nan(""), 0.0, 0.0}, 1),
              "Record 1: the x coordinate lies beyond any crystal (larger than 100000)");
}

}  // namespace
}  // namespace foundations
