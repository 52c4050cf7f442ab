// Wigner matrices of the fast rotation function by the recursion in L.
#include "kova/rotation/wigner_matrices.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace kova {

namespace {

// ln(n!) via lgamma(n+1) keeps the factorial products and quotients of the seed coefficients
// within double range.
double log_factorial(int n) {
    return std::lgamma(static_cast<double>(n) + 1.0);
}

/// The first multiple of `step` at or above -order.
int first_multiple(int order, int step) {
    // Integer division truncates toward zero; for example, order 7 with step 2 gives -(3)*2 = -6.
    return -(order / step) * step;
}

}  // namespace

// Steps below 1 are raised to 1. base_[order/2] is the offset of each even order's block. A block
// holds rows M' = 0, order_b, ... up to the order, each with m_count columns. Slot 0 stays 0 and
// gets no block.
RunningOrder::RunningOrder(int lbmax, int order_a, int order_b)
    : lbmax_(lbmax), order_a_(std::max(1, order_a)), order_b_(std::max(1, order_b)) {
    base_.assign(static_cast<std::size_t>(lbmax_ / 2 + 1), 0);
    std::size_t next = 0;
    for (int order = 2; order <= lbmax_; order += 2) {
        base_[static_cast<std::size_t>(order / 2)] = next;
        const int m_primes = order / order_b_ + 1;
        next += static_cast<std::size_t>(m_primes) * static_cast<std::size_t>(m_count(order));
    }
    size_ = next;
}

// Counts the multiples of order_a in [-order, order]; for example, order 8 with step 3 gives 2*2+1
// = 5.
int RunningOrder::m_count(int order) const {
    return 2 * (order / order_a_) + 1;
}

// Nothing is checked: the order must be even in [2, lbmax], and m_prime and m must be on the grid
// within range. Example for (8,2,3): position(4,3,-2) = 3 + 1*5 + (-2+4)/2 = 9.
std::size_t RunningOrder::position(int order, int m_prime, int m) const {
    const int row = m_prime / order_b_;
    const int column = (m - first_multiple(order, order_a_)) / order_a_;
    return base_[static_cast<std::size_t>(order / 2)] +
           static_cast<std::size_t>(row) * static_cast<std::size_t>(m_count(order)) +
           static_cast<std::size_t>(column);
}

// lead_ and back_ are cubes indexed by (|M|, M', L), each side lbmax+1 long.
WignerTables::WignerTables(const RunningOrder& order) : order_(order), size_(order.lbmax() + 1) {
    const int lbmax = order.lbmax();
    const auto n = static_cast<std::size_t>(size_);
    lead_.assign(n * n * n, 0.0);
    back_.assign(n * n * n, 0.0);
    for (int a = 0; a <= lbmax; ++a) {
        for (int b = 0; b <= lbmax; ++b) {
            // Coefficients exist only for L > max(|M|, M'), where the square-root arguments are
            // positive. back_ also needs L-2 >= max, so at the first step after the seed it stays
            // 0.
            for (int l = std::max(a, b) + 1; l <= lbmax; ++l) {
                const double l2 = static_cast<double>(l) * l;
                const double lm2 = static_cast<double>(l - 1) * (l - 1);
                // These are the coefficients of d^L = lead*((x - M M'/(L(L-1))) d^(L-1) - back
                // d^(L-2)).
                lead_[table_index(a, b, l)] = l * (2.0 * l - 1.0) / std::sqrt((l2 - a * a) * (l2 - b * b));
                if (l - 2 >= std::max(a, b)) {
                    back_[table_index(a, b, l)] =
                        std::sqrt((lm2 - a * a) * (lm2 - b * b)) / ((l - 1.0) * (2.0 * l - 1.0));
                }
            }
        }
    }
    // Each (M', M) on the lbmax grid becomes one Pair, seeding a recursion in L at j = max(|M|,
    // M').
    for (int m_prime = 0; m_prime <= lbmax; m_prime += order.order_b()) {
        for (int m = first_multiple(lbmax, order.order_a()); m <= lbmax; m += order.order_a()) {
            Pair p;
            p.m_prime = m_prime;
            p.m = m;
            const int j = std::max(std::abs(m), m_prime);
            p.first_order = j;
            // Wigner's sum for d^j_{m1 m2}, m1 = M, m2 = M': the terms k with j + m2 - k, k,
            // m1 - m2 + k and j - m1 - k all >= 0; at j = max(|M|, |M'|) only one remains.
            const int m1 = m;
            const int m2 = m_prime;
            const int k_low = std::max(0, m2 - m1);
            // For example, M = -3 and M' = 1 give j = 3, k_low = max(0,4) = 4 and k_high =
            // min(4,6) = 4, so exactly one term remains.
            const int k_high = std::min(j + m2, j - m1);
            if (k_low != k_high)
                throw std::logic_error("Wigner matrices: the first order has more than one term");
            const int k = k_low;
            // m1-m2+k is never negative here, so % 2 gives the parity of (-1)^(m1-m2+k).
            p.sign = ((m1 - m2 + k) % 2 == 0) ? 1.0 : -1.0;
            p.log_coefficient = 0.5 * (log_factorial(j + m1) + log_factorial(j - m1) + log_factorial(j + m2) +
                                       log_factorial(j - m2)) -
                                log_factorial(j + m2 - k) - log_factorial(k) - log_factorial(m1 - m2 + k) -
                                log_factorial(j - m1 - k);
            // Powers of the half-angle cosine and sine; the example above gives cos^2 and sin^4.
            p.cos_power = 2 * j + m2 - m1 - 2 * k;
            p.sin_power = m1 - m2 + 2 * k;
            pairs_.push_back(p);
        }
    }
}

