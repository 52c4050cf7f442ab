// Analytic derivatives of the Eulerian and polar rotation matrices with respect to their angles,
// evaluated in single precision.
#include "foundations/numerics/rotation_derivatives.hpp"

#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/rotation.hpp"

namespace foundations {

namespace {

// Stores the column-major matrix m as block k of d.
void store_block(const Matrix3& m, int k, RotationDerivatives& d) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(d, i, j, k) = at(m, i, j);
}

Matrix3 product(const Matrix3& a, const Matrix3& b, const Matrix3& c) {
    Matrix3 ab{};
    matmpy(a, b, ab);
    Matrix3 abc{};
    matmpy(ab, c, abc);
    return abc;
}

// R = Rz(t1) A(t2) Rz(t3), A about coordinate axis middle_axis; each factor in turn replaced by
// its derivative.
void euler_derivatives(int middle_axis, real t1, real t2, real t3, RotationDerivatives& d) {
    const SineCosine angle[3] = {sin_cos_degrees(t1), sin_cos_degrees(t2), sin_cos_degrees(t3)};
    const int axis[3] = {3, middle_axis, 3};
    Matrix3 factor[3];
    Matrix3 derivative[3];
    for (int n = 0; n < 3; ++n) {
        factor[n] = coordinate_axis_matrix(axis[n], angle[n].cos, angle[n].sin, 1);
        derivative[n] = coordinate_axis_matrix(axis[n], -angle[n].sin, angle[n].cos, 0);
    }
    store_block(product(derivative[0], factor[1], factor[2]), 1, d);
    store_block(product(factor[0], derivative[1], factor[2]), 2, d);
    store_block(product(factor[0], factor[1], derivative[2]), 3, d);
}

// The antisymmetric matrix [v] with [v] x = v x x.
Matrix3 cross_matrix(const Vector3& v) {
    return {0, v[2], -v[1], -v[2], 0, v[0], v[1], -v[0], 0};
}

// The axis l of a polar convention and its derivatives with respect to phi and psi (per radian).
struct PolarAxis {
    Vector3 l, by_phi, by_psi;
};

PolarAxis polar_axis_and_derivatives(bool psi_from_z, real phi, real psi) {
    const SineCosine p = sin_cos_degrees(phi);
    const SineCosine s = sin_cos_degrees(psi);
    if (psi_from_z)  // "XZK": l = (sin psi cos phi, sin psi sin phi, cos psi)
        return {{s.sin * p.cos, s.sin * p.sin, s.cos},
                {-s.sin * p.sin, s.sin * p.cos, 0},
                {s.cos * p.cos, s.cos * p.sin, -s.sin}};
    // "XYK": l = (sin psi cos phi, cos psi, -sin psi sin phi)
    return {{s.sin * p.cos, s.cos, -s.sin * p.sin},
            {-s.sin * p.sin, 0, -s.sin * p.cos},
            {s.cos * p.cos, -s.sin, -s.cos * p.sin}};
}

// R = c I + (1 - c) l l^T + s [l]: dR/dkappa = s (l l^T - I) + c [l]; along a change l' of the
// axis, dR = (1 - c)(l' l^T + l l'^T) + s [l'].
void polar_derivatives(bool psi_from_z, real phi, real psi, real kappa, RotationDerivatives& d) {
    const PolarAxis axis = polar_axis_and_derivatives(psi_from_z, phi, psi);
    const SineCosine k = sin_cos_degrees(kappa);
    const real u = 1 - k.cos;
    const Vector3* changes[2] = {&axis.by_phi, &axis.by_psi};
    for (int n = 0; n < 2; ++n) {
        const Vector3& change = *changes[n];
        Matrix3 block = cross_matrix(change);
        for (real& element : block) element *= k.sin;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                const auto a = static_cast<std::size_t>(i - 1);
                const auto b = static_cast<std::size_t>(j - 1);
                at(block, i, j) += u * (change[a] * axis.l[b] + axis.l[a] * change[b]);
            }
        store_block(block, n + 1, d);
    }
    Matrix3 by_kappa = cross_matrix(axis.l);
    for (real& element : by_kappa) element *= k.cos;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            at(by_kappa, i, j) +=
                k.sin * (axis.l[static_cast<std::size_t>(i - 1)] * axis.l[static_cast<std::size_t>(j - 1)] -
                         (i == j ? 1 : 0));
    store_block(by_kappa, 3, d);
}

}  // namespace

void euled1(real t1, real t2, real t3, RotationDerivatives& d) {
    euler_derivatives(2, t1, t2, t3, d);
}

void euled2(real t1, real t2, real t3, RotationDerivatives& d) {
    euler_derivatives(1, t1, t2, t3, d);
}

void polad1(real phi, real psi, real kappa, RotationDerivatives& d) {
    polar_derivatives(true, phi, psi, kappa, d);
}

void polad2(real phi, real psi, real kappa, RotationDerivatives& d) {
    polar_derivatives(false, phi, psi, kappa, d);
}

}  // namespace foundations
