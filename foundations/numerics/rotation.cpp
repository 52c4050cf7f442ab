// Rotation conventions: building matrices from Eulerian and polar angles, deriving the angles back,
// checking derived angles, and the stereographic projection of a polar axis.
#include "foundations/numerics/rotation.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

enum class EulerConvention { zyz, zxz };
enum class PolarConvention { xzk, xyk };

// Radians to degrees with the same single-precision factor the angles are converted with.
double to_degrees(double radians) {
    return radians / static_cast<double>(degrees_to_radians);
}

// An angle of a full turn stored in [0, 360): a value that rounds to 360.0 on store becomes 0.0.
real stored_turn(double degrees) {
    const auto stored = static_cast<real>(degrees);
    return stored >= 360.0f ? 0.0f : stored;
}

double clamp_cosine(double value) {
    return std::clamp(value, -1.0, 1.0);
}
double clamp_fraction(double value) {
    return std::clamp(value, 0.0, 1.0);
}

// ---------------------------------------------------------------------------------------------
// Building matrices, single precision.

// A zero element is stored as +0, never -0, so that listings show no "-0.000".
Matrix3 without_negative_zeros(Matrix3 m) {
    for (real& element : m) element += 0.0f;
    return m;
}

Matrix3 euler_matrix(EulerConvention convention, real t1, real t2, real t3) {
    const SineCosine first = sin_cos_degrees(t1);
    const SineCosine middle = sin_cos_degrees(t2);
    const SineCosine last = sin_cos_degrees(t3);
    const int middle_axis = convention == EulerConvention::zyz ? 2 : 1;
    Matrix3 first_two{};
    matmpy(coordinate_axis_matrix(3, first.cos, first.sin, 1),
           coordinate_axis_matrix(middle_axis, middle.cos, middle.sin, 1), first_two);
    Matrix3 r{};
    matmpy(first_two, coordinate_axis_matrix(3, last.cos, last.sin, 1), r);
    return without_negative_zeros(r);
}

// The unit axis (phi, psi) of a polar convention: psi is measured from z in "XZK" and from y in
// "XYK"; phi is measured from x towards y in "XZK" and from x towards -z in "XYK".
Vector3 polar_axis(PolarConvention convention, real phi, real psi) {
    const SineCosine p = sin_cos_degrees(phi);
    const SineCosine s = sin_cos_degrees(psi);
    if (convention == PolarConvention::xzk) return {s.sin * p.cos, s.sin * p.sin, s.cos};
    return {s.sin * p.cos, s.cos, -s.sin * p.sin};
}

// Rotation by kappa about the unit axis l: R = c I + (1 - c) l l^T + s [l], where [l] x = l x x.
Matrix3 polar_matrix(PolarConvention convention, real phi, real psi, real kappa) {
    const Vector3 l = polar_axis(convention, phi, psi);
    const SineCosine k = sin_cos_degrees(kappa);
    const real u = 1 - k.cos;
    Matrix3 r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            at(r, i, j) = l[static_cast<std::size_t>(i - 1)] * l[static_cast<std::size_t>(j - 1)] * u;
    for (int i = 1; i <= 3; ++i) at(r, i, i) += k.cos;
    at(r, 1, 2) -= k.sin * l[2];
    at(r, 2, 1) += k.sin * l[2];
    at(r, 2, 3) -= k.sin * l[0];
    at(r, 3, 2) += k.sin * l[0];
    at(r, 3, 1) -= k.sin * l[1];
    at(r, 1, 3) += k.sin * l[1];
    return without_negative_zeros(r);
}

// Largest element difference; not a number when either matrix holds one.
double largest_difference(const Matrix3& a, const Matrix3& b) {
    double largest = 0;
    for (std::size_t n = 0; n < a.size(); ++n) {
        const double difference = std::fabs(static_cast<double>(a[n]) - static_cast<double>(b[n]));
        if (!(difference <= largest)) largest = difference;  // lets a NaN through
    }
    return largest;
}

// ---------------------------------------------------------------------------------------------
// Deriving Eulerian angles, in double precision.

