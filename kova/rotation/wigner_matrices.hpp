// The Wigner matrices d^L_MM'(theta2) of the fast rotation function for every even order up to
// lbmax, in the running order of the summation, computed stably in double precision.
#pragma once

#include <vector>

#include "foundations/numerics/constants.hpp"

namespace kova {

using foundations::real;

/// The running order of the fast summation: for L = 2, 4, ..., lbmax; within L for M' = 0, nB,
/// 2nB, ... <= L; within M' for M = -L..L, M a multiple of nA; numbered from 0.
class RunningOrder {
  public:
    RunningOrder(int lbmax, int order_a, int order_b);

    int lbmax() const { return lbmax_; }
    int order_a() const { return order_a_; }
    int order_b() const { return order_b_; }
    /// Number of triples (L, M', M).
    std::size_t size() const { return size_; }
    /// Position of (L, M', M); L even, M' a multiple of nB in 0..L, M a multiple of nA in -L..L.
    std::size_t position(int order, int m_prime, int m) const;
    /// Count of M of order L.
    int m_count(int order) const;

  private:
    int lbmax_;
    int order_a_;
    int order_b_;
    std::vector<std::size_t> base_;  // first position of each even L
    std::size_t size_ = 0;
};

/// The pair-wise tables of the recursion in L (built once per run for one running order).
///
/// d^L_MM'(beta) = <L, M| exp(-i beta J_y) |L, M'>, so that
/// d^L_M,L = sqrt((2L)!/((L+M)!(L-M)!)) cos^(L+M)(beta/2) sin^(L-M)(beta/2). For each pair (M', M)
/// the value at L0 = max(|M|, |M'|) is the single term of Wigner's explicit sum, and higher L
/// follow by the three-term recursion in L of the Jacobi polynomials (Edmonds, Angular Momentum in
/// Quantum Mechanics, 4.1),
///   d^L = L(2L-1)/sqrt((L^2-M^2)(L^2-M'^2)) [(cos beta - M M'/(L(L-1))) d^(L-1)
///         - sqrt(((L-1)^2-M^2)((L-1)^2-M'^2))/((L-1)(2L-1)) d^(L-2)],
/// which keeps full double accuracy at every angle (the recursion in M' loses it near 90 degrees
/// at high L).
class WignerTables {
  public:
    explicit WignerTables(const RunningOrder& order);

    const RunningOrder& running_order() const { return order_; }

    /// The values d^L_MM'(theta2) (theta2 in degrees) of every triple in running order: exactly
    /// the identity within 0.5 degrees of 0, (-1)^M' for M = -M' within 0.5 degrees of 180.
    void compute(real theta2, std::vector<double>& values) const;

  private:
    struct Pair {
        int m_prime = 0;
        int m = 0;
        int first_order = 0;  // L0 = max(|M|, |M'|)
        double log_coefficient = 0;
        double sign = 1;
        int cos_power = 0;
        int sin_power = 0;
    };
    RunningOrder order_;
    std::vector<Pair> pairs_;
    int size_ = 0;  // lbmax + 1: edge of the recursion tables
    // For |M|, |M'| and L: the factor L(2L-1)/sqrt(...) and the factor of d^(L-2).
    std::vector<double> lead_;
    std::vector<double> back_;
    std::size_t table_index(int m_abs, int m_prime_abs, int order) const;
};

/// gtdlmm: the Wigner matrices of one section into dlmm (single precision, running order).
void gtdlmm(const WignerTables& tables, real theta2, std::vector<double>& scratch, std::vector<real>& dlmm);

/// d^L_MM'(theta2) of one order for all M' = 0..L and M = -L..L, at (M', M) position
/// M' (2L + 1) + M + L, by the same computation as gtdlmm.
std::vector<double> wigner_matrix(int order, real theta2);

}  // namespace kova
