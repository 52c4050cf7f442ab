// The Wigner matrices: against a high-precision evaluation at every even order to 60, rows
// orthonormal, d^L_00 the Legendre polynomial, the exact ends, and the running order.
#include "kova/rotation/wigner_matrices.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "kova/records/records.hpp"

#include "kova/records/records.hpp"

namespace kova {
namespace {

// The matrix is row-major, with rows M' from 0 to the order and 2*order+1 columns for M from
// -order to order. For example, at order 2, M' = 1 and M = -2 give index 1*5 - 2 + 2 = 5.
double element(const std::vector<double>& matrix, int order, int m_prime, int m) {
    return matrix[static_cast<std::size_t>(m_prime * (2 * order + 1) + m + order)];
}

TEST(WignerMatrices, MatchAHighPrecisionEvaluationToOrderSixty) {
    // wigner_reference.txt: Wigner's explicit sum at 40 digits, by make_fast_rotation_fixtures.py
    // (mpmath), for theta2 = 1, 45, 89.5, 90, 135, 179 and M' = 0, 1, L/2, L-1, L.
    std::ifstream in(std::string(KOVA_TEST_DATA) + "/wigner_reference.txt");
    ASSERT_TRUE(in.good());
    int order = 0;
    real theta = 0;
    int m_prime = 0;
    int m = 0;
    double d = 0;
    int last_order = -1;
    real last_theta = -1;
    std::vector<double> matrix;
    int count = 0;
    double worst = 0;
    // Records are read until extraction fails. The matrix is rebuilt only when the order or the
    // angle changes, so the file stays cheap to check as long as its rows come grouped by order
    // and angle.
    while (in >> order >> theta >> m_prime >> m >> d) {
        if (order != last_order || theta != last_theta) {
            matrix = wigner_matrix(order, theta);
            last_order = order;
            last_theta = theta;
        }
        const double error = std::fabs(element(matrix, order, m_prime, m) - d);
        worst = std::max(worst, error);
        EXPECT_LT(error, 1.0e-10) << "L " << order << " theta2 " << theta << " M' " << m_prime << " M " << m;
        count += 1;
    }
    // The minimum count keeps an empty or truncated read from passing with no comparisons.
    EXPECT_GT(count, 50000);
    EXPECT_LT(worst, 1.0e-10);
}

TEST(WignerMatrices, RowsAreOrthonormal) {
    for (const real theta : {1.0f, 37.0f, 89.5f, 90.0f, 91.0f, 150.0f, 179.0f}) {
        for (int order = 2; order <= 60; order += 2) {
            const std::vector<double> matrix = wigner_matrix(order, theta);
            // Above order 20 only every seventh row is used as the first row of a pair, which
            // bounds the work; the second row b still covers every row from a upward.
            for (int a = 0; a <= order; a += (order > 20 ? 7 : 1)) {
                for (int b = a; b <= order; ++b) {
                    double sum = 0;
                    // The sum over all columns M is the inner product of rows a and b, so it must
                    // be 1 on the diagonal and 0 elsewhere.
                    for (int m = -order; m <= order; ++m)
                        sum += element(matrix, order, a, m) * element(matrix, order, b, m);
                    EXPECT_NEAR(sum, a == b ? 1.0 : 0.0, 1.0e-12)
                        << order << " " << theta << " " << a << " " << b;
                }
            }
        }
    }
}

TEST(WignerMatrices, CentreIsTheLegendrePolynomial) {
    for (const real theta : {2.0f, 45.0f, 89.5f, 90.0f, 120.0f, 178.0f}) {
        const long double x = std::cos(static_cast<long double>(theta) * 3.14159265358979323846264L / 180);
        long double before = 1;
        long double current = x;
        // The three-term Legendre recurrence starts from P0 = 1 and P1 = x. Every l is stepped,
        // because each step needs the two before it, but only even l is compared, since
        // wigner_matrix accepts even orders only.
        for (int l = 2; l <= 60; ++l) {
            const long double next = ((2 * l - 1) * x * current - (l - 1) * before) / l;
            before = current;
            current = next;
            if (l % 2 != 0) continue;
            EXPECT_NEAR(element(wigner_matrix(l, theta), l, 0, 0), static_cast<double>(current), 1.0e-13)
                << l << " " << theta;
        }
    }
}

TEST(WignerMatrices, ExactAtBothEnds) {
    const int order = 6;
    // Both angles lie within half a degree of 0 and 180, where compute writes exact values, so
    // equality is checked exactly: the identity near 0, and (-1)^M' at M = -M' near the half turn.
    const std::vector<double> near_zero = wigner_matrix(order, 0.3f);
    const std::vector<double> near_half_turn = wigner_matrix(order, 179.7f);
    for (int mp = 0; mp <= order; ++mp) {
        for (int m = -order; m <= order; ++m) {
            EXPECT_EQ(element(near_zero, order, mp, m), m == mp ? 1.0 : 0.0);
            EXPECT_EQ(element(near_half_turn, order, mp, m), m == -mp ? (mp % 2 == 0 ? 1.0 : -1.0) : 0.0);
        }
    }
    // The top row is the closed form sqrt((2L)!/((L+M)!(L-M)!)) cos^(L+M) sin^(L-M) of the half angle.
    const double half = 50.0 * M_PI / 360.0;
    const std::vector<double> matrix = wigner_matrix(order, 50.0f);
    for (int m = -order; m <= order; ++m) {
        const double closed = std::sqrt(std::tgamma(2 * order + 1.0) /
                                        (std::tgamma(order + m + 1.0) * std::tgamma(order - m + 1.0))) *
                              std::pow(std::cos(half), order + m) * std::pow(std::sin(half), order - m);
        // The row M' = L is compared with the closed form.
        EXPECT_NEAR(element(matrix, order, order, m), closed, 1.0e-14) << m;
    }
}

TEST(WignerMatrices, RunningOrderKeepsTheAllowedIndices) {
    // nA = 2 for M, nB = 3 for M'.
    const RunningOrder order(8, 2, 3);
    std::size_t expected_size = 0;
    // Each even l holds l/3+1 rows of l+1 columns: 3 + 10 + 21 + 27 = 61 values for orders 2 to 8.
    for (int l = 2; l <= 8; l += 2) expected_size += static_cast<std::size_t>((l / 3 + 1) * (l + 1));
    EXPECT_EQ(order.size(), expected_size);
    const WignerTables tables(order);
    std::vector<double> scratch;
    std::vector<real> dlmm;
    gtdlmm(tables, 70.0f, scratch, dlmm);
    std::size_t next = 0;
    for (int l = 2; l <= 8; l += 2) {
        const std::vector<double> full = wigner_matrix(l, 70.0f);
        for (int mp = 0; mp <= l; mp += 3) {
            for (int m = -l; m <= l; ++m) {
                if (m % 2 != 0) continue;
                // Positions must be consecutive in this loop nesting (order, then M', then M over
                // the allowed values).
                ASSERT_EQ(order.position(l, mp, m), next);
                // Exact equality is expected because both sides come from the same per-pair
                // recursion in double before conversion to real.
                EXPECT_EQ(dlmm[next], static_cast<real>(element(full, l, mp, m)));
                next += 1;
            }
        }
    }
    EXPECT_EQ(next, order.size());
    // The full running order holds exactly the 78460 triples of the record.
    EXPECT_EQ(RunningOrder(60, 1, 1).size(), static_cast<std::size_t>(fast_triples));
}

}  // namespace
}  // namespace kova