void derive_euler(EulerConvention convention, real& t1, real& t2, real& t3, const Matrix3& r) {
    auto m = [&r](int i, int j) { return static_cast<double>(at(r, i, j)); };
    const double z = clamp_cosine(m(3, 3));
    const double theta2 = std::acos(z);
    const double s2 = std::sin(theta2);
    double theta1 = 0;
    double theta3 = 0;
    double middle = to_degrees(theta2);
    if (std::fabs(s2) > 0.005) {
        if (convention == EulerConvention::zyz) {
            theta1 = std::atan2(m(2, 3) / s2, m(1, 3) / s2);
            theta3 = std::atan2(m(3, 2) / s2, -m(3, 1) / s2);
        } else {
            theta1 = std::atan2(m(1, 3) / s2, -m(2, 3) / s2);
            theta3 = std::atan2(m(3, 1) / s2, m(3, 2) / s2);
        }
    } else {
        // theta2 within about 0.29 degrees of 0 or 180: only theta1 -/+ theta3 is defined; theta3 = 0.
        const double g = z >= 0 ? 1.0 : -1.0;
        middle = 90 - 90 * g;
        theta1 = convention == EulerConvention::zyz ? std::atan2(g * m(2, 1), g * m(1, 1))
                                                    : std::atan2(m(2, 1), m(1, 1));
    }
    t1 = stored_turn(std::fmod(to_degrees(theta1) + 3600, 360));
    t2 = static_cast<real>(middle);
    t3 = stored_turn(std::fmod(to_degrees(theta3) + 3600, 360));
}

// ---------------------------------------------------------------------------------------------
// Deriving polar angles, in double precision.

// The matrix elements the polar decision tree reads; the two conventions read different ones.
// With the axis l split into its component along the polar direction (cos psi), along phi = 0
// (sin psi cos phi) and along phi = 90 (sin psi sin phi), u = 1 - cos kappa, s = sin kappa, each
// is, where the tree uses it:
struct PolarElements {
    double u_sin2_psi;       // u sin^2 psi
    double u_sin2_phi;       // u (sin psi sin phi)^2, before division by sin^2 psi
    double u_equator_cross;  // u sin^2 psi sin phi cos phi at a half-turn
    double u_polar_cross;    // u sin psi cos psi cos phi at a half-turn, for the choice of phi 0 or 180
    double u_phi90_polar;    // u sin psi cos psi sin phi at a half-turn, for the sine of phi
    double u_phi0_polar;     // u sin psi cos psi cos phi at a half-turn, for the cosine of phi
    double s_polar;          // s cos psi when sin phi = 0
    double s_phi90;          // s sin psi sin phi + u sin psi cos psi cos phi
    double two_s_polar;      // 2 s cos psi
    double two_s_phi90;      // 2 s sin psi sin phi
};

PolarElements polar_elements(PolarConvention convention, const Matrix3& r, double c) {
    auto m = [&r](int i, int j) { return static_cast<double>(at(r, i, j)); };
    if (convention == PolarConvention::xzk)
        return {
            m(1, 1) + m(2, 2) - 2 * c, m(2, 2) - c,      m(1, 2), m(1, 3), m(3, 2), m(1, 3), m(2, 1), m(1, 3),
            m(2, 1) - m(1, 2),         m(1, 3) - m(3, 1)};
    return {
        m(1, 1) + m(3, 3) - 2 * c, m(3, 3) - c,      -m(3, 1), m(2, 1), -m(3, 2), m(1, 2), m(1, 3), m(1, 2),
        m(1, 3) - m(3, 1),         m(1, 2) - m(2, 1)};
}

// An angle from atan2, in degrees, made non-negative.
double turn_from_atan2(double y, double x) {
    const double degrees = to_degrees(std::atan2(y, x));
    return degrees < 0 ? degrees + 360 : degrees;
}

struct PolarAxisAngles {
    double phi;  // degrees
    double psi;  // degrees
};