// The order varies fastest, then M', then |M|.
std::size_t WignerTables::table_index(int m_abs, int m_prime_abs, int order) const {
    const auto n = static_cast<std::size_t>(size_);
    return (static_cast<std::size_t>(m_abs) * n + static_cast<std::size_t>(m_prime_abs)) * n +
           static_cast<std::size_t>(order);
}

void WignerTables::compute(real theta2, std::vector<double>& values) const {
    const RunningOrder& order = order_;
    values.assign(order.size(), 0.0);
    const int lbmax = order.lbmax();
    // Within half a degree of 0 or 180 the values are set exactly, so the logarithms below never
    // see a zero sine or cosine.
    if (std::fabs(theta2) < 0.5f || std::fabs(theta2 - 180.0f) < 0.5f) {
        const bool turned = std::fabs(theta2) >= 0.5f;
        for (int l = 2; l <= lbmax; l += 2) {
            for (int m_prime = 0; m_prime <= l; m_prime += order.order_b()) {
                const int m = turned ? -m_prime : m_prime;
                if (m % order.order_a() != 0) continue;
                values[order.position(l, m_prime, m)] = turned && (m_prime % 2 != 0) ? -1.0 : 1.0;
            }
        }
        return;
    }
    const double half = static_cast<double>(theta2) * M_PI / 360.0;
    // Seeds are built in log space from absolute values, with the sign restored only for odd
    // powers, so large factorials and small powers neither overflow nor underflow.
    const double log_cos = std::log(std::fabs(std::cos(half)));
    const double log_sin = std::log(std::fabs(std::sin(half)));
    const double cos_sign = std::cos(half) < 0 ? -1.0 : 1.0;
    const double sin_sign = std::sin(half) < 0 ? -1.0 : 1.0;
    const double x = std::cos(2.0 * half);
    for (const Pair& p : pairs_) {
        const int m_abs = std::abs(p.m);
        const double mm = static_cast<double>(p.m) * p.m_prime;
        double sign = p.sign;
        if (p.cos_power % 2 != 0) sign *= cos_sign;
        if (p.sin_power % 2 != 0) sign *= sin_sign;
        double current = sign * std::exp(p.log_coefficient + p.cos_power * log_cos + p.sin_power * log_sin);
        double before = 0;
        int l = p.first_order;
        // A seed at an odd order or below 2 is not stored; it only starts the recursion.
        if (l >= 2 && l % 2 == 0) values[order.position(l, p.m_prime, p.m)] = current;
        for (l = p.first_order + 1; l <= lbmax; ++l) {
            const std::size_t t = table_index(m_abs, p.m_prime, l);
            // l = 1 occurs only for the M = M' = 0 pair, where mm is 0; dropping the term avoids
            // dividing by zero.
            const double centre = l > 1 ? x - mm / (static_cast<double>(l) * (l - 1)) : x;
            const double next = lead_[t] * (centre * current - back_[t] * before);
            before = current;
            current = next;
            // Every order is computed because each step needs the previous two, but only even
            // orders are kept.
            if (l % 2 == 0) values[order.position(l, p.m_prime, p.m)] = current;
        }
    }
}

// scratch can be reused across calls; the results are narrowed to real in running order.
void gtdlmm(const WignerTables& tables, real theta2, std::vector<double>& scratch, std::vector<real>& dlmm) {
    tables.compute(theta2, scratch);
    dlmm.resize(scratch.size());
    for (std::size_t i = 0; i < scratch.size(); ++i) dlmm[i] = static_cast<real>(scratch[i]);
}

std::vector<double> wigner_matrix(int order, real theta2) {
    if (order % 2 != 0 || order < 2) throw std::invalid_argument("wigner_matrix: even orders from 2 only");
    // Step 1 in both indices fills every (M', M). Only the final order's block is unpacked, into
    // row M' and column M+order.
    const RunningOrder running(order, 1, 1);
    const WignerTables tables(running);
    std::vector<double> values;
    tables.compute(theta2, values);
    const int width = 2 * order + 1;
    std::vector<double> matrix(static_cast<std::size_t>((order + 1) * width), 0.0);
    for (int m_prime = 0; m_prime <= order; ++m_prime) {
        for (int m = -order; m <= order; ++m) {
            matrix[static_cast<std::size_t>(m_prime * width + m + order)] =
                values[running.position(order, m_prime, m)];
        }
    }
    return matrix;
}

}  // namespace kova
