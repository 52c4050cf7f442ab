// Derivatives of a rotation matrix with respect to its three angles, one routine per convention.
// The result holds three column-major 3x3 matrices one after the other, dR/d(angle 1, 2, 3), each
// per radian although the angles are given in degrees.
#pragma once

#include <array>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// The 27 derivatives: element (i, j, k), 1-based, at position i + 3(j - 1) + 9(k - 1) is the
/// derivative of R(i, j) with respect to angle k.
using RotationDerivatives = std::array<real, 27>;

/// Element (i, j, k), 1-based, of a set of rotation derivatives.
inline real& at(RotationDerivatives& d, int i, int j, int k) {
    return d[static_cast<std::size_t>(i - 1 + 3 * (j - 1) + 9 * (k - 1))];
}
inline real at(const RotationDerivatives& d, int i, int j, int k) {
    return d[static_cast<std::size_t>(i - 1 + 3 * (j - 1) + 9 * (k - 1))];
}

/// euled1: derivatives of the "ZYZ" matrix Rz(t1) Ry(t2) Rz(t3) with respect to t1, t2, t3.
void euled1(real t1, real t2, real t3, RotationDerivatives& d);
/// euled2: derivatives of the "ZXZ" matrix Rz(t1) Rx(t2) Rz(t3) with respect to t1, t2, t3.
void euled2(real t1, real t2, real t3, RotationDerivatives& d);
/// polad1: derivatives of the "XZK" matrix with respect to phi, psi, kappa.
void polad1(real phi, real psi, real kappa, RotationDerivatives& d);
/// polad2: derivatives of the "XYK" matrix with respect to phi, psi, kappa.
void polad2(real phi, real psi, real kappa, RotationDerivatives& d);

}  // namespace foundations