// The decision tree of the polar derivation: four half-turn branches (an axis and its opposite give
// the same half-turn, so psi lies in [0, 90]), then five general branches.
// Every arc-cosine and arc-sine argument is clamped, so that no branch gives a NaN.
PolarAxisAngles polar_by_branches(PolarConvention convention, const Matrix3& r, double c, double sk) {
    const double u = 1 - c;
    const PolarElements e = polar_elements(convention, r, c);
    const double sin2_psi = clamp_fraction(e.u_sin2_psi / u);
    const double cos2_psi = 1 - sin2_psi;
    const double sin_psi = std::sqrt(sin2_psi);
    const double cos_psi = std::sqrt(cos2_psi);
    constexpr double small = 0.001;

    if (std::fabs(sk) < small) {
        if (cos2_psi > 0.9999) return {0, 0};  // axis along the polar axis
        const double sin2_phi = clamp_fraction(e.u_sin2_phi / (u * sin2_psi));
        const double sin_phi = std::sqrt(sin2_phi);
        if (cos_psi < small) {  // axis in the equatorial plane, phi in [0, 180]
            if (sin_phi < small) return {0, 90};
            return {turn_from_atan2(sin_phi, e.u_equator_cross / (sin2_psi * sin_phi * u)), 90};
        }
        if (sin_phi < small)  // axis in the plane of phi = 0 and 180
            return {e.u_polar_cross / (sin_psi * cos_psi * u) < -0.5 ? 180.0 : 0.0,
                    to_degrees(std::asin(sin_psi))};
        const double psi = std::acos(clamp_cosine(cos_psi));  // general axis
        const double v = cos_psi * std::sin(psi) * u;
        return {turn_from_atan2(e.u_phi90_polar / v, e.u_phi0_polar / v), to_degrees(psi)};
    }

    if (sin_psi < small) return {0, e.s_polar / sk < -0.5 ? 180.0 : 0.0};  // axis along the polar axis
    if (cos_psi < small) {                                                 // axis in the equatorial plane
        const double m23 = static_cast<double>(at(r, 2, 3));
        return {turn_from_atan2(e.s_phi90 / sk, -m23 / sk), 90};
    }
    const double cos2_phi = clamp_fraction((static_cast<double>(at(r, 1, 1)) - c) / (sin2_psi * u));
    const double sin2_phi = clamp_fraction(e.u_sin2_phi / (sin2_psi * u));
    if (std::sqrt(sin2_phi) < small) {  // phi 0 or 180
        const double x = e.s_polar / sk;
        double y = e.s_phi90 / (u * x);
        double phi = 0;
        if (y < -small) {
            y = -y;
            phi = 180;
        }
        return {phi, turn_from_atan2(y, x)};
    }
    if (std::sqrt(cos2_phi) < small) {  // phi 90 or 270
        const double psi = std::acos(clamp_cosine(e.s_polar / sk));
        return {e.s_phi90 / (std::sin(psi) * sk) < -0.5 ? 270.0 : 90.0, to_degrees(psi)};
    }
    const double psi = std::acos(clamp_cosine(e.two_s_polar / (2 * sk)));  // general axis
    const double w = 2 * std::sin(psi) * sk;
    const double m32_less_m23 = static_cast<double>(at(r, 3, 2)) - static_cast<double>(at(r, 2, 3));
    return {turn_from_atan2(e.two_s_phi90 / w, m32_less_m23 / w), to_degrees(psi)};
}

