// The ranges a number read from an outside file must keep to.
#include "foundations/text/read_limits.hpp"

#include <cmath>
#include <limits>

namespace foundations {

bool has_single_precision_square(double value) {
    // A NaN fails the comparison, so it is rejected along with values beyond the float range.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max())) return false;
    const auto single = static_cast<float>(value);
    // A value can fit in a float while its square does not: 1e20 converts, but 1e40 overflows.
    return std::isfinite(single) && std::isfinite(single * single);
}

bool has_single_precision_sum_of_squares(double sum_of_squares) {
    // A negative or NaN sum is rejected. Checking the square root keeps the sum itself within
    // float range.
    return sum_of_squares >= 0.0 && has_single_precision_square(std::sqrt(sum_of_squares));
}

// The bound is 2147483648 = 2**31, and the strict test excludes -2**31 so that the negative of any
// accepted index fits. A NaN fails the test.
bool is_within_integer_range(double value) { return std::fabs(value) < 2147483648.0; }

// Infinity and NaN both fail the comparison, which is why finiteness needs no separate test.
bool is_within_coordinate_range(double value) { return std::fabs(value) <= largest_coordinate; }

bool is_within_phase_range(double value) { return std::fabs(value) <= largest_phase; }

std::string phase_range_problem() {
    // The cast prints 100000 rather than the fixed form to_string gives a double.
    return "the phase is larger than any angle a file holds (larger than " +
           std::to_string(static_cast<long long>(largest_phase)) + " degrees)";
}

// Only the first axis out of range is reported, checked in x, y, z order.
std::optional<std::string> find_coordinate_problem(const std::array<double, 3>& xyz, std::size_t record) {
    static constexpr std::array<const char*, 3> axes{"x", "y", "z"};
    for (std::size_t k = 0; k < 3; ++k) {
        if (is_within_coordinate_range(xyz[k])) continue;
        return "Record " + std::to_string(record) + ": the " + axes[k] +
               " coordinate lies beyond any crystal (larger than " +
               std::to_string(static_cast<long long>(largest_coordinate)) + ")";
    }
    return std::nullopt;
}

}  // namespace foundations
