// Rotation conventions: matrices from Eulerian ("ZYZ", "ZXZ") and polar ("XZK", "XYK") angles and
// the angles derived back, the checks of derived angles, and the stereographic projection of a
// polar axis. Angles are in degrees; matrices act on column vectors (x' = R x) and are stored
// column by column (matrix.hpp).
#pragma once

#include <iosfwd>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"

namespace foundations {

/// A first angle below this asks a conversion routine to derive the angles from the matrix
/// (callers pass -1000, -9999 or -10000); -999 itself still builds the matrix.
inline constexpr real derive_angles_below = -999.0f;

/// euler1: r = Rz(t1) Ry(t2) Rz(t3) ("ZYZ"), or, when t1 < -999, t1, t2, t3 derived from r
/// (t1, t3 in [0, 360), t2 in [0, 180]).
void euler1(real& t1, real& t2, real& t3, Matrix3& r);
/// euler2: r = Rz(t1) Rx(t2) Rz(t3) ("ZXZ"), or, when t1 < -999, t1, t2, t3 derived from r.
void euler2(real& t1, real& t2, real& t3, Matrix3& r);
/// polar1: r = rotation by kappa about (sin psi cos phi, sin psi sin phi, cos psi) ("XZK"), or,
/// when phi < -999, phi in [0, 360), psi and kappa in [0, 180] derived from r.
void polar1(real& phi, real& psi, real& kappa, Matrix3& r);
/// polar2: r = rotation by kappa about (sin psi cos phi, cos psi, -sin psi sin phi) ("XYK"), or,
/// when phi < -999, the angles derived from r.
void polar2(real& phi, real& psi, real& kappa, Matrix3& r);

/// Tolerances and print layout of a program's angle checks. The defaults are the rotation-function
/// program's; angle_calculator_checks holds the angle calculator's.
struct AngleCheckOptions {
    real euler1_tolerance = 0.0003f;  ///< ckeul1
    real euler2_tolerance = 0.0002f;  ///< ckeul2
    real polar_tolerance = 0.003f;    ///< ckpol1 and ckpol2
    /// Print the rebuilt matrix with width 7 and 3 decimals like the given one (else 8 and 4).
    bool rebuilt_matrix_as_given = false;
};

/// The angle calculator's checks: tighter tolerances, rebuilt matrix printed like the given one.
inline constexpr AngleCheckOptions angle_calculator_checks{0.0001f, 0.0001f, 0.002f, true};

/// ckeul1: warns on out when the "ZYZ" matrix of (t1, t2, t3) differs from r by more than the tolerance.
void ckeul1(real t1, real t2, real t3, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options = {});
/// ckeul2: warns on out when the "ZXZ" matrix of (t1, t2, t3) differs from r by more than the tolerance.
void ckeul2(real t1, real t2, real t3, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options = {});
/// ckpol1: warns on out when the "XZK" matrix of (phi, psi, kappa) differs from r by more than the tolerance.
void ckpol1(real phi, real psi, real kappa, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options = {});
/// ckpol2: warns on out when the "XYK" matrix of (phi, psi, kappa) differs from r by more than the tolerance.
void ckpol2(real phi, real psi, real kappa, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options = {});

/// stproj: stereographic plot position (x, y), within the unit disc, of the polar axis (phi, psi)
/// in the polar convention polar_convention ("XZK" or "XYK"; anything else is fatal).
void stproj(real phi, real psi, real& x, real& y, std::string_view polar_convention);

/// Sine and cosine of an angle in degrees, single precision, exact at multiples of 90 degrees.
struct SineCosine {
    real sin;
    real cos;
};
SineCosine sin_cos_degrees(real degrees);

/// The matrix of a rotation about coordinate axis `axis` (1, 2, 3 for x, y, z) with the given cosine
/// and sine at their places and `along_axis` at the axis's own diagonal element: (cos t, sin t, 1)
/// gives Rx(t), Ry(t) or Rz(t) and (-sin t, cos t, 0) its derivative per radian.
Matrix3 coordinate_axis_matrix(int axis, real cosine, real sine, real along_axis);

}  // namespace foundations