// The axis of the rotation r by kappa = arccos c, found without dividing by a small quantity:
// from the antisymmetric part (m32 - m23, m13 - m31, m21 - m12) = 2 sin(kappa) l up to a quarter
// turn, beyond it from the symmetric part (M + M^T)/2 - c I = (1 - c) l l^T through its largest
// diagonal element, the sign from the antisymmetric part. Mapped to the ranges of the branch it
// replaces: psi in [0, 90] for a half-turn (the axis and its opposite give the same rotation).
PolarAxisAngles polar_by_axis(PolarConvention convention, const Matrix3& r, double c, bool half_turn) {
    auto m = [&r](int i, int j) { return static_cast<double>(at(r, i, j)); };
    const double antisymmetric[3] = {m(3, 2) - m(2, 3), m(1, 3) - m(3, 1), m(2, 1) - m(1, 2)};
    double l[3] = {antisymmetric[0], antisymmetric[1], antisymmetric[2]};
    if (c < 0) {
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (m(i + 1, i + 1) > m(best + 1, best + 1)) best = i;
        double dot = 0;
        for (int j = 0; j < 3; ++j) {
            l[j] = (m(best + 1, j + 1) + m(j + 1, best + 1)) / 2 - (j == best ? c : 0);
            dot += l[j] * antisymmetric[j];
        }
        if (dot < 0)
            for (double& component : l) component = -component;
    }
    const double length = std::sqrt(l[0] * l[0] + l[1] * l[1] + l[2] * l[2]);
    if (!(length > 0)) return {0, 0};
    for (double& component : l) component /= length;

    // Components of the axis along the polar direction and in the plane of phi (x, then y or -z).
    double polar = convention == PolarConvention::xzk ? l[2] : l[1];
    double along_x = l[0];
    double along_phi_90 = convention == PolarConvention::xzk ? l[1] : -l[2];
    if (half_turn && polar < 0) {
        polar = -polar;
        along_x = -along_x;
        along_phi_90 = -along_phi_90;
    }
    const double in_plane = std::hypot(along_x, along_phi_90);
    const double psi = to_degrees(std::atan2(in_plane, polar));
    if (in_plane < 1e-12) return {0, psi};
    return {turn_from_atan2(along_phi_90, along_x), psi};
}

bool in_polar_ranges(double phi, double psi, bool half_turn) {
    return phi >= 0 && phi < 360 && psi >= 0 && psi <= (half_turn ? 90 : 180);
}

// A derived triple that rebuilds its matrix within this is kept as the decision tree gives it: the
// tightest tolerance of any program's polar check, so that no check rejects derived angles.
constexpr double polar_rebuild_tolerance = 0.002;

void derive_polar(PolarConvention convention, real& phi, real& psi, real& kappa, const Matrix3& r) {
    double c = (static_cast<double>(at(r, 1, 1)) + at(r, 2, 2) + at(r, 3, 3) - 1) / 2;
    if (c < -1) {
        c = -1;
    } else if (c > 1 || 1 - c < 0.001) {  // kappa below about 2.56 degrees counts as no rotation
        phi = psi = kappa = 0;
        return;
    }
    const double kappa_radians = std::acos(c);
    const double sk = std::sin(kappa_radians);
    const bool half_turn = std::fabs(sk) < 0.001;
    const auto stored_kappa = static_cast<real>(std::min(to_degrees(kappa_radians), 180.0));

    // The decision tree loses accuracy where it divides by small quantities (near a half-turn with
    // the axis near the pole or the equator); there the robust axis takes over if it does better.
    // In the half-turn band the axis is folded into psi <= 90, which for a rotation a little short of
    // 180 degrees may cost up to 2 sin(kappa); taking kappa as the half-turn it is treated as halves that.
    struct Candidate {
        PolarAxisAngles axis;
        real kappa;
    };
    auto rebuild_error = [&](const Candidate& candidate) {
        if (!in_polar_ranges(candidate.axis.phi, candidate.axis.psi, half_turn)) return HUGE_VAL;
        const double error =
            largest_difference(polar_matrix(convention, stored_turn(candidate.axis.phi),
                                            static_cast<real>(candidate.axis.psi), candidate.kappa),
                               r);
        return std::isnan(error) ? HUGE_VAL : error;
    };
    Candidate best{polar_by_branches(convention, r, c, sk), stored_kappa};
    double best_error = rebuild_error(best);
    if (!(best_error <= polar_rebuild_tolerance)) {
        const PolarAxisAngles robust = polar_by_axis(convention, r, c, half_turn);
        for (const Candidate& candidate : {Candidate{robust, stored_kappa}, Candidate{robust, 180.0f}}) {
            if (candidate.kappa == 180.0f && (!half_turn || best_error <= polar_rebuild_tolerance)) continue;
            const double error = rebuild_error(candidate);
            if (error < best_error) {
                best = candidate;
                best_error = error;
            }
        }
    }
    phi = stored_turn(best.axis.phi);
    psi = static_cast<real>(best.axis.psi);
    kappa = best.kappa;
}

