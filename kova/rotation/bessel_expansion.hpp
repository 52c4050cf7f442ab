// The Fourier-Bessel expansion of the fast rotation function: spherical Bessel functions, their
// zeros and table, the set-up of orders and zeros (chkfrf) and the coefficients a_LMn of each
// crystal's Patterson function inside the integration sphere (gtalmn).
#pragma once

#include <vector>

#include "kova/records/state.hpp"

namespace kova {

/// gtbess: the spherical Bessel function j_L(x), x > 0, by the upward recurrence from j0 and j1.
double gtbess(int order, double x);

/// gtzero: the first 30 zeros of j_L for L = 2, 4, ..., 60 by scanning x from L in steps of
/// 0.01, each stored as the middle of the step in which the sign changed.
void gtzero(State& state);

/// sphbes: tabulates j_L(0.2 (i - 1)) for L = 2..lbmax up to the argument xmax.
void sphbes(State& state, double xmax);

/// chkfrf: the set-up of the fast rotation function: zeros, the radius check, the orders and
/// zeros used, the listing, the Bessel table and the orders of the z axes.
void chkfrf(State& state);

/// The normalised associated Legendre values of every order up to lbmax at once, by the recursion
/// upward in L for each M (independent across M), with its factors computed once.
class LegendreTables {
  public:
    explicit LegendreTables(int lbmax);
    int lbmax() const { return lbmax_; }
    /// P_L(M) for L = 0..lbmax, M = 0..L, at values[L (lbmax + 1) + M], of cos(theta) given as
    /// cot(theta) and sin(theta), without the Condon-Shortley sign, so that the integral of P^2
    /// over cos(theta) from -1 to 1 is 1. Along z (sin(theta) <= 1.0e-4) P_L(0) = sqrt(L + 1/2)
    /// and the others are 0. values holds (lbmax + 1)^2 entries; those with M > L are not written.
    void evaluate(double cotangent, double sine, double* values) const;

  private:
    int lbmax_;
    std::vector<double> diagonal_;  // P_M(M) / sin^M theta = sqrt((2M + 1)/2 prod (2i - 1)/(2i))
    std::vector<double> lead_;      // sqrt((4L^2 - 1)/(L^2 - M^2)), by L and M
    std::vector<double> back_;      // sqrt(((L - 1)^2 - M^2)/(4(L - 1)^2 - 1)), by L and M
};

/// The normalised associated Legendre values P(M), M = 0..L (see LegendreTables), in double
/// precision.
void normalised_legendre(int order, double cotangent, double sine, std::vector<double>& values);

/// gtalmn: the coefficients a_LMn of crystal 1 (A) or 2 (B) from its large terms, listed for one
/// order.
void gtalmn(State& state, int crystal);

/// The index of a_LMn of crystal 1 or 2 in almnre and almnim.
std::size_t almn_index(int crystal, int order, int m, int zero);

}  // namespace kova