// ---------------------------------------------------------------------------------------------
// Checks of derived angles.

// The warning texts of one check routine.
struct CheckFormats {
    Format warning;           // the heading and the given matrix, row by row
    Format angles;            // the derived angles
    Format rebuilt;           // the rebuilt matrix, width 8 with 4 decimals
    Format rebuilt_as_given;  // the rebuilt matrix, width 7 with 3 decimals
};

const CheckFormats& ckeul1_formats() {
    static const CheckFormats formats{
        Format("(' CKEUL1> *Warning* ','Error extracting angles from ','this rotation matrix',/,"
               "' CKEUL1> ',3(2X,3F7.3))"),
        Format("(' CKEUL1> ','Extracted angles are : ',3F10.3)"),
        Format("(' CKEUL1> ','New rotation matrix is',/,' CKEUL1> ',3(2X,3F8.4))"),
        Format("(' CKEUL1> ','New rotation matrix is',/,' CKEUL1> ',3(2X,3F7.3))"),
    };
    return formats;
}

const CheckFormats& ckeul2_formats() {
    static const CheckFormats formats{
        Format("(' CKEUL2> *Warning* ','Error extracting angles from ','this rotation matrix',/,"
               "' CKEUL2> ',3(2X,3F7.3))"),
        Format("(' CKEUL2> ','Extracted angles are : ',3F10.3)"),
        Format("(' CKEUL2> ','New rotation matrix is',/,' CKEUL2> ',3(2X,3F8.4))"),
        Format("(' CKEUL2> ','New rotation matrix is',/,' CKEUL2> ',3(2X,3F7.3))"),
    };
    return formats;
}

const CheckFormats& ckpol1_formats() {
    static const CheckFormats formats{
        Format("(' CKPOL1> *Warning* ','Error extracting angles from ','this rotation matrix',/,"
               "' CKPOL1> ',3(2X,3F7.3))"),
        Format("(' CKPOL1> ','Extracted angles are : ',3F10.3)"),
        Format("(' CKPOL1> ','New rotation matrix is',/,' CKPOL1> ',3(2X,3F8.4))"),
        Format("(' CKPOL1> ','New rotation matrix is',/,' CKPOL1> ',3(2X,3F7.3))"),
    };
    return formats;
}

const CheckFormats& ckpol2_formats() {
    static const CheckFormats formats{
        Format("(' CKPOL2> *Warning* ','Error extracting angles from ','this rotation matrix',/,"
               "' CKPOL2> ',3(2X,3F7.3))"),
        Format("(' CKPOL2> ','Extracted angles are : ',3F10.3)"),
        Format("(' CKPOL2> ','New rotation matrix is',/,' CKPOL2> ',3(2X,3F8.4))"),
        Format("(' CKPOL2> ','New rotation matrix is',/,' CKPOL2> ',3(2X,3F7.3))"),
    };
    return formats;
}

// The nine elements row by row, as the warnings print them.
std::vector<FormatValue> by_rows(const Matrix3& m) {
    std::vector<FormatValue> values;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(at(m, i, j));
    return values;
}

// Warns when rebuilt and given differ anywhere by more than tolerance (or either holds a NaN).
void check_rebuilt(const Matrix3& rebuilt, const Matrix3& given, real a1, real a2, real a3, real tolerance,
                   const CheckFormats& formats, std::ostream& out, const AngleCheckOptions& options) {
    bool agree = true;
    for (std::size_t n = 0; n < given.size() && agree; ++n)
        agree = std::fabs(rebuilt[n] - given[n]) <= tolerance;
    if (agree) return;
    formats.warning.write(out, by_rows(given));
    formats.angles.write(out, {a1, a2, a3});
    (options.rebuilt_matrix_as_given ? formats.rebuilt_as_given : formats.rebuilt)
        .write(out, by_rows(rebuilt));
}

}  // namespace

SineCosine sin_cos_degrees(real degrees) {
    // Multiples of a quarter turn are exact, so that axis-aligned rotations have exact zeros.
    if (std::fmod(degrees, 90.0f) == 0.0f) {
        const double quarter = std::fmod(static_cast<double>(degrees) / 90, 4);
        switch (static_cast<int>(quarter < 0 ? quarter + 4 : quarter)) {
            case 0:
                return {0, 1};
            case 1:
                return {1, 0};
            case 2:
                return {0, -1};
            default:
                return {-1, 0};
        }
    }
    const real radians = degrees * degrees_to_radians;
    return {std::sin(radians), std::cos(radians)};
}

Matrix3 coordinate_axis_matrix(int axis, real cosine, real sine, real along_axis) {
    // With (p, q) the two axes that follow `axis` cyclically: R(p, q) = -sin, R(q, p) = sin.
    const int p = axis % 3 + 1;
    const int q = p % 3 + 1;
    Matrix3 m{};
    at(m, axis, axis) = along_axis;
    at(m, p, p) = cosine;
    at(m, q, q) = cosine;
    at(m, p, q) = -sine;
    at(m, q, p) = sine;
    return m;
}

void euler1(real& t1, real& t2, real& t3, Matrix3& r) {
    if (t1 < derive_angles_below)
        derive_euler(EulerConvention::zyz, t1, t2, t3, r);
    else
        r = euler_matrix(EulerConvention::zyz, t1, t2, t3);
}

void euler2(real& t1, real& t2, real& t3, Matrix3& r) {
    if (t1 < derive_angles_below)
        derive_euler(EulerConvention::zxz, t1, t2, t3, r);
    else
        r = euler_matrix(EulerConvention::zxz, t1, t2, t3);
}

void polar1(real& phi, real& psi, real& kappa, Matrix3& r) {
    if (phi < derive_angles_below)
        derive_polar(PolarConvention::xzk, phi, psi, kappa, r);
    else
        r = polar_matrix(PolarConvention::xzk, phi, psi, kappa);
}

void polar2(real& phi, real& psi, real& kappa, Matrix3& r) {
    if (phi < derive_angles_below)
        derive_polar(PolarConvention::xyk, phi, psi, kappa, r);
    else
        r = polar_matrix(PolarConvention::xyk, phi, psi, kappa);
}

void ckeul1(real t1, real t2, real t3, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options) {
    check_rebuilt(euler_matrix(EulerConvention::zyz, t1, t2, t3), r, t1, t2, t3, options.euler1_tolerance,
                  ckeul1_formats(), out, options);
}

void ckeul2(real t1, real t2, real t3, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options) {
    check_rebuilt(euler_matrix(EulerConvention::zxz, t1, t2, t3), r, t1, t2, t3, options.euler2_tolerance,
                  ckeul2_formats(), out, options);
}

void ckpol1(real phi, real psi, real kappa, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options) {
    check_rebuilt(polar_matrix(PolarConvention::xzk, phi, psi, kappa), r, phi, psi, kappa,
                  options.polar_tolerance, ckpol1_formats(), out, options);
}

void ckpol2(real phi, real psi, real kappa, const Matrix3& r, std::ostream& out,
            const AngleCheckOptions& options) {
    check_rebuilt(polar_matrix(PolarConvention::xyk, phi, psi, kappa), r, phi, psi, kappa,
                  options.polar_tolerance, ckpol2_formats(), out, options);
}

void stproj(real phi, real psi, real& x, real& y, std::string_view polar_convention) {
    if (polar_convention != "XZK" && polar_convention != "XYK") {
        static const Format fatal(
            "(/, ' STPROJ> *Fatal* ', 'Unrecognized ', a, ' angle convention ', a, /,"
            " ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(fatal.render({"Polar", polar_convention})));
    }
    // The horizontal coordinate is the axis component along x, the vertical one that along the
    // polar direction; the far hemisphere is reflected into the near one.
    const SineCosine p = sin_cos_degrees(phi);
    const SineCosine s = sin_cos_degrees(psi);
    const real denominator = 1 + std::fabs(s.sin * p.sin);
    x = s.sin * p.cos / denominator;
    y = s.cos / denominator;
}

}  // namespace foundations
